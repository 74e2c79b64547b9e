/*
 * Drives the codec reader nodes with fake decoders and filters whose logs count creates, header,
 * line and destroy calls. Three arrangements are covered: a decoder over a window of a storage, a
 * codec object handed straight to a node, and a filter pulling from an upstream reader through the
 * node's face. The tests compare delivered bytes with a computed pattern, and check reported codes
 * and texts, behaviour after reset, and who owns the input when a create fails.
 */
#include "raster/codec/RstReadTamsel.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/codec/RstReadTamselCreator.h"
#include "raster/codec/testing/FakeTamselNodes.h"
#include "raster/codec/testing/FakeTamselObjects.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<Bytes>;

// At 8 bits and one sample a line is also 6 bytes, so half a line is exactly 3 bytes.
constexpr uint32_t kWidth = 6;

// 8-bit grey lines: byte j of line i is i * 16 + j + 1.
Bytes gray_data(uint32_t lines) {
  Bytes b;
  for (uint32_t i = 0; i < lines; ++i) {
    for (uint32_t j = 0; j < kWidth; ++j) b.push_back(static_cast<uint8_t>(i * 16 + j + 1));
  }
  return b;
}

Bytes data_line(const Bytes& data, uint32_t i) {
  return Bytes(data.begin() + i * kWidth, data.begin() + (i + 1) * kWidth);
}

FakeDecoderConfig gray_decoder(uint32_t height, FakeTamselLog* log = nullptr) {
  FakeDecoderConfig c;
  c.header = {kWidth, height, rst_tamsel_format(8, 0x48), 0, nullptr};
  c.log = log;
  return c;
}

// Ends the node when it leaves scope. The tests declare it after the storage, log and report scope
// it works with, so that the node goes before them.
struct Reader {
  explicit Reader(RstRead* n) : node(n) {}
  std::unique_ptr<RstRead, RstEnd> node;
  RstRead* operator->() const { return node.get(); }
};

TEST(RstReadRasterTamsel, DeliversTheDecodedLinesUnderTheDecodersHeader) {
  const Bytes data = gray_data(4);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  FakeTamselLog log;
  Reader r(RstReadFakeRaster::create(&storage, gray_decoder(4, &log)));
  ASSERT_TRUE(r.node);
  const RstHeader h(*r.node);
  EXPECT_EQ(h.width, kWidth);
  EXPECT_EQ(h.height, 4u);
  EXPECT_EQ(h.bits_per_sample, 8u);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.color_type, RstColorType::gray());
  EXPECT_EQ(r->line_bytes(), kWidth);
  const Lines lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i], data_line(data, i)) << i;
  // The header is fetched once, by init during the create; the header copy, line_bytes and the
  // reads above all use the stored one. The line count stays at 4 because the read that ends the
  // page returns 0 without calling the decoder.
  EXPECT_EQ(log.header_calls, 1);
  EXPECT_EQ(log.line_calls, 4);
  r.node.reset();
  EXPECT_EQ(log.destroy_calls, log.creates);
}

TEST(RstReadRasterTamsel, DecodesFromWhereTheStorageStood) {
  Bytes bytes(1000, 0xEE);
  const Bytes data = gray_data(3);
  bytes.insert(bytes.end(), data.begin(), data.end());
  ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The seek must come before the create, because the window is fixed in the constructor from the
  // storage's position. Here it covers the last 18 bytes, 3 lines of 6, and position 0 of the
  // stream is byte 1000 of the storage. A decoder started at the storage's own beginning would
  // deliver 0xEE bytes.
  ASSERT_EQ(storage.seek(1000), 1000);
  FakeTamselLog log;
  Reader r(RstReadFakeRaster::create(&storage, gray_decoder(3, &log)));
  ASSERT_TRUE(r.node);
  EXPECT_EQ(log.start_position, 0);  // the window's start
  Lines lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], data_line(data, 0));
  // A reset seeks the same stream back to the window's start.
  r->reset();
  EXPECT_EQ(log.creates, 2);
  EXPECT_EQ(log.start_position, 0);
  lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], data_line(data, 2));
}

TEST(RstReadRasterTamsel, ResetDeliversTheFirstLineAgain) {
  const Bytes data = gray_data(8);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  Reader r(RstReadFakeRaster::create(&storage, gray_decoder(8)));
  ASSERT_TRUE(r.node);
  Bytes line(kWidth);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(r->read(line.data()), kWidth);
  r->reset();
  ASSERT_EQ(r->read(line.data()), kWidth);
  EXPECT_EQ(line, data_line(data, 0));
  // One of the 8 lines has been read since the reset, so 7 are left. Had the reset not restored
  // the remaining count, the 3 lines left before it would have shrunk to 2.
  EXPECT_EQ(rst_test_read_all(r.node.get()).size(), 7u);
}

