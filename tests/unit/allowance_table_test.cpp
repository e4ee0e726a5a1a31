// The door's own daily allowances per security level.
#include "door/download/allowance_table.hpp"

#include <gtest/gtest.h>

#include "formats/line_fault.hpp"

namespace tardex {
namespace {

// A row serves its level and every level above it up to the next row, whatever the order of the
// rows: the 10 and 20 of an example serve a board whose levels are 10, 30 and 100.
TEST(AllowanceTable, ARowServesItsLevelAndTheLevelsAboveIt) {
  const auto table = ParseAllowanceTable("allowances.cfg",
                                         "# level, KB a day, files a day\r\n"
                                         "20,4096,10,a remark\n"
                                         "10, 1024, 5\r\n"
                                         "\r\n"
                                         "10,1,1\n"
                                         "255,0,999\n");
  ASSERT_EQ(table.size(), 4u);
  const struct {
    long long level;
    long long kb;  // -1: no row applies
  } cases[] = {{-1, -1},   {0, -1},     {9, -1},     {10, 1024}, {15, 1024}, {20, 4096},
               {30, 4096}, {100, 4096}, {254, 4096}, {255, 0},   {1000, 0}};
  for (const auto& c : cases) {
    const auto row = FindAllowance(table, c.level);
    EXPECT_EQ(row ? row->KbPerDay : -1, c.kb) << "level " << c.level;
  }
  EXPECT_EQ(FindAllowance(table, 10)->FilesPerDay, 5);  // the first row of a level holds
  EXPECT_FALSE(FindAllowance({}, 0));
  EXPECT_FALSE(FindAllowance({}, 100));
}

TEST(AllowanceTable, ARowThatIsNoRowNamesItsLine) {
  const struct {
    const char* content;
    const char* fault;
  } cases[] = {
      {"10,1024,5\n20,lots,10\n", "allowances.cfg line 2: the KB a day \"lots\" is no number"},
      {"# remark\n\n10,1024\n",
       "allowances.cfg line 3: \"10,1024\" is no row of level, KB a day, files a day"},
      {"ten,1,1\n", "allowances.cfg line 1: the level \"ten\" is no number"},
      {"10,1,-1\n", "allowances.cfg line 1: the files a day \"-1\" is no number"},
  };
  for (const auto& c : cases) {
    try {
      ParseAllowanceTable("allowances.cfg", c.content);
      ADD_FAILURE() << c.content;
    } catch (const LineFault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.fault);
    }
  }
}

}  // namespace
}  // namespace tardex
