#include "tools/dddc/DddCompiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHeader = "identification \"t\"\nversion \"Version:1.2.0\"\nmodel-name \"T\"\n";

TEST(DddCompiler, RefusesWhatItCannotWriteWithAPosition) {
  struct Case {
    const char* source;
    const char* error;  // part of the message
  };
  const Case cases[] = {
      {"frobnicate 1\n", "model:4: unknown statement 'frobnicate'"},
      {"size 1 2100\n", "needs more arguments"},
      {"size 1 2100 70000\n", "number out of range"},
      {"  value \"x\" u16:1\n", "indented line outside a record"},
      {"item 8 \"P\" colour=red\n", "unknown attribute 'colour'"},
      {"item 8 \"P\" rules1=nope\n  value \"A\" i16:1\n", "no first-pass rule 'nope'"},
      {"item 8 \"P\"\n  value \"A\" i16:40000\n", "number out of range"},
      {"item 8 \"P\"\n  value \"A\" table:none-such\n", "no value table 'none-such'"},
      {"item 8 \"P\"\n  value \"\xC3\xA9\" i16:1\n", "texts are printable ASCII"},
      {"item 8 \"P\n", "unterminated text"},
      {"rule a\nrule a\n", "'a' is named twice"},
      {"field 5 u8 1 2\n", "takes 1 element"},
      {"version \"1.2.0\"\n", "malformed version text"},
      {"paper 9 \"A4\"@1 size=1 range=1 margin=1\n", "resource reference is @module:id"},
      {"picture 1 bitmap=4,2\n  COLOUR w FFFFFF\n  BOX 3 0 2 1 w\n", "model:6: a width inside"},
      {"picture 1 bitmap=4,2\n  BOX 0 0 1 1 w\n", "colour \"w\" is not named"},
      {"picture 1 bitmap=1025,2\n  COLOUR w FFFFFF\n", "bitmap sides 1-1024 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DddCompileResult r = DddCompile(kHeader + c.source, "model", "", "common");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_TRUE(r.model.empty());
  }
}

// A picture with shapes is stored as the bitmap file they draw: 8 bits a
// pixel over a colour table of 16 entries, rows from the bottom.
TEST(DddCompiler, DrawnPictureIsStoredAsItsBitmap) {
  const DddCompileResult r = DddCompile(kHeader +
                                            "picture 1 words=5,6 bitmap=4,2\n"
                                            "  COLOUR w FFFFFF\n"
                                            "  COLOUR k 102030\n"
                                            "  BOX 1 0 2 1 k\n",
                                        "model", "", "common");
  ASSERT_TRUE(r.ok) << r.error;
  const std::string bytes(r.model.begin(), r.model.end());
  const std::size_t at = bytes.find("BM");
  ASSERT_NE(at, std::string::npos);
  const auto word = [&](std::size_t offset, int n) {
    unsigned long v = 0;
    for (int i = n - 1; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(bytes[at + offset + static_cast<std::size_t>(i)]);
    return v;
  };
  EXPECT_EQ(word(10, 4), 14u + 40u + 64u);  // the bits after the colour table
  EXPECT_EQ(word(18, 4), 4u);               // width
  EXPECT_EQ(word(22, 4), 2u);               // height
  EXPECT_EQ(word(28, 2), 8u);               // bits a pixel
  EXPECT_EQ(word(46, 4), 16u);              // colours
  EXPECT_EQ(word(54, 4), 0xFFFFFFu);        // white, then the drawing colour
  EXPECT_EQ(word(58, 4), 0x102030u);
  // The bottom row is all white; the top row has the box in its middle.
  EXPECT_EQ(word(118, 4), 0u);
  EXPECT_EQ(word(122, 4), 0x00010100u);
}

// A drawn picture may be as large as a dialog's picture: wider and higher
// than an icon can be.
TEST(DddCompiler, DrawnPictureUpToADialogsSize) {
  for (const char* size : {"440,225", "1024,1024"}) {
    SCOPED_TRACE(size);
    const DddCompileResult r = DddCompile(
        kHeader + "picture 1 bitmap=" + size + "\n  COLOUR w FFFFFF\n", "model", "", "common");
    EXPECT_TRUE(r.ok) << r.error;
  }
}

TEST(DddCompiler, CommonFileOnlyWhenNamed) {
  DddCompileResult single = DddCompile(kHeader, "model", "size 1 1 1\n", "common");
  ASSERT_TRUE(single.ok) << single.error;
  EXPECT_TRUE(single.common.empty());
  DddCompileResult pair =
      DddCompile(kHeader + "common-file \"C.DDD\"\n", "model", "size 1 1 1\n", "common");
  ASSERT_TRUE(pair.ok) << pair.error;
  EXPECT_FALSE(pair.common.empty());
  // The same source always gives the same bytes.
  DddCompileResult again =
      DddCompile(kHeader + "common-file \"C.DDD\"\n", "model", "size 1 1 1\n", "common");
  EXPECT_EQ(again.model, pair.model);
  EXPECT_EQ(again.common, pair.common);
}

}  // namespace
