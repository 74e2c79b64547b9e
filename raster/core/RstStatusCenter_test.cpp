/*
 * Checks the status centre, the status exception and the mutexes. Reports go in through report()
 * or rst_report(), and the outcome is read back as a thrown RstStatus, as a recorded message or as
 * the last code. The centre is one object shared by the tests of the process, so a test that
 * changes its last code, messager or switches puts them back before it ends.
 */
#include "raster/core/RstStatusCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "raster/core/RstMutex.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// A code with the outcome expected under the default observer. The border lies between 1, which
// returns, and 0, which throws.
struct ReportCase {
  int code;
  bool throws;
};

class RstStatusCenterReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(RstStatusCenterReport, WarningsReturnErrorsThrowWithCodeAndText) {
  const ReportCase& c = GetParam();
  RstStatusCenter* center = RstStatusCenter::instance();
  ASSERT_NE(center, nullptr);
  // report() takes the code by reference and a messager may change it, so it gets a local copy and
  // the parameter stays intact for the comparisons.
  int code = c.code;
  if (c.throws) {
    try {
      center->report(nullptr, code, "RstWriteCode::write() - can't write.");
      // Records the failure without leaving the test, so the last code is still reset below.
      ADD_FAILURE() << "no exception";
    } catch (const RstStatus& s) {
      EXPECT_EQ(s.code(), c.code);
      EXPECT_EQ(s.text(), "RstWriteCode::write() - can't write.");
      EXPECT_STREQ(s.what(), "RstWriteCode::write() - can't write.");
    }
  } else {
    EXPECT_NO_THROW(center->report(nullptr, code, "RstReadRaw::read() - can't read."));
  }
  // The code is recorded before the observer gets its turn, so it can be read back even when the
  // report ended in a throw.
  EXPECT_EQ(center->last_code(), c.code);
  // Back to 1, the value the centre starts with, so that later tests do not see this code.
  center->exchange_code(1);
}

INSTANTIATE_TEST_SUITE_P(Codes, RstStatusCenterReport,
                         ::testing::Values(ReportCase{2, false}, ReportCase{1, false},
                                           ReportCase{202, false}, ReportCase{0, true},
                                           ReportCase{-1, true}, ReportCase{-3, true},
                                           ReportCase{RST_STATUS_BAD_TILE_HEADER, true}));

TEST(RstStatusCenter, InstalledObserverReceivesErrorsInsteadOfThrow) {
  RstTestReportScope reports;
  int warning = 3;
  int error = -12;
  RstStatusCenter::instance()->report(nullptr, warning, "RstReadRaw::read()");
  // The address of the scope serves only as a recognisable source pointer, which must reach the
  // observer unchanged.
  EXPECT_NO_THROW(RstStatusCenter::instance()->report(&reports, error, "RstReadX::create()"));
  // The messager hears both, the observer only the error.
  ASSERT_EQ(reports.messages().size(), 2u);
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_EQ(reports.errors()[0].code, -12);
  EXPECT_EQ(reports.errors()[0].text, "RstReadX::create()");
  EXPECT_EQ(reports.errors()[0].source, &reports);
  EXPECT_EQ(RstStatusCenter::instance()->last_code(), -12);
  RstStatusCenter::instance()->exchange_code(1);
}

TEST(RstStatusCenter, DefaultObserverRestoredAfterScope) {
  { RstTestReportScope reports; }
  // The scope above has ended, so the same kind of report that it would have collected must throw
  // again.
  EXPECT_THROW(rst_report(RST_STATUS_IO_ERROR, "PosixLowLevelIO::read()"), RstStatus);
  RstStatusCenter::instance()->exchange_code(1);
}

// Overwrites the code through the reference. The centre looks at the sign only after the messager
// has run, so 5 makes the report a warning.
class CodeChangingMessager : public RstMessager {
 public:
  void notify(const void*, int& code, const std::string&) override { code = 5; }
};

