/*
 * Builds small resource files in memory, writes them to a temporary folder, loads them as data
 * modules and reads them back through the Win32-style calls. File lays out the header, table and
 * bytes, and the fixture's Load stores and opens the result. One test covers lookups in a
 * well-formed file, the other damages single bytes of a good file or cuts it short and expects no
 * resources to be found.
 */
#include "platform/modules/resource_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

// Appends the low n bytes of v, lowest first: the value 2 in four bytes becomes 02 00 00 00.
void Put(std::vector<std::uint8_t>* b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A resource file of (type, id, bytes) entries, already in order.
std::vector<std::uint8_t> File(
    const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::string>>& entries) {
  std::vector<std::uint8_t> b = {'K', 'R', 'E', 'S', 1, 0, 0, 0};
  Put(&b, entries.size(), 4);
  // The resource bytes start right behind the table: at 28 for one entry, at 44 for two. The loop
  // moves the offset on by each size, so the bytes must be appended in the same order afterwards.
  std::size_t offset = 12 + 16 * entries.size();
  for (const auto& [type, id, bytes] : entries) {
    Put(&b, type, 2);
    Put(&b, 0, 2);
    Put(&b, id, 4);
    Put(&b, offset, 4);
    Put(&b, bytes.size(), 4);
    offset += bytes.size();
  }
  for (const auto& e : entries) b.insert(b.end(), std::get<2>(e).begin(), std::get<2>(e).end());
  return b;
}

class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/krt_res_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The files go first, because rmdir removes only an empty folder.
    for (const std::string& f : files_) ::unlink(f.c_str());
    ::rmdir(folder_.c_str());
  }
  // The path is noted before the file is written, so TearDown removes it even when loading fails.
  // The caller frees the module.
  HMODULE Load(const std::vector<std::uint8_t>& bytes, const char* name) {
    const std::string path = folder_ + "/" + name;
    files_.push_back(path);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return LoadLibraryExW(platform::utf8_to_utf16(path).c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  }
  std::string folder_;
  std::vector<std::string> files_;
};

TEST_F(ResourceFileTest, FindsResourcesOfADataModule) {
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end.
  const std::string hello("H\0i\0!\0", 6);
  HMODULE module = Load(File({{kResTypeBitmap, 134, "BMPBYTES"},
                              {kResTypeDialog, 130, "DLG"},
                              {kResTypeString, 7, hello},
                              {kResTypeString, 9, ""}}),
                        "Ivrel.krs");
  ASSERT_NE(module, nullptr);
  struct Case {
    WORD id;
    LPCWSTR type;
    std::string bytes;
  } cases[] = {{134, RT_BITMAP, "BMPBYTES"}, {130, RT_DIALOG, "DLG"}, {7, RT_STRING, hello}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(c.id), c.type);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(module, found), c.bytes.size());
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, c.bytes.size()), c.bytes);
  }
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(131), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(module, u"NAMED", RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // A handle that is no entry of the module.
  HRSRC bogus = reinterpret_cast<HRSRC>(const_cast<char*>(hello.data()));
  EXPECT_EQ(LoadResource(module, bogus), nullptr);
  EXPECT_EQ(SizeofResource(module, bogus), 0u);
  WCHAR text[8];
  // Capacity 3 leaves room for two characters, and capacity 1 for the terminator alone. String 9
  // exists but is empty and string 8 is missing; both answer 0.
  struct Text {
    UINT id;
    int capacity;
    int answer;
    std::u16string text;
  } texts[] = {{7, 8, 3, u"Hi!"}, {7, 3, 2, u"Hi"}, {7, 1, 0, u""}, {9, 8, 0, u""}, {8, 8, 0, u""}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.id);
    // A leftover 'x' would show that the call did not write the buffer.
    text[0] = u'x';
    EXPECT_EQ(LoadStringW(module, t.id, text, t.capacity), t.answer);
    EXPECT_EQ(std::u16string(text), t.text);
  }
  EXPECT_EQ(LoadStringW(module, 7, text, 0), 0);  // no read-only form
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FreeLibrary(module);
}

TEST_F(ResourceFileTest, OtherModulesAndMalformedFilesHoldNoResources) {
  std::vector<std::uint8_t> good = File({{kResTypeString, 1, "ab"}});
  std::vector<std::uint8_t> beyond = good;
  // Byte 24 is the low byte of the size: 12 for the header plus 12 into the entry. The size
  // becomes 255, so the entry would end at 28 + 255 = 283 in a file of 30 bytes.
  beyond[24] = 0xFF;  // the entry's size reaches past the file
  std::vector<std::uint8_t> count = good;
  // Two entries would need 44 bytes for header and table, more than the 30 there are.
  count[8] = 2;  // two entries announced, one present
  for (const auto& [bytes, name] :
       {std::pair{beyond, "beyond.krs"}, std::pair{count, "count.krs"}}) {
    SCOPED_TRACE(name);
    HMODULE module = Load(bytes, name);
    ASSERT_NE(module, nullptr);  // loading reads the bytes; using them checks them
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    WCHAR text[4] = u"zz";
    EXPECT_EQ(LoadStringW(module, 1, text, 4), 0);
    EXPECT_EQ(text[0], 0);
    FreeLibrary(module);
  }
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  std::uint32_t n = 0;
  // Cuts below 12 fail on the header, 12 to 27 on the table, and 28 and 29 on the entry's two
  // bytes.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(platform::check_resource_file(good.data(), cut, &n)) << cut;
  EXPECT_TRUE(platform::check_resource_file(good.data(), good.size(), &n));
  EXPECT_EQ(n, 1u);
}

}  // namespace
