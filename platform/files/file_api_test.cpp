/*
 * Runs the file calls against real files in a scratch root and checks results, last errors and the
 * bytes left on disk. The fixture turns short names into full paths, and its helpers write and
 * read whole files through the same API that is being tested. Plain POSIX calls step in where an
 * independent witness or a blocking open is needed. Sharing is checked between handles of the
 * process, so a test has to close a conflicting handle before it calls a helper on the same file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the root is set up again each time and
// a test has to create the files it relies on.
class FileApi : public ::testing::Test {
 protected:
  // Joins the name to the root without checking it, so a name such as "../escape.txt" passes
  // through unchanged and leads out of the root.
  std::u16string at(const char* name) const {
    return platform::utf8_to_utf16(root_.path()) + u"/" + platform::utf8_to_utf16(name);
  }
  // Replaces the whole file. It shares nothing while open, so it needs the file to have no other
  // open handle. A failed ASSERT here leaves just this helper, and the calling test goes on.
  void write(const char* name, const std::string& bytes) {
    HANDLE h = CreateFileW(at(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    EXPECT_EQ(n, bytes.size());
    ASSERT_TRUE(CloseHandle(h));
  }
  // Answers "<missing>" for any failed open, a sharing conflict included. It shares reading alone,
  // so a handle with write access must be closed first.
  std::string read(const char* name) {
    HANDLE h = CreateFileW(at(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string s(GetFileSize(h, nullptr), '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr));
    CloseHandle(h);
    // Cuts the string to the bytes really delivered, so a short read shows up as different content
    // and not as padding zeros.
    return s.substr(0, n);
  }
  platform::ScopedTestRoot root_;
};

TEST_F(FileApi, CreationDispositions) {
  // `before` is the file's content before the open (absent when null),
  // `after` its content after it.
  struct Case {
    DWORD disposition;
    const char* before;
    bool opens;
    // The last error expected right after the open, also when it succeeds. 0 means that the open
    // itself cleared the error.
    DWORD error;
    const char* after;
  };
  const Case cases[] = {
      {CREATE_NEW, nullptr, true, 0, ""},
      {CREATE_NEW, "old", false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, nullptr, true, 0, ""},
      {CREATE_ALWAYS, "old", true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, "", true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, nullptr, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, "old", true, 0, "old"},
      {OPEN_ALWAYS, nullptr, true, 0, ""},
      {OPEN_ALWAYS, "old", true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, nullptr, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, "old", true, 0, ""},
      {TRUNCATE_EXISTING, "", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.disposition) + (c.before == nullptr ? " absent" : " ") +
                 (c.before == nullptr ? "" : c.before));
    // Puts each row on clean ground. When the file is absent this call fails and leaves an error
    // behind, so a row expecting 0 proves that the open resets it.
    DeleteFileW(at("f").c_str());
    if (c.before != nullptr) write("f", c.before);
    HANDLE h = CreateFileW(at("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           0, nullptr);
    // Has to come straight after the open, before another file call can change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // The handle shares nothing, so read() below could not open the file while it is held.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    struct stat st;
    // Asks the file system directly, which keeps "absent" (null) apart from "present but empty"
    // ("").
    const bool present = ::stat((root_.path() + "/f").c_str(), &st) == 0;
    EXPECT_EQ(present, c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(read("f"), c.after);
    }
  }
  DeleteFileW(at("f").c_str());
  // A missing parent folder gives a different error from a missing file in an existing folder.
  HANDLE h =
      CreateFileW(at("no/such/f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApi, ReadWriteSeekAndSize) {
  write("f", "0123456789");
  HANDLE h = CreateFileW(at("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // 10 bytes minus 3 puts the position at 7, so the next read asks for 8 bytes and gets the last
  // 3.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  char buf[8] = {};
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  // Reading at the end of the file succeeds with 0 bytes; it is not an error.
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  // Two bytes written at offset 2 leave the position at 4, and SetEndOfFile cuts there:
  // "0123456789" becomes "01ab".
  EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
  EXPECT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER d, pos;
  // From position 4 this would lead to -96. A position before the start of the file is refused.
  d.QuadPart = -100;
  EXPECT_FALSE(SetFilePointerEx(h, d, &pos, FILE_CURRENT));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(read("f"), "01ab");
  // read() has opened and closed a handle of its own in between, and the old value must still
  // count as invalid.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
}

TEST_F(FileApi, DiskFullHookFailsWritesAfterTheGivenBytes) {
  struct Step {
    DWORD size;
    BOOL ok;
    DWORD written;
  };
  struct Case {
    const char* name;
    // Bytes that still fit before writes begin to fail. With 5, a write of 3 leaves 2, so the next
    // write of 4 stores 2 and fails, and the one after it succeeds in full: "abc" + "ab" + "abcd".
    ULONGLONG room;
    unsigned failures;
    std::vector<Step> steps;
    const char* content;
  };
  const Case cases[] = {
      {"cut inside a write", 5, 1, {{3, TRUE, 3}, {4, FALSE, 2}, {4, TRUE, 4}}, "abcababcd"},
      {"full on a write boundary", 3, 1, {{3, TRUE, 3}, {2, FALSE, 0}, {2, TRUE, 2}}, "abcab"},
      {"two failures", 1, 2, {{2, FALSE, 1}, {2, FALSE, 0}, {1, TRUE, 1}}, "aa"},
      {"empty writes pass", 0, 1, {{0, TRUE, 0}, {1, FALSE, 0}, {1, TRUE, 1}}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = CreateFileW(at("full").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Set after the open and just before the steps, because the hook counts the writes of the
    // whole process.
    platform::set_disk_full_after(c.room, c.failures);
    for (const Step& step : c.steps) {
      // A value that no step expects, so a failed write that stores 0 bytes must still set the
      // count.
      DWORD n = 99;
      SetLastError(ERROR_SUCCESS);
      // Each step writes from the start of "abcd", so a step's size must not exceed 4.
      EXPECT_EQ(WriteFile(h, "abcd", step.size, &n, nullptr), step.ok);
      EXPECT_EQ(n, step.written);
      if (!step.ok) {
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      }
    }
    platform::clear_disk_full();
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(read("full"), c.content);
  }
  // Cleared before the limit is reached: nothing fails.
  platform::set_disk_full_after(0);
  // With room for 0 bytes the next non-empty write would fail; clearing the hook first lets
  // write() pass.
  platform::clear_disk_full();
  write("free", "abc");
  EXPECT_EQ(read("free"), "abc");
}

// Two opens fit together when each one's access is allowed by the other's share mode. A writer
// that shares reading still refuses a reader that shares reading alone, since that reader does not
// allow the existing write access; adding FILE_SHARE_WRITE to the reader makes the pair fit.
TEST_F(FileApi, SharingModesBetweenHandles) {
  write("f", "x");
  struct Case {
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
  };
  const Case cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
  };
  for (const Case& c : cases) {
    HANDLE a = CreateFileW(at("f").c_str(), c.first_access, c.first_share, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFileW(at("f").c_str(), c.second_access, c.second_share, nullptr, OPEN_EXISTING,
                           0, nullptr);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_opens);
    if (b != INVALID_HANDLE_VALUE)
      CloseHandle(b);
    else
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The first handle stays open until here so that both opens overlap.
    CloseHandle(a);
  }
  HANDLE a = CreateFileW(at("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  // The open handle shares reading but not deletion, so the delete has to wait until it is closed.
  EXPECT_FALSE(DeleteFileW(at("f").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  EXPECT_TRUE(DeleteFileW(at("f").c_str()));
}

// An open that waits in the system (here a FIFO with no writer yet) holds
// back no open of another file, while opens of one file from many threads
// keep its sharing rules: at most one exclusive holder at a time, and an
// open refused for sharing never empties the file another handle holds.
TEST_F(FileApi, ConcurrentOpensKeepSharingButDoNotWaitForEachOther) {
  const std::string fifo = root_.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears. The explicit async launch puts that
  // wait on another thread instead of deferring it to get().
  auto reader = std::async(std::launch::async, [&] {
    return CreateFileW(at("fifo").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       0, nullptr);
  });
  // Give the reader time to be waiting inside its open.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto other = std::async(std::launch::async, [&] {
    HANDLE h = CreateFileW(at("other").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    return h != INVALID_HANDLE_VALUE && CloseHandle(h);
  });
  // The result is stored and checked later, because the reader must be released first. The
  // future's destructor waits for its thread, so leaving the test here would hang it.
  const bool other_done = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Opening the write end is what lets the waiting reader's open return.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(other_done);
  EXPECT_TRUE(other.get());
  HANDLE r = reader.get();
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  if (r != INVALID_HANDLE_VALUE) CloseHandle(r);
  ::close(writer);

  write("f", "held");
  // Held through the whole loop below. It shares reading alone, which makes each write open of "f"
  // a conflict.
  HANDLE keeper = CreateFileW(at("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(keeper, INVALID_HANDLE_VALUE);
  // holders counts the handles now held on each contested file and most keeps the highest count
  // seen; index 0 stands for "h" and 1 for "g".
  std::atomic<int> holders[2] = {0, 0}, most[2] = {0, 0}, opened{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Both modes empty an existing file, so an open that truncated before checking the sharing
      // would destroy "held".
      const DWORD disposition = t % 2 == 0 ? CREATE_ALWAYS : TRUNCATE_EXISTING;
      for (int i = 0; i < 200; ++i) {
        // Write access conflicts with the keeper's share: always refused.
        HANDLE w = CreateFileW(at("f").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, disposition, 0, nullptr);
        if (w != INVALID_HANDLE_VALUE) {
          CloseHandle(w);
          ++opened;
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
          ++refused;
        }
        // Readers that share reading open beside the keeper; writers sharing
        // nothing hold "g" or "h" one at a time.
        HANDLE x = CreateFileW(at("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        // Threads 0, 1, 4 and 5 compete for "h", threads 2, 3, 6 and 7 for "g", so each file has
        // four rivals.
        const int file = (t / 2) % 2;
        HANDLE y = CreateFileW(at(file ? "g" : "h").c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        if (y != INVALID_HANDLE_VALUE) {
          // Counted after the open and uncounted before the close, so the count covers less than
          // the real holding time. Two holders can be seen at once just when two handles really
          // overlap.
          const int now = ++holders[file];
          int seen = most[file].load();
          // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends
          // once the stored value is at least now.
          while (now > seen && !most[file].compare_exchange_weak(seen, now)) {
          }
          // Gives other threads a chance to try their open while this handle is held.
          std::this_thread::yield();
          --holders[file];
          CloseHandle(y);
        }
        if (x != INVALID_HANDLE_VALUE) CloseHandle(x);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  CloseHandle(keeper);
  EXPECT_EQ(opened.load(), 0);
  // All 1600 attempts must fail for sharing. One that failed with another error would be in
  // neither counter and show up here.
  EXPECT_EQ(refused.load(), 8 * 200);
  // Exactly 1 also proves that some open succeeded; 0 would mean that the exclusive opens were not
  // exercised.
  EXPECT_EQ(most[0].load(), 1);
  EXPECT_EQ(most[1].load(), 1);
  EXPECT_EQ(read("f"), "held");
}

TEST_F(FileApi, DeleteCopyMoveAndFolders) {
  write("a", "alpha");
  write("b", "beta");
  // Without the replace flag an existing target stops the move, and its content stays as it was.
  EXPECT_FALSE(MoveFileW(at("a").c_str(), at("b").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read("b"), "beta");
  EXPECT_TRUE(MoveFileExW(at("a").c_str(), at("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read("b"), "alpha");
  EXPECT_EQ(read("a"), "<missing>");
  EXPECT_TRUE(CopyFileW(at("b").c_str(), at("c").c_str(), TRUE));
  // The copy before it created "c", so this one meets an existing target. CopyFileW reports
  // ERROR_FILE_EXISTS here, while MoveFileW reports ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CopyFileW(at("b").c_str(), at("c").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  write("d", "delta");
  EXPECT_TRUE(CopyFileW(at("d").c_str(), at("c").c_str(), FALSE));
  EXPECT_EQ(read("c"), "delta");
  EXPECT_FALSE(DeleteFileW(at("zz").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The narrow variants get the same paths as UTF-8.
  EXPECT_TRUE(MoveFileA(platform::utf16_to_utf8(at("c")).c_str(),
                        platform::utf16_to_utf8(at("e")).c_str()));
  EXPECT_EQ(read("e"), "delta");
  write("f", "foxtrot");
  EXPECT_TRUE(MoveFileExA(platform::utf16_to_utf8(at("f")).c_str(),
                          platform::utf16_to_utf8(at("e")).c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read("e"), "foxtrot");
  EXPECT_EQ(read("f"), "<missing>");
  EXPECT_TRUE(DeleteFileA(platform::utf16_to_utf8(at("e")).c_str()));

  EXPECT_TRUE(CreateDirectoryW(at("dir").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(at("dir").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent "none" does not exist, and the call does not create it on the way.
  EXPECT_FALSE(CreateDirectoryW(at("none/dir").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(at("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(at("b").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(at("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryW(at("dir").c_str()));
}

TEST_F(FileApi, FileCallsRefusePathsOutsideTheRoot) {
  // Three ways out: an absolute POSIX path, a drive path that climbs with "..", and a path that
  // starts in the root and then leaves it.
  const std::u16string outside[] = {u"/etc/passwd", u"C:\\..\\..\\etc\\passwd",
                                    at("../escape.txt")};
  for (const std::u16string& p : outside) {
    SCOPED_TRACE(platform::utf16_to_utf8(p));
    SetLastError(0);
    EXPECT_EQ(
        CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    // Access denied, not "file not found", shows that the path is refused for where it leads and
    // not for what a lookup found.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(p.c_str()));
    EXPECT_FALSE(CopyFileW(at("x").c_str(), p.c_str(), FALSE));
    EXPECT_EQ(GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CreateDirectoryW(p.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST_F(FileApi, FoldersOfTheSystemLieUnderTheRoot) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buf);
  EXPECT_EQ(std::u16string(buf, n), platform::utf8_to_utf16(root_.path()) + u"/tmp/");
  // Three characters are too few, so the answer is the size needed with the terminator, one more
  // than the length n.
  EXPECT_EQ(GetTempPathW(3, buf), n + 1);
  // Uses the path from the first call, so the call with the short size must have left it in the
  // buffer.
  EXPECT_EQ(GetFileAttributesW(buf), FILE_ATTRIBUTE_DIRECTORY);
  UINT w = GetWindowsDirectoryW(buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf, w), platform::utf8_to_utf16(root_.path()) + u"/windows");
  char narrow[MAX_PATH];
  // Equal lengths in both variants hold for an ASCII root path; other characters would take more
  // bytes in UTF-8 than units in UTF-16.
  EXPECT_EQ(GetTempPathA(MAX_PATH, narrow), n);
}

TEST_F(FileApi, ReadOnlyMappingOutlivesItsHandles) {
  write("m", "mapped bytes");
  HANDLE f = CreateFileW(at("m").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Both handles go before the view is read: the view alone has to keep the mapped bytes
  // reachable.
  CloseHandle(m);
  CloseHandle(f);
  // The length is given because a mapped file has no terminator of its own.
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first call ended the view, so its address no longer names one.
  EXPECT_FALSE(UnmapViewOfFile(view));
  write("empty", "");
  f = CreateFileW(at("empty").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                  nullptr);
  // Size 0,0 means the size of the file, and an empty file leaves nothing to map. Failure is null
  // here, not INVALID_HANDLE_VALUE as with CreateFileW.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(f);
}

}  // namespace
