/*
 * Checks the nodes that the MMR, MH and MR encoders create, then the PackBits node and the option
 * classes. The node tests put an encoder over an in-memory source, drain it with `chunks` and
 * compare the bytes with literals or with the output of a second node. Ownership follows the
 * result of create: after a success the test ends the node, which ends the source with it, and
 * after a refusal the source is still the test's to end. Where messages matter, a report scope has
 * to exist before the calls that report.
 */
#include "raster/codec/RstCCITTEncodeNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTEncoderTesting.h"
#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/codec/RstEncodeMR.h"
#include "raster/codec/RstPackBits.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using rst_testing::bilevel;
using rst_testing::source;

// Every chunk the node delivers, until it returns 0.
std::vector<Bytes> chunks(RstRead* node) {
  std::vector<Bytes> out;
  // One buffer serves all reads, so it needs the node's full `line_bytes`, the most a single read
  // may write.
  Bytes buf(node->line_bytes());
  for (unsigned n; (n = node->read(buf.data())) != 0;)
    out.emplace_back(buf.begin(), buf.begin() + n);
  return out;
}

Bytes joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

using Create = std::function<RstRead*(RstRead*)>;
struct Encoder {
  const char* name;
  Create create;
  int32_t encode_type;
};
// The byte test picks MMR and MH by index 0 and 1, so the order matters. The names must match the
// classes, as the expected report text is built from them. Lambdas reduce each create, which can
// also take options, to the one-argument `Create`.
const Encoder kEncoders[] = {
    {"RstEncodeMMR", [](RstRead* in) { return RstEncodeMMR::create(in); }, RstEncodeType::kMMR},
    {"RstEncodeMH", [](RstRead* in) { return RstEncodeMH::create(in); }, RstEncodeType::kMH},
    {"RstEncodeMR", [](RstRead* in) { return RstEncodeMR::create(in); }, RstEncodeType::kMR},
};

TEST(RstCCITTEncodeNode, CreateRefusesUnsuitableInputsAndLeavesThemWithTheCaller) {
  const struct {
    const char* name;
    RstHeader header;
  } cases[] = {
      {"grey, not reversed grey", bilevel(8, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"no colour type", bilevel(8, 1, RstEncodeType::kRaw, nullptr)},
      {"coded input", bilevel(8, 1, RstEncodeType::kMMR)},
      {"8 bits", RstHeader(8, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray_reverse())},
      {"width 0", bilevel(0, 1)},
  };
  for (const Encoder& e : kEncoders) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << e.name << ": " << c.name);
      RstTestLog log;
      RstTestReportScope reports;
      // No lines are needed, because create decides from the header alone.
      RstRead* in = source(c.header, {}, &log);
      EXPECT_EQ(e.create(in), nullptr);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, std::string(e.name) + "::create()"));
      // A refused create must also undo any link it made, or the input would keep an output that
      // no longer exists.
      EXPECT_TRUE(in->outputs().empty());
      in->end();
      EXPECT_EQ(log.count("source", "deleted"), 1);
    }
    RstTestReportScope reports;
    EXPECT_EQ(e.create(nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, std::string(e.name) + "::create()"));
  }
}

