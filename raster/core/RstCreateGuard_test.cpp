/*
 * Checks the create protocol from both sides: the life state of a node as guard events reach it,
 * and what becomes of inputs and new node when a create succeeds, fails or throws. The test nodes
 * write their names to a shared log when they are deleted, so comparing the log shows which nodes
 * are gone and in what order. A test that expects a report and wants to go on opens a report scope
 * first; without one the report arrives as a thrown RstStatus.
 */
#include "raster/core/RstCreateGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestCountingNode.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Names = std::vector<std::string>;

// Three pixels by two lines, one 8-bit gray sample each, so a chain that reads such a source to
// its end passes 2 lines.
RstHeader gray8() { return RstHeader(3, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray()); }

RstTestCountingNode::Options options(const std::string& name, RstTestLog* log) {
  RstTestCountingNode::Options o;
  o.name = name;
  o.log = log;
  return o;
}

// Life state of a node after a sequence of guard events, from the table of
// the create protocol.
struct EventCase {
  const char* name;
  std::vector<int> events;
  int32_t state;
  // Guards still open after the events; a begin adds one, a commit or abort takes one away.
  int32_t guards;
};

class RstCreateGuardEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(RstCreateGuardEvents, StateFollowsTable) {
  const EventCase& c = GetParam();
  RstTestLog log;
  auto* node = RstTestSource::create(gray8(), &log, "n");
  for (int e : c.events) node->create_event(e);
  EXPECT_EQ(node->life_state(), c.state);
  EXPECT_EQ(node->guard_count(), c.guards);
  EXPECT_TRUE(log.deleted().empty());
  // A held node ends when its last guard commits.
  node->end();
  // An idle node is deleted by end() itself and the loop does not run. A held one needs a commit
  // for each open guard, at most 2 in the table, so 3 rounds are enough and a node that never ends
  // still fails the check below instead of hanging the test.
  for (int i = 0; i < 3 && log.deleted().empty(); ++i) node->create_event(RstRoot::kCommit);
  EXPECT_EQ(log.deleted(), Names{"n"});
}

// Short names keep each row of the table readable as a sequence, such as begin, begin, commit.
constexpr int B = RstRoot::kBegin, C = RstRoot::kCommit, A = RstRoot::kAbort;

