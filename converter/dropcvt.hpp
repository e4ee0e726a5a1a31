#pragma once
// The drop-file converter: run by an RBBS board's door batch before the door, it turns the
// board's DORINFO1.DEF and the caller's user-file record into the CALLINFO.BBS the door reads.
#include <string>
#include <string_view>

#include "converter/command_line.hpp"
#include "platform/devices.hpp"

// The converter is a program of its own: its names stay apart from the door's.
namespace tardex::dropcvt {

// The local screen and keyboard as the converter uses them.
class ConverterConsole {
 public:
  virtual ~ConverterConsole() = default;
  virtual void Write(std::string_view text) = 0;
  // Waits for a line from the keyboard (ended by Enter, or the end of the input).
  virtual void WaitForLine() = 0;
  // A brief pause so the sysop can read what is on the screen: about a second.
  virtual void Pause() = 0;
};

struct ConverterRun {
  std::string Directory = ".";  // holds DORINFO1.DEF, dropcvt.cfg, and gets CALLINFO.BBS
  ConverterCommand Command;     // the command line, as main read it
  bool Utf8Screen = true;       // the local terminal's charset
};

constexpr int kConverted = 0;
constexpr int kNotConverted = 1;  // a file fault, or the caller is not in the user file

struct ConverterOutcome {
  int Status = kConverted;
  std::string Fault;  // why nothing was written, for the sysop; empty otherwise
};

ConverterOutcome RunDropcvt(const ConverterRun& run, ConverterConsole& console, Clock& clock);

}  // namespace tardex::dropcvt
