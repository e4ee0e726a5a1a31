// The door's own daily allowances per security level.
#include "formats/allowance_table.hpp"

#include <gtest/gtest.h>

#include "formats/line_fault.hpp"

namespace tardex {
namespace {

TEST(AllowanceTable, FindsTheLevelAndListsNoOther) {
  const auto table = ParseAllowanceTable("allowances.cfg",
                                         "# level, KB a day, files a day\r\n"
                                         "10, 1024, 5\r\n"
                                         "\r\n"
                                         "20,4096,10,a remark\n"
                                         "10,1,1\n");
  ASSERT_EQ(table.size(), 3u);
  const auto ten = FindAllowance(table, 10);
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->KbPerDay, 1024);  // the first row of a level holds
  EXPECT_EQ(ten->FilesPerDay, 5);
  EXPECT_EQ(FindAllowance(table, 20)->FilesPerDay, 10);
  EXPECT_FALSE(FindAllowance(table, 15));
  EXPECT_FALSE(FindAllowance({}, 0));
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
