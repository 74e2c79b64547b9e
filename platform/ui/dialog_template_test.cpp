/*
 * Checks the template writer and parser against each other. A sample is written and read back
 * field by field, then its bytes are cut, lengthened or patched, and the parser must refuse each
 * result, for the patches with the expected reason. The patch offsets follow from the sample's
 * exact layout, so a change to its font face moves the caption's offset.
 */
#include "platform/ui/dialog_template.h"

#include <gtest/gtest.h>

#include "platform/ui/control_messages.h"
#include "platform/ui/testing/dialog_module.h"

namespace {

// Holds the values that are easy to lose on the way: a caption outside ASCII, an id of -1, a
// negative position, an empty text and a size of zero.
platform::DialogTemplate Sample() {
  using platform::testing::item;
  platform::DialogTemplate d = platform::testing::dialog(
      u"Sample \u753b", {item(1, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 1, 2, 3, 4),
                         item(-1, u"Static", u"", SS_LEFT, -5, 6, 0, 0)});
  d.ex_style = 0x10;
  return d;
}

TEST(DialogTemplate, WritesAndReadsBack) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(platform::write_dialog_template(Sample(), &bytes));
  platform::DialogTemplate d;
  std::string error;
  ASSERT_TRUE(platform::parse_dialog_template(bytes.data(), bytes.size(), &d, &error)) << error;
  EXPECT_EQ(d.caption, u"Sample \u753b");
  EXPECT_EQ(d.font_face, u"MS Shell Dlg");
  EXPECT_EQ(d.font_size, 9);
  EXPECT_EQ(d.ex_style, 0x10u);
  ASSERT_EQ(d.items.size(), 2u);
  EXPECT_EQ(d.items[0].id, 1);
  EXPECT_EQ(d.items[0].class_name, u"Button");
  // WS_CHILD and WS_VISIBLE were not given in Sample(); the item helper adds them.
  EXPECT_EQ(d.items[0].style, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(d.items[0].cy, 4);
  EXPECT_EQ(d.items[1].id, -1);
  EXPECT_EQ(d.items[1].x, -5);
}

TEST(DialogTemplate, RefusesWhatDoesNotFit) {
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(platform::write_dialog_template(Sample(), &good));
  platform::DialogTemplate d;
  // Every cut of the bytes is refused, and so is a byte too many.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(platform::parse_dialog_template(good.data(), n, &d)) << n;
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  std::string error;
  EXPECT_FALSE(platform::parse_dialog_template(longer.data(), longer.size(), &d, &error));
  EXPECT_EQ(error, "bytes after the last control");
  struct Patch {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    const char* error;
  };
  // Offsets count from the magic. Byte 7 is the high half of the control count, so 0x40 makes it
  // 0x4002, or 16386. Byte 21 is the high half of the width and sets its sign. The font face's 12
  // units fill bytes 28 to 51, which puts the caption's length at 52; 0x7F claims 127 units, or
  // 254 bytes, more than follow.
  const Patch patches[] = {
      {"magic", 0, 'X', "not a dialog template"},
      {"format", 4, 2, "unknown template format"},
      {"control count beyond the limit", 7, 0x40, "bad control count"},
      {"control count beyond the bytes", 6, 3, "truncated or bad control"},
      {"negative dialog width", 21, 0x80, "truncated or bad dialog rectangle"},
      {"caption longer than the bytes", 52, 0x7F, "truncated or bad dialog texts"},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::vector<std::uint8_t> bad = good;
    bad[p.at] = p.value;
    EXPECT_FALSE(platform::parse_dialog_template(bad.data(), bad.size(), &d, &error));
    EXPECT_EQ(error, p.error);
  }
  EXPECT_FALSE(platform::parse_dialog_template(nullptr, 0, &d));
  platform::DialogTemplate empty_class = Sample();
  empty_class.items[0].class_name.clear();
  EXPECT_FALSE(platform::write_dialog_template(empty_class, &good));
}

}  // namespace
