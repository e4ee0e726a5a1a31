#include "converter/user_search.hpp"

#include <algorithm>

#include "converter/text_rules.hpp"
#include "formats/numeric_value.hpp"

namespace tardex::dropcvt {

namespace {

namespace uf = user_field;

// Where within field 4 the converter finds its option values.
constexpr std::size_t kCallCountAt = uf::kOptions.offset;
constexpr std::size_t kHighestMessageAt = uf::kOptions.offset + 2;
constexpr std::size_t kProtocolLetterAt = uf::kOptions.offset + 4;
constexpr std::size_t kLinesPerPageAt = uf::kOptions.offset + 12;

bool InTextField(std::size_t offset) {
  for (const auto& field : {uf::kName, uf::kPassword, uf::kCity, uf::kLastCalled, uf::kNewFilesMark})
    if (offset >= field.offset && offset < field.offset + field.width) return true;
  return false;
}

}  // namespace

std::size_t UserRecordCount(std::size_t file_length) {
  return static_cast<std::size_t>(RoundHalfEven(static_cast<double>(file_length) / kUserRecordSize));
}

UserRecordBytes UserRecordAt(std::string_view user_file, std::size_t number) {
  UserRecordBytes record;
  const std::size_t start = (number - 1) * kUserRecordSize;
  const std::size_t present =
      start < user_file.size() ? std::min(kUserRecordSize, user_file.size() - start) : 0;
  std::copy_n(user_file.begin() + static_cast<std::ptrdiff_t>(std::min(start, user_file.size())), present,
              record.begin());
  for (std::size_t i = present; i < kUserRecordSize; ++i) record[i] = InTextField(i) ? ' ' : 0;
  return record;
}

std::optional<std::size_t> FindCaller(std::string_view user_file, std::string_view caller_name) {
  const std::string wanted = UpperCase(caller_name);
  const std::size_t count = UserRecordCount(user_file.size());
  for (std::size_t number = 1; number <= count; ++number) {
    const auto record = UserRecordAt(user_file, number);
    if (UpperCase(WithoutTrailingBlanks(ReadText(record, uf::kName))) == wanted) return number;
  }
  return std::nullopt;
}

CallerRecord ReadCallerRecord(const UserRecordBytes& record) {
  CallerRecord caller;
  caller.Password = WithoutTrailingBlanks(ReadText(record, uf::kPassword));
  caller.SecurityLevel = ReadWord(record, uf::kSecurityLevel.offset);
  caller.CallCount = ReadWord(record, kCallCountAt);
  caller.HighestMessageRead = ReadWord(record, kHighestMessageAt);
  caller.ProtocolLetter = static_cast<char>(record[kProtocolLetterAt]);
  caller.LinesPerPage = record[kLinesPerPageAt];
  caller.City = WithoutTrailingBlanks(ReadText(record, uf::kCity));
  caller.DownloadsToday = ReadReal(record, uf::kDownloadFilesReal.offset);
  caller.DownloadedToday = ReadReal(record, uf::kDownloadBytesA.offset);
  caller.TotalBytesDownloaded = ReadReal(record, uf::kDownloadBytesB.offset);
  caller.LastCalled = ReadText(record, uf::kLastCalled);
  caller.NewFilesMark = ReadText(record, uf::kNewFilesMark);
  caller.TotalDownloads = ReadWord(record, uf::kDownloadFilesWord.offset);
  caller.TotalUploads = ReadWord(record, uf::kTotalUploads.offset);
  return caller;
}

}  // namespace tardex::dropcvt
