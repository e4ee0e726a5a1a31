#pragma once
// The switches of the door's command line. Today's forms (nothing, LOCAL, a settings path) stand
// beside them unchanged; the switches say how a board of today hands the door its caller.
#include <string>

namespace tardex {

struct DoorOptions {
  // Where the caller's line comes from: the port named in the caller file (a serial device), a
  // connected socket the board passes, the board's port the door connects to, or the door's own
  // standard input and output.
  enum class LineKind { CallerFile, Socket, Connect, Stdio };
  LineKind Line = LineKind::CallerFile;
  int SocketDescriptor = -1;  // --socket N
  std::string ConnectHost;    // --connect HOST:PORT
  std::string ConnectPort;
  std::string ConsoleDevice;  // --console DEV: the sysop's screen when the caller is on stdio
  bool Telnet = false;        // --telnet: telnet on standard I/O too
  bool Raw = false;           // --raw: the board strips telnet itself
  bool Utf8 = false;          // --utf8: the caller's terminal speaks UTF-8
  bool DetectUtf8 = false;    // --detect-utf8: ask the terminal at start-up
  std::string DropPath;       // -D: a drop file, or the folder to look for one in
  int Node = 0;               // -N: the board's node number; 0 when none was given
  bool Report = false;        // --report: print the download ledger and end
  int ReportDays = 7;         // --report DAYS
  // --rewritten-line-ends, or TARDEX_LINE_ENDS=rewritten: the board turns every LF the door writes
  // into CR LF before the caller gets it, on whatever kind of line.
  bool RewrittenLineEnds = false;
  // --recoded-line, or TARDEX_LINE_BYTES=recoded: the board decodes every byte the door writes and
  // sends it on encoded again (as UTF-8 for a caller it takes for a UTF-8 terminal), line ends
  // rewritten too: no transfer survives it, and only the download link is offered.
  bool RecodedLine = false;
};

}  // namespace tardex
