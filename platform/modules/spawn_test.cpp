#include <gtest/gtest.h>

#include <cerrno>

#include "platform/modules/modules.h"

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

}  // namespace
