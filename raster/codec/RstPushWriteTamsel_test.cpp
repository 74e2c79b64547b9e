/*
 * Tests the encoder writer, the bridge that feeds it from a source, and the header record given to
 * encoders. A fake encoder writes a predictable stream, so the expected bytes can be built by
 * hand, and its config makes a chosen line or creation step warn or fail. A log counts the calls
 * that reach the encoder. Writers and bridges are finished with end(), and several checks depend
 * on whether they look before or after it, because the trailer is only written when the encoder is
 * destroyed.
 */
#include "raster/codec/RstPushWriteTamsel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstWriteTamselHeader.h"
#include "raster/codec/testing/FakeTamselNodes.h"
#include "raster/codec/testing/FakeTamselObjects.h"
#include "raster/core/BitReverseOutput.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstPushPullWriteBridge.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lines of 16 bytes, three of them: the complete coded output is 8 + 48 + 2 = 58 bytes.
const RstHeader kGray(16, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray());

// What the fake encoder writes for lines under a header: width and height
// big-endian, the lines, the trailer.
Bytes coded(const RstHeader& h, const std::vector<Bytes>& lines) {
  Bytes b;
  for (uint32_t v : {h.width, h.height}) {
    // Takes the highest byte first, so a width of 16 becomes 00 00 00 10.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  }
  for (const Bytes& l : lines) b.insert(b.end(), l.begin(), l.end());
  b.push_back(0xE0);
  b.push_back(0x01);
  return b;
}

// Runs a bridge over a source of `header` and the writer until done.
bool write_through_bridge(const RstHeader& header, RstPushWrite* pusher, OutputStorage* target,
                          const std::function<void()>& before_end = {}) {
  RstTestSource* source = RstTestSource::create(header);
  if (!source) return false;
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, pusher, target);
  if (!bridge) {
    // Without a bridge the source still belongs to this function and is ended here; the writer
    // stays with the caller.
    source->end();
    return false;
  }
  while (bridge->write() != 0) {
  }
  // The last moment at which the target can be seen without the trailer and without the final
  // flush.
  if (before_end) before_end();
  bridge->end();
  return true;
}

// One kind of output: open gives the storage to write to, and written fetches its contents once
// the writer has ended.
struct Target {
  std::string name;
  std::function<OutputStorage*()> open;
  std::function<Bytes()> written;
};

TEST(RstPushWriteTamsel, TheSameCodedBytesReachEveryKindOfTarget) {
  const Bytes want = coded(kGray, RstTestSource::pattern_lines(kGray));
  RstTestTempDir dir;
  MemoryOutputStorage memory(64);
  // Exactly as large as the expected output, so a single surplus byte would not fit.
  Bytes array(want.size());
  ByteArrayOutputStorage byte_array(array.data(), static_cast<int64_t>(array.size()));
  FileOutputStorage file;
  const std::string path = dir.path("coded.bin");
  const Target targets[] = {
      {"memory", [&] { return &memory; },
       [&] {
         auto in = memory.to_input();
         Bytes b(static_cast<size_t>(in->size()));
         in->read(b.data(), static_cast<int64_t>(b.size()));
         return b;
       }},
      {"byte array", [&] { return &byte_array; }, [&] { return array; }},
      {"file", [&]() -> OutputStorage* { return file.open(path) ? &file : nullptr; },
       [&] {
         // The file is closed before its contents are read back through the path.
         file.close();
         return RstTestTempDir::read_file(path);
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    OutputStorage* target = t.open();
    ASSERT_NE(target, nullptr);
    RstPushWrite* writer = RstPushWriteFake::create(target, kGray, 0, FakeEncoderConfig{});
    ASSERT_NE(writer, nullptr);
    // Starts at a value no target can report, so a callback that did not run would show up.
    int64_t reached_before_end = -1;
    ASSERT_TRUE(
        write_through_bridge(kGray, writer, target, [&] { reached_before_end = target->size(); }));
    EXPECT_EQ(t.written(), want);
    // A file gets the bytes through the writer's 8192-byte buffer, so none
    // reach it before the end; memory targets get them at once.
    EXPECT_EQ(reached_before_end, t.name == "file" ? 0 : static_cast<int64_t>(want.size() - 2));
  }
}

TEST(RstPushWriteTamsel, BitReversalReversesEveryCodedByte) {
  // Eight pixels of one bit make a line of one byte.
  const RstHeader h(8, 2, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  for (int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    MemoryOutputStorage out(64);
    RstPushWrite* w = RstPushWriteFake::create(&out, h, flag, FakeEncoderConfig{});
    ASSERT_NE(w, nullptr);
    const uint8_t lines[2] = {0x01, 0xC4};
    EXPECT_EQ(w->write(&lines[0]), 1u);
    EXPECT_EQ(w->write(&lines[1]), 1u);
    w->end();
    auto in = out.to_input();
    Bytes got(static_cast<size_t>(in->size()));
    in->read(got.data(), static_cast<int64_t>(got.size()));
    Bytes want = coded(h, {{0x01}, {0xC4}});
    if (flag == 1) {
      // Reversal covers the whole stream, including the size fields and the trailer: 0xC4 becomes
      // 0x23, for example.
      for (uint8_t& b : want) b = kRstBitReverseTable[b];
      // Index 8 is the first byte after the width and height, four bytes each.
      EXPECT_EQ(got[8], 0x80);  // the line byte 0x01
    }
    EXPECT_EQ(got, want);
  }
}

TEST(RstPushWriteTamsel, CountsLinesUpToTheHeight) {
  RstTestReportScope reports;
  MemoryOutputStorage out(64);
  FakeTamselLog log;
  FakeEncoderConfig config;
  config.log = &log;
  // The second line gets a positive result, which write must treat as accepted.
  config.warn_line = 2;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, config);
  ASSERT_NE(w, nullptr);
  const Bytes line(16, 7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->write(line.data()), 16u) << i;
  // A warning 2 is reported, and its line counts.
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].code, 2);
  EXPECT_EQ(reports.messages()[0].text, "RstPushWriteTamsel::write()");
  EXPECT_EQ(static_cast<RstPushWriteTamsel*>(w)->stream() != nullptr, true);
  // The line after the last is refused without calling the encoder.
  EXPECT_EQ(w->write(line.data()), 0u);
  EXPECT_EQ(log.line_calls, 3);
  // A line past the height is turned away before the encoder is asked, so it leaves the status at
  // success.
  EXPECT_EQ(w->status(), 1);
  w->end();
  EXPECT_EQ(log.destroy_calls, 1);
}

