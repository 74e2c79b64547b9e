// Files and folders the system makes within its root are the user's alone
// (0600, 0700), outputs elsewhere follow the umask; the work files of a
// process killed outright are deleted when the next job starts, by their
// exact names, while the files of living processes and any other file stay.
#include "platform/files/work_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

// The mask keeps the permission, set-id and sticky bits and drops the file type. A path that
// cannot be read gives 0, which matches neither 0600 nor 0700.
mode_t mode_of(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The umask can only be read by setting it, so it is 0 for a moment and then put back. A file made
// by another thread in between would escape the mask.
mode_t current_umask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// Number 0 makes the file as well as the name, so the file also enters this process's work list.
// Failure gives an empty string.
std::string temp_file(const std::string& folder, const char16_t* prefix) {
  WCHAR name[MAX_PATH];
  if (GetTempFileNameW(platform::utf8_to_utf16(folder).c_str(), prefix, 0, name) == 0) return {};
  return platform::utf16_to_utf8(name);
}

bool make_file(const std::string& path) {
  HANDLE h = CreateFileW(platform::utf8_to_utf16(path).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// With the error code, a missing tmp/jobs folder gives an empty result instead of an exception.
std::vector<std::string> lists_of(const std::string& root) {
  std::vector<std::string> lists;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root + "/tmp/jobs", ec))
    lists.push_back(e.path().filename().string());
  return lists;
}

TEST(SystemFiles, WithinTheRootTheUsersAloneElsewhereTheUmask) {
  platform::ScopedTestRoot root;
  // This folder lies beside the root, yet its path begins with the root's text; only a comparison
  // that also wants the '/' after the root tells them apart.
  const std::string out = root.path() + "-outputs";
  ASSERT_TRUE(std::filesystem::create_directory(out));
  platform::allow_folder(out);
  const mode_t umask = current_umask();
  ASSERT_TRUE(CreateDirectoryW(platform::utf8_to_utf16(root.path() + "/c").c_str(), nullptr));
  ASSERT_TRUE(make_file(root.path() + "/c/data.bin"));
  ASSERT_TRUE(platform::make_directories(root.path() + "/tmp"));
  const std::string temp = temp_file(root.path() + "/tmp", u"MLT");
  ASSERT_FALSE(temp.empty());
  ASSERT_TRUE(
      CreateDirectoryW(platform::utf8_to_utf16(root.path() + "/tmp/MARLET").c_str(), nullptr));
  ASSERT_TRUE(make_file(out + "/page.tif"));
  ASSERT_TRUE(CreateDirectoryW(platform::utf8_to_utf16(out + "/folder").c_str(), nullptr));
  // With a umask of 022, for example, the outputs are expected as 0644 and 0755, while the entries
  // within the root stay 0600 and 0700.
  struct Case {
    std::string path;
    mode_t mode;
  } cases[] = {
      {root.path() + "/c/data.bin", 0600},
      {root.path() + "/c", 0700},
      {temp, 0600},
      {root.path() + "/tmp/MARLET", 0700},
      {out + "/page.tif", 0666 & ~umask},
      {out + "/folder", 0777 & ~umask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mode_of(c.path), c.mode);
  }
  // The folder is outside the test root, so it is removed here by hand.
  std::filesystem::remove_all(out);
}

TEST(WorkFiles, AKilledProcessLeavesNoWorkFileForTheNextJob) {
  platform::ScopedTestRoot root;
  const std::string work = root.path() + "/tmp/MARLET";
  ASSERT_TRUE(platform::make_directories(work));
  // A file of the same kind and prefix that no job listed, and one that
  // this living process made.
  const std::string stranger = work + "/MLT1.tmp";
  std::ofstream(stranger) << "not a job's";
  // Made before the fork, so this process already holds a locked list. The child drops its
  // inherited copy and starts a list of its own when it first notes a file.
  const std::string mine = temp_file(work, u"MLT");
  ASSERT_FALSE(mine.empty());

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The dying job: pages made, one moved to its page name, one deleted.
    std::string names;
    const std::string a = temp_file(work, u"MLT"), b = temp_file(work, u"PRD"),
                      c = temp_file(work, u"ZNP"), d = temp_file(work, u"ZN");
    const std::string page = work + "/page-1.tif";
    const bool ok = !a.empty() && !b.empty() && !c.empty() && !d.empty() &&
                    MoveFileExW(platform::utf8_to_utf16(c).c_str(),
                                platform::utf8_to_utf16(page).c_str(), MOVEFILE_REPLACE_EXISTING) &&
                    DeleteFileW(platform::utf8_to_utf16(d).c_str());
    // The order matters to the checks below: the first three names still exist when the child
    // dies, the last two (moved away and deleted) are already gone.
    names = ok ? a + "\n" + b + "\n" + page + "\n" + c + "\n" + d + "\n" : std::string("failed\n");
    if (::write(pipe_fds[1], names.data(), names.size()) < 0) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(1);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[4096];
  // The read returns 0 only when no write end is open: the parent's was closed above, the child's
  // closes with its death. Without that close this loop would wait forever.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  // Once the child has been waited for, its descriptors are closed and the lock on its list is
  // gone, so the list counts as dead.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Death by SIGKILL means that no exit handler ran to remove the list.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_NE(said, "failed\n");
  std::vector<std::string> left;
  for (std::size_t i = 0, j; (j = said.find('\n', i)) != std::string::npos; i = j + 1)
    left.push_back(said.substr(i, j - i));
  ASSERT_EQ(left.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(exists(left[i])) << left[i];
  ASSERT_EQ(lists_of(root.path()).size(), 2u);  // the dead process's and this one's

  // The three are a, b and the page, which is deleted because the move listed its new name. This
  // process's own list is opened anew by the call, and flock refuses a second lock through another
  // open even within one process, so it counts as living.
  EXPECT_EQ(platform::reclaim_dead_work_files(), 3);
  for (const std::string& f : left) EXPECT_FALSE(exists(f)) << f;
  // No list names this file, so its matching prefix and suffix do not matter.
  EXPECT_TRUE(exists(stranger));
  EXPECT_TRUE(exists(mine));
  EXPECT_EQ(lists_of(root.path()).size(), 1u);
  // Nothing more to do the next time.
  EXPECT_EQ(platform::reclaim_dead_work_files(), 0);
  EXPECT_TRUE(exists(mine));
  EXPECT_TRUE(DeleteFileW(platform::utf8_to_utf16(mine).c_str()));
}

TEST(WorkFiles, AProcessEndingNormallyLeavesNoListAndTheFilesItKept) {
  platform::ScopedTestRoot root;
  const std::string work = root.path() + "/tmp";
  ASSERT_TRUE(platform::make_directories(work));
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A settings file handed to later jobs stays; a page file is deleted.
    const std::string kept = temp_file(work, u"ZNF"), page = temp_file(work, u"MLT");
    const bool ok =
        !kept.empty() && !page.empty() && DeleteFileW(platform::utf8_to_utf16(page).c_str()) &&
        ::write(pipe_fds[1], kept.data(), kept.size()) == static_cast<ssize_t>(kept.size());
    // std::exit runs the atexit handler that removes the list; _exit would skip it and leave the
    // list behind as if the process had been killed.
    std::exit(ok ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  // The child writes one path without a line feed, so all the text read is the name.
  std::string kept;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) kept.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // This process has made no work file under this root, so the child's list was the only one there
  // could be.
  EXPECT_TRUE(lists_of(root.path()).empty());
  // With the list gone nothing names the kept file, so the next job's clean-up cannot delete it.
  EXPECT_EQ(platform::reclaim_dead_work_files(), 0);
  EXPECT_TRUE(exists(kept)) << kept;
}

}  // namespace
