// The entry of every unit test program (add_unit_test): GoogleTest's own run,
// except that a run in which nothing failed but some test was skipped ends
// with exit code 77, which ctest reports as skipped (the SKIP_RETURN_CODE of
// each suite's entry) rather than as passed. A failure still ends with
// GoogleTest's failure code, so a skip never hides one.
#include <gtest/gtest.h>

namespace {

constexpr int kSkippedExitCode = 77;

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result != 0) return result;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kSkippedExitCode : 0;
}