TEST(RstCCITTEncodeNode, DefaultOptionsGiveTheDocumentedBytes) {
  const struct {
    const char* name;
    Create create;
    Bytes expect;
  } cases[] = {
      {"MMR", kEncoders[0].create, {0x80, 0x08, 0x00, 0x80}},
      {"MH",
       kEncoders[1].create,
       {0x00, 0x19, 0x80, 0x08, 0x00, 0x80, 0x08, 0x00, 0x80, 0x08, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node = c.create(source(bilevel(8, 1), {{0x00}}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(joined(chunks(node)), c.expect);
    node->end();
  }
}

TEST(RstCCITTEncodeNode, ReadCodesFurtherLinesUntilABytesIsComplete) {
  // Without EOL the first white line of 8 pixels leaves 5 bits pending.
  const RstMHOption tiff2(false, false, false, false, true);
  RstRead* node = RstEncodeMH::create(source(bilevel(8, 2), {{0}, {0}}), &tiff2);
  ASSERT_NE(node, nullptr);
  // Each line is 10011 padded to 10011000, or 0x98. Both bytes arrive in one chunk because the
  // first line completes none and `read` goes on to the next; returning 0 there would look like
  // the end of the image.
  EXPECT_EQ(chunks(node), (std::vector<Bytes>{{0x98, 0x98}}));
  node->end();
}

TEST(RstCCITTEncodeNode, RunLengthInputIsCodedDirectly) {
  // A pair holds the first and last black pixel, and -1, -1 ends the list. Pixels 2 to 5 are
  // 00111100, the 0x3C of the raw node below, which reaches the same coder through a run-length
  // wrapper.
  const std::vector<int32_t> runs = {2, 5, -1, -1};
  Bytes line(runs.size() * 4);
  std::memcpy(line.data(), runs.data(), line.size());
  RstTestSource::Config c;
  c.header = bilevel(8, 2, RstEncodeType::kRunLength);
  c.lines = {line, line};
  // Room for the longest list of 8 pixels: four black runs and the end pair, 5 pairs of 8 bytes.
  // The lists here use 16.
  c.line_bytes = 40;
  RstRead* node = RstEncodeMMR::create(RstTestSource::create(std::move(c)));
  ASSERT_NE(node, nullptr);
  RstRead* raw = RstEncodeMMR::create(source(bilevel(8, 2), {{0x3C}, {0x3C}}));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(joined(chunks(node)), joined(chunks(raw)));
  node->end();
  raw->end();
}

TEST(RstCCITTEncodeNode, HeaderLineBytesResetAndSkip) {
  for (const Encoder& e : kEncoders) {
    SCOPED_TRACE(e.name);
    std::vector<Bytes> lines;
    for (int y = 0; y < 9; ++y) lines.push_back({static_cast<uint8_t>(y * 37), 0xF0, 0x0F});
    RstTestLog log;
    RstRead* node = e.create(source(bilevel(20, 9), lines, &log));
    ASSERT_NE(node, nullptr);
    const RstHeader h(*node);
    EXPECT_EQ(h.encode_type, e.encode_type);
    EXPECT_EQ(h.width, 20u);
    EXPECT_EQ(h.height, 9u);
    EXPECT_GE(node->line_bytes(), (7u * 20 + 85) / 8 - 0);
    const Bytes first = joined(chunks(node));
    node->reset();
    EXPECT_EQ(joined(chunks(node)), first);
    // The drained node has no lines left, so it must be rewound before skip can pass over three.
    node->reset();
    EXPECT_EQ(node->skip(3), 3u);
    EXPECT_GT(joined(chunks(node)).size(), 0u);
    node->end();
    EXPECT_EQ(log.count("source", "deleted"), 1);
  }
}

// Dense patterns (alternating pixels shifted line by line, isolated pixels,
// pairs) code within line_bytes: the read buffer is exactly that large, so an
// overrun would show under AddressSanitizer, and no fault is reported.
TEST(RstCCITTEncodeNode, WorstCasePatternsStayWithinLineBytes) {
  const uint8_t patterns[] = {0xAA, 0x55, 0x92, 0x49, 0x24, 0xCC, 0x33, 0x88, 0x11};
  for (uint32_t width : {1u, 3u, 13u, 51u, 4961u}) {
    std::vector<Bytes> lines;
    for (uint32_t y = 0; y < 2 * sizeof patterns; ++y) {
      // Stepping by 5 through 9 patterns visits each one twice in 18 lines and makes neighbours
      // differ: indexes 0, 5, 1 give 0xAA, 0xCC, 0x55. Equal neighbours would code very short in
      // the two-dimensional encoders.
      lines.emplace_back((width + 7) / 8, patterns[(y * 5) % sizeof patterns]);
    }
    for (const Encoder& e : kEncoders) {
      SCOPED_TRACE(testing::Message() << e.name << " width " << width);
      RstTestReportScope reports(true);
      RstRead* node = e.create(source(bilevel(width, static_cast<uint32_t>(lines.size())), lines));
      ASSERT_NE(node, nullptr);
      size_t total = 0;
      for (unsigned n;
           (n = node->read(std::make_unique<uint8_t[]>(node->line_bytes()).get())) != 0;) {
        total += n;
      }
      EXPECT_GT(total, 0u);
      EXPECT_TRUE(reports.errors().empty());
      node->end();
    }
  }
}

TEST(RstCCITTEncodeNode, SkipOverTheWholeImageLeavesNothingToRead) {
  RstRead* node = RstEncodeMMR::create(source(bilevel(8, 3), {{1}, {2}, {3}}));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->skip(3), 3u);
  Bytes buf(node->line_bytes());
  // Skipped lines count as coded, so the loop in `read` does not start and no end code is written
  // either.
  EXPECT_EQ(node->read(buf.data()), 0u);
  node->end();
}

TEST(RstCCITTEncodeNode, HeightZeroWritesNothing) {
  for (const Encoder& e : kEncoders) {
    RstRead* node = e.create(source(bilevel(8, 0), {}));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(chunks(node).empty());
    node->end();
  }
}

TEST(RstCCITTEncodeNode, InputEndingEarlyIsCodedWhiteWithAWarning) {
  RstTestReportScope reports;
  RstRead* short_node = RstEncodeMMR::create(source(bilevel(8, 3), {{0xFF}}));
  RstRead* whole = RstEncodeMMR::create(source(bilevel(8, 3), {{0xFF}, {0}, {0}}));
  ASSERT_NE(short_node, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(joined(chunks(short_node)), joined(chunks(whole)));
  int warnings = 0;
  for (const auto& m : reports.messages()) {
    if (m.code == 3 && m.text.rfind("RstEncodeMMR::read() - ", 0) == 0) ++warnings;
  }
  EXPECT_EQ(warnings, 2);
  short_node->end();
  whole->end();
}

TEST(RstPackBitsNode, CodesEachLineOnItsOwn) {
  RstRead* node = RstPackBits::create(source(RstHeader(4, 2, 8, 1), {{1, 1, 1, 2}, {5, 6, 6, 6}}));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->line_bytes(), 6u);
  EXPECT_EQ(RstHeader(*node).encode_type, RstEncodeType::kPackBits);
  // 0xFE repeats the next byte three times and 0 copies one byte. The lone 2 and the lone 5 meet
  // at the line border but stay separate literals, since no code crosses lines.
  EXPECT_EQ(chunks(node), (std::vector<Bytes>{{0xFE, 1, 0, 2}, {0, 5, 0xFE, 6}}));
  node->end();
}

TEST(RstPackBitsNode, CreateRefusesCodedInput) {
  RstTestReportScope reports;
  RstRead* in = source(bilevel(8, 1, RstEncodeType::kMMR), {});
  EXPECT_EQ(RstPackBits::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPackBits::create()"));
  in->end();
  EXPECT_EQ(RstPackBits::create(nullptr), nullptr);
}

TEST(RstCCITTBWOption, TypesAndClones) {
  const RstMROption mr(true, false, false, true, 2);
  const RstMHOption& as_mh = mr;
  EXPECT_EQ(as_mh.type(), 2);
  EXPECT_EQ(RstMHOption().type(), 1);
  EXPECT_EQ(RstMMROption().type(), 3);
  EXPECT_TRUE(mr.eol());
  // Cloning through the base reference must keep the derived type, or K would be lost. `copy` owns
  // the clone and `c` only looks into it.
  std::unique_ptr<RstCodingOption> copy(as_mh.clone());
  auto* c = dynamic_cast<RstMROption*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->end_marker());
  EXPECT_FALSE(c->uncompressed());
  EXPECT_FALSE(c->reserved_flag());
  EXPECT_TRUE(c->byte_align());
  EXPECT_TRUE(c->eol());
  EXPECT_EQ(c->K(), 2);
}

}  // namespace