TEST(RstReadRasterTamsel, SkipStopsAtTheRemainingLines) {
  const struct {
    unsigned read_first;
    unsigned skip;
    unsigned skipped;
  } cases[] = {{5, 100, 3}, {0, 2, 2}, {8, 5, 0}, {7, 1, 1}};
  const Bytes data = gray_data(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.read_first) + " then skip " + std::to_string(c.skip));
    ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
    FakeTamselLog log;
    Reader r(RstReadFakeRaster::create(&storage, gray_decoder(8, &log)));
    ASSERT_TRUE(r.node);
    Bytes line(kWidth);
    for (unsigned i = 0; i < c.read_first; ++i) ASSERT_EQ(r->read(line.data()), kWidth);
    EXPECT_EQ(r->skip(c.skip), c.skipped);
    // Skipped lines still pass through the decoder, which yields its lines in order: 5 read and 3
    // skipped make 8 line calls.
    EXPECT_EQ(log.line_calls, static_cast<int>(c.read_first + c.skipped));
    EXPECT_EQ(rst_test_read_all(r.node.get()).size(), 8 - c.read_first - c.skipped);
  }
}

TEST(RstReadRasterTamsel, ABrokenLineKeepsTheHeightWithWarnings) {
  // Data for 9.5 of 20 lines: the decoder fails in line 10. Lines 1 to 9
  // are decoded; reads 10 to 20 each return the line size and report 4;
  // read 21 returns 0.
  Bytes data = gray_data(10);
  data.resize(9 * kWidth + kWidth / 2);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  RstTestReportScope reports;
  FakeTamselLog log;
  Reader r(RstReadFakeRaster::create(&storage, gray_decoder(20, &log)));
  ASSERT_TRUE(r.node);
  Bytes line(kWidth);
  for (uint32_t i = 0; i < 9; ++i) {
    ASSERT_EQ(r->read(line.data()), kWidth);
    EXPECT_EQ(line, data_line(gray_data(10), i));
  }
  EXPECT_TRUE(reports.messages().empty());
  for (uint32_t i = 9; i < 20; ++i) {
    SCOPED_TRACE(i + 1);
    line.assign(kWidth, 0xAA);  // the caller's old bytes never show through
    ASSERT_EQ(r->read(line.data()), kWidth);
    Bytes want(kWidth, 0);
    // The failing line keeps what the decoder filled before it ran out, 145, 146 and 147, followed
    // by three zeros. The lines after it are zeros throughout, since read clears the buffer and no
    // longer calls the decoder.
    if (i == 9) {
      for (uint32_t j = 0; j < kWidth / 2; ++j) want[j] = static_cast<uint8_t>(9 * 16 + j + 1);
    }
    EXPECT_EQ(line, want);
    // One report for each line from the tenth on: i = 9 expects 1 message and i = 19 expects 11.
    ASSERT_EQ(reports.messages().size(), i - 8);
    EXPECT_EQ(reports.messages().back().code, 4);
    EXPECT_EQ(reports.messages().back().text, "RstReadTamsel::read()");
  }
  EXPECT_EQ(r->read(line.data()), 0u);
  EXPECT_EQ(reports.messages().size(), 11u);
  EXPECT_TRUE(reports.errors().empty());
  EXPECT_EQ(log.line_calls, 10);  // not called again after the failure
  // A reset starts the page again.
  r->reset();
  EXPECT_EQ(r->read(line.data()), kWidth);
  EXPECT_EQ(line, data_line(gray_data(10), 0));
}

TEST(RstReadRasterTamsel, AWarningOfTheDecoderIsReportedAndReadingGoesOn) {
  const Bytes data = gray_data(4);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  RstTestReportScope reports;
  FakeDecoderConfig config = gray_decoder(4);
  // A line result above 1 is reported under its own code but leaves the decoder status positive,
  // so the decoder is called for the next line. The 1 returned there replaces the 13, which is why
  // four lines give a single message.
  config.warn_line = 2;
  config.warn_code = 13;
  Reader r(RstReadFakeRaster::create(&storage, config));
  ASSERT_TRUE(r.node);
  const Lines lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], data_line(data, 3));
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0].code, 13);
  EXPECT_EQ(reports.messages()[0].text, "RstReadTamsel::read()");
}

