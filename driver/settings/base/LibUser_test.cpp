/*
 * Checks the annotation text of page lines and the user name given to jobs against a fixed clock
 * and chosen login names. Both come from settings of the platform layer that the whole process
 * shares, so the fixture takes them back after each test. Registry lookups run against the
 * fixture's test root, where no Winlogon default exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/Lib.h"
#include "platform/system/system.h"

namespace {

class LibUserTest : public testing::Test {
 protected:
  // Runs after a failed assertion too, so a fixed clock or login name never reaches the next test.
  void TearDown() override {
    platform::set_user_name(std::nullopt);
    platform::set_clock(nullptr);
  }
  platform::ScopedTestRoot root_;
};

TEST_F(LibUserTest, AnnotationText) {
  // 2026-03-04 05:06 UTC, local time equal to UTC.
  platform::set_clock([] { return std::int64_t{1772600760000}; }, 0);
  struct Case {
    DWORD flags;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0, u""},
      {1, u"A"},
      {8, u"B"},
      {1 | 8, u"A B"},
      {1 | 8 | 2 | 4, u"A B(26/03/04 05:06)"},
      {2, u"(26/03/04)"},
      {4, u"(05:06)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    WCHAR out[65];
    LibComposeAnnotationText(c.flags, u"A", u"B", out);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  WCHAR out[65];
  LibComposeAnnotationText(1 | 8, u"", u"B", out);  // no blank after an empty text
  EXPECT_EQ(std::u16string(out), u"B");
  const std::u16string longText(100, u'x');
  // Of 100 characters 64 remain, as the terminator takes the last of the 65 places.
  LibComposeAnnotationText(1, longText.c_str(), nullptr, out);
  EXPECT_EQ(std::u16string(out), std::u16string(64, u'x'));
}

// The blank login is not empty, so it passes LibGetUserName and is replaced only by the later
// check. The two system names are replaced earlier, when the Winlogon default turns out empty.
TEST_F(LibUserTest, JobUserNames) {
  struct Case {
    const char16_t* login;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"alice", u"alice"},
      {u"   ", u"UnknownUser"},
      {u"SYSTEM", u"UnknownUser"},  // no Winlogon default in a fresh root
      {u"System", u"UnknownUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::u16string(c.login).size());
    platform::set_user_name(std::u16string(c.login));
    WCHAR out[40];
    ASSERT_EQ(LibGetJobUserName(32, out, 40), 1);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  EXPECT_EQ(LibGetJobUserName(32, nullptr, 40), 0);
}

}  // namespace