TEST(RstPushWriteTamsel, ARefusedLineIsReportedAndNotCounted) {
  RstTestReportScope reports;
  MemoryOutputStorage out(64);
  FakeTamselLog log;
  FakeEncoderConfig config;
  config.log = &log;
  // The second encoder call fails, and the calls after it succeed again.
  config.fail_line = 2;
  config.fail_code = -3;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, config);
  ASSERT_NE(w, nullptr);
  const Bytes line(16, 7);
  EXPECT_EQ(w->write(line.data()), 16u);
  EXPECT_EQ(w->write(line.data()), 0u);
  EXPECT_TRUE(reports.has_error(-3, "RstPushWriteTamsel::write()"));
  // The failure remains visible in status() although the writer goes on taking lines.
  EXPECT_EQ(w->status(), -3);
  EXPECT_EQ(w->write(line.data()), 16u);
  EXPECT_EQ(w->write(line.data()), 16u);  // the refused line did not count
  EXPECT_EQ(w->write(line.data()), 0u);
  // Four calls for three counted lines: the refused one reached the encoder, while the fifth write
  // was stopped by the height.
  EXPECT_EQ(log.line_calls, 4);
  w->end();
}

TEST(RstPushWriteTamsel, InitiationFailsOnAFailedEncoder) {
  // Negative codes from either step must leave no writer; positive ones are reported and the
  // writer is still made.
  const struct {
    const char* name;
    int32_t create_status;
    int32_t header_result;
    int code;
    bool made;
  } cases[] = {
      {"encoder -2", -2, 1, -2, false},       {"encoder -1", -1, 1, -1, false},
      {"header refused", 1, -12, -12, false}, {"encoder warning", 3, 1, 3, true},
      {"header warning", 1, 5, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    MemoryOutputStorage out(64);
    FakeTamselLog log;
    FakeEncoderConfig config;
    config.create_status = c.create_status;
    config.header_result = c.header_result;
    config.log = &log;
    RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, config);
    EXPECT_EQ(w != nullptr, c.made);
    // Stops the test here if nothing was reported, since the next lines index the first message.
    ASSERT_FALSE(reports.messages().empty());
    EXPECT_EQ(reports.messages()[0].code, c.code);
    EXPECT_EQ(reports.messages()[0].text, "RstPushWriteTamsel::initiate()");
    if (w) {
      // Initiating a second time succeeds without doing the work again.
      EXPECT_TRUE(w->initiate_once());  // no second encoder
      EXPECT_EQ(log.creates, 1);
      w->end();
    }
  }
}

