/*
 * Turns the door's arguments, and two settings from the environment, into one CommandLine: what is
 * asked, the options and the joined settings words. ParseCommandLine walks the arguments and hands
 * each switch to a SwitchReader, which shares its position with the loop so that a switch can use
 * up the word after it. The environment functions then work on that finished result, because they
 * look at what was already asked. Errors are not thrown: the first one turns the action into
 * Refuse with its reason, and RefusalLine makes that reason printable.
 */
#include "door/flow/command_line.hpp"

#include <cerrno>
#include <cstdlib>

#include "formats/shown_text.hpp"

namespace tardex {

namespace {

// A whole number of decimal digits only, within `low`..`high`.
bool ReadNumber(const std::string& text, long low, long high, int& value) {
  // The digit test comes first because strtol itself would accept leading blanks and a sign, and
  // would stop quietly at a letter: "+5", " 5" and "5x" all fail here. Leading zeros pass, so
  // "007" reads as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long n = std::strtol(text.c_str(), nullptr, 10);
  // `value` is written only after this test, so a refused number leaves the caller's option as it
  // was. The cast below needs `high` to fit an int.
  if (errno != 0 || n < low || n > high) return false;
  value = static_cast<int>(n);
  return true;
}

// HOST:PORT, with an IPv6 address in brackets ([::1]:2323); the port a number from 1 to 65535.
bool ReadHostAndPort(const std::string& text, std::string& host, std::string& port) {
  // The last colon divides the two, since an IPv6 host has colons of its own: "[::1]:2323" gives
  // the host "[::1]" and the port "2323".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  // Serves the range check alone; the port is handed on as the text that was typed.
  int number = 0;
  if (!ReadNumber(port, 1, 65535, number)) return false;
  // The brackets only mark where the address ends, so they are taken off: "[::1]" becomes "::1".
  // An empty pair is too short for this branch and fails at the last test because of its brackets.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    // A bracket left inside, as in "[[::1]]", refuses the address. Nothing else about its form is
    // checked here.
    return host.find_first_of("[]") == std::string::npos;
  }
  // A colon left in a host without brackets means an IPv6 address written bare: "::1:2323" would
  // leave "::1" as the host, and is refused rather than guessed at.
  return !host.empty() && host.find_first_of(":[]") == std::string::npos;
}

// The state of one pass over the arguments. `args` is a reference, so the list must outlive the
// reader; `at` is the word being read, and moves on when a switch takes the next word as its
// value.
struct SwitchReader {
  const std::vector<std::string>& args;
  std::size_t at = 0;
  CommandLine result;

  void Refuse(const std::string& why) {
    // The first refusal stands and later ones are dropped. It also replaces Help or Version, so
    // "--help --bogus" is refused.
    if (result.Asked == CommandLine::Action::Refuse) return;
    result.Asked = CommandLine::Action::Refuse;
    result.Refusal = why;
  }

  // The value of a switch: after "=" in the same word, glued to a short switch, or the next word.
  bool Value(const std::string& name, const std::string& glued, bool has_glued, std::string& value) {
    // The flag, not an empty text, tells whether a value was attached: "--socket=" has an empty
    // one, which is then refused as a number instead of taking the next word.
    if (has_glued) {
      value = glued;
      return true;
    }
    if (at + 1 >= args.size()) {
      Refuse("the switch " + name + " needs a value");
      return false;
    }
    // Moving `at` keeps the main loop from reading the value again as a word of its own. The next
    // word is taken whatever it looks like: "-N -3" passes "-3" on to the number check, which
    // refuses it.
    value = args[++at];
    return true;
  }

