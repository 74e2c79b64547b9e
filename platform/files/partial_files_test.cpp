// Partial files of a process: those still tracked are removed by a signal
// that ends it, and the process ends by that signal; files named as the
// output, removed or never tracked stay as they are.
#include "platform/files/partial_files.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

class PartialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("partial_files_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A file made in the folder, as a partial file or as another file.
  std::string make(const std::string& name, bool partial) {
    const std::string path = (folder_ / name).string();
    if (partial)
      EXPECT_EQ(platform::make_partial_file(path), 0);
    else
      std::ofstream(path) << name;
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(PartialFiles, OnlyTheFilesStillTrackedAreRemoved) {
  const std::string kept = make(".out.a.part", true);
  const std::string named_from = make(".out.b.part", true);
  const std::string named = (folder_ / "out.tif").string();
  const std::string removed = make(".out.c.part", true);
  const std::string untracked = make(".out.d.part", true);
  const std::string stranger = make("stranger.part", false);
  ASSERT_TRUE(platform::name_partial_file(named_from, named));
  platform::remove_partial_file(removed);
  EXPECT_FALSE(exists(removed));
  platform::untrack_partial_file(untracked);
  // A file made again at a name once tracked and removed is no partial file.
  std::ofstream(removed) << "made again";
  platform::remove_partial_files_now();
  struct Case {
    const std::string& path;
    bool stays;
  } cases[] = {{kept, false}, {named, true}, {removed, true}, {untracked, true}, {stranger, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(exists(c.path), c.stays);
  }
  // A name that cannot be given leaves the file tracked.
  const std::string again = make(".out.e.part", true);
  errno = 0;
  EXPECT_FALSE(platform::name_partial_file(again, (folder_ / "no/such/out.tif").string()));
  EXPECT_NE(errno, 0);
  platform::remove_partial_files_now();
  EXPECT_FALSE(exists(again));
  platform::untrack_partial_file(kept);
  platform::untrack_partial_file(again);
}

TEST_F(PartialFiles, AFileIsMadeOnlyWhereNoneIsAndTrackedWithinBounds) {
  const std::string stranger = make("taken.part", false);
  EXPECT_EQ(platform::make_partial_file(stranger), EEXIST);
  EXPECT_EQ(platform::make_partial_file((folder_ / "no/such/x.part").string()), ENOENT);
  // Made beyond the bound, but not tracked: left by a signal's removal.
  std::vector<std::string> paths;
  for (std::size_t i = 0; i <= platform::kMaxPartialFiles; ++i)
    paths.push_back(make(".p" + std::to_string(i) + ".part", true));
  platform::remove_partial_files_now();
  std::size_t left = 0;
  for (const std::string& p : paths) left += exists(p) ? 1 : 0;
  EXPECT_EQ(left, 1u);
  EXPECT_TRUE(exists(stranger));
  // Room again once they are forgotten.
  for (const std::string& p : paths) platform::remove_partial_file(p);
  const std::string again = make(".again.part", true);
  platform::remove_partial_files_now();
  EXPECT_FALSE(exists(again));
  platform::untrack_partial_file(again);
}

// A process that tracks a partial file, takes the signals, and waits for
// one; its status.
int child_ended_by(int number, bool ignored, const std::string& partial) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (ignored) ::signal(number, SIG_IGN);
    platform::remove_partial_files_on_signals();
    if (platform::make_partial_file(partial) != 0) ::_exit(3);
    const char go = 1;
    if (::write(ready[1], &go, 1) != 1) ::_exit(4);
    // Long enough for the signal; an ignored one leaves it to end.
    for (int i = 0; i < 20; ++i) ::usleep(50000);
    ::_exit(0);
  }
  ::close(ready[1]);
  char go = 0;
  const bool started = ::read(ready[0], &go, 1) == 1;
  ::close(ready[0]);
  if (started) ::kill(child, number);
  int status = 0;
  ::waitpid(child, &status, 0);
  return started ? status : -1;
}

TEST_F(PartialFiles, ASignalThatEndsTheProcessRemovesItsPartialFiles) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    const std::string partial = (folder_ / (".out." + std::to_string(number) + ".part")).string();
    const int status = child_ended_by(number, false, partial);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_FALSE(exists(partial));
  }
  // A signal the process was started to ignore stays ignored.
  const std::string partial = (folder_ / ".out.ignored.part").string();
  const int status = child_ended_by(SIGTERM, true, partial);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(exists(partial));
}

}  // namespace
