/*
 * Converts numbers and text at byte offsets of an in-memory user record, and builds the download
 * counters' update on those conversions. Values are assembled and split by shifts, so the host's
 * byte order does not matter. An offset must leave room for the whole value: at most 124 for a
 * real, 126 for a word.
 */
#include "formats/user_record.hpp"

#include <algorithm>
#include <cstring>

#include "formats/numeric_value.hpp"

namespace tardex {

float ReadReal(const UserRecordBytes& record, std::size_t offset) {
  const std::uint32_t bits = std::uint32_t(record[offset]) | std::uint32_t(record[offset + 1]) << 8 |
                             std::uint32_t(record[offset + 2]) << 16 |
                             std::uint32_t(record[offset + 3]) << 24;
  float value;
  // Copies the bit pattern, where a cast would convert the number: bytes 00 00 80 3F give
  // 0x3F800000, which is 1.0.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteReal(UserRecordBytes& record, std::size_t offset, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int16_t ReadWord(const UserRecordBytes& record, std::size_t offset) {
  return static_cast<std::int16_t>(std::uint16_t(record[offset]) | std::uint16_t(record[offset + 1]) << 8);
}

void WriteWord(UserRecordBytes& record, std::size_t offset, std::int16_t value) {
  // Unsigned, so the shift below brings in no sign bits: -2 becomes 0xFFFE, stored as FE FF.
  const auto bits = static_cast<std::uint16_t>(value);
  record[offset] = static_cast<unsigned char>(bits & 0xff);
  record[offset + 1] = static_cast<unsigned char>(bits >> 8);
}

// Returns the field's full width, with any padding or zero bytes kept.
std::string ReadText(const UserRecordBytes& record, user_field::Field field) {
  return std::string(reinterpret_cast<const char*>(record.data()) + field.Offset, field.Width);
}

namespace {

// The record's reals are single precision; the sum is made wide and rounded once, as it is stored.
void AddToReal(UserRecordBytes& record, std::size_t offset, std::int64_t amount) {
  // A float holds 24 significant bits, so 16777216 plus 1 is stored as 16777216 again.
  WriteReal(record, offset, static_cast<float>(static_cast<double>(ReadReal(record, offset)) + amount));
}

}  // namespace

void AddDownloads(UserRecordBytes& record, std::int64_t files, std::int64_t bytes) {
  using namespace user_field;
  AddToReal(record, kDownloadFilesReal.Offset, files);
  AddToReal(record, kDownloadBytesA.Offset, bytes);
  AddToReal(record, kDownloadBytesB.Offset, bytes);
  // The word cannot count past 32767; wrapped round, the board would read a large negative total.
  const std::int64_t word = SaturatedSum(ReadWord(record, kDownloadFilesWord.Offset), files);
  // Clamped before narrowing: 32760 plus 10 files is stored as 32767.
  WriteWord(record, kDownloadFilesWord.Offset,
            static_cast<std::int16_t>(std::clamp<std::int64_t>(word, INT16_MIN, INT16_MAX)));
}

}  // namespace tardex
