// A batch's files against the tape utility and the batch file: the runs of the restore, and which
// files the batch file says arrived.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "door/download/batch_restore.hpp"
#include "door/download/batch_sent.hpp"

namespace tardex {
namespace {

TEST(RestoreRuns, AVolumeIsReadOnceWhereTheTapeTakesSeveral) {
  using Runs = std::vector<std::pair<std::string, std::vector<std::size_t>>>;
  const struct {
    std::vector<std::string> volumes;
    bool several;
    Runs runs;
  } cases[] = {
      {{"1", "2", "1"}, true, {{"1", {0, 2}}, {"2", {1}}}},
      {{"1", "2", "1"}, false, {{"1", {0}}, {"2", {1}}, {"1", {2}}}},
      {{"7", "7", "7"}, true, {{"7", {0, 1, 2}}}},
      {{"B", "A"}, true, {{"B", {0}}, {"A", {1}}}},  // in the order each volume first comes
      {{}, true, {}},
  };
  for (const auto& c : cases) {
    Runs runs;
    for (const RestoreRun& run : RestoreRuns(c.volumes, c.several)) runs.push_back({run.Volume, run.Files});
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(ArrivedFiles, TheListSaysWhichAndWithoutOneTheMarkerSaysForAll) {
  const std::vector<std::string> paths{"/r/A.ZIP", "/r/B.ZIP", "/r/C.ZIP"};
  using Flags = std::vector<bool>;
  const struct {
    std::optional<std::string> list;
    bool ran, marked;
    Flags arrived;
  } cases[] = {
      {"/r/A.ZIP\n/r/B.ZIP\n/r/C.ZIP\n", true, false, {true, true, true}},
      {"/r/A.ZIP\n/r/C.ZIP\n", true, false, {true, false, true}},
      {"/r/A.ZIP\n", true, true, {true, false, false}},            // the marker does not undo the list
      {"/r/C.ZIP\r\n/r/A.ZIP", true, false, {true, false, true}},  // any order, DOS line ends, no last end
      {"/r/A.ZIP\n/r/A.ZIP\n/x/B.ZIP\nB.ZIP\n", true, false, {true, false, false}},  // only the batch's paths
      {"", true, false, {false, false, false}},             // a list with nothing in it
      {std::nullopt, true, false, {true, true, true}},      // a batch file of before: no marker, all
      {std::nullopt, true, true, {false, false, false}},    // marker: none
      {"/r/A.ZIP\n", false, false, {false, false, false}},  // the batch file never ran
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list.value_or("no list"));
    EXPECT_EQ(ArrivedFiles(paths, c.list, c.ran, c.marked), c.arrived);
  }
}

}  // namespace
}  // namespace tardex
