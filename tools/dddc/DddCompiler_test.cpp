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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DddCompileResult r = DddCompile(kHeader + c.source, "model", "", "common");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_TRUE(r.model.empty());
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
