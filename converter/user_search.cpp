/*
 * Finds the caller in the user file by name and decodes the record. FindCaller reads the file in
 * blocks of whole records, tests each with NameKey and returns the first match with its number,
 * counted from 1. A cut-off last record is completed by UserRecordAt when UserRecordCount says it
 * counts. ReadCallerRecord then picks the fields out of the raw bytes, so it works alike on full
 * and completed records.
 */
#include "converter/user_search.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "converter/converter_fault.hpp"
#include "formats/blanks.hpp"
#include "formats/numeric_value.hpp"
#include "platform/letter_case.hpp"

namespace tardex::dropcvt {

namespace {

namespace uf = user_field;

// Where within field 4 the converter finds its option values.
constexpr std::size_t kCallCountAt = uf::kOptions.Offset;
constexpr std::size_t kHighestMessageAt = uf::kOptions.Offset + 2;
constexpr std::size_t kProtocolLetterAt = uf::kOptions.Offset + 4;
constexpr std::size_t kLinesPerPageAt = uf::kOptions.Offset + 12;

// Tells which filler a missing byte gets. The end of a field is exclusive, so the byte at Offset +
// Width already belongs to what follows.
bool InTextField(std::size_t offset) {
  for (const auto& field : {uf::kName, uf::kPassword, uf::kCity, uf::kLastCalled, uf::kNewFilesMark})
    if (offset >= field.Offset && offset < field.Offset + field.Width) return true;
  return false;
}

// The record's name, without its trailing blanks and in upper case, compared with the wanted name
// in place: a trimmed name never ends with a blank, so a wanted name that does is nobody's.
class NameKey {
 public:
  explicit NameKey(std::string_view caller_name) : upper_(UpperCase(caller_name)) {}
  bool Matches(const unsigned char* record) const {
    // The length test also keeps the loops below inside the name field.
    if (upper_.size() > uf::kName.Width || (!upper_.empty() && upper_.back() == ' ')) return false;
    for (std::size_t i = 0; i < upper_.size(); ++i)
      if (UpperLetter(static_cast<char>(record[uf::kName.Offset + i])) != upper_[i]) return false;
    // What follows the wanted name must be blank to the field's end, so "ANN LEE" does not match
    // "ANN LEEDS". An empty wanted name matches a field of blanks only.
    for (std::size_t i = upper_.size(); i < uf::kName.Width; ++i)
      if (record[uf::kName.Offset + i] != ' ') return false;
    return true;
  }

