/*
 * Sorts the words of the command line into one of four actions and builds the texts that answer
 * the three which convert nothing. ReadConverterCommandLine goes over the words one by one for
 * switches, then joins them again to see whether the whole line asks for the display. Nothing here
 * writes to the screen or ends the program; the caller acts on the returned command and text.
 */
#include "converter/command_line.hpp"

#include "formats/shown_text.hpp"
#include "platform/letter_case.hpp"
#include "tardex_version.hpp"

namespace tardex::dropcvt {

namespace {

// "-x" and "--word" are switches; "/S" is the board's own form and a lone "-" is a word.
bool IsSwitch(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The board hands its converter the whole line: "/S X" is no "/S".
bool WantsDisplay(const std::vector<std::string>& args) {
  std::string line;
  // A space goes in only once the line has some text, so an empty word in front leaves "/S"
  // intact, while an empty word after it makes "/S " and no longer matches.
  for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;
  return EqualIgnoringCase(line, "/S");
}

}  // namespace

// The first of the help and version switches wins, since each is taken only while Action is still
// Convert: "--version --help" shows the version. The loop still runs to the last word, so "--help
// -z" is refused with "-z" in Switch.
ConverterCommand ReadConverterCommandLine(const std::vector<std::string>& args) {
  ConverterCommand command;
  for (const auto& arg : args) {
    if (!IsSwitch(arg)) continue;
    if (arg == "--help" || arg == "-h" || arg == "-?") {
      if (command.Action == ConverterAction::Convert) command.Action = ConverterAction::ShowUsage;
    } else if (arg == "--version") {
      if (command.Action == ConverterAction::Convert) command.Action = ConverterAction::ShowVersion;
    } else {
      // A switch the converter does not know wins over everything: the caller of the door batch
      // meant something the converter cannot do.
      return {ConverterAction::RefuseSwitch, arg};
    }
  }
  // Display can be true only together with Convert: any switch would be part of the joined line
  // and keep it from being "/S".
  command.Display = WantsDisplay(args);
  return command;
}

// The statuses 0, 1 and 2 in this text are kConverted, kNotConverted and kBadCommandLine. A change
// to them or to the switches read above has to be made here as well.
std::string ConverterUsage() {
  return "Usage: dropcvt [/S]\n"
         "       dropcvt --help | --version\n"
         "\n"
         "Turns an RBBS board's DORINFO1.DEF into the CALLINFO.BBS that tardex reads. The board's\n"
         "door batch runs it in the door folder, and the door only when it ends with status 0.\n"
         "\n"
         "  /S, /s            after writing CALLINFO.BBS, show the caller's fields for a second\n"
         "  -h, -?, --help    show this text\n"
         "  --version         show the version\n"
         "/S shows the fields only when it stands alone; other words are no switch.\n"
         "\n"
         "Files, in the current folder (names matched ignoring case):\n"
         "  DORINFO1.DEF         read     the board's drop file\n"
         "  dropcvt.cfg          read     user file, time-limits file, sysop's names, allowances\n"
         "  the user file        read     line 1 of dropcvt.cfg: 128-byte caller records\n"
         "  the time-limits file read     line 2 of dropcvt.cfg: 11 items a line\n"
         "  CALLINFO.BBS         written  the door's caller file, renamed into place when whole\n"
         "\n"
         "Exit status:\n"
         "  0  CALLINFO.BBS was written\n"
         "  1  it was not: a file is missing or unreadable, or the caller is not in the user file\n"
         "  2  an unknown switch; nothing was read or written\n"
         "\n"
         "The manual page dropcvt(1) and the guide docs/rbbs.md tell more.\n";
}

std::string ConverterVersion() { return std::string("dropcvt (tardex) ") + kPackageVersion + "\n"; }

// The word is shown as ShownEscaped gives it, because it is whatever was typed and goes to a
// terminal.
std::string RefusedSwitchLine(const std::string& which) {
  return "dropcvt: unknown switch '" + ShownEscaped(which) +
         "' (usage: dropcvt [/S]; dropcvt --help tells more)\n";
}

}  // namespace tardex::dropcvt
