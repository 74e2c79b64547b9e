/*
 * Checks the display decision first on literal values, then on the process's own environment,
 * where a refusal must leave both backend getters null.
 */
#include "platform/ui/display.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct WantedCase {
  // Null means unset, as getenv reports it; an empty string counts the same.
  const char* display;
  const char* headless;
  bool wanted;
};

TEST(DisplayTest, DisplayIsWantedOnlyWithDisplaySetAndHeadlessNot) {
  const WantedCase cases[] = {
      {nullptr, nullptr, false}, {"", nullptr, false}, {":0", nullptr, true},
      {":0", "", true},          {":0", "1", false},   {"host:1.0", nullptr, true},
      {nullptr, "1", false},     {"", "", false},
  };
  for (const WantedCase& c : cases) {
    // A null pointer cannot build a std::string, hence the substitute text.
    SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " / " +
                 (c.headless ? c.headless : "(unset)"));
    EXPECT_EQ(platform::display_wanted(c.display, c.headless), c.wanted);
  }
}

TEST(DisplayTest, HeadlessProgramsNeverLoadTheBackend) {
  // The tests run with KRT_UI_HEADLESS set (or without a display).
  ASSERT_FALSE(platform::display_wanted(std::getenv("DISPLAY"), std::getenv("KRT_UI_HEADLESS")));
  // The assertion above ends the test first if a display is wanted, so this call never reaches
  // dlopen.
  EXPECT_EQ(platform::display_backend(), nullptr);
  EXPECT_EQ(platform::loaded_display_backend(), nullptr);
}

}  // namespace
