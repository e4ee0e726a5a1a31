#pragma once
// The board's user file: fixed 128-byte records, numbered from 1. Reals are IEEE single
// precision and whole numbers 16-bit two's complement, both least significant byte first.
#include <array>
#include <cstdint>
#include <string>

namespace tardex {

constexpr std::size_t kUserRecordSize = 128;
using UserRecordBytes = std::array<unsigned char, kUserRecordSize>;

// Field offsets and widths within a record.
namespace user_field {
struct Field {
  std::size_t Offset;
  std::size_t Width;
};
constexpr Field kName{0, 31};
constexpr Field kPassword{31, 15};
constexpr Field kSecurityLevel{46, 2};
constexpr Field kOptions{
    48, 14};  // calls (2), highest message (2), protocol letter, ..., lines per page at byte 13
constexpr Field kCity{62, 24};
constexpr Field kDownloadFilesReal{89, 4};
constexpr Field kDownloadBytesA{93, 4};  // bytes downloaded today
constexpr Field kDownloadBytesB{97, 4};  // total bytes downloaded
constexpr Field kLastCalled{105, 14};
constexpr Field kNewFilesMark{119, 3};
constexpr Field kDownloadFilesWord{122, 2};  // total downloads
constexpr Field kTotalUploads{124, 2};
}  // namespace user_field

float ReadReal(const UserRecordBytes& record, std::size_t offset);
void WriteReal(UserRecordBytes& record, std::size_t offset, float value);
std::int16_t ReadWord(const UserRecordBytes& record, std::size_t offset);
void WriteWord(UserRecordBytes& record, std::size_t offset, std::int16_t value);
std::string ReadText(const UserRecordBytes& record, user_field::Field field);

// `files` downloads of `bytes` in all added to the record's counters: the real of files and both
// byte reals, each rounded once as it is stored, and the word of total downloads, which stops at
// its ceiling rather than wrap round into a large negative total the board would read.
void AddDownloads(UserRecordBytes& record, std::int64_t files, std::int64_t bytes);

}  // namespace tardex
