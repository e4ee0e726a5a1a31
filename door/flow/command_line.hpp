#pragma once
// The door's command line: today's forms (empty, LOCAL, a settings path) and the switches of
// today's boards, read before any file is touched.
#include <string>
#include <vector>

#include "door/core/records/door_options.hpp"

namespace tardex {

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action Asked = Action::Run;
  DoorOptions Options;
  std::string Words;    // what is left once the switches are taken: "", "LOCAL" or a settings path
  std::string Refusal;  // for Refuse: one line naming the switch and what is wrong with it
};

// `args` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What the door's environment says of the line beside the switches: TARDEX_LINE_ENDS, empty or
// unset, "kept" or "rewritten" (the same as --rewritten-line-ends). Any other value refuses the
// command line, as a bad switch does; --help and --version still answer.
void TakeLineEndsFromEnvironment(const std::string& line_ends, CommandLine& command);
// TARDEX_LINE_BYTES: "recoded" is --recoded-line; "kept" or nothing changes nothing; anything else
// is refused as a bad switch is.
void TakeLineBytesFromEnvironment(const std::string& line_bytes, CommandLine& command);

// The usage text --help prints: every form of the command line, every switch, the files read
// and written, the exit statuses.
std::string UsageText();
// The one line for standard error when the command line is refused: boards log standard error
// a line at a time.
std::string RefusalLine(const std::string& refusal);

}  // namespace tardex
