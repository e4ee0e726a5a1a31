#pragma once
// The door's view of the machine it runs on: the sysop's console and keyboard, the caller's line,
// the clock, and the programs it starts. The real ones live beside this file; tests bring fakes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

// A key from the sysop's keyboard, after escape sequences have been decoded.
struct Key {
  enum class Kind { Char, F2, F7, F10, CursorUp, CursorDown, AltD, Other };
  Kind kind = Kind::Char;
  char ch = 0;  // for Kind::Char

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
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual std::optional<char> ReadByte() = 0;  // without waiting
  virtual bool CarrierPresent() = 0;
  // Drops whatever the caller has sent and the door has not read.
  virtual void DiscardInput() = 0;
  // Closes the channel and leaves DTR raised, so the board keeps its caller.
  virtual void Close() = 0;
  // The descriptor handed to a protocol program as its standard input and output; -1 when none.
  virtual int Descriptor() const = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a continuous timeline: a deadline set before midnight is still reached after it.
  virtual double Now() = 0;
  virtual std::string TimeOfDay() = 0;  // hh:mm:ss
  virtual std::string Date() = 0;       // mm-dd-yyyy
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until the keyboard (or, when given, the line) has something, or until the clock
  // reaches `until`.
  virtual void WaitForInput(double until, const SerialLine* line) = 0;
  // Sleeps until the clock reaches `until`, ignoring input.
  virtual void Sleep(double until) = 0;
};

struct ProgramCall {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string directory;          // the child's working directory
  std::string stdin_path;         // empty: see stdin_fd
  int stdin_fd = -1;              // -1 with no path: /dev/null
  bool stdout_to_null = false;
  int stdout_fd = -1;  // -1 and not to null: the door's own standard output
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs the program and waits for it. Returns an error text when it could not be started.
  virtual std::optional<std::string> Run(const ProgramCall& call) = 0;
  // Runs the sysop's shell on the local console and waits for it.
  virtual std::optional<std::string> RunShell() = 0;
};

}  // namespace tardex
