/*
 * Builds small graphs of test nodes and checks how ending one node takes down the others. Nodes
 * write their names to a shared log when deleted, so log.deleted() gives the order of destruction.
 * An end travels through the links by nested end() calls, and a node is deleted when its own
 * outermost call returns; the expected orders follow from that unwinding. The nodes delete
 * themselves, so a test must not touch a pointer once its node has gone. Link order and one-time
 * initiation are checked as well.
 */
#include "raster/core/RstRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestCountingNode.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Names = std::vector<std::string>;

RstHeader gray8(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
}

// Makes a node with several inputs; their order becomes the link order, and the same node may
// appear twice.
RstTestCountingNode* counting(const std::vector<RstRead*>& inputs, const std::string& name,
                              RstTestLog* log) {
  RstTestCountingNode::Options options;
  options.name = name;
  options.log = log;
  return RstTestCountingNode::create(inputs, options);
}

TEST(RstRootEnd, WriterEndDeletesChainFromSourceToSink) {
  RstTestLog log;
  auto* reader = RstTestSource::create(gray8(4, 3), &log, "reader");
  auto* filter = RstTestCountingNode::create(reader, "filter", &log);
  auto* writer = RstTestSink::create(filter, &log, "writer");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->write_all(), 3u);
  // The writer has no outputs, so it releases the filter, which in turn releases the reader. The
  // reader's call returns first, hence it is deleted first and the writer last.
  writer->end();
  EXPECT_EQ(log.deleted(), (Names{"reader", "filter", "writer"}));
}

TEST(RstRootEnd, NodeWithTwoOutputsSurvivesFirstEnd) {
  RstTestLog log;
  auto* shared = RstTestSource::create(gray8(2, 2), &log, "shared");
  auto* a = RstTestSink::create(shared, &log, "a");
  auto* b = RstTestSink::create(shared, &log, "b");
  ASSERT_NE(b, nullptr);
  a->end();
  EXPECT_EQ(log.deleted(), (Names{"a"}));
  // The shared node stays because b is still attached. The destructor of a has taken a out of the
  // output list.
  EXPECT_EQ(shared->outputs(), (std::vector<RstRoot*>{b}));
  b->end();
  EXPECT_EQ(log.deleted(), (Names{"a", "shared", "b"}));
}

TEST(RstRootEnd, ComposeWaitsForItsLastInput) {
  RstTestLog log;
  auto* first = RstTestSource::create(gray8(2, 2), &log, "first");
  auto* second = RstTestSource::create(gray8(2, 2), &log, "second");
  auto* join = counting({first, second}, "join", &log);
  auto* sink = RstTestSink::create(join, &log, "sink");
  ASSERT_NE(sink, nullptr);
  // Ending first makes join release it, but join still has second attached and stays. Once second
  // goes too, join has no attached input left and passes the end on to the sink.
  first->end();
  EXPECT_EQ(log.deleted(), (Names{"first"}));
  EXPECT_EQ(join->attached_inputs(), (std::vector<RstRoot*>{second}));
  second->end();
  // Ending a source ends everything downstream of it first.
  EXPECT_EQ(log.deleted(), (Names{"first", "sink", "join", "second"}));
}

TEST(RstRootEnd, SourceEndEndsDownstreamChain) {
  RstTestLog log;
  auto* reader = RstTestSource::create(gray8(2, 2), &log, "reader");
  auto* filter = RstTestCountingNode::create(reader, "filter", &log);
  ASSERT_NE(RstTestSink::create(filter, &log, "writer"), nullptr);
  reader->end();
  // The reverse of an end from the writer: the calls nest from reader to writer, so the writer
  // returns, and is deleted, first.
  EXPECT_EQ(log.deleted(), (Names{"writer", "filter", "reader"}));
}

TEST(RstRootEnd, LoneNodeDeletesItself) {
  RstTestLog log;
  RstTestSource::create(gray8(1, 1), &log, "alone")->end();
  EXPECT_EQ(log.deleted(), (Names{"alone"}));
}

TEST(RstRootEnd, UniquePtrWithRstEndEndsChainOnce) {
  RstTestLog log;
  {
    std::unique_ptr<RstRead, RstEnd> head(RstTestSource::create(gray8(1, 1), &log, "reader"));
    // release() empties the pointer before reset() stores the filter, so the reader is not ended
    // here. Leaving the scope ends the filter, which takes the reader with it.
    head.reset(RstTestCountingNode::create(head.release(), "filter", &log));
    ASSERT_TRUE(head);
  }
  EXPECT_EQ(log.deleted(), (Names{"reader", "filter"}));
}

TEST(RstRootEnd, EndingBranchLeavesSiblingBranch) {
  RstTestLog log;
  auto* top = RstTestSource::create(gray8(1, 1), &log, "top");
  auto* left = RstTestCountingNode::create(top, "left", &log);
  auto* right = RstTestCountingNode::create(top, "right", &log);
  auto* mid = RstTestCountingNode::create(left, "mid", &log);
  auto* sink = RstTestSink::create(mid, &log, "sink");
  ASSERT_NE(sink, nullptr);
  // mid told to end by its input left: it goes with everything below it.
  left->end();
  // The end also goes up to top, which only loses left and stays, since right is still attached.
  EXPECT_EQ(log.deleted(), (Names{"sink", "mid", "left"}));
  EXPECT_EQ(top->outputs(), (std::vector<RstRoot*>{right}));
  right->end();
  EXPECT_EQ(log.deleted(), (Names{"sink", "mid", "left", "top", "right"}));
}

TEST(RstRootEnd, EndFromStrangerIsIgnored) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(1, 1), &log, "a");
  auto* b = RstTestSource::create(gray8(1, 1), &log, "b");
  // A sender that is neither input nor output changes nothing, so both nodes can still be ended
  // normally below.
  a->end(b);
  EXPECT_TRUE(log.deleted().empty());
  a->end();
  b->end();
  EXPECT_EQ(log.deleted(), (Names{"a", "b"}));
}

TEST(RstRootLinks, AddLinkKeepsInputOrderAndBothDirections) {
  RstTestLog log;
  auto* a = RstTestSource::create(gray8(1, 1), &log, "a");
  auto* b = RstTestSource::create(gray8(1, 1), &log, "b");
  auto* join = counting({a, b, a}, "join", &log);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->inputs(), (std::vector<RstRoot*>{a, b, a}));
  EXPECT_EQ(join->link(0), a);
  EXPECT_EQ(join->link(1), b);
  EXPECT_EQ(join->link(3), nullptr);
  EXPECT_EQ(a->outputs(), (std::vector<RstRoot*>{join, join}));
  // One entry per link: each release removes a single entry, so a has to be released twice before
  // it ends.
  EXPECT_EQ(a->attached_outputs().size(), 2u);
  // Inputs are released last first; a goes when its second link lets go.
  join->end();
  EXPECT_EQ(log.deleted(), (Names{"b", "a", "join"}));
}

TEST(RstRootInitiate, InitiateOnceCallsInitiateOnce) {
  RstTestLog log;
  auto* source = RstTestSource::create(gray8(1, 1), &log, "s");
  // The create call has already initiated the node. The calls below return true without running
  // initiate() again, and a null node gives false.
  EXPECT_EQ(log.count("s", "initiate"), 1);
  EXPECT_TRUE(source->initiate_once());
  EXPECT_TRUE(rst_initiate_once(source));
  EXPECT_FALSE(rst_initiate_once(nullptr));
  EXPECT_EQ(log.count("s", "initiate"), 1);
  source->end();
}

}  // namespace
