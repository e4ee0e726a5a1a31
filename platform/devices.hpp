#pragma once
// The door's view of the machine it runs on: the sysop's console and keyboard, the caller's line,
// the clock, and the programs it starts. The real ones live beside this file; tests bring fakes.
#include <poll.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

// A key from the sysop's keyboard, after escape sequences have been decoded.
struct Key {
  enum class Kind { Char, F2, F7, F10, CursorUp, CursorDown, AltD, Other };
  Kind Which = Kind::Char;
  char Typed = 0;  // for Kind::Char

  static Key Char(char c) { return Key{Kind::Char, c}; }
  bool operator==(const Key&) const = default;
};

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // The door's own output: code page 437 text and the door's ANSI sequences.
  virtual void Write(std::string_view text) = 0;
  // Bytes that came from outside (a caller, a drop file): shown, never obeyed.
  virtual void WriteOutside(std::string_view bytes) = 0;
  // What a program the door runs writes to the door's screen, as the program wrote it.
  virtual void WriteProgramOutput(std::string_view bytes) { WriteOutside(bytes); }
  // The door's own bytes (a colour code) and the outside bytes they lead in, in one piece, so the
  // code reaches the screen in the same write as the text it colours.
  virtual void WriteLeadingOutside(std::string_view door_text, std::string_view outside) {
    Write(door_text);
    WriteOutside(outside);
  }
  // The next key, without waiting; nothing when none is there.
  virtual std::optional<Key> ReadKey() = 0;
  // The terminal as the sysop's shell expects it, and back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // What was written is gathered and reaches the screen in one piece here; the door flushes
  // before it waits for anything and before another program runs.
  virtual void Flush() {}
};

// What the door carries for a protocol program on a line it cannot be given as it is (a telnet
// connection): the door waits on these descriptors too while the program runs.
class ProgramLink {
 public:
  virtual ~ProgramLink() = default;
  // Where the program writes, when not to the descriptor the line opened for it; -1 for that.
  virtual int ProgramOutput() const { return -1; }
  // The program runs and holds its own copies of its descriptors.
  virtual void ProgramStarted() {}
  virtual void AddWaits(std::vector<pollfd>& fds) const = 0;
  // Moves what can go now, without waiting; false once the caller is gone.
  virtual bool Carry() = 0;
};

// The line lent to a protocol program, from the moment it is opened for it until the program has
// ended. It never touches the line once the line is gone: a session may end during the transfer.
class LineHandOff {
 public:
  virtual ~LineHandOff() = default;
  // The program's standard input and output: blocking as lrzsz needs, apart from the door's own
  // descriptor; the hand-off closes it.
  virtual int ProgramDescriptor() const = 0;
  // What the door carries for the program, or nullptr when the program talks to the line itself.
  virtual ProgramLink* Relay() = 0;
  // The line is the door's again. After Zmodem the caller's receiver may still wait for the
  // sender's "OO", which the sender's own exit can throw away on some lines.
  virtual void Ended(bool zmodem) = 0;
};

// The caller's line: a serial device, a socket or standard I/O.
class LineToCaller {
 public:
  virtual ~LineToCaller() = default;
  // Takes the bytes; a line that takes nothing holds the door up a short while at most, and
  // keeps the rest, in order, until Flush finds room for it.
  virtual void Write(std::string_view bytes) = 0;
  // Hands on what was written, as far as the line takes it without waiting; the door flushes
  // before every wait and before another program runs.
  virtual void Flush() = 0;
  // Bytes given to Write that the line has not taken yet.
  virtual std::size_t Unsent() const = 0;
  virtual std::optional<char> ReadByte() = 0;  // without waiting; never writes
  // What has come, as much as one read brings, without waiting; empty when nothing has. Never writes.
  virtual std::string ReadBlock() = 0;
  // Bytes read and not used go back in front of what the line holds, to be read again or handed
  // to a protocol program with the rest.
  virtual void Unread(std::string_view bytes) = 0;
  virtual bool CarrierPresent() = 0;
  // Closes the channel and leaves DTR raised, so the board keeps its caller.
  virtual void Close() = 0;
  // The door's own descriptor, to wait on; -1 when none.
  virtual int Descriptor() const = 0;
  // The one the caller's bytes leave by, to wait on for room: another only for standard I/O on
  // two files.
  virtual int OutputDescriptor() const { return Descriptor(); }
  // The line for a protocol program, or nullptr (errno saying why, or 0 after a hang-up) when it
  // cannot be lent now.
  virtual std::unique_ptr<LineHandOff> HandOff() = 0;
};

// One reading of the local wall clock, in numbers; its text is made where it is shown or stored.
struct ClockReading {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a continuous timeline: a deadline set before midnight is still reached after it.
  virtual double Now() = 0;
  // The date and the time of day together, so that a line stamped at midnight takes both from
  // the same day.
  virtual ClockReading WallTime() = 0;
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until the keyboard (or, when given, the line) has something, or until the clock
  // reaches `until`.
  virtual void WaitForInput(double until, const LineToCaller* line) = 0;
  // Sleeps until the clock reaches `until`, ignoring input.
  virtual void Sleep(double until) = 0;
  // Sleeps until the line has room for what it has not sent, or until the clock reaches `until`.
  virtual void WaitForRoom(double until, const LineToCaller& line) {
    (void)line;
    Sleep(until);
  }
  // True once the board has told the door to end (a termination or hang-up signal). The waits
  // wake when it comes.
  virtual bool EndRequested() const { return false; }
};

struct ProgramCall {
  std::vector<std::string> Argv;  // Argv[0] is the program's path
  std::string Directory;          // the child's working directory
  std::string StdinPath;         // empty: see StdinFd
  int StdinFd = -1;              // -1 with no path: /dev/null
  bool StdoutToNull = false;
  int StdoutFd = -1;  // -1 and not to null: the door's own standard output
  int StderrFd = -1;  // -1: the door's own standard error
  // While the program runs the door keeps watching: `KeepRunning` is asked about once a second,
  // and at once when `WatchFd` (the caller's line) hangs up; when it answers false the
  // program's process group is ended and Run returns.
  std::function<bool()> KeepRunning;
  int WatchFd = -1;
  // Carried at every wake while the program runs; a caller found gone asks `KeepRunning` at once.
  ProgramLink* Relay = nullptr;
  std::vector<std::string> Environment;  // NAME=value, added to what the child inherits
  // Where Run leaves the program's wait status (as waitpid gives it) once the program ran; left
  // alone when it could not be started.
  int* WaitStatus = nullptr;
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs the program in a process group of its own, with only standard input, output and error
  // of the door's descriptors, and waits for it. Returns an error text when it could not be
  // started.
  virtual std::optional<std::string> Run(const ProgramCall& call) = 0;
  // Runs the sysop's shell on the local console and waits for it.
  virtual std::optional<std::string> RunShell() = 0;
};

}  // namespace tardex
