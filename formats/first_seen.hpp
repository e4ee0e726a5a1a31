#pragma once
// When each catalogued file came onto the board: tardex.new, written by tardex-index in the
// door's folder beside the lists and switched over with them, read by the door for its new files.
// One line for each catalogue line, in the catalogue's order (volumes in the table's order, a
// volume's files by name), tab-separated; in the volume and the path a byte below 0x20, 0x7F and
// "%" are written as %XX:
//     # tardex first seen 1: area, name, first seen (seconds since 1970, UTC), ...
//     3	A.GIF	1798950000	2027-01-03T04:20:00Z	5	a.gif	88304	741398400
// The moment is the seconds; the readable form beside it is for the sysop and is not read back.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tardex {

inline constexpr char kFirstSeenFile[] = "tardex.new";

struct FirstSeen {
  int Area = 0;             // 1 to 4
  std::string Name;         // the 8.3 name as the catalogue line has it ("README.TXT", "COWSAY")
  std::int64_t Moment = 0;  // when it came onto the board, seconds since 1970 UTC
  std::string Volume;       // the volume of the table that holds it
  std::string Path;         // its name on that volume, as the volume spells it
  std::uint64_t Size = 0;
  std::int64_t Date = 0;  // the file's own date, seconds since 1970 UTC
};

// The first line, naming the format and its version.
std::string FirstSeenHeader();
// One line, with its line end.
std::string FirstSeenLine(const FirstSeen& line);
// The line's fields back (without its line end); nothing for a line that is not one of the format.
std::optional<FirstSeen> ParseFirstSeenLine(std::string_view line);

// The file a line at a time, in bounded memory however many files the board holds.
class FirstSeenReader {
 public:
  enum class State { Open, Missing, Unreadable, NotFirstSeen };
  explicit FirstSeenReader(const std::string& path);
  ~FirstSeenReader();
  FirstSeenReader(const FirstSeenReader&) = delete;
  FirstSeenReader& operator=(const FirstSeenReader&) = delete;
  State Opened() const { return state_; }
  // What went wrong, for Unreadable and NotFirstSeen (and a read that failed in Next).
  const std::string& Error() const { return error_; }
  // The next line of the format into `line`; false at the end of the file or when it cannot be
  // read further (Error() then says why). Lines that are not of the format are passed over.
  bool Next(FirstSeen& line);
  std::uint64_t PassedOver() const { return passed_over_; }

 private:
  bool ReadLine(std::string& line);

  std::string path_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, std::fclose};
  State state_ = State::Missing;
  std::string error_;
  std::uint64_t passed_over_ = 0;
  char* buffer_ = nullptr;  // getline's, kept from line to line
  std::size_t room_ = 0;
};

}  // namespace tardex