  // Splits the word into a name and an attached value, then acts on the name. The word must begin
  // with a dash, which IsSwitch has made sure of.
  void Read(const std::string& word) {
    std::string name = word;
    std::string glued;
    bool has_glued = false;
    if (word.rfind("--", 0) == 0) {
      // The first "=" divides, so a value may hold others: "--console=a=b" gives "a=b".
      if (const auto eq = word.find('='); eq != std::string::npos) {
        name = word.substr(0, eq);
        glued = word.substr(eq + 1);
        has_glued = true;
      }
    } else if (word.size() > 2 && (word[1] == 'D' || word[1] == 'N')) {
      // Only -D and -N take a value in the same word: "-N3" becomes "-N" and "3", while "-h3"
      // stays whole and is refused as unknown.
      name = word.substr(0, 2);
      glued = word.substr(2);
      has_glued = true;
    }
    DoorOptions& o = result.Options;
    std::string value;
    if (name == "--help" || name == "-h" || name == "-?") {
      // Help and Version replace only a plain run, so the earlier of the two wins and a refusal
      // before them stays.
      if (result.Asked == CommandLine::Action::Run) result.Asked = CommandLine::Action::Help;
    } else if (name == "--version") {
      if (result.Asked == CommandLine::Action::Run) result.Asked = CommandLine::Action::Version;
    } else if (name == "--socket") {
      if (Value(name, glued, has_glued, value)) {
        if (!ReadNumber(value, 0, 1 << 20, o.SocketDescriptor))
          Refuse("the switch --socket needs a descriptor number, not '" + value + "'");
        // --socket, --connect and --stdio set the same field, so the last of them on the command
        // line decides the line. It is set even after a bad value, but the refusal already stands.
        o.Line = DoorOptions::LineKind::Socket;
      }
    } else if (name == "--connect") {
      if (Value(name, glued, has_glued, value)) {
        if (!ReadHostAndPort(value, o.ConnectHost, o.ConnectPort))
          Refuse("the switch --connect needs HOST:PORT (an IPv6 address in brackets: [::1]:2323), not '" +
                 value + "'");
        o.Line = DoorOptions::LineKind::Connect;
      }
    } else if (name == "--stdio") {
      o.Line = DoorOptions::LineKind::Stdio;
    } else if (name == "--console") {
      if (Value(name, glued, has_glued, value)) o.ConsoleDevice = value;
    } else if (name == "--telnet") {
      o.Telnet = true;
    } else if (name == "--raw") {
      o.Raw = true;
    } else if (name == "--utf8") {
      o.Utf8 = true;
    } else if (name == "--detect-utf8") {
      o.DetectUtf8 = true;
    } else if (name == "--rewritten-line-ends") {
      o.RewrittenLineEnds = true;
    } else if (name == "--recoded-line") {
      // A recoded line counts as one with rewritten line ends too, so a test for the latter alone
      // also covers it.
      o.RecodedLine = o.RewrittenLineEnds = true;
    } else if (name == "-D") {
      if (Value(name, glued, has_glued, value)) {
        // Only a separate empty word can get here empty, since a glued value has at least one
        // character.
        if (value.empty()) Refuse("the switch -D needs a drop file or a folder");
        o.DropPath = value;
      }
    } else if (name == "-N") {
      // A missing value has been refused inside Value, and the && then skips the number check.
      if (Value(name, glued, has_glued, value) && !ReadNumber(value, 1, 65535, o.Node))
        Refuse("the switch -N needs a node number from 1 to 65535, not '" + value + "'");
    } else if (name == "--report") {
      o.Report = true;
      if (has_glued) {
        // An attached value was plainly meant as the number of days, so a bad one is refused.
        if (!ReadNumber(glued, 1, 36500, o.ReportDays))
          Refuse("the switch --report takes a number of days, not '" + glued + "'");
      } else if (at + 1 < args.size() && ReadNumber(args[at + 1], 1, 36500, o.ReportDays)) {
        // A following word is used up only when it is a number from 1 to 36500. In "--report 30"
        // the 30 is skipped here; in "--report LOCAL" the days keep their earlier value and LOCAL
        // goes to the settings words.
        ++at;
      }
    } else {
      Refuse("unknown switch '" + word + "'");
    }
  }
};

// A lone "-" and an empty word are not switches; they join the settings words.
bool IsSwitch(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  SwitchReader reader{args, 0, {}};
  bool switches_end = false;
  for (; reader.at < args.size(); ++reader.at) {
    const std::string& word = args[reader.at];
    // Tested before IsSwitch, which would also accept "--" and have it refused as unknown. Once
    // the switches have ended, a second "--" is an ordinary word.
    if (!switches_end && word == "--") {
      switches_end = true;
    } else if (!switches_end && IsSwitch(word)) {
      // May move reader.at past a value; the loop's own step then goes to the word after it.
      reader.Read(word);
    } else {
      // Today's board joins its words with blanks: a settings path may hold one.
      if (!reader.result.Words.empty()) reader.result.Words += ' ';
      // "my" and "door.cfg" become "my door.cfg". Switches between them leave no trace, and
      // several blanks typed in a row come out as one.
      reader.result.Words += word;
    }
  }
  return reader.result;
}

// The value must match exactly, letter case included. "kept" or nothing changes nothing, so it
// does not undo --recoded-line. An unknown value refuses only a command that is still a plain run:
// help, version and an earlier refusal stay. A report counts as a run here, since --report sets an
// option and not the action.
void TakeLineBytesFromEnvironment(const std::string& line_bytes, CommandLine& command) {
  if (line_bytes == "recoded") {
    command.Options.RecodedLine = command.Options.RewrittenLineEnds = true;
  } else if (!line_bytes.empty() && line_bytes != "kept" && command.Asked == CommandLine::Action::Run) {
    command.Asked = CommandLine::Action::Refuse;
    command.Refusal = "TARDEX_LINE_BYTES is '" + line_bytes + "': it may be 'recoded' or 'kept'";
  }
}

// Follows the same rules as TakeLineBytesFromEnvironment, but sets the line ends alone, as
// --rewritten-line-ends does.
void TakeLineEndsFromEnvironment(const std::string& line_ends, CommandLine& command) {
  if (line_ends == "rewritten") {
    command.Options.RewrittenLineEnds = true;
  } else if (!line_ends.empty() && line_ends != "kept" && command.Asked == CommandLine::Action::Run) {
    command.Asked = CommandLine::Action::Refuse;
    command.Refusal = "TARDEX_LINE_ENDS is '" + line_ends + "': it may be 'rewritten' or 'kept'";
  }
}

// The switch names and ranges are written out by hand, apart from the checks in
// SwitchReader::Read, so a change to either has to be made in both.
std::string UsageText() {
  return "usage: tardex [SWITCHES] [LOCAL | SETTINGS-FILE]\n"
         "       tardex --report [DAYS]\n"
         "       tardex --help | --version\n"
         "\n"
         "The download door of the board's tape archive. The board runs it in the door's folder.\n"
         "\n"
         "  (nothing)        read tardex.cfg here and the caller file it names\n"
         "  LOCAL            start at the console, with no caller file (any letter case)\n"
         "  SETTINGS-FILE    read another settings file\n"
         "\n"
         "  --socket N       the caller is on the connected socket N\n"
         "  --connect HOST:PORT\n"
         "                   connect to the board's port, where it waits with the caller\n"
         "  --stdio          the caller is on standard input and output\n"
         "  --console DEV    with --stdio: the sysop's screen\n"
         "  --telnet         with --stdio: the line speaks telnet\n"
         "  --raw            no telnet on the socket or port: the board strips it\n"
         "  --utf8           the caller's terminal speaks UTF-8\n"
         "  --detect-utf8    ask the caller's terminal whether it speaks UTF-8\n"
         "  --rewritten-line-ends\n"
         "                   the board turns every LF the door writes into CR LF (on any\n"
         "                   line): only Zmodem and Zmax are offered, and the batch files\n"
         "                   are told to escape (TARDEX_LINE_ENDS=rewritten)\n"
         "  --recoded-line   the board re-encodes every byte the door writes (and rewrites\n"
         "                   line ends): only the web link is offered (TARDEX_LINE_BYTES=recoded)\n"
         "  -D PATH          the drop file, or the folder that holds it\n"
         "  -N NODE          the board's node number (1 to 65535)\n"
         "  --report [DAYS]  print the download ledger of the last DAYS days (7): the\n"
         "                   downloads, then the calls per day\n"
         "  -h, -?, --help   this text\n"
         "  --version        the door's version\n"
         "A switch's value may also follow '=' (--socket=3) or, for -D and -N, stand in the same\n"
         "word (-N3). '--' ends the switches: what follows is the settings file's path.\n"
         "\n"
         "Files (names matched ignoring case; bare names in the door's folder):\n"
         "  tardex.cfg                read     the settings: board, folders, areas\n"
         "  CALLINFO.BBS              read     the caller file, in the folder on tardex.cfg line 2\n"
         "  DOOR32.SYS, DOOR.SYS      read     with -D: the board's drop file (or DORINFOn.DEF)\n"
         "  allowances.cfg            read     daily allowances per level, for drop files without\n"
         "                                     them (DOOR32.SYS, DORINFOn.DEF): level,KB,files; the\n"
         "                                     row of the highest level not above the caller's\n"
         "  test.txt                  read     the limits file; line 1 names the board's user file\n"
         "                                     (empty or NONE: the board keeps none)\n"
         "  the user file             updated  the caller's record gains each download\n"
         "  COM3.DEF, COM4.DEF        read     the port addresses of a caller on COM3 or COM4\n"
         "  AREA1.LST ... AREA4.LST   read     the file lists the caller browses, and searches\n"
         "                                     at the file request by /words (/star trek), the\n"
         "                                     files' own names on their volumes too\n"
         "  tardex.new                read     when each file came (tardex-index writes it):\n"
         "                                     /new lists those since the caller's last call,\n"
         "                                     /new N those of the last N days (1 to 9999)\n"
         "  TLIST1.TXT ... TLIST4.TXT read     the tape catalogues (created empty when missing),\n"
         "                                     searched by a name with * and ? (STAR*.ZIP) too\n"
         "                                     ?NAME (or ?3, the last list's third) restores a\n"
         "                                     file and shows what the archive holds\n"
         "  TapeDir/TAPE              run      the tape utility: TAPE RESTORE path /V=volume\n"
         "  TapeDir/NO.TXT            read     the tape utility's standard input\n"
         "  ProtocolDir/?tapeup       run      the protocol batch files (x, y, z, m)\n"
         "  ProtocolDir/transfer.bad  deleted  left by a batch file whose transfer failed\n"
         "                                     (transferN.bad on node N)\n"
         "  tardex.err                appended one line for each start-up failure\n"
         "  tardex.db                 written  the download ledger: downloads and calls; the\n"
         "                                     links tardex-web serves\n"
         "  web.cfg                   read     line 1: the links' base address (offers W)\n"
         "  restore.cfg               read     cap SIZE: the restore folders' size; tape several:\n"
         "                                     TAPE takes a batch's paths in one run\n"
         "  ProtocolDir/batch.sent    deleted  the files a batch file says arrived (batchN.sent)\n"
         "  .tardex-journal           settled  left by a tardex-index run cut while switching\n"
         "Environment: TARDEX_COM1 ... TARDEX_COM4 (the ports' devices), SHELL (the sysop's shell),\n"
         "TARDEX_LINE_ENDS=rewritten (as --rewritten-line-ends; 'kept' or nothing: as sent);\n"
         "TARDEX_LINE_BYTES=recoded (as --recoded-line; 'kept' or nothing: as sent).\n"
         "The programs the door runs get TARDEX_TRANSFER_BAD (the marker), TARDEX_LINE (serial,\n"
         "socket, stdio or local), TARDEX_LINE_ENDS (rewritten or kept), TARDEX_NODE and, for a\n"
         "batch, TARDEX_BATCH_SENT (where the batch file lists the files that arrived).\n"
         "\n"
         "Exit status:\n"
         "  0  the session ended, whichever way (a start-up failure is shown and logged in\n"
         "     tardex.err); the line is left up for the board\n"
         "  1  --report found no ledger, or could not read it\n"
         "  2  a switch the door does not know, or one without its value; nothing was touched\n"
         "\n"
         "The manual page tardex(1) and the guide docs/boards.md tell more.\n";
}

// What was refused stands on the line shown escaped: the board keeps this line in its log.
std::string RefusalLine(const std::string& refusal) {
  // Only the refusal is escaped, since it can quote what was typed; the fixed text stays outside
  // so that its closing line feed is sent as one.
  return "tardex: " + ShownEscaped(refusal) +
         " (usage: tardex [SWITCHES] [LOCAL | SETTINGS-FILE]; tardex --help tells more)\n";
}

}  // namespace tardex
