// The archive's builder, piece by piece: the volumes table, the 8.3 aliases and the descriptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <string>
#include <vector>

#include "archive/captions.hpp"
#include "archive/dos_names.hpp"
#include "archive/tape_map.hpp"
#include "archive/volume_table.hpp"

namespace tardex::archive {
namespace {

// Relative places are joined to the folder given as second argument, while absolute ones and tape
// devices stay as they are.
TEST(VolumeTable, ReadsFoldersFilesAndTapesWithTheirWords) {
  const VolumeTable t = ParseVolumeTable(
      "# volume area where\r\n"
      "  1\t1  games.tar.gz\r\n"
      "\r\n"
      "2 4 \"/srv/sysop backup.7z\"\n"
      "x7 2 TAPE:/dev/nst0 block=512 load=mtx -f \"/dev/sg 1\" load 7\n"
      "9 3 pictures/\n",
      "/bbs");
  // The counts are asserted, not just expected, because the lines below index into the list.
  ASSERT_TRUE(t.Faults.empty());
  ASSERT_EQ(t.Volumes.size(), 4u);
  EXPECT_EQ(t.Volumes[0].Location, "/bbs/games.tar.gz");
  EXPECT_EQ(t.Volumes[0].Kind, VolumeKind::ArchiveFile);
  EXPECT_EQ(t.Volumes[0].Line, 2);
  EXPECT_EQ(t.Volumes[1].Location, "/srv/sysop backup.7z");
  EXPECT_EQ(t.Volumes[1].Area, 4);
  EXPECT_EQ(t.Volumes[2].Kind, VolumeKind::TapeDevice);
  EXPECT_EQ(t.Volumes[2].Location, "/dev/nst0");
  EXPECT_EQ(t.Volumes[2].BlockSize, 512);
  // The words from load= to the end of the line all belong to the command, so block= has to stand
  // before it. The quotes keep "/dev/sg 1" one word.
  EXPECT_EQ(t.Volumes[2].LoadCommand, (std::vector<std::string>{"mtx", "-f", "/dev/sg 1", "load", "7"}));
  EXPECT_EQ(t.Volumes[3].Kind, VolumeKind::Folder);
  // Volumes are found whatever the case of their letters. The result points into the table, so it
  // is good only as long as the table is.
  EXPECT_EQ(FindVolume(t, "X7"), &t.Volumes[2]);
  // 3 is the area of the last volume, whose own name is 9; areas must not be searched.
  EXPECT_EQ(FindVolume(t, "3"), nullptr);
}

TEST(VolumeTable, EveryBadLineIsNamedAndTheGoodOnesStay) {
  const VolumeTable t = ParseVolumeTable("1 0 a.tar\n2 2 b.tar\n3 x c.tar\n2 3 d.tar\n", ".");
  ASSERT_EQ(t.Volumes.size(), 1u);
  ASSERT_EQ(t.Faults.size(), 3u);
  EXPECT_EQ(t.Faults[0].Line, 1);
  EXPECT_EQ(t.Faults[1].Line, 3);
  EXPECT_EQ(t.Faults[2].Line, 4);
}

// One run of a fresh book. Order matters, since an alias depends on those given out before it.
struct AliasCase {
  std::vector<std::string> names;  // in the order they are given out
  std::vector<std::string> aliases;
};

class Aliases : public testing::TestWithParam<AliasCase> {};

TEST_P(Aliases, AreMadeTheDosWay) {
  AliasBook book;
  std::vector<std::string> got;
  for (const std::string& name : GetParam().names) got.push_back(book.Alias(name).Text());
  EXPECT_EQ(got, GetParam().aliases);
}

// Blanks and all dots but the last go, other characters DOS does not allow become "_", and six
// letters are kept before "~1". The two bytes of the é make one "_", and a name of dots alone is
// left with "_". "smallf~3.txt" is asked for as a long name here, so it gets the next free number,
// 4. The same name asked for again gets a new alias each time, and the tenth gives up a letter to
// stay within eight.
INSTANTIATE_TEST_SUITE_P(
    Names, Aliases,
    testing::Values(AliasCase{{"Long File Name.txt", "Long File Nominee.txt"},
                              {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
                    AliasCase{{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
                    AliasCase{{"a+b=c[1].html"}, {"A_B_C_~1.HTM"}}, AliasCase{{".profile"}, {"PROFIL~1"}},
                    AliasCase{{"caf\xc3\xa9.txt"}, {"CAF_~1.TXT"}}, AliasCase{{"..."}, {"_~1"}},
                    AliasCase{{"small file 1.txt", "small file 2.txt", "smallfish.txt", "smallf~3.txt"},
                              {"SMALLF~1.TXT", "SMALLF~2.TXT", "SMALLF~3.TXT", "SMALLF~4.TXT"}},
                    AliasCase{std::vector<std::string>(11, "same name.txt"),
                              {"SAMENA~1.TXT", "SAMENA~2.TXT", "SAMENA~3.TXT", "SAMENA~4.TXT", "SAMENA~5.TXT",
                               "SAMENA~6.TXT", "SAMENA~7.TXT", "SAMENA~8.TXT", "SAMENA~9.TXT", "SAMEN~10.TXT",
                               "SAMEN~11.TXT"}}));

TEST(DosNames, AreKeptInCapitalsAndOthersAreNot) {
  DosName n;
  EXPECT_TRUE(AsDosName("readme.txt", n));
  EXPECT_EQ(n.Text(), "README.TXT");
  EXPECT_TRUE(AsDosName("README", n));
  // The search form keeps the dot even without an extension, unlike the text form.
  EXPECT_EQ(n.SearchName(), "README.");
  // In turn: a stem over eight letters, an extension over three, a blank, two dots, no stem, a
  // character DOS does not allow, and nothing at all.
  for (const char* not_dos : {"toolongname.txt", "a.html", "a b.txt", "a.b.c", ".txt", "x+y.txt", ""})
    EXPECT_FALSE(AsDosName(not_dos, n)) << not_dos;
  AliasBook book;
  ASSERT_TRUE(AsDosName("LONGFI~1.TXT", n));
  book.Take(n);  // a file that is called so already
  EXPECT_EQ(book.Alias("Long file.txt").Text(), "LONGFI~2.TXT");
}

TEST(Captions, BecomeOneLineOfCodePage437) {
  // Runs of blanks, tabs and line ends shrink to one blank, colour sequences vanish whole, and the
  // end-of-file mark 1A cuts off the rest.
  EXPECT_EQ(CaptionText("  Cool\tgame\r\n\x1b[1;33mred\x1b[0m  \x1a after the end"), "Cool game red");
  // The euro sign has no place in code page 437 and becomes "?".
  EXPECT_EQ(CaptionText("caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac"), "caf\x82 \xb3 ?");  // UTF-8 in, 437 out
  // A lone byte 82 is not valid UTF-8, which is how text already in code page 437 is told apart
  // and left alone.
  EXPECT_EQ(CaptionText("caf\x82 \xb3"), "caf\x82 \xb3");                             // 437 stays
  EXPECT_EQ(CaptionText("\x07\x7f\xff"), "");
  // In a name a control byte is replaced by "?", not dropped or turned into a blank as in a
  // caption.
  EXPECT_EQ(NameInCp437("a\nb\xc3\xa9"), "a?b\x82");
}

TEST(Captions, AreCutAtBlanksIntoTheirLines) {
  // "one two three" would take 13 of 9 columns, so the line breaks after "two". "three four" would
  // take 10, and as two lines is the limit, "four" is dropped.
  EXPECT_EQ(WrapCaption("one two three four", 9, 2), (std::vector<std::string>{"one two", "three"}));
  // A word longer than the line is cut hard at the width; its rest, "kl", shares the last line
  // with "mn", which fills exactly five columns.
  EXPECT_EQ(WrapCaption("abcdefghijkl mn", 5, 3), (std::vector<std::string>{"abcde", "fghij", "kl mn"}));
  EXPECT_EQ(WrapCaption("exactly10!", 10, 1), (std::vector<std::string>{"exactly10!"}));
  // Blanks alone give no line at all, not one empty line.
  EXPECT_TRUE(WrapCaption("   ", 10, 2).empty());
}

TEST(Captions, ComeFromFilesBbsAndDescriptIon) {
  // A line that starts with a blank continues the description above it, with or without a "|".
  // Keys are in capitals, so a lookup has to use capitals too.
  const CaptionsByName bbs = ParseFilesBbs(
      "-------- a heading\r\n"
      "game.zip    A game\r\n"
      "            | that goes on\r\n"
      " and on\r\n"
      "\"Long name.gif\"  A picture\r\n"
      "NODESC.TXT\r\n");
  EXPECT_EQ(bbs.at("GAME.ZIP"), "A game that goes on and on");
  EXPECT_EQ(bbs.at("LONG NAME.GIF"), "A picture");
  // A file named without a description still has an entry, with empty text; at() would throw if it
  // had none.
  EXPECT_EQ(bbs.at("NODESC.TXT"), "");
  EXPECT_EQ(bbs.count("--------"), 0u);
  // What follows the byte 04 is data of other programs and not part of the description.
  const CaptionsByName ion = ParseDescriptIon("\"My file.txt\" Mine\x04\xc2\r\nother.txt  Other one\n");
  EXPECT_EQ(ion.at("MY FILE.TXT"), "Mine");
  EXPECT_EQ(ion.at("OTHER.TXT"), "Other one");
  // Without a description the extension decides the wording: a known one gets its name, an unknown
  // one is shown in capitals, and none at all gives "File".
  EXPECT_EQ(PlainCaption("x.zip", 154210), "Zip archive, 154,210 bytes");
  EXPECT_EQ(PlainCaption("NOTES", 1), "File, 1 byte");
  EXPECT_EQ(PlainCaption("a.xyz", 0), "XYZ file, 0 bytes");
}

TEST(TapeMap, NamesGoThroughWhateverBytesTheyHold) {
  const std::string odd = "dir/50%\tof\nit\x7f.txt";
  // Tabs part the fields of a map line and a newline ends it, so neither may stand in a name. The
  // "%" is escaped as well, or a name that holds "%09" by itself would come back as a tab.
  EXPECT_EQ(EscapedName(odd), "dir/50%25%09of%0Ait%7F.txt");
  EXPECT_EQ(UnescapedName(EscapedName(odd)), odd);
  // A "%" without two hex digits after it is kept as it is.
  EXPECT_EQ(UnescapedName("100%"), "100%");
}

TEST(TapeMap, AddressesACopyAndReadsAnOlderMapAsTheFirstCopy) {
  // The process number keeps test programs that run at the same time off each other's map.
  const std::string map = "/tmp/tardex-map-" + std::to_string(::getpid());
  // The stream is a temporary, closed at the end of the statement, so the map is complete on disk
  // before the first lookup.
  std::ofstream(map) << MapHeader("/bbs/tardex.vol")
                     << MapLine({"1", "A.TXT", "5", "a.txt", 3}) << MapLine({"1", "A~1.TXT", "5", "a.txt", 1})
                     << MapLine({"2", "COWSAY", "6", "bin/cowsay", 7})
                     << "F\t3\tOLD.TXT\t7\told.txt\n";  // a line of a map without places
  struct Case {
    const char* volume;
    const char* name;
    std::string member;
    std::uint64_t place;
  };
  // A.TXT and A~1.TXT are two copies of one member, a.txt, and only the place, 3 or 1, tells which
  // is meant. A line without a place reads as 0.
  for (const Case& c : {Case{"1", "a.txt", "a.txt", 3}, Case{"1", "A~1.TXT", "a.txt", 1},
                        Case{"2", "COWSAY", "bin/cowsay", 7}, Case{"2", "cowsay.", "bin/cowsay", 7},
                        Case{"3", "OLD.TXT", "old.txt", 0}}) {
    // Two things can be lacking: the outer result if the map cannot be read, the Entry if the map
    // has no such name.
    const auto found = LookUpMap(map, c.volume, c.name);
    ASSERT_TRUE(found && found->Entry) << c.name;
    EXPECT_EQ(found->Table, "/bbs/tardex.vol");
    EXPECT_EQ(found->Entry->Member, c.member) << c.name;
    EXPECT_EQ(found->Entry->Place, c.place) << c.name;
  }
  // A dot is dropped only where it ends a name without an extension.
  for (const char* not_there : {"COWSAY..", "COWSAY.X"}) EXPECT_FALSE(LookUpMap(map, "2", not_there)->Entry);
  EXPECT_FALSE(LookUpMap(map, "1", "A.TXT.")->Entry);
  std::remove(map.c_str());
}

TEST(TapeMap, FindsSeveralNamesInOneReadingEachAsAloneItWouldBe) {
  // Named differently from the map of the test above, as both may run in the same process.
  const std::string map = "/tmp/tardex-map-names-" + std::to_string(::getpid());
  std::ofstream(map) << MapHeader("/bbs/tardex.vol") << MapLine({"1", "A.TXT", "5", "a.txt", 3})
                     << MapLine({"2", "A.TXT", "6", "other/a.txt", 4})
                     << MapLine({"1", "A.TXT", "5", "later.txt", 9})
                     << MapLine({"1", "COWSAY", "7", "bin/cowsay", 1});
  // Asked twice, in other letters, without its dot, not there, and of another door volume.
  const std::vector<std::string> names = {"cowsay.", "A.TXT", "GONE.TXT", "a.txt", "COWSAY.X"};
  const auto found = LookUpMapNames(map, "1", names);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Table, "/bbs/tardex.vol");
  // There is one answer for each name asked, in the same order, with an empty one for a name not
  // found and a repeated one for a name asked twice.
  ASSERT_EQ(found->Entries.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The single lookup is the measure for the joint one, so the two cannot drift apart in how
    // they treat case or a final dot.
    const auto alone = LookUpMap(map, "1", names[i]);
    ASSERT_EQ(found->Entries[i].has_value(), alone->Entry.has_value()) << names[i];
    if (alone->Entry) {
      EXPECT_EQ(found->Entries[i]->Member, alone->Entry->Member) << names[i];
    }
  }
  // Volume 1 has A.TXT twice; the first line wins over later.txt, and the A.TXT of volume 2 is
  // passed over.
  EXPECT_EQ(found->Entries[1]->Member, "a.txt");
  EXPECT_EQ(found->Entries[0]->Place, 1u);
  EXPECT_FALSE(found->Entries[2]);
  // A map that is not there gives no result, which differs from a result whose entries are all
  // empty.
  EXPECT_FALSE(LookUpMapNames(map + ".none", "1", names));
  std::remove(map.c_str());
}

}  // namespace
}  // namespace tardex::archive
