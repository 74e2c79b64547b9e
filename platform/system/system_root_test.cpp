/*
 * Checks where the system root is found and which folders it accepts, using real folders, modes
 * and environment variables. ScopedTestRoot gives most tests a private folder; a test that needs
 * its own root makes it below that folder and points set_system_root at it, so everything is
 * removed with the scope. ScopedEnv does the same for variables. Since the root and the
 * environment are shared by the process, these tests must not run at the same time in one process.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/system/system.h"

namespace {

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(SystemRoot, TestRootIsFreshAndRemovedAfterwards) {
  std::string before = platform::system_root();
  std::string made;
  {
    platform::ScopedTestRoot root;
    made = root.path();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(platform::system_root(), made);
    EXPECT_TRUE(is_dir(made));
    EXPECT_TRUE(platform::make_directories(made + "/a/b/c"));
    EXPECT_TRUE(is_dir(made + "/a/b/c"));
    {
      platform::ScopedTestRoot inner;
      // Roots nest: the inner one replaces the outer until its scope ends, and then the saved
      // override brings the outer one back.
      EXPECT_NE(platform::system_root(), made);
    }
    EXPECT_EQ(platform::system_root(), made);
  }
  EXPECT_FALSE(is_dir(made));
  EXPECT_EQ(platform::system_root(), before);
}

TEST(SystemRoot, DefaultFollowsTheEnvironment) {
  // An override would hide the environment, so it is emptied first. The default is worked out at
  // each call, and the variables set below take effect at once.
  platform::set_system_root("");
  ::setenv("KRT_ROOT", "/var/tmp/krt-env-root/", 1);
  EXPECT_EQ(platform::system_root(), "/var/tmp/krt-env-root");
  ::unsetenv("KRT_ROOT");
  ::setenv("XDG_STATE_HOME", "/var/tmp/xdg", 1);
  EXPECT_EQ(platform::system_root(), "/var/tmp/xdg/znkrt");
  ::unsetenv("XDG_STATE_HOME");
}

// Answers only the permission bits, with 0 for a path that does not exist; the refusal test relies
// on that to show that nothing was made.
mode_t mode_of(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets an environment variable (or unsets it) for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The value is copied because the pointer from getenv may not survive the setenv or unsetenv
    // that follows.
    if (const char* v = std::getenv(name)) old_ = v;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  // Empty when the variable was not set, so that the destructor unsets it again and does not leave
  // it as an empty string.
  std::optional<std::string> old_;
};

TEST(SystemRoot, WithoutHomeTheHomeComesFromThePasswordDatabase) {
  platform::ScopedTestRoot keep;
  platform::set_system_root("");
  // These are undone in reverse order. `relative` below goes first and unsets HOME again, then
  // `home` puts the user's value back.
  ScopedEnv root("KRT_ROOT", nullptr), xdg("XDG_STATE_HOME", nullptr), home("HOME", nullptr);
  const struct passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(platform::system_root(), std::string(pw->pw_dir) + "/.local/state/znkrt");
  // A relative HOME is no home either.
  ScopedEnv relative("HOME", "tmp");
  EXPECT_EQ(platform::system_root(), std::string(pw->pw_dir) + "/.local/state/znkrt");
  platform::set_system_root(keep.path());
}

TEST(SystemRoot, AFreshRootAndItsFoldersAreTheUsersAlone) {
  platform::ScopedTestRoot scoped;
  // Two levels are missing, so the check must make the parent as well as the root.
  const std::string root = scoped.path() + "/fresh/root";
  platform::set_system_root(root);
  std::string problem;
  ASSERT_TRUE(platform::check_system_root(&problem)) << problem;
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_EQ(mode_of(scoped.path() + "/fresh"), 0700u);
  ASSERT_TRUE(platform::make_directories(root + "/tmp/MARLET"));
  EXPECT_EQ(mode_of(root + "/tmp"), 0700u);
  EXPECT_EQ(mode_of(root + "/tmp/MARLET"), 0700u);
  // A folder in it that is the user's and closed to others is accepted.
  ASSERT_EQ(::mkdir((root + "/drivers").c_str(), 0755), 0);
  // mkdir's mode is reduced by the process's umask; chmod sets exactly 0755, which others may read
  // but not write.
  ASSERT_EQ(::chmod((root + "/drivers").c_str(), 0755), 0);
  EXPECT_TRUE(platform::check_system_root(&problem)) << problem;
  platform::set_system_root(scoped.path());
}

TEST(SystemRoot, AFolderOfAnotherUserOrWritableByOthersIsRefused) {
  struct Case {
    const char* name;
    const char* folder;  // below the root; "" for the root itself
    mode_t mode;         // 0: left as made
    bool foreign;        // owned by uid 65534
    const char* problem;
  } cases[] = {
      {"root writable by all", "", 0777, false, "is writable by others (mode 0777)"},
      {"root writable by its group", "", 0770, false, "is writable by its group (mode 0770)"},
      {"tmp writable by all", "tmp", 0777, false, "is writable by others (mode 0777)"},
      {"spooler sticky and open", "spooler", 01777, false, "is writable by others (mode 1777)"},
      // Last: skipped where folders cannot be given away.
      {"root of another user", "", 0, true, "belongs to another user (uid 65534)"},
      {"registry of another user", "registry", 0, true, "belongs to another user (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedTestRoot scoped;
    const std::string root = scoped.path() + "/shared";
    // The empty name comes first because it makes the root that holds the rest. All start at 0700,
    // so only the folder changed below can cause the refusal.
    for (const char* sub : {"", "/registry", "/printers", "/spooler", "/tmp"})
      ASSERT_EQ(::mkdir((root + sub).c_str(), 0700), 0);
    const std::string folder = *c.folder == 0 ? root : root + "/" + c.folder;
    if (c.mode != 0) {
      ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    }
    // GTEST_SKIP ends the whole test, not just this row, so any row after it would not run.
    if (c.foreign && ::chown(folder.c_str(), 65534, 65534) != 0)
      GTEST_SKIP() << "cannot give a folder to another user here";
    platform::set_system_root(root);
    std::string problem;
    EXPECT_FALSE(platform::check_system_root(&problem));
    // The space after the path tells the folder from those below it: a message about /shared/tmp
    // does not contain "/shared ".
    EXPECT_NE(problem.find(folder + " "), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    // Nothing is made in it either.
    const std::string inner = (*c.folder == 0 ? root + "/tmp" : folder) + "/MARLET";
    EXPECT_FALSE(platform::make_directories(inner));
    EXPECT_EQ(mode_of(inner), 0u);
    platform::set_system_root(scoped.path());
  }
}

TEST(SystemRoot, ARootThatIsAFileIsRefused) {
  platform::ScopedTestRoot scoped;
  const std::string root = scoped.path() + "/file";
  // The temporary stream closes at the end of the statement, so the file exists before the check
  // runs.
  std::ofstream(root) << "x";
  platform::set_system_root(root);
  std::string problem;
  EXPECT_FALSE(platform::check_system_root(&problem));
  EXPECT_NE(problem.find(root), std::string::npos) << problem;
  platform::set_system_root(scoped.path());
}

}  // namespace
