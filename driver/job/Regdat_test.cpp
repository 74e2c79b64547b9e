/*
 * Checks the lookup on a hand-made list and the load on a test printer. The lookup cases share one
 * list with two names that differ only in case and an empty value in the middle. The load test
 * also compares the number of live tracked buffers before and after.
 */
#include "driver/job/Regdat.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"

namespace {

// A list from texts joined with their terminators, ended by an empty text.
std::u16string List(std::initializer_list<const char16_t*> texts) {
  std::u16string list;
  for (const char16_t* t : texts) {
    list += t;
    list += u'\0';
  }
  // This extra terminator is the empty text that ends the list: the texts A and B become A, 0, B,
  // 0, 0.
  list += u'\0';
  return list;
}

TEST(RegdatFindPairName, FirstExactNameGivesItsValue) {
  const std::u16string list =
      List({u"Arial", u"KRT Sans", u"arial", u"KRT Mono", u"Times", u"", u"Courier", u"KRT Mono"});
  struct Case {
    const char16_t* name;
    const char16_t* value;  // null: none
  };
  const Case cases[] = {
      {u"Arial", u"KRT Sans"}, {u"arial", u"KRT Mono"},
      {u"ARIAL", nullptr},     {u"KRT Sans", nullptr},  // values are not names
      {u"Times", nullptr},                              // an empty value ends the list
      {u"Courier", nullptr},                            // so nothing after it is seen
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.name));
    const WCHAR* value = RegdatFindPairName(list.c_str(), c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(std::u16string(value), c.value);
    }
  }
  EXPECT_EQ(RegdatFindPairName(nullptr, u"Arial"), nullptr);
  EXPECT_EQ(RegdatFindPairName(list.c_str(), nullptr), nullptr);
  // A lone terminator is a list without pairs, so the walk ends before its first comparison.
  const std::u16string empty(1, u'\0');
  EXPECT_EQ(RegdatFindPairName(empty.c_str(), u"Arial"), nullptr);
}

TEST(RegdatLoadFontSubTable, FallsBackToTheDriverDataWithoutAStoredTable) {
  settings_test::TestPrinter printer;
  // Counted after the printer is made, so buffers it may hold do not disturb the comparison at the
  // end.
  const LONG live = PsMemLiveCount();
  WCHAR* table = RegdatLoadFontSubTable(printer.handle());
  ASSERT_NE(table, nullptr);
  const WCHAR* value = RegdatFindPairName(table, u"Arial");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::u16string(value), u"KRT Sans");
  RegdatFree(table);
  RegdatFree(nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(RegdatLoadFontSubTable(nullptr), nullptr);
}

}  // namespace
