#pragma once
// What dropcvt's command line asks for. The board's door batch gives it nothing or "/S"; a
// sysop at the shell may ask for the usage or the version. Words that are no switch are
// ignored, as they always were; a switch the converter does not know stops it before it reads
// or writes anything.
#include <string>
#include <vector>

namespace tardex::dropcvt {

enum class ConverterAction { Convert, ShowUsage, ShowVersion, RefuseSwitch };

struct ConverterCommand {
  ConverterAction Action = ConverterAction::Convert;
  std::string Switch;    // the switch that was refused
  bool Display = false;  // the display screen: the whole command line is "/S", in either case
};

constexpr int kBadCommandLine = 2;

ConverterCommand ReadConverterCommandLine(const std::vector<std::string>& args);

// The --help text: every form of the command line, the files, the exit statuses.
std::string ConverterUsage();
// "dropcvt (tardex) 1.01"
std::string ConverterVersion();
// One line for standard error: the refused switch and how to call the converter.
std::string RefusedSwitchLine(const std::string& which);

}  // namespace tardex::dropcvt