// The last row shows that abort sticks: the later begin does not count as a guard (0 open), and
// the commit does not bring the node back to idle.
INSTANTIATE_TEST_SUITE_P(
    Table, RstCreateGuardEvents,
    ::testing::Values(EventCase{"idle", {}, RstRoot::kIdle, 0},
                      EventCase{"idle_ignores_commit", {C}, RstRoot::kIdle, 0},
                      EventCase{"idle_ignores_abort", {A}, RstRoot::kIdle, 0},
                      EventCase{"begin_holds", {B}, RstRoot::kHeld, 1},
                      EventCase{"nested_begin", {B, B}, RstRoot::kHeld, 2},
                      EventCase{"commit_releases", {B, C}, RstRoot::kIdle, 0},
                      EventCase{"inner_commit_keeps_hold", {B, B, C}, RstRoot::kHeld, 1},
                      EventCase{"abort", {B, A}, RstRoot::kAborted, 0},
                      EventCase{"aborted_is_final", {B, A, B, C}, RstRoot::kAborted, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RstCreateGuard, EndWhileHeldIsDeferredToLastCommit) {
  RstTestLog log;
  auto* node = RstTestSource::create(gray8(), &log, "n");
  {
    RstCreateGuard outer(node);
    {
      RstCreateGuard inner(node, nullptr);
      node->end();
      EXPECT_EQ(node->life_state(), RstRoot::kEndDeferred);
      // Takes the guard count from 2 to 1, so the node must outlive this block; only the outer
      // commit brings it to 0 and carries out the deferred end.
      inner.commit();
    }
    EXPECT_TRUE(log.deleted().empty());
    outer.commit();
  }
  EXPECT_EQ(log.deleted(), Names{"n"});
}

TEST(RstCreateGuard, EndInsideGuardedCreateIsDeferredToCommit) {
  RstTestLog log;
  auto* source = RstTestSource::create(gray8(), &log, "source");
  auto o = options("node", &log);
  o.end_inputs_in_initiate = true;
  // Starts at -1 so that a hook that never ran cannot pass for the expected 0 deletions.
  int deleted_during_initiate = -1;
  o.on_initiate = [&] { deleted_during_initiate = static_cast<int>(log.deleted().size()); };
  auto* node = RstTestCountingNode::create({source}, o);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(deleted_during_initiate, 0);
  EXPECT_EQ(log.deleted(), Names{"source"});
  // The node let its input go during initiate, so its own end() below has no input left to end and
  // adds just its own name.
  EXPECT_TRUE(node->inputs().empty());
  node->end();
  EXPECT_EQ(log.deleted(), (Names{"source", "node"}));
}

TEST(RstCreateGuard, FailedCreateLeavesInputsUnlinkedWithCaller) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  auto* b = RstTestSource::create(gray8(), &log, "b");
  auto o = options("failed", &log);
  o.initiate_result = false;
  EXPECT_EQ(RstTestCountingNode::create({a, b}, o), nullptr);
  // Only the new node is deleted; both inputs were held by the guard and come back without a link
  // to it.
  EXPECT_EQ(log.deleted(), Names{"failed"});
  for (RstRoot* input : {a, b}) {
    EXPECT_EQ(input->life_state(), RstRoot::kAborted);
    EXPECT_TRUE(input->outputs().empty());
    EXPECT_TRUE(input->attached_outputs().empty());
  }
  // The inputs can go on into another create and end with its chain.
  auto* sink =
      RstTestSink::create(RstTestCountingNode::create({a, b}, options("join", &log)), &log, "sink");
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->write_all(), 2u);
  sink->end();
  // The second chain ends from its inputs towards the sink, with the last input first: b, a, join,
  // sink.
  EXPECT_EQ(log.deleted(), (Names{"failed", "b", "a", "join", "sink"}));
}

TEST(RstCreateGuard, FailedCreateThatReleasedItsInputsLeavesThemAlive) {
  // The failed node let go of its inputs in initiate; they were held by the
  // guard, so they are not deleted and return to the caller aborted.
  RstTestLog log;
  auto* source = RstTestSource::create(gray8(), &log, "source");
  auto o = options("failed", &log);
  o.initiate_result = false;
  o.end_inputs_in_initiate = true;
  // The same node stands in both input places, so a duplicate must also come through alive and be
  // deleted just once, by the end() further down.
  EXPECT_EQ(RstTestCountingNode::create({source, source}, o), nullptr);
  EXPECT_EQ(log.deleted(), Names{"failed"});
  EXPECT_EQ(source->life_state(), RstRoot::kAborted);
  source->end();
  EXPECT_EQ(log.deleted(), (Names{"failed", "source"}));
}

TEST(RstCreateGuard, AbortedInputEndedDuringLaterCreateIsNotUsedAfterDeletion) {
  // An aborted node is no longer held by guards; when a later create releases
  // it, it is deleted, and the guard that lists it must not touch it after.
  RstTestLog log;
  auto* source = RstTestSource::create(gray8(), &log, "source");
  auto failing = options("failed", &log);
  failing.initiate_result = false;
  // Leaves the source aborted, the state in which a later begin no longer holds it.
  ASSERT_EQ(RstTestCountingNode::create({source}, failing), nullptr);
  auto consuming = options("consumer", &log);
  consuming.end_inputs_in_initiate = true;
  auto* node = RstTestCountingNode::create({source}, consuming);
  ASSERT_NE(node, nullptr);
  // The source is gone before the consumer is ended. The guard of the second create still had it
  // in its list, and its pin is what keeps the object in place until the last event has been sent.
  EXPECT_EQ(log.deleted(), (Names{"failed", "source"}));
  node->end();
}

