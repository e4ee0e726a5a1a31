#pragma once
// What the whole-session tests share: the door's texts as the caller sees them, the lines of the
// board's files, and a board made ready for downloads.
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/user_record.hpp"
#include "tests/support/fakes.hpp"

namespace tardex::testing {

// ---- Prompts ----

inline const std::string kAnyKey = "<<<Press any Key>>>";
inline const std::string kMenuPrompt = "PLEASE SELECT AN OPTION >> ";
inline const std::string kFilePrompt = "Enter The Filename or  Q to Quit";
inline const std::string kProtocolPrompt = "SELECT  PROTOCOL OR Q TO QUIT";
inline const std::string kReadyToSend = "READY TO SEND";
inline const std::string kAnotherFile = "Do you wish to D/L another file? ";

// ---- The ways out ----

// The leaving message's words, and the message as the door draws it in code page 437, between
// its double angle marks.
inline const std::string kLeavingWords = " Leaving Tape D/L Door and Returning to Demo Board -- Please Wait ";
inline const std::string kLeaving = "\xae" + kLeavingWords + "\xaf";
// The way out after a start-up failure or the sysop's F10.
inline const std::string kClosingDoor =
    "\xae Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xaf";
// Everything the caller is sent after the sysop's F10.
inline const std::string kReturnToBbs =
    "\r\n\r\n\x1b[1;31;40mSysop has requested that you return to \r\n\x1b[1;33;40mDemo Board\r\n\r\n\r\n"
    "\x1b[1;37;40m" +
    kClosingDoor + "\r\n";
inline const std::string kCarrierDropped = "Carrier Dropped - Returning to Demo Board";
inline const std::string kTimeUp = "TIME LIMIT EXCEEDED!";
inline const std::string kNoInput = "No input in 5 minutes!  Returning to BBS.\r\n";
inline const std::string kProgramFailure = "Please notify SYSOP: Pgm failure in TAPE D/L ";
inline const std::string kDailyFileNotice = "SORRY, YOU HAVE ALREADY D/L'ed YOUR DAILEY LIMIT !";
inline const std::string kDailyByteNotice = "SORRY, YOU HAVE REACHED YOUR DAILEY KB LIMIT";

// ---- Colours, bright on black ----

inline const std::string kRed = "\x1b[1;31;40m";
inline const std::string kGreen = "\x1b[1;32;40m";
inline const std::string kYellow = "\x1b[1;33;40m";
inline const std::string kMagenta = "\x1b[1;35;40m";
inline const std::string kWhite = "\x1b[1;37;40m";
inline const std::string kBlackOnWhite = "\x1b[0;30;47m";

// ---- The caller ----

// The caller presses a key at the title screen, then gives `answers` at the main menu, one at
// each prompt.
void CallerAnswers(DoorRun& run, std::initializer_list<std::string> answers);

// From the title screen: the caller fetches `names` one after another (Y at the last question
// between them) with `protocol`, and leaves at the last question.
void CallerFetches(DoorRun& run, const std::vector<std::string>& names, const std::string& protocol = "z");
void CallerFetches(DoorRun& run, const std::string& name, const std::string& protocol = "z");
// The same at the board's console, where the sysop's keyboard is the caller's.
void FetchesAtTheConsole(DoorRun& run, const std::vector<std::string>& names);
void FetchesAtTheConsole(DoorRun& run, const std::string& name);

// ---- The board's files ----

// The lines, each ended with CR LF.
std::string CrLf(const std::vector<std::string>& lines);

// A line of a TLISTn.TXT catalogue: name in columns 1-8, a dot, extension in 10-12, size
// right-aligned in 13-23, then the date and time.
std::string CatalogueLine(std::string name, std::string ext, const std::string& size);

// A user file of `records` records of patterned bytes, where each record of `cleared` (from 1)
// has its download counters (bytes 89-100 and 122-123) at zero.
std::string PatternedUserFile(int records, std::initializer_list<int> cleared);

// Record `n` (from 1) of the bytes of a user file.
UserRecordBytes RecordOf(const std::string& user_file, int n);

// What a download needs on the board: the tape utility's and the protocols' folders, and area 1
// (Games) restoring into restored/games. Makes `more` folders beside them; false when a folder
// cannot be made.
bool SetUpDownloads(Board& board, std::initializer_list<const char*> more = {});

}  // namespace tardex::testing
