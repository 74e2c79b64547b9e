/*
 * Builds a small key tree, serializes it and parses the bytes back, then feeds the parser cut,
 * extended and hand-made bytes that it has to refuse. One more test checks how a key path splits
 * into names.
 */
#include <gtest/gtest.h>

#include "platform/registry/registry.h"

namespace {

std::string sample_hive() {
  platform::RegKey root;
  bool made = false;
  platform::RegKey* a = root.find_or_add(u"Alpha", &made);
  // The explicit length of 4 keeps the zero bytes in the data; without it the string would end
  // after "d".
  a->set_value(u"", 1, std::string("d\0e\0", 4));
  a->set_value(u"Bin", 3, std::string("\x01\x02\x03", 3));
  a->find_or_add(u"Child", &made)->set_value(u"n", 4, std::string(4, '\x7F'));
  root.find_or_add(u"beta", &made);
  return platform::serialize_hive(root);
}

TEST(RegistryHive, SerializesAndParsesBack) {
  std::string bytes = sample_hive();
  auto tree = platform::parse_hive(bytes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(platform::serialize_hive(*tree), bytes);
  ASSERT_EQ(tree->subkeys.size(), 2u);
  const platform::RegKey* child = tree->walk({u"ALPHA", u"child"});
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->value(u"N"), nullptr);
  EXPECT_EQ(child->value(u"N")->data, std::string(4, '\x7F'));
}

TEST(RegistryHive, EveryTruncationAndBadCountIsRefused) {
  std::string bytes = sample_hive();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(platform::parse_hive(bytes.substr(0, n)), nullptr);
  }
  EXPECT_EQ(platform::parse_hive(bytes + "x"), nullptr);
  // A huge value count right after the root's empty name.
  std::string huge = std::string("KRTHIVE1") + std::string(4, '\0') + "\xFF\xFF\xFF\x7F";
  EXPECT_EQ(platform::parse_hive(huge), nullptr);
  // Nesting deeper than the limit.
  std::string deep = "KRTHIVE1";
  // Each round adds 12 bytes: an empty name, no values and one subkey, so each key nests in the
  // one before. Reading the root at depth 0, the parser gives up on reaching depth 513.
  for (int i = 0; i < 600; ++i) deep += std::string(8, '\0') + std::string("\x01\0\0\0", 4);
  EXPECT_EQ(platform::parse_hive(deep), nullptr);
}

TEST(RegistryHive, SplitsKeyPaths) {
  EXPECT_EQ(platform::split_key_path(u"\\A\\\\B\\"), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_TRUE(platform::split_key_path(u"").empty());
}

}  // namespace
