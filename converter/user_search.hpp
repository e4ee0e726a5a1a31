#pragma once
// Finding the caller in the board's user file and taking the converter's fields from the record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/user_record.hpp"

namespace tardex::dropcvt {

// The board counts its records as the file's length over 128, rounded to the nearest whole
// number (a half to the even one), so a last record may be short.
std::size_t UserRecordCount(std::size_t file_length);

// Record `number` (from 1) of the file's bytes. Bytes a short last record lacks read as blanks
// in the text fields and as zeros in the numbers, never as leftovers of another record.
UserRecordBytes UserRecordAt(std::string_view user_file, std::size_t number);

struct FoundCaller {
  std::size_t Number = 0;  // from 1
  UserRecordBytes Record{};
};

// The first record of the user file at `path` whose name, without its trailing blanks, is
// `caller_name` ignoring case. The file is read one block of records at a time, so a board of a
// million callers costs no more memory than one of ten. A file that cannot be read throws
// ConverterFault.
std::optional<FoundCaller> FindCaller(const std::string& path, std::string_view caller_name);

struct CallerRecord {
  std::string Password;  // trailing blanks removed
  int SecurityLevel = 0;
  int CallCount = 0;
  int HighestMessageRead = 0;
  char ProtocolLetter = 0;
  int LinesPerPage = 0;
  std::string City;  // trailing blanks removed
  float DownloadsToday = 0;
  float DownloadedToday = 0;
  float TotalBytesDownloaded = 0;
  std::string LastCalled;
  std::string NewFilesMark;
  int TotalDownloads = 0;
  int TotalUploads = 0;
};

CallerRecord ReadCallerRecord(const UserRecordBytes& record);

}  // namespace tardex::dropcvt