TEST(RstStatusCenter, MessagerMayTurnErrorIntoWarning) {
  RstStatusCenter* center = RstStatusCenter::instance();
  // Holds the replaced messager, null if it was the default. Handing it back below restores the
  // earlier state and destroys the test messager.
  auto previous = center->set_messager(std::make_unique<CodeChangingMessager>());
  EXPECT_EQ(rst_report(RST_STATUS_BAD_DATA, "RstReadY::create()"), 5);
  EXPECT_EQ(center->last_code(), 5);
  center->set_messager(std::move(previous));
  center->exchange_code(1);
}

TEST(RstStatusCenter, ExchangeCodeReturnsPrevious) {
  RstStatusCenter* center = RstStatusCenter::instance();
  center->exchange_code(1);
  {
    // Without the scope the -3 would be thrown. The last code belongs to the centre and outlives
    // the scope.
    RstTestReportScope reports;
    rst_report(-3, "RstZ::create()");
  }
  EXPECT_EQ(center->exchange_code(1), -3);
  EXPECT_EQ(center->last_code(), 1);
}

TEST(RstStatusCenter, ReaderSwitchesStartOn) {
  RstStatusCenter* center = RstStatusCenter::instance();
  for (size_t i = 0; i < RstStatusCenter::kReaderSwitchCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(center->reader_switch(i));
  }
  // Valid indices are 0 to 13, so 14 is the first one out of range and reads as off.
  EXPECT_FALSE(center->reader_switch(RstStatusCenter::kReaderSwitchCount));
  center->set_reader_switch(12, false);
  EXPECT_FALSE(center->reader_switch(12));
  center->set_reader_switch(12, true);
  EXPECT_TRUE(center->reader_switch(12));
}

TEST(RstStatusCenter, ConcurrentFirstUseCreatesOneCentre) {
  // Run in a fresh process so this really is the first use.
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::vector<RstStatusCenter*> seen(16, nullptr);
        for (size_t i = 0; i < seen.size(); ++i) {
          // Each thread writes only its own element of a vector sized beforehand, so no lock is
          // needed. The elements are read after the joins.
          threads.emplace_back([&seen, i] { seen[i] = RstStatusCenter::instance(); });
        }
        for (auto& t : threads) t.join();
        const std::set<RstStatusCenter*> distinct(seen.begin(), seen.end());
        std::exit(distinct.size() == 1 && *distinct.begin() != nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RstStatusCenter, ConcurrentReportsLeaveOneOfTheirCodes) {
  // Must be in place before the threads start and last until they are joined: an exception leaving
  // a thread function would end the process.
  RstTestReportScope reports;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) rst_report(-(t + 1), "RstThread::run()");
    });
  }
  for (auto& t : threads) t.join();
  const int last = RstStatusCenter::instance()->exchange_code(1);
  // Which thread reports last is open, so only the range -4 to -1 can be checked. The number of
  // errors is exact: 4 threads times 200 reports.
  EXPECT_GE(last, -4);
  EXPECT_LE(last, -1);
  EXPECT_EQ(reports.errors().size(), 800u);
}

TEST(RstMutex, LockMayBeTakenAgainByHolder) {
  RstMutexLock outer(rst_pdf_mutex);
  // Same mutex, same thread: one that its holder cannot take again would not let the test get past
  // this line.
  RstMutexLock inner(rst_pdf_mutex);
  SUCCEED();
}

TEST(RstMutex, LockExcludesOtherThreads) {
  // A plain int on purpose: without mutual exclusion, increments could be lost and the sum fall
  // short of 4 * 1000.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 1000; ++i) {
        RstMutexLock lock(rst_ccitt_tables_mutex);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4000);
}

TEST(RstStatus, MeaningNamesTableCodes) {
  EXPECT_STREQ(RstStatus::meaning(RST_STATUS_IO_ERROR), "input/output error");
  EXPECT_STREQ(RstStatus::meaning(-9999), "unknown status");
  // Built without a text, the exception falls back on the meaning of its code.
  EXPECT_STREQ(RstStatus(-2).what(), "bad argument");
}

}  // namespace
