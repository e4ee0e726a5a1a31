/*
 * Builds the door's full-screen texts as lists of ready-to-send lines: title, help, ratio notice,
 * file box, restoring notice, send box and the two results of a transfer. Most come in two kinds,
 * a coloured one drawn with ANSI cursor moves and colour codes, and a plain one drawn with blanks
 * and box characters. Small helpers compute repeated runs and credit rows, private functions
 * assemble the lists, and the functions at the end hand out references to lists built once and
 * then shared. The lines must be sent in order from the first, because colour and cursor position
 * carry over from one to the next.
 */
#include "door/screens/pictures.hpp"

#include <cstddef>
#include <string>
#include <string_view>

// Bytes are code page 437: \xb0 light shade, \xb2 dark shade, \xdb full block, \xdc lower half block,
// \xdf upper half block, \xc9 \xbb \xc8 \xbc double corners, \xcd double horizontal, \xba double
// vertical. A colour line that stops in the middle of the drawing ends with \e[s and the next one
// starts with \e[u, so the line end SendLine appends does not move the pen.
//
// A literal is split wherever a hex escape would otherwise run into a following hex digit.

namespace tardex::screens {

// Zero gives an empty string. A negative count would turn into a huge size in the cast and make
// the string constructor throw, so computed counts must be kept from going below zero, as the
// FitsFrame check does for the credits.
std::string rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

namespace {

// The maker's credits inside the title frame.
constexpr std::string_view kCreditL1 = "Brought to you by";
// To change a credit, edit the text here and nothing else: both title kinds take their blanks from
// its length. A new line also needs a place in the static_assert below and a row in ColourTitle
// and PlainTitle.
constexpr std::string_view kCreditL2 = "Kestravo Systems";
constexpr std::string_view kCreditL3 = "Offline Archive Services";
constexpr std::string_view kCreditL4 = "Tape Library Division";
constexpr std::string_view kCreditL5 = "Written by the tardex developers";

// The same width is written out as a plain 56 in EmptyFrameRow, ColourTitle and PlainTitle, and as
// pairs that add up to it, such as 40 + 16 in the title's top edge. Changing it here alone would
// push the credit rows' right border out of line with the rest.
constexpr int kCreditInterior = 56;

// Blanks before and after a credit line. The frame's interior spans screen columns 12 to 67, so this
// puts the text where a text centred on the whole row would stand.
constexpr int CreditLead(std::string_view text) {
  // Both divisions round down, so a text of odd length gets one more blank before it than after
  // it. For "Brought to you by", 17 characters, the lead is 28 - 8 = 20 and the trail 56 - 20 - 17
  // = 19.
  return kCreditInterior / 2 - static_cast<int>(text.size()) / 2;
}

constexpr int CreditTrail(std::string_view text) {
  // Taken as what is left over, not halved again, so that lead, text and trail add up to 56 for
  // odd and even lengths alike and the right border stays in its column.
  return kCreditInterior - CreditLead(text) - static_cast<int>(text.size());
}

// At least one blank either side, or the text would touch the frame's blocks.
constexpr bool FitsFrame(std::string_view text) { return CreditLead(text) >= 1 && CreditTrail(text) >= 1; }
// A credit that is too long stops the build instead of bending the frame at run time. The longest
// that passes has 54 characters, with a lead of 28 - 27 = 1 and a trail of 1; with 55 the trail is
// 0. The limit also matters to the coloured row, since a terminal takes a cursor move of 0 columns
// as a move of 1.
static_assert(FitsFrame(kCreditL1) && FitsFrame(kCreditL2) && FitsFrame(kCreditL3) && FitsFrame(kCreditL4) &&
              FitsFrame(kCreditL5));

// Draws one whole row of the title frame at an absolute screen row, so it does not matter where
// the line before left the cursor. The five blocks on the left have no colour code of their own:
// they take the bright red that the row before must leave in force, and this row ends in bright
// red for the next one. Blanks around the text are cursor moves, which leave the cells under them
// as they were.
std::string CreditRow(int row, std::string_view text, const std::string& colour) {
  return "\x1b[" + std::to_string(row) + "H\x1b[5C" + rep(5, '\xb2') + "\x1b[0;34m\xdb\x1b[" +
         std::to_string(CreditLead(text)) + "C" + colour + std::string(text) + "\x1b[" +
         std::to_string(CreditTrail(text)) + "C\x1b[0;34m\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2";
}

// A credit row without text, and under the same rule: bright red must be in force when it starts,
// and is again when it ends. The move of 56 columns stands for lead, text and trail together.
std::string EmptyFrameRow(int row) {
  return "\x1b[" + std::to_string(row) + "H\x1b[5C" + rep(5, '\xb2') +
         "\x1b[0;34m\xdb\x1b[56C\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2";
}

// The same row without escape codes. Its blanks are real characters, so it needs nothing from the
// row before it and is 5 + 5 + 1 + 56 + 1 + 5 = 73 columns wide whatever the length of the text.
std::string PlainCreditRow(std::string_view text) {
  return rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(CreditLead(text), ' ') + std::string(text) +
         rep(CreditTrail(text), ' ') + "\xdb\xb0\xb0\xb2\xb2\xb2";
}

// Neither code starts with a reset, so each adds to the attributes in force; CreditRow sends one
// only after its own reset to blue. These strings are built at program start and the pictures on
// first request, so no title may be asked for from another file's static initialiser.
const std::string kBrightMagenta = "\x1b[1;35m";
const std::string kBrightYellow = "\x1b[1;33m";

// Fills rows 2 to 19, each 68 columns wide from column 6. It homes the cursor but does not clear
// the screen, and most of the frame's inside is skipped over, so older text there would show
// through.
Picture ColourTitle() {
  // Runs cut by a line end add up across two entries: 57 + 11 and 55 + 13 make the 68 of the solid
  // rows, 40 + 16 the 56 of the inside, 10 + 27 the 37 of the inner box's top edge. Changing one
  // half means changing the other. The last entry resets the colours, so the red does not spill
  // into what is sent next.
  return {
      "\x1b[H\x1b[2H\x1b[5C\x1b[0;1;31m" + rep(57, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(11, '\xb2') + "\x1b[3H\x1b[5C" + rep(55, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(13, '\xb2') + "\x1b[4H\x1b[5C" + rep(5, '\xb2') + "\x1b[0;34m\xdb" + rep(40, '\xdf') +
          "\x1b[s",
      "\x1b[u" + rep(16, '\xdf') + "\xdb\x1b[1;31m" + rep(5, '\xb2') + "\x1b[5H\x1b[5C" + rep(5, '\xb2') +
          "\x1b[0;34m\xdb\x1b[9C\x1b[1;5;37m\xc9" + rep(10, '\xcd') + "\x1b[s",
      "\x1b[u" + rep(27, '\xcd') + "\xbb\x1b[8C\x1b[0;34m\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[6H\x1b[5C" +
          rep(5, '\xb2') + "\x1b[0;34m\xdb\x1b[s",
      "\x1b[u\x1b[9C\x1b[1;5;37m\xba \x1b[0;1;33mK E S T R A V O   T A P E   D O O R \x1b[5;37m\xba\x1b[8C"
      "\x1b[s",
      "\x1b[u\x1b[0;34m\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[7H\x1b[5C" + rep(5, '\xb2') +
          "\x1b[0;34m\xdb\x1b[9C\x1b[1;5;37m\xc8" + rep(19, '\xcd') + "\x1b[s",
      "\x1b[u" + rep(18, '\xcd') + "\xbc\x1b[8C\x1b[0;34m\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[8H\x1b[5C" +
          rep(5, '\xb2') + "\x1b[0;34m\xdb\x1b[56C\xdb\x1b[s",
      "\x1b[u\x1b[1;31m\xb0\xb0\xb2\xb2\xb2" + CreditRow(9, kCreditL1, kBrightMagenta),
      EmptyFrameRow(10),
      CreditRow(11, kCreditL2, kBrightYellow),
      CreditRow(12, kCreditL3, kBrightYellow),
      CreditRow(13, kCreditL4, kBrightYellow),
      EmptyFrameRow(14),
      CreditRow(15, kCreditL5, kBrightMagenta) + "\x1b[16H\x1b[5C" + rep(5, '\xb2') + "\x1b[0;34m\xdb\x1b[s",
      "\x1b[u\x1b[56C\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[17H\x1b[5C" + rep(5, '\xb2') + "\x1b[0;34m\xdb" +
          rep(34, '\xdc') + "\x1b[s",
      "\x1b[u" + rep(22, '\xdc') + "\xdb\x1b[1;31m\xb0\xb0\xb2\xb2\xb2\x1b[18H\x1b[5C" + rep(7, '\xb2') +
          rep(23, '\xb0') + "\x1b[s",
      "\x1b[u" + rep(35, '\xb0') + "\xb2\xb2\xb2\x1b[19H\x1b[5C" + rep(27, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(41, '\xb2') + "\x1b[20H\x1b[0m",
  };
}

// Has no cursor moves, so it starts wherever the cursor is. Its 18 lines stand for rows 2 to 19 of
// the coloured title, in the same order and at the same columns.
Picture PlainTitle() {
  const std::string open_row =
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(56, ' ') + "\xdb\xb0\xb0\xb2\xb2\xb2";
  // The inner box has 9 blanks before it and 8 after it: 9 + 1 + 37 + 1 + 8 = 56. The spaced-out
  // name with one blank on either side fills the 37 exactly, so another name needs new edge
  // lengths here and in ColourTitle.
  return {
      rep(5, ' ') + rep(68, '\xb2'),
      rep(5, ' ') + rep(68, '\xb2'),
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(56, '\xdf') + "\xdb" + rep(5, '\xb2'),
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(9, ' ') + "\xc9" + rep(37, '\xcd') + "\xbb" + rep(8, ' ') +
          "\xdb\xb0\xb0\xb2\xb2\xb2",
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(9, ' ') + "\xba K E S T R A V O   T A P E   D O O R \xba" +
          rep(8, ' ') + "\xdb\xb0\xb0\xb2\xb2\xb2",
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(9, ' ') + "\xc8" + rep(37, '\xcd') + "\xbc" + rep(8, ' ') +
          "\xdb\xb0\xb0\xb2\xb2\xb2",
      open_row,
      PlainCreditRow(kCreditL1),
      open_row,
      PlainCreditRow(kCreditL2),
      PlainCreditRow(kCreditL3),
      PlainCreditRow(kCreditL4),
      open_row,
      PlainCreditRow(kCreditL5),
      open_row,
      rep(5, ' ') + rep(5, '\xb2') + "\xdb" + rep(56, '\xdc') + "\xdb\xb0\xb0\xb2\xb2\xb2",
      rep(5, ' ') + rep(7, '\xb2') + rep(58, '\xb0') + "\xb2\xb2\xb2",
      rep(5, ' ') + rep(68, '\xb2'),
  };
}

// The panel is 57 columns wide from column 14, with 47 inside. Its inside is painted with real
// spaces, because a cursor move would not lay down the white background. Entries that stop inside
// the panel go back to a black background before the line end, and the next one turns white on
// again, so that the line end is not sent with white in force.
Picture ColourHelp() {
  // Black text is followed by a code that brings back bright magenta for the right edge. The blank
  // rows leave that out, as the magenta from the row before is still in force; putting text into
  // one of them means adding it. Sentences are cut in mid-word between entries, as in "sear" and
  // "ch", so count a row's columns over both parts: they must come to 47.
  return {
      "\x1b[H\x1b[2H\x1b[3H\x1b[13C\x1b[0;1;35m" + rep(52, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(5, '\xb2') + "\x1b[4H\x1b[13C" + rep(57, '\xb2'),
      "\x1b[5H\x1b[13C" + rep(5, '\xb2') + "\x1b[47m" + rep(47, ' ') + "\x1b[40m" + rep(5, '\xb2'),
      "\x1b[6H\x1b[13C" + rep(5, '\xb2') + "\x1b[47m" + rep(9, ' ') +
          "\x1b[0;30;47m<<< HOW TO USE THIS DOOR >>>" + rep(6, ' ') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(4, ' ') + "\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[7H\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m" + rep(26, ' ') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(21, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2\x1b[8H\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47mT\x1b[40m\x1b[s",
      "\x1b[u\x1b[47mhis door is quit easy to use. Just browse  \x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[9H"
      "\x1b[13C\xb2\xb2\x1b[s",
      "\x1b[u\xb2\xb2\xb2\x1b[47m   \x1b[0;30;47mthe file descriptions inside this door." + rep(5, ' ') +
          "\x1b[40m\x1b[s",
      "\x1b[u\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[10H\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47mThe program will sear\x1b[40m\x1b[s",
      "\x1b[u\x1b[47mch to make sure the" + rep(4, ' ') +
          "\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[11H\x1b[13C" + rep(5, '\xb2') + "\x1b[47m   \x1b[40m\x1b[s",
      "\x1b[u\x1b[0;30;47mFile does exist on tape before going any" + rep(4, ' ') +
          "\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[12H\x1b[s",
      "\x1b[u\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47mfurther. If the file doesn't exist it wil\x1b[40m\x1b[s",
      "\x1b[u\x1b[47ml  \x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[13H\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47mtell you it d\x1b[40m\x1b[s",
      "\x1b[u\x1b[47moesn't exist. Select a pro-" + rep(4, ' ') +
          "\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[14H\x1b[13C" + rep(5, '\xb2') + "\x1b[s",
      "\x1b[u\x1b[47m   \x1b[0;30;47mtocol, the tape drive will temp. restore" + rep(4, ' ') +
          "\x1b[40m\x1b[s",
      "\x1b[u\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[15H\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47myour file for downloa\x1b[40m\x1b[s",
      "\x1b[u\x1b[47md. If you are using" + rep(4, ' ') +
          "\x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[16H\x1b[13C" + rep(5, '\xb2') + "\x1b[47m   \x1b[40m\x1b[s",
      "\x1b[u\x1b[0;30;47mInternal Zmodem, the d/l will be automatic, \x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2"
      "\x1b[17H\x1b[s",
      "\x1b[u\x1b[13C" + rep(5, '\xb2') +
          "\x1b[47m   \x1b[0;30;47mif not, use you d/l key to start the d/l.\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m   \x1b[1;35;40m\xb0\xb0\xb2\xb2\xb2\x1b[18H\x1b[13C" + rep(5, '\xb2') + "\x1b[47m" +
          rep(26, ' ') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(21, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2\x1b[19H\x1b[13C" + rep(7, '\xb2') +
          rep(21, '\xb0') + "\x1b[s",
      "\x1b[u" + rep(26, '\xb0') + "\xb2\xb2\xb2\x1b[20H\x1b[13C" + rep(35, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(22, '\xb2') + "\x1b[21H\x1b[22H\x1b[23H\x1b[0m",
  };
}

// The wording is held here a second time, so a change to the help text has to be made in both
// kinds. The two empty lines at the start make entry and screen row agree when sending starts at
// the top: the frame begins on row 3, as in the coloured kind.
Picture PlainHelp() {
  // Left edge, 18 columns, then 47 inside and 5 of shadow make the 70 columns that the solid rows
  // reach with 13 + 57.
  const std::string left = rep(13, ' ') + rep(5, '\xb2');
  const std::string shadow = "\xb0\xb0\xb2\xb2\xb2";
  return {
      "",
      "",
      rep(13, ' ') + rep(57, '\xb2'),
      rep(13, ' ') + rep(57, '\xb2'),
      left + rep(47, ' ') + rep(5, '\xb2'),
      left + rep(9, ' ') + "<<< HOW TO USE THIS DOOR >>>" + rep(10, ' ') + shadow,
      left + rep(47, ' ') + shadow,
      left + "   This door is quit easy to use. Just browse  " + shadow,
      left + "   the file descriptions inside this door." + rep(5, ' ') + shadow,
      left + "   The program will search to make sure the" + rep(4, ' ') + shadow,
      left + "   File does exist on tape before going any" + rep(4, ' ') + shadow,
      left + "   further. If the file doesn't exist it will  " + shadow,
      left + "   tell you it doesn't exist. Select a pro-" + rep(4, ' ') + shadow,
      left + "   tocol, the tape drive will temp. restore" + rep(4, ' ') + shadow,
      left + "   your file for download. If you are using" + rep(4, ' ') + shadow,
      left + "   Internal Zmodem, the d/l will be automatic, " + shadow,
      left + "   if not, use you d/l key to start the d/l.   " + shadow,
      left + rep(47, ' ') + shadow,
      rep(13, ' ') + rep(7, '\xb2') + rep(47, '\xb0') + "\xb2\xb2\xb2",
      rep(13, ' ') + rep(57, '\xb2'),
  };
}

// The shaded edge is drawn on a red background and the box inside on black, so the background is
// switched at each border. The one blinking word, split as "exce" and "eded", is ended by a full
// reset followed by bold, as the reset also drops the brightness that the rest of the text uses.
Picture ColourRatio() {
  return {
      "\x1b[H\x1b[2H\x1b[3H\x1b[4H\x1b[5H\x1b[18C\x1b[0;1;31;41m" + rep(36, '\xb2') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[41m" + rep(14, '\xb2') + "\x1b[6H\x1b[18C" + rep(41, '\xb2') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[41m" + rep(9, '\xb2') + "\x1b[7H\x1b[18C" + rep(5, '\xb2') + "\x1b[36;40m\xc9" +
          rep(37, '\xcd') + "\x1b[s",
      "\x1b[u\xcd\xbb\x1b[31;41m" + rep(5, '\xb2') + "\x1b[8H\x1b[18C" + rep(5, '\xb2') +
          "\x1b[36;40m\xba   \x1b[37mI'm sorry, but our records s\x1b[s",
      "\x1b[uhow" + rep(4, ' ') + "\x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[9H\x1b[18C" +
          rep(5, '\xb2') + "\x1b[36;40m\xba   \x1b[37myou have \x1b[5mexce\x1b[s",
      "\x1b[ueded \x1b[0;1myou UP/DN load   \x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[10H\x1b[18C" +
          rep(5, '\xb2') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[36;40m\xba   \x1b[37mRatio. If you wish to download\x1b[5C\x1b[36m\xba\x1b[31;41m"
      "\xb0\xb0\xb2\xb2\x1b[40m\x1b[s",
      "\x1b[u\x1b[41m\xb2\x1b[11H\x1b[18C" + rep(5, '\xb2') +
          "\x1b[36;40m\xba   \x1b[37mPlease return to the main Board" + rep(4, ' ') + "\x1b[s",
      "\x1b[u\x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[12H\x1b[18C" + rep(5, '\xb2') +
          "\x1b[36;40m\xba   \x1b[37mand Upld us something, \x1b[s",
      "\x1b[uor consider \x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[13H\x1b[18C" + rep(5, '\xb2') +
          "\x1b[36;40m\xba   \x1b[37msending a d\x1b[s",
      "\x1b[uonation to the BBS.\x1b[5C\x1b[36m\xba\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[14H\x1b[18C" +
          rep(5, '\xb2') + "\x1b[36;40m\xc8" + rep(8, '\xcd') + "\x1b[s",
      "\x1b[u" + rep(30, '\xcd') + "\xbc\x1b[31;41m\xb0\xb0\xb2\xb2\xb2\x1b[15H\x1b[18C" + rep(7, '\xb2') +
          rep(8, '\xb0') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[41m" + rep(32, '\xb0') + "\xb2\xb2\xb2\x1b[16H\x1b[18C" + rep(19, '\xb2') +
          "\x1b[40m\x1b[s",
      "\x1b[u\x1b[41m" + rep(31, '\xb2') + "\x1b[17H\x1b[18H\x1b[19H\x1b[20H\x1b[21H\x1b[22H\x1b[40m",
      "\x1b[41m\x1b[0m",
  };
}

// Here the shadow string starts with the box's right border, so a text row is left edge, border,
// 38 columns and shadow: 18 + 1 + 38 + 6 = 63, the same as the solid rows' 13 + 50. The lines of
// 75 blanks put the frame on the fifth line and overwrite what stood above it.
Picture PlainRatio() {
  const std::string left = rep(13, ' ') + rep(5, '\xb2');
  const std::string shadow = "\xba\xb0\xb0\xb2\xb2\xb2";
  return {
      rep(75, ' '),
      rep(75, ' '),
      rep(75, ' '),
      rep(75, ' '),
      rep(13, ' ') + rep(50, '\xb2'),
      rep(13, ' ') + rep(50, '\xb2'),
      left + "\xc9" + rep(38, '\xcd') + "\xbb" + rep(5, '\xb2'),
      left + "\xba   I'm sorry, but our records show" + rep(4, ' ') + shadow,
      left + "\xba   you have exceeded you UP/DN load   " + shadow,
      left + "\xba   Ratio. If you wish to download" + rep(5, ' ') + shadow,
      left + "\xba   Please return to the main Board" + rep(4, ' ') + shadow,
      left + "\xba   and Upld us something, or consider " + shadow,
      left + "\xba   sending a donation to the BBS." + rep(5, ' ') + shadow,
      left + "\xc8" + rep(38, '\xcd') + "\xbc\xb0\xb0\xb2\xb2\xb2",
      rep(13, ' ') + rep(7, '\xb2') + rep(40, '\xb0') + "\xb2\xb2\xb2",
      rep(13, ' ') + rep(50, '\xb2'),
      rep(68, ' '),
  };
}

// Draws the labels only and leaves their values blank. The labels are on rows 7 to 10 with the
// colon in column 32, and 27 blank columns follow, 33 to 59, before the right border in column 60.
// Text written into the box must stay within them or it overwrites the border.
Picture ColourFileInfo() {
  return {
      "\x1b[H\x1b[2H\x1b[3H\x1b[15C\x1b[0;1;36;47m" + rep(44, '\xb2') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(5, '\xb2') + "\x1b[4H\x1b[15C" + rep(49, '\xb2') + "\x1b[40m",
      "\x1b[47m\x1b[5H\x1b[15C" + rep(4, '\xb2') + "\x1b[31m\xc9" + rep(39, '\xcd') +
          "\xbb\x1b[36m\xb2\xb2\xb2\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m\xb2\x1b[6H\x1b[15C" + rep(4, '\xb2') + "\x1b[31m\xba" + rep(39, ' ') +
          "\xba\x1b[40m\x1b[s",
      "\x1b[u\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[7H\x1b[15C" + rep(4, '\xb2') +
          "\x1b[31m\xba \x1b[0;30;47mFilename  :" + rep(11, ' ') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(16, ' ') + "\x1b[1;31m\xba\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[8H\x1b[15C" +
          rep(4, '\xb2') + "\x1b[31m\xba \x1b[40m\x1b[s",
      "\x1b[u\x1b[0;30;47mSize" + rep(6, ' ') + ":" + rep(27, ' ') +
          "\x1b[1;31m\xba\x1b[36;40m\xb0\xb0\x1b[s",
      "\x1b[u\x1b[47m\xb2\xb2\x1b[9H\x1b[15C" + rep(4, '\xb2') +
          "\x1b[31m\xba \x1b[0;30;47mProtocol  :" + rep(21, ' ') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(6, ' ') + "\x1b[1;31m\xba\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[10H\x1b[15C" +
          rep(4, '\xb2') + "\x1b[31m\xba \x1b[0;30;47mEs\x1b[40m\x1b[s",
      "\x1b[u\x1b[47mt. Time :" + rep(27, ' ') + "\x1b[1;31m\xba\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[40m",
      "\x1b[47m\x1b[11H\x1b[15C" + rep(4, '\xb2') + "\x1b[31m\xba" + rep(39, ' ') + "\xba\x1b[40m\x1b[s",
      "\x1b[u\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[12H\x1b[15C" + rep(4, '\xb2') + "\x1b[31m\xc8" +
          rep(32, '\xcd') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(7, '\xcd') + "\xbc\x1b[36;40m\xb0\xb0\x1b[47m\xb2\xb2\x1b[13H\x1b[15C" +
          rep(6, '\xb2') + "\x1b[40m" + rep(23, '\xb0') + "\x1b[s",
      "\x1b[u" + rep(18, '\xb0') + "\x1b[47m\xb2\xb2\x1b[14H\x1b[15C" + rep(34, '\xb2') + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[47m" + rep(15, '\xb2') +
          "\x1b[15H\x1b[16H\x1b[17H\x1b[18H\x1b[19H\x1b[20H\x1b[21H\x1b[22H\x1b[23H\x1b[0m",
  };
}

// Sent from the top row, its 14 lines put the borders, labels and colons on the same cells as the
// coloured box, so the same positions serve for both. Adding or dropping a line above the labels
// would break that.
Picture PlainFileInfo() {
  const std::string left = rep(15, ' ') + rep(4, '\xb2');
  const std::string shadow = "\xba\xb0\xb0\xb2\xb2";
  return {
      "",
      "",
      rep(15, ' ') + rep(49, '\xb2'),
      rep(15, ' ') + rep(49, '\xb2'),
      left + "\xc9" + rep(39, '\xcd') + "\xbb" + rep(4, '\xb2'),
      left + "\xba" + rep(39, ' ') + shadow,
      left + "\xba Filename  :" + rep(27, ' ') + shadow,
      left + "\xba Size" + rep(6, ' ') + ":" + rep(27, ' ') + shadow,
      left + "\xba Protocol  :" + rep(27, ' ') + shadow,
      left + "\xba Est. Time :" + rep(27, ' ') + shadow,
      left + "\xba" + rep(39, ' ') + shadow,
      left + "\xc8" + rep(39, '\xcd') + "\xbc\xb0\xb0\xb2\xb2",
      rep(15, ' ') + rep(6, '\xb2') + rep(41, '\xb0') + "\xb2\xb2",
      rep(15, ' ') + rep(49, '\xb2'),
  };
}

// Moves down from the cursor and places only the column, so it lands wherever ClearScreen left the
// cursor on each screen.
Picture ColourRestoring() {
  // Opens a row and turns the background blue, so the 46 columns after it must be written as
  // spaces to be coloured. The rows then go back to black or reset before the shadow, or it would
  // be blue too.
  const std::string left = "\x1b[12C" + rep(5, '\xb2') + "\x1b[44m";
  // Each row is one entry here, with no saved cursor position. The message rows count 4 + 38 + 4 =
  // 46 columns, the blinking one 6 + 35 + 5; a change of wording has to keep to that sum. Their
  // reset also ends bold and blinking before the next row starts.
  return {
      "",
      "",
      "",
      "",
      "\x1b[12C\x1b[0m" + rep(56, '\xb2'),
      "\x1b[12C" + rep(56, '\xb2'),
      left + rep(46, ' ') + "\x1b[40m" + rep(5, '\xb2'),
      left + rep(46, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2",
      left + rep(4, ' ') + "\x1b[1mThe Tape Drive is Restoring your file." + rep(4, ' ') +
          "\x1b[0m\xb0\xb0\xb2\xb2\xb2",
      left + rep(4, ' ') + "\x1b[1mThis may take just a couple of minutes" + rep(4, ' ') +
          "\x1b[0m\xb0\xb0\xb2\xb2\xb2",
      left + rep(4, ' ') + "\x1b[1mso be patient and DO NOT HANG UP " + rep(5, '!') + rep(4, ' ') +
          "\x1b[0m\xb0\xb0\xb2\xb2\xb2",
      left + rep(46, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2",
      left + rep(46, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2",
      left + rep(6, ' ') + "\x1b[1;5m" + rep(5, '<') + " WORKING" + rep(4, '.') + " PLEASE WAIT " +
          rep(5, '>') + rep(5, ' ') + "\x1b[0m\xb0\xb0\xb2\xb2\xb2",
      left + rep(46, ' ') + "\x1b[40m\xb0\xb0\xb2\xb2\xb2",
      "\x1b[12C" + rep(7, '\xb2') + rep(46, '\xb0') + "\xb2\xb2\xb2",
      "\x1b[12C" + rep(56, '\xb2'),
      "\x1b[0m",
  };
}

// The caller clears the screen first; the first line is what CursorTo(1, 1) sends, so this variant
// starts at the top on both screens.
Picture PlainRestoring() {
  // Left edge of 17 columns, then 46 inside and 5 of shadow: 68, the same as the solid rows' 12 +
  // 56.
  const std::string left = rep(12, ' ') + rep(5, '\xb2');
  const std::string shadow = "\xb0\xb0\xb2\xb2\xb2";
  return {
      "\x1b[1H\x1b[1C",
      rep(75, ' '),
      rep(75, ' '),
      rep(75, ' '),
      rep(75, ' '),
      rep(12, ' ') + rep(56, '\xb2'),
      rep(12, ' ') + rep(56, '\xb2'),
      left + rep(46, ' ') + rep(5, '\xb2'),
      left + rep(46, ' ') + shadow,
      left + rep(4, ' ') + "The Tape Drive is Restoring your file." + rep(4, ' ') + shadow,
      left + rep(4, ' ') + "This may take just a couple of minutes" + rep(4, ' ') + shadow,
      left + rep(4, ' ') + "so be patient and DO NOT HANG UP " + rep(5, '!') + rep(4, ' ') + shadow,
      left + rep(46, ' ') + shadow,
      left + rep(46, ' ') + shadow,
      left + rep(6, ' ') + rep(5, '<') + " WORKING" + rep(4, '.') + " PLEASE WAIT " + rep(5, '>') +
          rep(5, ' ') + shadow,
      left + rep(46, ' ') + shadow,
      rep(12, ' ') + rep(7, '\xb2') + rep(46, '\xb0') + "\xb2\xb2\xb2",
      rep(12, ' ') + rep(56, '\xb2'),
      "",
  };
}

// The frame is 44 columns wide from column 19, in the default colour, with a blue inside of 34.
// The heading fills it as 10 + 13 + 11, and the two rows below it are left empty. The codes at the
// end walk the cursor down to row 23, so what is sent next starts below the box.
Picture ColourReadyToSend() {
  return {
      "\x1b[H\x1b[2H\x1b[3H\x1b[4H\x1b[5H\x1b[18C\x1b[0m" + rep(44, '\xb2') + "\x1b[6H\x1b[s",
      "\x1b[u\x1b[18C" + rep(44, '\xb2') + "\x1b[7H\x1b[18C" + rep(4, '\xb2') + "\x1b[s",
      "\x1b[u\x1b[1;31;44m\xc9" + rep(34, '\xcd') + "\xbb\x1b[0m" + rep(4, '\xb2') + "\x1b[8H\x1b[18C" +
          rep(4, '\xb2') + "\x1b[s",
      "\x1b[u\x1b[1;31;44m\xba" + rep(10, ' ') + "\x1b[37mREADY TO SEND" + rep(11, ' ') +
          "\x1b[31m\xba\x1b[0m\xb0\xb0\xb2\xb2\x1b[9H\x1b[18C\xb2\x1b[s",
      "\x1b[u\xb2\xb2\xb2\x1b[1;31;44m\xba" + rep(34, ' ') + "\xba\x1b[0m\xb0\xb0\xb2\xb2\x1b[10H\x1b[18C" +
          rep(4, '\xb2') + "\x1b[s",
      "\x1b[u\x1b[1;31;44m\xba" + rep(34, ' ') + "\xba\x1b[0m\xb0\xb0\xb2\xb2\x1b[11H\x1b[18C" +
          rep(4, '\xb2') + "\x1b[s",
      "\x1b[u\x1b[1;31;44m\xc8" + rep(34, '\xcd') + "\xbc\x1b[0m\xb0\xb0\xb2\xb2\x1b[12H\x1b[18C" +
          rep(6, '\xb2') + rep(4, '\xb0') + "\x1b[s",
      "\x1b[u" + rep(32, '\xb0') + "\xb2\xb2\x1b[13H\x1b[18C" + rep(30, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(14, '\xb2') +
          "\x1b[14H\x1b[15H\x1b[16H\x1b[17H\x1b[18H\x1b[19H\x1b[20H\x1b[21H\x1b[22H\x1b[23H\x1b[0m",
  };
}

// The four empty lines stand for rows 1 to 4, so that from the top of the screen the frame falls
// on rows 5 to 13, as in the coloured kind.
Picture PlainReadyToSend() {
  const std::string left = rep(18, ' ') + rep(4, '\xb2');
  const std::string shadow = "\xba\xb0\xb0\xb2\xb2";
  return {
      "",
      "",
      "",
      "",
      rep(18, ' ') + rep(44, '\xb2'),
      rep(18, ' ') + rep(44, '\xb2'),
      left + "\xc9" + rep(34, '\xcd') + "\xbb" + rep(4, '\xb2'),
      left + "\xba" + rep(10, ' ') + "READY TO SEND" + rep(11, ' ') + shadow,
      left + "\xba" + rep(34, ' ') + shadow,
      left + "\xba" + rep(34, ' ') + shadow,
      left + "\xc8" + rep(34, '\xcd') + "\xbc\xb0\xb0\xb2\xb2",
      rep(18, ' ') + rep(6, '\xb2') + rep(36, '\xb0') + "\xb2\xb2",
      rep(18, ' ') + rep(44, '\xb2'),
  };
}

// A picture of both kinds, each drawn the first time it is asked for and kept.
template <Picture (*Coloured)(), Picture (*Plain)()>
const Picture& Kept(bool colour) {
  // Every pair of drawing functions makes its own copy of this template, and so its own two
  // pictures. The first call draws both kinds, whichever one is asked for; later calls only choose
  // between them. The statics live until the program ends, so callers may hold on to the
  // reference.
  static const Picture coloured = Coloured(), plain = Plain();
  return colour ? coloured : plain;
}

}  // namespace

// The order of the pair matters: both functions have the same type, so the compiler would accept
// them swapped and the plain picture would go out for colour. A new picture with two kinds needs
// its own pair and a function like this one.
const Picture& TitleScreen(bool colour) { return Kept<ColourTitle, PlainTitle>(colour); }

const Picture& HelpScreen(bool colour) { return Kept<ColourHelp, PlainHelp>(colour); }

const Picture& RatioNotice(bool colour) { return Kept<ColourRatio, PlainRatio>(colour); }

const Picture& FileInfoBox(bool colour) { return Kept<ColourFileInfo, PlainFileInfo>(colour); }

// The two kinds treat the cursor differently: the coloured one draws down from where it stands,
// the plain one first moves it to the top row. Clear the screen before sending either.
const Picture& RestoringNotice(bool colour) { return Kept<ColourRestoring, PlainRestoring>(colour); }

const Picture& ReadyToSendBox(bool colour) { return Kept<ColourReadyToSend, PlainReadyToSend>(colour); }

// Drawn from the cursor after four lines that only set colours; bright cyan stays in force after it.
const Picture& SuccessScreen() {
  // There is no plain kind, so this is for callers with colour only. The inside is skipped with
  // cursor moves, not painted, and the text rows keep to its 31 columns: 7 + 18 + 6 and 9 + 15 +
  // 7. After the blinking green a full reset comes before bright cyan, since setting a colour
  // alone would leave the shadow blinking.
  static const Picture picture{
      "\x1b[40m",
      "\x1b[39m\x1b[40m",
      "\x1b[39m\x1b[40m",
      "\x1b[39m\x1b[40m",
      "\x1b[39m\x1b[21C\x1b[0;1;36m" + rep(41, '\xb2'),
      "\x1b[21C" + rep(41, '\xb2'),
      "\x1b[21C" + rep(5, '\xb2') + "\x1b[31C" + rep(5, '\xb2'),
      "\x1b[21C" + rep(5, '\xb2') +
          "\x1b[7C\x1b[5;32mYOUR FILE TRANSFER\x1b[6C\x1b[0;1;36m\xb0\xb0\xb2\xb2\xb2",
      "\x1b[21C" + rep(5, '\xb2') + "\x1b[9C\x1b[5;32mWAS  SUCCESSFUL\x1b[7C\x1b[0;1;36m\xb0\xb0\xb2\xb2\xb2",
      "\x1b[21C" + rep(5, '\xb2') + "\x1b[31C\xb0\xb0\xb2\xb2\xb2",
      "\x1b[21C" + rep(7, '\xb2') + rep(31, '\xb0') + "\xb2\xb2\xb2",
      "\x1b[21C" + rep(41, '\xb2'),
  };
  return picture;
}

// Unlike the success screen, this one homes the cursor and names its rows, 5 to 12, so it lands in
// the same place wherever the cursor was, and it resets the colours at the end. Code that runs
// after either screen cannot count on the same colour being in force.
const Picture& FailureScreen() {
  // Built on the first call and kept, like the pairs above. The frame is 41 columns wide; the rows
  // cut between entries must still add up to that, as the bottom edge does with 12 + 29. The empty
  // last entry sends one more line end after the reset.
  static const Picture picture{
      "\x1b[H\x1b[2H\x1b[3H\x1b[4H\x1b[5H\x1b[21C\x1b[0;1;36m" + rep(41, '\xb2'),
      "\x1b[6H\x1b[21C" + rep(41, '\xb2') + "\x1b[7H\x1b[21C" + rep(5, '\xb2') + "\x1b[31C" + rep(5, '\xb2'),
      "\x1b[8H\x1b[21C" + rep(5, '\xb2') +
          "   \x1b[5;31mSORRY, YOUR FILE TRANSFER   \x1b[0;1;36m\xb0\xb0\xb2\xb2\xb2\x1b[9H\x1b[21C\xb2\xb2"
          "\x1b[s",
      "\x1b[u\xb2\xb2\xb2\x1b[7C\x1b[5;31mWAS NOT SUCCESSFUL\x1b[6C\x1b[0;1;36m\xb0\xb0\xb2\xb2\xb2\x1b[10H"
      "\x1b[21C" +
          rep(5, '\xb2') + "\x1b[31C\xb0\xb0\xb2\xb2\x1b[s",
      "\x1b[u\xb2\x1b[11H\x1b[21C" + rep(7, '\xb2') + rep(31, '\xb0') + "\xb2\xb2\xb2\x1b[12H\x1b[21C" +
          rep(12, '\xb2') + "\x1b[s",
      "\x1b[u" + rep(29, '\xb2') + "\x1b[13H\x1b[0m",
      "",
  };
  return picture;
}

}  // namespace tardex::screens
