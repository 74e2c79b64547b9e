#include "tools/rescomp/ResCompiler.h"

#include <gtest/gtest.h>

#include "driver/settings/base/Res.h"

namespace {

TEST(ResCompiler, StringsRoundTripThroughTheModule) {
  const ResCompileResult r = ResCompile(
      {{"a", "# comment\n12 \"Custom Size\"\n7 \"caf\xC3\xA9 \\\"quoted\\\"\"  # note\n"},
       {"b", "65535 \"last\"\n3 \"\"\n"}});
  ASSERT_TRUE(r.ok) << r.error;
  ResModule* module = ResLoadModuleBytes(r.bytes.data(), r.bytes.size());
  ASSERT_NE(module, nullptr);
  struct Case {
    UINT id;
    std::u16string text;
    int length;
  };
  const Case cases[] = {
      {12, u"Custom Size", 11},
      {7, u"caf\u00e9 \"quoted\"", 13},
      {65535, u"last", 4},
      {3, u"", 0},
      {4, u"", 0},  // missing: empty and 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR buffer[64];
    buffer[0] = u'x';
    EXPECT_EQ(ResLoadString(module, c.id, buffer, 64), c.length);
    EXPECT_EQ(std::u16string(buffer), c.text);
  }
  WCHAR small[5];
  EXPECT_EQ(ResLoadString(module, 12, small, 5), 4);  // cut to the buffer
  EXPECT_EQ(std::u16string(small), u"Cust");
  ResFreeModule(module);
}

TEST(ResCompiler, RefusesBadSources) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"x \"a\"\n", "s:1: string id 1-65535 expected"},
      {"0 \"a\"\n", "string id 1-65535 expected"},
      {"70000 \"a\"\n", "string id 1-65535 expected"},
      {"5 a\n", "text in quotes expected"},
      {"5 \"a\n", "unterminated text"},
      {"5 \"a\" b\n", "text after the string"},
      {"5 \"a\"\n5 \"b\"\n", "s:2: string 5 is defined twice"},
      {"5 \"\xFF\"\n", "text is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResCompileResult r = ResCompile({{"s", c.text}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(ResModule, MalformedFilesAreRefused) {
  const ResCompileResult r = ResCompile({{"a", "1 \"one\"\n2 \"two\"\n"}});
  ASSERT_TRUE(r.ok);
  for (std::size_t length = 0; length < r.bytes.size(); ++length) {
    ResModule* module = ResLoadModuleBytes(r.bytes.data(), length);
    EXPECT_EQ(module, nullptr) << length;  // every entry must lie in the file
    ResFreeModule(module);
  }
  std::vector<std::uint8_t> bad = r.bytes;
  bad[0] = 'X';
  EXPECT_EQ(ResLoadModuleBytes(bad.data(), bad.size()), nullptr);
  EXPECT_EQ(ResLoadModule(u"/no/such/Ivrel.krs"), nullptr);
  WCHAR buffer[4];
  EXPECT_EQ(ResLoadString(nullptr, 1, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