TEST(RstReadRasterTamsel, AFailedDecoderFailsTheCreate) {
  // The first three cases fail in adopt_object, where a status of 0 is refused just like a
  // negative one. In the last the decoder itself is usable, but its header cannot be converted, so
  // fetch_header reports under its own text.
  const struct {
    const char* name;
    int32_t create_status;
    uint32_t format;
    int code;
    const char* text;
  } cases[] = {
      {"status -2", -2, rst_tamsel_format(8, 0x48), -2, "RstReadRasterTamsel::init()"},
      {"status -12", -12, rst_tamsel_format(8, 0x48), -12, "RstReadRasterTamsel::init()"},
      {"status 0", 0, rst_tamsel_format(8, 0x48), 0, "RstReadRasterTamsel::init()"},
      {"no samples", 1, rst_tamsel_format(8, 0xFFFF), -3, "RstReadTamsel::header()"},
  };
  const Bytes data = gray_data(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
    RstTestReportScope reports;
    FakeTamselLog log;
    FakeDecoderConfig config = gray_decoder(2, &log);
    config.create_status = c.create_status;
    config.header.format = c.format;
    EXPECT_EQ(RstReadFakeRaster::create(&storage, config), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, c.text));
    // The storage belongs to the caller, so a failed create must not leave it in a failed state.
    EXPECT_FALSE(storage.fail());
  }
}

TEST(RstReadRasterTamsel, AMappedHeaderGivesOneSampleAndA256EntryMap) {
  const Bytes data = gray_data(2);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  FakeDecoderConfig config = gray_decoder(2);
  config.header.format = rst_tamsel_format(8, 0x08);
  // The map is laid out as three planes of 256 bytes, one for each component. Entry 3 is therefore
  // found at bytes 3, 259 and 515, giving 13, 23 and 33. Just the first four entries are filled,
  // so entry 4 reads as 0 although the map has its full 256 entries.
  config.colormap.assign(kTamselColormapBytes, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    config.colormap[i] = static_cast<uint8_t>(10 + i);
    config.colormap[256 + i] = static_cast<uint8_t>(20 + i);
    config.colormap[512 + i] = static_cast<uint8_t>(30 + i);
  }
  Reader r(RstReadFakeRaster::create(&storage, config));
  ASSERT_TRUE(r.node);
  const RstHeader h(*r.node);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.bits_per_sample, 8u);
  ASSERT_TRUE(h.colormap);
  EXPECT_EQ(h.colormap->entries(), 256u);
  EXPECT_EQ(h.colormap->value(3, 0), 13u);
  EXPECT_EQ(h.colormap->value(3, 1), 23u);
  EXPECT_EQ(h.colormap->value(3, 2), 33u);
  EXPECT_EQ(h.colormap->value(4, 0), 0u);
}

// A reader that pulls from a codec object handed to it directly.
class DirectRead : public RstReadTamsel {
 public:
  static RstRead* create(TamselObject* object) {
    auto* node = new (std::nothrow) DirectRead();
    if (!node) return nullptr;
    // Set directly and not through adopt_object, so the object's status is not checked. The
    // inherited initiate asks the object for nothing either; its header is fetched at the first
    // request.
    node->set_object(object);
    RstNodeHolder<RstRead> holder(node);
    return rst_create_end(holder);
  }

 private:
  DirectRead() = default;
  ~DirectRead() override = default;
};

TEST(RstReadTamsel, ACodecErrorEndsTheLinesAndResetIsNotPossible) {
  // The fake decoder over a stream with 1.5 lines of 3.
  const Bytes data = gray_data(2);
  // 6 + 2 = 8 bytes: the first line is whole and the second has 2 of its 6 bytes, so the second
  // line call fails.
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(kWidth + 2));
  LiranoStream* stream = rstCreateStreamByLiranoInputStorage(&storage);
  ASSERT_NE(stream, nullptr);
  FakeTamselLog log;
  {
    RstTestReportScope reports;
    Reader r(DirectRead::create(fake_tamsel_decoder_create(stream, gray_decoder(3, &log))));
    ASSERT_TRUE(r.node);
    Bytes line(kWidth);
    EXPECT_EQ(r->read(line.data()), kWidth);
    // The plain node passes the codec's -3 on as an error and returns 0. It does not pad the page
    // to its height with warnings, as RstReadRasterTamsel does.
    EXPECT_EQ(r->read(line.data()), 0u);
    EXPECT_TRUE(reports.has_error(-3, "RstReadTamsel::read()"));
    r->reset();
    EXPECT_TRUE(reports.has_error(-5, "RstReadTamsel::reset()"));
  }
  // The inner block has ended the reader, and the decoder with it, before the stream is closed.
  // The stream is the test's own, so the node does not close it.
  EXPECT_EQ(log.destroy_calls, 1);
  stream->close(stream);
}

