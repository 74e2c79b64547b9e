/*
 * Checks how GetTempFileNameW and its narrow form choose names: unique across threads, not one
 * whose file still exists, and with the prefix cut to three characters. The tests build their
 * paths from tmp(), which ends in a separator, so names are appended to it directly. Number 0 asks
 * for a free name and makes the file; a given number only forms the name.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

class TempName : public ::testing::Test {
 protected:
  std::u16string tmp() const {
    WCHAR buf[MAX_PATH];
    // The count leaves out the closing zero, so it is the exact length of the string.
    DWORD n = GetTempPathW(MAX_PATH, buf);
    return std::u16string(buf, n);
  }
  platform::ScopedTestRoot root_;
};

TEST_F(TempName, NamesAreUniqueAcrossThreads) {
  const std::u16string folder = tmp() + u"MARLET";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  constexpr int kThreads = 8, kEach = 1000;
  std::vector<std::vector<std::u16string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own names[t], sized beforehand, so no lock is needed; t is
    // copied because the loop goes on changing it.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        WCHAR buf[MAX_PATH];
        UINT n = GetTempFileNameW(folder.c_str(), u"ZNF", 0, buf);
        if (n != 0) names[t].push_back(buf);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::u16string> all;
  for (const auto& list : names) {
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kEach));
    all.insert(list.begin(), list.end());
  }
  // The set drops duplicates: of 8 * 1000 names, a single repeat would leave 7999.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const std::u16string& n : all) {
    ASSERT_EQ(n.substr(0, folder.size() + 4), folder + u"/ZNF");
    ASSERT_EQ(n.substr(n.size() - 4), u".tmp");
    ASSERT_NE(GetFileAttributesW(n.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(TempName, NoNameIsReusedWhileItsFileExists) {
  const std::u16string folder = tmp();
  // Occupy many numbers by hand; every name made afterwards must be new.
  std::set<std::u16string> taken;
  for (int i = 0; i < 200; ++i) {
    WCHAR buf[MAX_PATH];
    // Cut to three characters, TMA1 becomes TMA, so both loops compete for the same names.
    ASSERT_NE(GetTempFileNameW(folder.c_str(), u"TMA1", 0, buf), 0u);
    taken.insert(buf);
  }
  for (int i = 0; i < 200; ++i) {
    WCHAR buf[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(folder.c_str(), u"TMA", 0, buf), 0u);
    EXPECT_EQ(taken.count(buf), 0u);
    taken.insert(buf);
  }
}

TEST_F(TempName, PrefixUniqueNumberAndErrors) {
  const std::u16string folder = tmp();
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(folder.c_str(), u"PREFIX", 0x1A2B, buf), 0x1A2Bu);
  EXPECT_EQ(std::u16string(buf), folder + u"PRE1A2B.tmp");
  EXPECT_EQ(GetFileAttributesW(buf), INVALID_FILE_ATTRIBUTES);  // only formed
  EXPECT_EQ(GetTempFileNameW((folder + u"missing").c_str(), u"X", 0, buf), 0u);
  // The error is read right after this call, before another one can replace it.
  EXPECT_EQ(GetTempFileNameW(u"/etc", u"X", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  char narrow[MAX_PATH];
  std::string nfolder = platform::utf16_to_utf8(folder);
  UINT n = GetTempFileNameA(nfolder.c_str(), "MLT", 0, narrow);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::string(narrow).substr(0, nfolder.size() + 3), nfolder + "MLT");
  EXPECT_TRUE(DeleteFileA(narrow));
}

}  // namespace
