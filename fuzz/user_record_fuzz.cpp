// The board's user file, any bytes at all, and the run's figures (the first five lines: the user
// number, the run's downloads and bytes, what was written before): the update changes nothing but
// the caller's four counters, never the file's length, and a record it cannot reach is reported,
// never made up.
#include <cstdint>
#include <string>

#include "door/core/records/errors.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/download/download_record.hpp"
#include "formats/numeric_value.hpp"
#include "formats/user_record.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

bool IsCounterByte(std::size_t offset) {
  using namespace user_field;
  return (offset >= kDownloadFilesReal.Offset && offset < kDownloadBytesB.Offset + kDownloadBytesB.Width) ||
         (offset >= kDownloadFilesWord.Offset &&
          offset < kDownloadFilesWord.Offset + kDownloadFilesWord.Width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string users(reinterpret_cast<const char*>(data), size);
  const std::string number = fuzz::TakeLine(users);
  const std::int64_t downloads = WholeValue(fuzz::TakeLine(users));
  const std::int64_t bytes = WholeValue(fuzz::TakeLine(users));
  const std::int64_t written_downloads = WholeValue(fuzz::TakeLine(users));
  const std::int64_t written_bytes = WholeValue(fuzz::TakeLine(users));

  testing::Board& board = fuzz::SharedBoard();
  board.Write("users.dat", users);
  fuzz::DoorRig rig(board);
  Session& s = rig.door.session;
  s.Values.Caller[kUserNumber] = number;
  TakeUserNumber(s.Values);
  s.Values.Limits.UserFilePath = board.Path("users.dat");  // as start-up finds it
  s.Tally.SessionDownloads = downloads;
  s.Tally.SessionBytes = bytes;
  s.Tally.WrittenDownloads = written_downloads;
  s.Tally.WrittenBytes = written_bytes;
  std::string note;
  bool failed = false;
  try {
    note = UpdateUserRecord(s);
  } catch (const RunError&) {
    failed = true;
  }
  const std::string after = fuzz::ReadFile(board.Path("users.dat"));
  if (after.size() != users.size()) fuzz::Finding("the user file changed its length");
  const long long record = RoundHalfEven(NumericValue(number));
  for (std::size_t i = 0; i < users.size(); ++i) {
    const bool counter = record >= 1 && i / kUserRecordSize == static_cast<std::size_t>(record - 1) &&
                         IsCounterByte(i % kUserRecordSize);
    if (after[i] != users[i] && !counter)
      fuzz::Finding("byte " + std::to_string(i) + " of the user file changed, outside the caller's counters");
  }
  const bool written = !failed && note.empty();
  if (written && (s.Tally.WrittenDownloads != downloads || s.Tally.WrittenBytes != bytes))
    fuzz::Finding("the record was written but the run does not know it");
  if (!written && (s.Tally.WrittenDownloads != written_downloads || s.Tally.WrittenBytes != written_bytes))
    fuzz::Finding("the record was not written but the run counts it as written");
  return 0;
}