using FakeFilterRead = RstReadTamselCreator<FakeFilterCreator, FakeFilterArg>;

TEST(RstReadTamselCreator, RunsTheFilterOverTheFirstInput) {
  RstTestLog nodes;
  // The face serves raw input alone, and only when its line size matches the header: 5 pixels of
  // one 8-bit sample make lines of 5 bytes.
  const RstHeader in(5, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  RstTestSource* source = RstTestSource::create(in, &nodes);
  ASSERT_NE(source, nullptr);
  const Lines want = RstTestSource::pattern_lines(in);
  FakeTamselLog log;
  FakeFilterArg arg;
  arg.color_code = 0x49;
  arg.log = &log;
  Reader r(FakeFilterRead::create(source, arg));
  ASSERT_TRUE(r.node);
  const RstHeader out(*r.node);
  EXPECT_EQ(out.color_type, RstColorType::gray_reverse());
  EXPECT_EQ(out.width, 5u);
  EXPECT_EQ(out.height, 3u);
  Lines lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The fake filter turns grey into reversed grey by inverting each byte, so 0x01 would arrive
    // as 0xFE.
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(lines[i][j], want[i][j] ^ 0xFF);
  }
  // reset destroys the filter (which reaches the face), resets the input and
  // makes a new filter; the header is fetched again from it.
  const int headers = log.header_calls;
  r->reset();
  EXPECT_EQ(nodes.count("source", "reset"), 1);
  EXPECT_EQ(log.creates, 2);
  // Only the first filter is gone at this point; the one made by the reset lives until the reader
  // ends.
  EXPECT_EQ(log.destroy_calls, 1);
  lines = rst_test_read_all(r.node.get());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0][0], want[0][0] ^ 0xFF);
  // The extra fetch depends on the old filter's destroy reaching face_destroy, which clears
  // header_taken_ and the line count. Otherwise the node would keep the old header and deliver no
  // lines after the reset, its count already standing at the height of 3.
  EXPECT_EQ(log.header_calls, headers + 1);
  // After a successful create the reader owns its input, so ending it destroys the second filter
  // and deletes the source as well.
  r.node.reset();
  EXPECT_EQ(log.destroy_calls, 2);
  EXPECT_EQ(nodes.count("source", "deleted"), 1);
}

TEST(RstReadTamselCreator, AFailedFilterLeavesTheInputWithTheCaller) {
  // In the coded input case the filter is configured to succeed. The failure starts in
  // face_header, which refuses a header that is not raw, and reaches the caller as the status of
  // the filter object.
  const struct {
    const char* name;
    int32_t create_status;
    int32_t encode_type;
    int code;
  } cases[] = {
      {"filter status -2", -2, RstEncodeType::kRaw, -2},
      {"filter status -12", -12, RstEncodeType::kRaw, -12},
      {"coded input", 1, RstEncodeType::kMMR, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestLog nodes;
    RstTestSource* source =
        RstTestSource::create(RstHeader(8, 2, 1, 1, c.encode_type, RstColorType::gray()), &nodes);
    ASSERT_NE(source, nullptr);
    FakeFilterArg arg;
    arg.create_status = c.create_status;
    EXPECT_EQ(FakeFilterRead::create(source, arg), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstReadTamselCreator::initiate()"));
    EXPECT_EQ(nodes.count("source", "deleted"), 0);
    // The failed create must also undo the link to the node. The source is left without outputs,
    // still alive, and is the caller's to end.
    EXPECT_TRUE(source->outputs().empty());
    source->end();
    EXPECT_EQ(nodes.count("source", "deleted"), 1);
  }
}

TEST(RstReadTamselCreator, NullInputIsABadArgument) {
  RstTestReportScope reports;
  // The null check comes before a node is allocated, so the report carries the text of create and
  // not that of initiate.
  EXPECT_EQ(FakeFilterRead::create(nullptr, FakeFilterArg{}), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadTamselCreator::create()"));
}

}  // namespace
