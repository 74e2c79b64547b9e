// Partial files of a process: those still tracked are removed by a signal
// that ends it, and the process ends by that signal; files named as the
// output, removed or never tracked stay as they are. Those a process killed
// outright left are removed by the next process that makes one in their
// folder, never those of a living process. A copy's file is a partial file
// too.
#include "platform/files/partial_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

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

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process that makes partial files and waits until it is killed: each of
// `names` by make_partial_file, then one beside `output`; its id and the
// path of the last, once they are made.
struct Maker {
  pid_t pid = -1;
  std::string beside;
};
Maker start_maker(const std::vector<std::string>& names, const std::string& output) {
  Maker m;
  int ready[2];
  if (::pipe(ready) != 0) return m;
  m.pid = ::fork();
  if (m.pid == 0) {
    for (const std::string& n : names)
      if (platform::make_partial_file(n) != 0) ::_exit(3);
    int e = 0;
    const std::string path = platform::make_partial_file_beside(output, &e);
    if (path.empty() || ::write(ready[1], path.data(), path.size()) != ssize_t(path.size()))
      ::_exit(4);
    ::close(ready[1]);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0) m.beside.append(buffer, std::size_t(n));
  ::close(ready[0]);
  return m;
}

void end_maker(const Maker& m) {
  ::kill(m.pid, SIGKILL);
  int status = 0;
  ::waitpid(m.pid, &status, 0);
}

// A process id no process bears: a child's, once it has ended.
pid_t gone_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(PartialFiles, TheNextFileMadeInAFolderRemovesOnlyThoseOfProcessesGone) {
  const std::string output = (folder_ / "out.tif").string();
  const std::string dead_tag = "." + std::to_string(gone_pid()) + "-0123456789ab.part";
  // A living process (as one in another process namespace would look: its
  // id that of a process gone) holds a file locked.
  const std::string held = (folder_ / (".out.tif" + dead_tag)).string();
  const Maker killed = start_maker({}, output);
  const Maker living = start_maker({held}, output);
  ASSERT_FALSE(killed.beside.empty());
  ASSERT_FALSE(living.beside.empty());
  end_maker(killed);
  // Left by a process gone without its lock (made, not locked): removed.
  const std::string unlocked = make(".report.pdf" + dead_tag, false);
  // Names of other files, and a link, stay whatever they are named.
  struct Stranger {
    std::string name;
    bool link;
  } strangers[] = {{".notes.part", false},
                   {"out.tif" + dead_tag, false},  // not hidden
                   {".out.tif." + std::to_string(gone_pid()) + "-0123.part", false},
                   {".out.tif.x" + dead_tag.substr(1), false},
                   {".link" + dead_tag, true}};
  for (const Stranger& s : strangers) {
    if (s.link)
      std::filesystem::create_symlink(folder_ / "out.tif", folder_ / s.name);
    else
      make(s.name, false);
  }
  int e = 0;
  const std::string mine = platform::make_partial_file_beside(output, &e);
  ASSERT_FALSE(mine.empty()) << e;
  struct Case {
    std::string path;
    bool stays;
  };
  std::vector<Case> cases = {
      {killed.beside, false}, {unlocked, false}, {living.beside, true}, {held, true}, {mine, true}};
  for (const Stranger& s : strangers) cases.push_back({(folder_ / s.name).string(), true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(exists(c.path), c.stays);
  }
  // Once the living process is gone too, the next file made removes its own.
  end_maker(living);
  EXPECT_EQ(platform::reclaim_dead_partial_files(folder_.string()), 2);
  EXPECT_FALSE(exists(living.beside));
  EXPECT_FALSE(exists(held));
  EXPECT_TRUE(exists(mine));
  // A tracked output named by another partial file keeps its lock.
  const std::string inner = platform::make_partial_file_beside(mine, &e);
  ASSERT_TRUE(platform::name_partial_file(inner, mine));
  const int fd = ::open(mine.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  platform::remove_partial_file(mine);
  EXPECT_EQ(names_in(folder_).size(), std::size(strangers));
}

// A copy ended by a signal halfway leaves nothing: the process, its file
// size limited, is told by SIGXFSZ as its copy outgrows the limit and ends
// itself by SIGTERM there; a copy that goes through leaves its copy alone.
TEST_F(PartialFiles, ACopyEndedByASignalLeavesNoPartOfItself) {
  platform::ScopedTestRoot root;
  const std::filesystem::path folder = std::filesystem::path(root.path()) / "saved";
  std::filesystem::create_directories(folder);
  const std::string from = (std::filesystem::path(root.path()) / "job.tif").string();
  std::ofstream(from, std::ios::binary) << std::string(std::size_t{1} << 20, 'x');
  const std::string to = (folder / "doc.tif").string();
  struct Case {
    rlim_t limit;
    bool ended;
  } cases[] = {{rlim_t{256} << 10, true}, {RLIM_INFINITY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ended);
    const pid_t child = ::fork();
    if (child == 0) {
      platform::remove_partial_files_on_signals();
      struct sigaction too_large {};
      too_large.sa_handler = [](int) { ::raise(SIGTERM); };
      sigemptyset(&too_large.sa_mask);
      ::sigaction(SIGXFSZ, &too_large, nullptr);
      const rlimit limit{c.limit, c.limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const bool copied = CopyFileW(platform::utf8_to_utf16(from).c_str(),
                                    platform::utf8_to_utf16(to).c_str(), FALSE) != FALSE;
      ::_exit(copied ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (c.ended) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      EXPECT_TRUE(names_in(folder).empty()) << names_in(folder).front();
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"doc.tif"});
      EXPECT_EQ(std::filesystem::file_size(to), std::uintmax_t{1} << 20);
    }
  }
}

}  // namespace