TEST(RstPushWriteTamsel, BytesTheTargetRefusesAtTheEndAreReported) {
  // Room for the header and the lines but not for the trailer the encoder
  // writes when it is destroyed.
  const Bytes lines = coded(kGray, RstTestSource::pattern_lines(kGray));
  // The array holds 56 bytes, the size fields and three lines, which leaves the two trailer bytes
  // without room.
  Bytes array(lines.size() - 2);
  ByteArrayOutputStorage out(array.data(), static_cast<int64_t>(array.size()));
  RstTestReportScope reports;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, FakeEncoderConfig{});
  ASSERT_NE(w, nullptr);
  for (const Bytes& l : RstTestSource::pattern_lines(kGray)) EXPECT_EQ(w->write(l.data()), 16u);
  // Nothing may be reported yet, as everything written so far fitted.
  EXPECT_TRUE(reports.errors().empty());
  w->end();
  EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR, "RstPushWrite::end() - can't write data."));
}

TEST(RstPushWriteTamsel, AFullDeviceIsReportedAfterTheChainHasEnded) {
  // Both kinds of observer are tried because a report that throws must not cut the teardown short.
  for (bool throwing : {false, true}) {
    SCOPED_TRACE(throwing ? "throwing observer" : "recording observer");
    RstTestReportScope reports(throwing);
    FileOutputStorage full;
    // This Linux device can be opened, but writes to it fail for lack of space. The small output
    // stays in the writer's buffer, so the failure only appears at the end.
    ASSERT_TRUE(full.open("/dev/full"));
    RstTestLog nodes;
    RstTestSource* source = RstTestSource::create(kGray, &nodes);
    ASSERT_NE(source, nullptr);
    RstPushWrite* w = RstPushWriteFake::create(&full, kGray, 0, FakeEncoderConfig{});
    ASSERT_NE(w, nullptr);
    RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, w, &full);
    ASSERT_NE(bridge, nullptr);
    while (bridge->write() != 0) {
    }
    if (throwing) {
      EXPECT_THROW(bridge->end(), RstStatus);
    } else {
      bridge->end();
    }
    EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR,
                                  "RstPushPullWriteBridge::end() - can't write data."));
    // The source is gone exactly once even when end() threw, so the chain was taken down before
    // the error was reported.
    EXPECT_EQ(nodes.count("source", "deleted"), 1);
  }
}

TEST(RstPushPullWriteBridge, HeaderIsTheCodedOutputs) {
  MemoryOutputStorage out(64);
  RstTestSource* source = RstTestSource::create(kGray);
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, FakeEncoderConfig{});
  ASSERT_NE(w, nullptr);
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, w, &out);
  ASSERT_NE(bridge, nullptr);
  const RstHeader h(*bridge);
  // The source is raw; the encode type seen through the bridge is that of the writer's output,
  // while the size is unchanged.
  EXPECT_EQ(h.encode_type, RstEncodeType::kJBIGT85);
  EXPECT_EQ(h.width, 16u);
  EXPECT_EQ(h.height, 3u);
  bridge->end();
}

TEST(RstPushPullWriteBridge, WriteGivesZeroAtOnceWhenTheFirstReadGivesZero) {
  MemoryOutputStorage out(64);
  RstTestSource::Config config;
  config.header = kGray;  // three lines announced, none delivered
  RstTestSource* source = RstTestSource::create(config);
  FakeTamselLog log;
  FakeEncoderConfig fake;
  fake.log = &log;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, fake);
  ASSERT_NE(w, nullptr);
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, w, &out);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->write(), 0);
  // No line may reach the encoder when the source delivers nothing, whatever height it announced.
  EXPECT_EQ(log.line_calls, 0);
  bridge->end();
}

TEST(RstPushPullWriteBridge, EachStepFeedsLinesUntilBytesReachTheTarget) {
  MemoryOutputStorage out(64);
  RstTestSource* source = RstTestSource::create(kGray);
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, FakeEncoderConfig{});
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, w, &out);
  ASSERT_NE(bridge, nullptr);
  // The memory target receives each line at once, so one step feeds one line. The first step gives
  // 16 as well, so the eight bytes of size fields are not in its count.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bridge->write(), 16) << i;
  EXPECT_EQ(bridge->write(), 0);
  // Zero together with status 1 means the input ran out normally, unlike the zero after a refused
  // line.
  EXPECT_EQ(bridge->status(), 1);
  bridge->end();
}

TEST(RstPushPullWriteBridge, ARefusedLineEndsTheSteps) {
  RstTestReportScope reports;
  MemoryOutputStorage out(64);
  RstTestSource* source = RstTestSource::create(kGray);
  FakeEncoderConfig config;
  config.fail_line = 2;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, config);
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(source, w, &out);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->write(), 16);
  EXPECT_EQ(bridge->write(), 0);
  // The writer alone would accept another line after a refusal, so the bridge itself has to stay
  // stopped.
  EXPECT_EQ(bridge->write(), 0);
  EXPECT_EQ(bridge->status(), -3);
  bridge->end();
}