 private:
  std::string upper_;
};

// Blocks hold whole records, so none straddles two reads. A new value must keep the block size a
// multiple of the 4096 alignment asked of aligned_alloc.
constexpr std::size_t kRecordsPerBlock = 512;

struct FileCloser {
  // The pointer refers to a local variable, so the descriptor is closed but nothing is freed; that
  // variable must outlive the unique_ptr.
  void operator()(const int* fd) const { ::close(*fd); }
};

// Fills `buffer` from the file as far as it goes; the bytes read, fewer only at the file's end.
std::size_t ReadBlock(int fd, unsigned char* buffer, std::size_t size, const std::string& path) {
  std::size_t got = 0;
  // A single read may return less than asked before the end of the file. FindCaller takes a short
  // block as the end, so the loop goes on until the buffer is full or read returns 0.
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw UnreadableFile(path, errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::size_t UserRecordCount(std::size_t file_length) {
  // A file of 2.6 records counts as 3 and one of 2.5 as 2, but one of 3.5 counts as 4, because
  // halves go to the even number.
  return static_cast<std::size_t>(RoundHalfEven(static_cast<double>(file_length) / kUserRecordSize));
}

UserRecordBytes UserRecordAt(std::string_view user_file, std::size_t number) {
  UserRecordBytes record;
  // Numbers start at 1; a 0 would wrap around in the unsigned subtraction.
  const std::size_t start = (number - 1) * kUserRecordSize;
  const std::size_t present =
      start < user_file.size() ? std::min(kUserRecordSize, user_file.size() - start) : 0;
  std::copy_n(user_file.begin() + static_cast<std::ptrdiff_t>(std::min(start, user_file.size())), present,
              record.begin());
  // Missing bytes become blanks in text fields and zero elsewhere, so a cut-off name can still
  // match and missing numbers have zero bytes.
  for (std::size_t i = present; i < kUserRecordSize; ++i) record[i] = InTextField(i) ? ' ' : 0;
  return record;
}

std::optional<FoundCaller> FindCaller(const std::string& path, std::string_view caller_name) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw UnreadableFile(path, errno);
  const std::unique_ptr<int, FileCloser> closer(&fd);
  const NameKey key(caller_name);
  // Page-aligned, so that the kernel copies the blocks at its best speed.
  constexpr std::size_t kBlock = kRecordsPerBlock * kUserRecordSize;
  const std::unique_ptr<unsigned char, decltype(&std::free)> block(
      static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock)), &std::free);
  if (!block) throw ConverterFault("no memory for the user file");
  std::size_t length = 0;  // of the file, as far as read
  while (true) {
    const std::size_t got = ReadBlock(fd, block.get(), kBlock, path);
    for (std::size_t at = 0; at + kUserRecordSize <= got; at += kUserRecordSize)
      if (key.Matches(block.get() + at)) {
        // `length` still excludes the current block, so a match at the start of the second block
        // gives 512 + 0 + 1 = 513.
        FoundCaller found{(length + at) / kUserRecordSize + 1, {}};
        std::copy_n(block.get() + at, kUserRecordSize, found.Record.begin());
        return found;
      }
    length += got;
    // When the file ends exactly on a block boundary, the next read gives 0 bytes and the count
    // below equals the whole records, so the search ends with no match.
    if (got == kBlock) continue;
    // The file's end. A last short record counts when the rounding says so.
    const std::size_t whole = length / kUserRecordSize;
    if (UserRecordCount(length) == whole) return std::nullopt;
    // The offset in this block where the incomplete record begins. UserRecordAt gets just those
    // bytes as if they were a file of their own, hence record number 1, while the number returned
    // is `whole` + 1.
    const std::size_t rest = got - got % kUserRecordSize;
    const UserRecordBytes last =
        UserRecordAt(std::string_view(reinterpret_cast<const char*>(block.get()) + rest, got - rest), 1);
    if (!key.Matches(last.data())) return std::nullopt;
    return FoundCaller{whole + 1, last};
  }
}

CallerRecord ReadCallerRecord(const UserRecordBytes& record) {
  CallerRecord caller;
  // Trailing blanks must go before the password is compared with the time-limits lines and counted
  // for the stars on the display. The last-called and new-files texts below keep theirs.
  caller.Password = std::string(WithoutBlanks(ReadText(record, uf::kPassword), BlankEnds::Trailing));
  caller.SecurityLevel = ReadWord(record, uf::kSecurityLevel.Offset);
  caller.CallCount = ReadWord(record, kCallCountAt);
  caller.HighestMessageRead = ReadWord(record, kHighestMessageAt);
  caller.ProtocolLetter = static_cast<char>(record[kProtocolLetterAt]);
  caller.LinesPerPage = record[kLinesPerPageAt];
  caller.City = std::string(WithoutBlanks(ReadText(record, uf::kCity), BlankEnds::Trailing));
  caller.DownloadsToday = ReadReal(record, uf::kDownloadFilesReal.Offset);
  caller.DownloadedToday = ReadReal(record, uf::kDownloadBytesA.Offset);
  caller.TotalBytesDownloaded = ReadReal(record, uf::kDownloadBytesB.Offset);
  caller.LastCalled = ReadText(record, uf::kLastCalled);
  caller.NewFilesMark = ReadText(record, uf::kNewFilesMark);
  caller.TotalDownloads = ReadWord(record, uf::kDownloadFilesWord.Offset);
  caller.TotalUploads = ReadWord(record, uf::kTotalUploads.Offset);
  return caller;
}

}  // namespace tardex::dropcvt