TEST(RstCreateGuard, NullInputReportsBadArgumentAndKeepsOthers) {
  RstTestLog log;
  RstTestReportScope reports;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  // With the report scope open the report returns, so create() goes on to its null result and the
  // guard aborts on the way out.
  EXPECT_EQ(RstTestCountingNode::create({a, nullptr}, options("n", &log)), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstTestCountingNode::create()"));
  EXPECT_EQ(a->life_state(), RstRoot::kAborted);
  EXPECT_TRUE(log.deleted().empty());
  a->end();
}

// The same bad call without a report scope: the exception unwinds through the guard, whose
// destructor sends the abort, so the valid input is again left with the caller.
TEST(RstCreateGuard, ThrownReportAbortsGuardAndLeavesInputsWithCaller) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  try {
    RstTestCountingNode::create({a, nullptr}, options("n", &log));
    ADD_FAILURE() << "no exception";
  } catch (const RstStatus& s) {
    EXPECT_EQ(s.code(), RST_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(s.text(), "RstTestCountingNode::create()");
  }
  EXPECT_EQ(a->life_state(), RstRoot::kAborted);
  a->end();
  EXPECT_EQ(log.deleted(), Names{"a"});
}

TEST(RstCreateGuard, InitiateThatThrowsUnlinksFailedNode) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  auto o = options("thrower", &log);
  // No report scope is open, so this report throws out of initiate and takes the catch path of
  // RstCreateGuard::initiate, which discards the node before passing the exception on.
  o.on_initiate = [] { rst_report(RST_STATUS_BAD_LINK, "Thrower::initiate()"); };
  EXPECT_THROW(RstTestCountingNode::create({a}, o), RstStatus);
  EXPECT_EQ(log.deleted(), Names{"thrower"});
  EXPECT_TRUE(a->outputs().empty());
  a->end();
}

TEST(RstCreateEnd, NullNodeReportsNoMemory) {
  RstTestReportScope reports;
  // A guard whose list holds only nulls has nothing to pin or notify, so the test sees the pending
  // flag alone.
  RstCreateGuard guard(nullptr);
  EXPECT_EQ(rst_create_end(static_cast<RstRead*>(nullptr), guard), nullptr);
  EXPECT_TRUE(guard.pending());
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "rst_create_end()"));
}

TEST(RstCreateEnd, AlreadyInitiatedInputPassesUnchanged) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  RstRead* result = nullptr;
  {
    RstCreateGuard guard(a);
    // The node is its own guard's input and was initiated by its own create. The repeated
    // initiate_once() has to succeed without a second run, or the guard would stay pending and
    // leave the node aborted.
    result = rst_create_end(static_cast<RstRead*>(a), guard);
    EXPECT_FALSE(guard.pending());
  }
  EXPECT_EQ(result, a);
  EXPECT_EQ(a->life_state(), RstRoot::kIdle);
  a->end();
}

TEST(RstCreateEnd, HolderEndsNodeWhenInitiateFails) {
  RstTestLog log;
  RstTestSource::Config config;
  config.header = gray8();
  config.log = &log;
  config.initiate_result = false;
  EXPECT_EQ(RstTestSource::create(config), nullptr);
  // The config sets no name, so the log shows the default one, "source".
  EXPECT_EQ(log.deleted(), Names{"source"});
}

TEST(RstCreateEnd, HolderWithNullReportsNoMemory) {
  RstTestReportScope reports;
  RstNodeHolder<RstRead> holder;
  EXPECT_EQ(rst_create_end(holder), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "rst_create_end()"));
}

TEST(RstCreateEnd, ListFormCommitsAndReturnsList) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(), &log, "a");
  std::vector<RstRead*> out;
  {
    RstCreateGuard guard(std::vector<RstRead*>{a});
    // The null entry shows that the list form neither looks into the list nor initiates its nodes.
    // The state is read after the block because the commit event is sent by the guard's
    // destructor.
    out = rst_create_end(std::vector<RstRead*>{a, nullptr}, guard);
  }
  EXPECT_EQ(out, (std::vector<RstRead*>{a, nullptr}));
  EXPECT_EQ(a->life_state(), RstRoot::kIdle);
  a->end();
}

}  // namespace
