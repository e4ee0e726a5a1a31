/*
 * Runs one conversion from the drop file to CALLINFO.BBS. Convert works in a fixed order: the drop
 * file and settings give the name and allowances, the name finds the user record, and the record's
 * password and level pick the time limit. The write follows all the reads, so a failed read leaves
 * the old CALLINFO.BBS in place. RunDropcvt turns a ConverterFault into a status and a message.
 */
#include "converter/dropcvt.hpp"

#include "converter/conversion.hpp"
#include "converter/converter_fault.hpp"
#include "converter/converter_screen.hpp"
#include "platform/clock.hpp"
#include "platform/file_names.hpp"

namespace tardex::dropcvt {

namespace {

// This must run before the user search, since the name chosen here is both the search key and the
// name written out.
void TakeCallerName(Conversion& c, const ConverterSettings& settings) {
  c.FirstName = c.Dor[kDorFirstName];
  c.LastName = c.Dor[kDorLastName];
  if (c.Dor.NamesTheSysop) {
    c.FirstName = settings.SysopFirstName;
    c.LastName = settings.SysopLastName;
  }
}

std::string UndefinedLevelWarning(const std::string& level_line, bool utf8_screen) {
  return ShownText(" SECURITY LEVEL IS NOT DEFINED, NOTIFY SYSOP TO SETUP SEC LEVEL " + level_line + "  !",
                   utf8_screen) +
         "\r\n IN THE DROPCVT.CFG FILE !\r\n";
}

ConverterOutcome Convert(const ConverterRun& run, ConverterConsole& console, Clock& clock) {
  const std::string& dir = run.Directory;
  console.Write(kClearScreen);
  Conversion c;
  c.Dor = ReadDorInfo(ResolvePath(dir, "DORINFO1.DEF"));
  const ConverterSettings settings = ReadConverterSettings(ResolvePath(dir, "dropcvt.cfG"));
  TakeCallerName(c, settings);

  c.Allowance = FindLevelAllowance(settings, c.Dor.SecurityLevel);
  // An undefined level is no failure: after the pause the conversion goes on with the allowances
  // FindLevelAllowance left, those of the last row.
  if (!c.Allowance.Defined) {
    console.Write(UndefinedLevelWarning(c.Dor[kDorSecurityLevel], run.Utf8Screen));
    console.Pause();
  }

  console.Write(std::string(kClearScreen) + ConvertingLines(c, run.Utf8Screen) +
                std::string(kBrightRedOnBlack));

  const auto found = FindCaller(ResolvePath(dir, settings.UserFilePath), c.FirstName + " " + c.LastName);
  if (!found) {
    console.Write("USER NOT FOUND\r\nPRESS ANY KEY ");
    console.WaitForLine();
    // The fault stays empty because the sysop has already been told on the screen; the status
    // alone reports the failure.
    return {kNotConverted, ""};
  }
  c.UserNumber = found->Number;
  c.Record = ReadCallerRecord(found->Record);

  const std::string time_limits = ReadConverterFile(ResolvePath(dir, settings.TimeLimitsPath));
  c.MaxAllowedTime = FindMaxAllowedTime(time_limits, c.Record.Password, c.Record.SecurityLevel);

  // An old file spelt in other letters is the one the door would find, so that one is replaced.
  const std::string target = ResolvePath(dir, "CALLINFO.BBS");
  WriteCallerInfo(target, BuildCallerInfo(c));

  if (run.Command.Display) {
    console.Write(DisplayScreen(c, TimeOfDayText(clock.WallTime()), run.Utf8Screen));
    console.Pause();
  }
  return {kConverted, ""};
}

}  // namespace

ConverterOutcome RunDropcvt(const ConverterRun& run, ConverterConsole& console, Clock& clock) {
  try {
    return Convert(run, console, clock);
  } catch (const ConverterFault& fault) {
    return {kNotConverted, fault.what()};
  }
}

}  // namespace tardex::dropcvt