TEST(RstPushPullWriteBridge, MissingPartsLeaveTheWriterWithTheCaller) {
  RstTestReportScope reports;
  MemoryOutputStorage out(64);
  FakeTamselLog log;
  FakeEncoderConfig config;
  config.log = &log;
  RstPushWrite* w = RstPushWriteFake::create(&out, kGray, 0, config);
  ASSERT_NE(w, nullptr);
  RstTestLog nodes;
  RstTestSource* source = RstTestSource::create(kGray, &nodes);
  // The same writer and source are passed to all three calls, which works only if a failed create
  // ends neither of them.
  EXPECT_EQ(RstPushPullWriteBridge::create(nullptr, w, &out), nullptr);
  EXPECT_EQ(RstPushPullWriteBridge::create(source, nullptr, &out), nullptr);
  EXPECT_EQ(RstPushPullWriteBridge::create(source, w, nullptr), nullptr);
  EXPECT_EQ(reports.errors().size(), 3u);
  EXPECT_TRUE(reports.has_error(-2, "RstPushPullWriteBridge::create()"));
  EXPECT_EQ(log.destroy_calls, 0);
  EXPECT_EQ(nodes.count("source", "deleted"), 0);
  // Since no bridge took them over, both parts are still the caller's to end.
  w->end();
  source->end();
  EXPECT_EQ(log.destroy_calls, 1);
}

TEST(RstWriteTamselHeader, TheRecordDescribesTheInputHeader) {
  // Three components of 8 bits with two entries; only the last component of entry 1 is set, to be
  // found again in the record.
  CountedPointer<RstColormap> map = make_counted<RstColormap>(8u, 3u, 2u);
  map->set_value(1, 2, 0x77);
  const RstHeader h(40, 9, 8, 1, RstEncodeType::kRaw, RstColorType::rgb(), map);
  auto header = std::make_unique<RstWriteTamselHeader>(h, 5);
  TamselEncoderHeader* r = header->data();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->image.width, 40u);
  EXPECT_EQ(r->image.height, 9u);
  EXPECT_EQ(r->image.format, 0x00080008u);
  EXPECT_EQ(r->image.channel_order, kTamselChannelOrderNode);
  EXPECT_EQ(r->value, 5);
  EXPECT_EQ(r->input_coding, 0u);
  // The OR is zero only if all three reserved words are zero.
  EXPECT_EQ(r->reserved[0] | r->reserved[1] | r->reserved[2], 0u);
  // Copies share the record, and its colour map lives as long as the record.
  RstWriteTamselHeader copy(*header);
  // Drops the first holder, so the reads below show that the copy alone keeps the record and its
  // colour map alive.
  header.reset();
  ASSERT_EQ(copy.data(), r);
  ASSERT_NE(r->image.colormap, nullptr);
  // The record stores the map as one plane of 256 entries per component: component 2 starts at
  // 512, and entry 1 follows it.
  EXPECT_EQ(r->image.colormap[512 + 1], 0x77);
}

TEST(RstWriteTamselHeader, InputCodingFollowsTheEncodeType) {
  // The encode type alone does not settle the word: the same BMP coding gives different values for
  // 4 and 8 bits.
  const struct {
    int32_t encode_type;
    uint32_t bits;
    uint32_t word;
  } cases[] = {{RstEncodeType::kBMPRLE, 4, 0x200},
               {RstEncodeType::kBMPRLE, 8, 0x400},
               {RstEncodeType::kRunLength, 1, 0xFFFFFFFF},
               {RstEncodeType::kMMR, 1, 0x100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encode_type);
    // The RstHeader is a temporary that is gone after this statement, so the record is read
    // without it.
    const RstWriteTamselHeader h(RstHeader(8, 8, c.bits, 1, c.encode_type), 0);
    ASSERT_NE(h.data(), nullptr);
    EXPECT_EQ(h.data()->input_coding, c.word);
  }
}

TEST(RstWriteTamselHeader, AColourMapTheRecordCannotHoldIsRefused) {
  RstTestReportScope reports;
  const RstHeader h(8, 8, 8, 1, RstEncodeType::kRaw, RstColorType::rgb(),
                    make_counted<RstColormap>(8u, 3u, 300u));
  const RstWriteTamselHeader header(h, 0);
  // A constructor has no result to return, so failure shows as null data, which
  // RstPushWriteJBIG::encoder_header tests for. The 300 entries exceed the 256 of a plane.
  EXPECT_EQ(header.data(), nullptr);
  EXPECT_TRUE(reports.has_error(-3, "RstWriteTamselHeader::init()"));
}

}  // namespace
