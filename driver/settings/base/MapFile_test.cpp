/*
 * Runs MapFileReadOnly over files written under a test root, comparing the mapped bytes with what
 * was written and checking that a failed call leaves both view pointers null.
 */
#include "driver/settings/base/MapFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/files/file_mapping.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"

namespace {

TEST(MapFileTest, MapsWholeFilesReadOnly) {
  platform::ScopedTestRoot root;
  struct Case {
    const char* what;
    std::string content;  // empty with `exists` false: no file at all
    bool exists;
    bool askSize;
    int answer;
  };
  const Case cases[] = {
      {"a small file with its size", "driver data", true, true, 1},
      {"a small file without the size", "xyz", true, false, 1},
      {"a file of several pages", std::string(70000, 'q') + "end", true, true, 1},
      {"an empty file", "", true, true, 0},
      {"a missing file", "", false, true, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own number, so the missing-file case cannot find a file left by an
    // earlier one.
    const std::string path = root.path() + "/map" + std::to_string(n++) + ".bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is mapped.
    if (c.exists) std::ofstream(path, std::ios::binary) << c.content;
    const std::u16string name = platform::utf8_to_utf16(path);
    MapFileRecord record{nullptr};
    LPVOID view = nullptr;
    // The marker must survive when no size is asked for; the case of several pages expects 70003.
    DWORD size = 0xDEAD;
    EXPECT_EQ(MapFileReadOnly(name.c_str(), &record, &view, c.askSize ? &size : nullptr), c.answer);
    if (c.answer != 1) {
      EXPECT_EQ(view, nullptr);
      EXPECT_EQ(record.view, nullptr);
      continue;
    }
    EXPECT_EQ(record.view, view);
    EXPECT_EQ(size, c.askSize ? c.content.size() : 0xDEADu);
    EXPECT_EQ(std::memcmp(view, c.content.data(), c.content.size()), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
  }
  LPVOID view = nullptr;
  MapFileRecord record{nullptr};
  EXPECT_EQ(MapFileReadOnly(nullptr, &record, &view, nullptr), 0);
}

}  // namespace
