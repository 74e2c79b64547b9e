// When a file read whole may be kept by its stamp: only when its last change
// lies in an earlier tick of the file system's time than the clock read
// before the read began.
#include "driver/settings/base/LibPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::int64_t kSecond = 1000000000;

// Granularity and settling depend on the change time alone, so the other fields may stay zero.
LibFileStamp ChangedAt(std::int64_t changed) {
  LibFileStamp stamp;
  stamp.changed = changed;
  return stamp;
}

// The fraction of the second decides: 120000000 divides by 10000000 but not by 100000000, so the
// step is 10000000. Half a second before 1970 is floored to -1 s, which leaves a fraction of
// 500000000 and a step of a tenth.
TEST(LibPath, FileTimeGranularityIsNeverFinerThanTheChangeTimeShows) {
  struct Case {
    std::int64_t changed;
    std::int64_t granularity;
  };
  const Case cases[] = {
      {1700000000 * kSecond + 123456789, 1},         // nanoseconds kept
      {1700000000 * kSecond + 123456780, 10},        //
      {1700000000 * kSecond + 120000000, 10000000},  // hundredths of a second
      {1700000000 * kSecond + 500000000, 100000000},
      {1700000000 * kSecond, 2 * kSecond},  // whole seconds: perhaps even seconds only
      {1700000001 * kSecond, 2 * kSecond},
      {-kSecond / 2, 100000000},  // before 1970
      {0, 2 * kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed);
    EXPECT_EQ(LibFileTimeGranularity(ChangedAt(c.changed)), c.granularity);
  }
}

// The clock is cut to the file's own step before the comparison. With tenths, t + 599999999
// becomes t + 500000000, which equals the change time and so is not later; t + 600000000 stays and
// is.
TEST(LibPath, AFileIsSettledOnlyWhenItChangedInAnEarlierTickThanTheClock) {
  constexpr std::int64_t t = 1700000000 * kSecond;
  struct Case {
    const char* what;
    std::int64_t changed;
    std::int64_t clock;
    bool settled;
  };
  const Case cases[] = {
      {"nanosecond times, changed at the clock", t + 123456789, t + 123456789, false},
      {"nanosecond times, changed one nanosecond before", t + 123456789, t + 123456790, true},
      {"nanosecond times, changed after the clock", t + 123456789, t + 100000000, false},
      {"tenths: in the clock's tenth", t + 500000000, t + 599999999, false},
      {"tenths: in the tenth before", t + 500000000, t + 600000000, true},
      {"whole seconds: later in the same two seconds", t, t + kSecond + 999999999, false},
      {"whole seconds: two seconds on", t, t + 2 * kSecond, true},
      {"no clock", t + 123456789, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LibFileSettledAt(ChangedAt(c.changed), c.clock), c.settled);
  }
}

// The clock hook is a plain function pointer that can carry no state, so the time it returns lives
// in a global.
std::int64_t g_clock = 0;
std::int64_t TestClock() { return g_clock; }

TEST(LibPath, AnOpenFileIsSettledByTheClockReadBeforeItWasOpened) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("libpath_" + std::to_string(::getpid()));
  { std::ofstream(path) << "contents"; }
  const std::u16string name = path.u16string();
  std::int64_t changed = 0;
  {
    // A first open only learns the change time that the file system really gave; the clocks of the
    // cases are set relative to it.
    const LibReadableFile file(name.c_str(), 100);
    ASSERT_TRUE(file.IsOpen());
    changed = file.Stamp().changed;
  }
  struct Case {
    const char* what;
    std::int64_t clock;
    bool settled;
  };
  // Three seconds exceed the coarsest step of two, so the later clock falls into a later tick
  // whatever the file system's granularity.
  const Case cases[] = {
      {"opened in the tick of the change", changed, false},
      {"opened ticks after the change", changed + 3 * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock must be in place before the file object is built, because its constructor reads it
    // ahead of the open.
    g_clock = c.clock;
    LibSetFileClockForTest(TestClock);
    const LibReadableFile file(name.c_str(), 100);
    // The clock read after the open does not count.
    g_clock = changed + 3 * kSecond;
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.SettledBeforeOpen(), c.settled);
    EXPECT_TRUE(file.Unchanged());
    // The hook is shared by the process; null restores the real clock for whatever runs next.
    LibSetFileClockForTest(nullptr);
  }
  std::filesystem::remove(path);
}

}  // namespace
