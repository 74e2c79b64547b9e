#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/modules/modules.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

TEST(Spawn, ReturnsTheChildsExitCode) {
  struct Case {
    const char* program;
    const char* code;
    std::intptr_t expected;
  };
  const Case cases[] = {
      {"krt_exit_with", "0", 0}, {"Krt_Exit_With.exe", "1", 1}, {"krt_exit_with", "42", 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(_spawnlp(_P_WAIT, c.program, c.program, c.code, "with space", nullptr), c.expected);
  }
  const char* argv[] = {"krt_exit_with", "7", nullptr};
  EXPECT_EQ(_spawnvp(_P_WAIT, "krt_exit_with", argv), 7);
}

TEST(Spawn, FailsCleanlyForAMissingProgram) {
  errno = 0;
  EXPECT_EQ(_spawnlp(_P_WAIT, "no_such_program_krt", "no_such_program_krt", nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(_spawnlp(_P_WAIT, "/nonexistent/dir/Pivlen.exe", "Pivlen", nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_spawnlp(_P_NOWAIT, "krt_exit_with", "krt_exit_with", "0", nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
}

// A file in a system root whose name the ANSI code page cannot spell (or
// spells in its own codes), named to a program in the page as the driver
// names its job file to the preview: the program gets the file's real name.
TEST(Spawn, ArgumentsNamingTheRootKeepItsRealName) {
  platform::ScopedTestRoot base;
  const UINT page_before = GetACP();
  platform::set_ansi_code_page(932);
  for (const char* name : {"root\xC3\xA9", "\xE5\x8D\xB0\xE5\x88\xB7"}) {
    SCOPED_TRACE(name);
    const std::string root = base.path() + "/" + name;
    ASSERT_TRUE(platform::make_directories(root));
    platform::set_system_root(root);
    const std::string file = root + "/job.znm";
    ASSERT_TRUE(std::ofstream(file) << "page") << file;
    const std::string narrow = platform::to_multibyte(platform::utf8_to_utf16(file));
    EXPECT_EQ(_spawnlp(_P_WAIT, "test", "test", "-f", narrow.c_str(), nullptr), 0) << narrow;
  }
  platform::set_system_root(base.path());
  platform::set_ansi_code_page(page_before);
}

}  // namespace
