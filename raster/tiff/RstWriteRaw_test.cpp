/*
 * Drives the raw line writers with scripted source links and compares bytes, step counts, status
 * codes and reports with literal expectations. The usual path is to build a source, hand it to a
 * create function, drain the writer and inspect the buffer or storage it filled. A successful
 * create takes the link over, so those tests hold just the writer. Where create must refuse, the
 * link stays with the test, which ends it through its own holder.
 */
#include "raster/codec/RstWriteRaw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstWriteMemory.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/readers/RstReadCode.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;

// The caller owns the returned pointer: pass it straight to a create that succeeds, or hold it
// with RstEnd.
RstRead* source(const RstHeader& h, Lines lines, RstTestLog* log = nullptr,
                unsigned line_bytes = 0) {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  config.log = log;
  config.line_bytes = line_bytes;
  return RstTestSource::create(std::move(config));
}

// A 1-bit image of `width` x `lines.size()`.
RstHeader bilevel(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
}

// Counts the write calls that returned non-zero; the closing zero is not counted, so a good
// three-line image gives 3. A failure also ends in zero, so the count alone does not prove
// success.
int drain(RstWrite* w) {
  int steps = 0;
  while (w->write() != 0) ++steps;
  return steps;
}

std::vector<uint8_t> bytes_of(OutputStorage& out) {
  std::vector<uint8_t> b(static_cast<size_t>(out.size()));
  auto in = out.to_input();
  if (in && !b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// `length` is the limit told to create. The real buffer is 8 bytes in every case, so a byte
// written past the limit shows as a changed 0xEE.
struct MemoryCase {
  unsigned length;
  std::vector<uint8_t> expected;  // the 8-byte buffer afterwards (0xEE untouched)
  int last_error;
};

// Three 2-byte lines need 6 bytes. A length of 8 leaves the last two bytes alone; a length of 5
// takes two lines and 0x31, then fails with -11 because 0x32 has no room.
TEST(RstWriteMemoryTest, LinesGoInOrderAndNothingPastTheLength) {
  const Lines lines = {{0x11, 0x12}, {0x21, 0x22}, {0x31, 0x32}};
  const MemoryCase cases[] = {
      {6, {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0xEE, 0xEE}, 1},
      {8, {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0xEE, 0xEE}, 1},
      {5, {0x11, 0x12, 0x21, 0x22, 0x31, 0xEE, 0xEE, 0xEE}, -11},
      {1, {0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, -11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    RstTestReportScope reports;
    std::vector<char> buf(8, static_cast<char>(0xEE));
    // Declared before the writer, so the log outlives the source that reports its deletion into
    // it, even when an assertion leaves the loop early.
    RstTestLog log;
    std::unique_ptr<RstWriteMemory, RstEnd> w(
        RstWriteMemory::create(source(bilevel(10, 3), lines, &log), buf.data(), 2, c.length));
    ASSERT_NE(w, nullptr);
    drain(w.get());
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.end()), c.expected);
    EXPECT_EQ(reports.last_error(), c.last_error);
    if (c.last_error != 1) {
      EXPECT_TRUE(reports.has_error(-11, "RstWriteRaw::write() - can't write."));
      EXPECT_EQ(w->status(), -11);
    }
    // Ending the writer must end the link it took over, exactly once.
    w.reset();
    EXPECT_EQ(log.count("source", "deleted"), 1);
  }
}

struct BadMemoryArgs {
  bool link;
  bool buffer;
  int line_bytes;
  unsigned length;
};

// Each row spoils a single argument and keeps the others valid, so a refusal can come only from
// that one.
TEST(RstWriteMemoryTest, RefusesNullAndZeroArguments) {
  const BadMemoryArgs cases[] = {{false, true, 2, 6},
                                 {true, false, 2, 6},
                                 {true, true, 0, 6},
                                 {true, true, -1, 6},
                                 {true, true, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.link << c.buffer << c.line_bytes << c.length);
    RstTestReportScope reports;
    char buf[8];
    // The holder stays in charge of the link because a refused create does not take it.
    std::unique_ptr<RstRead, RstEnd> link(c.link ? source(bilevel(10, 3), {}) : nullptr);
    EXPECT_EQ(RstWriteMemory::create(link.get(), c.buffer ? buf : nullptr, c.line_bytes, c.length),
              nullptr);
    EXPECT_TRUE(reports.has_error(-2, "RstWriteMemory::create"));
  }
}

// The gap after each short line must be cleared: bytes 2 and 3 of both 4-byte lines become 0 and
// do not keep the 0xEE fill.
TEST(RstWriteMemoryTest, BytesTheInputDoesNotDeliverAreZero) {
  RstTestReportScope reports;
  // The link's line is 2 bytes; the caller asks for 4 per line.
  std::vector<char> buf(8, static_cast<char>(0xEE));
  std::unique_ptr<RstWriteMemory, RstEnd> w(
      RstWriteMemory::create(source(bilevel(16, 2), {{1, 2}, {3, 4}}), buf.data(), 4, 8));
  ASSERT_NE(w, nullptr);
  drain(w.get());
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.end()),
            (std::vector<uint8_t>{1, 2, 0, 0, 3, 4, 0, 0}));
}

enum class Storage { kMemory, kFile };

// With three 4-byte lines, the first line lands at offset 8, the second at 4 and the third at 0.
// Both storage kinds must give the same bytes.
TEST(RstWriteRawTest, BottomUpPutsTheFirstLineLast) {
  for (Storage kind : {Storage::kMemory, Storage::kFile}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Declared before the storage, so the file object is destroyed before the directory that holds
    // it.
    RstTestTempDir dir;
    std::unique_ptr<OutputStorage> out;
    if (kind == Storage::kMemory) {
      out = std::make_unique<MemoryOutputStorage>();
    } else {
      auto file = std::make_unique<FileOutputStorage>();
      ASSERT_TRUE(file->open(dir.path("raw.bin")));
      out = std::move(file);
    }
    const Lines lines = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    {
      // The inner scope ends the writer before the output is examined.
      std::unique_ptr<RstWriteRaw, RstEnd> w(RstWriteRaw::create(
          source(RstHeader(4, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray()), lines),
          out.get(), 4, true, false));
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(drain(w.get()), 3);
    }
    const std::vector<uint8_t> expected = {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1};
    if (kind == Storage::kMemory) {
      EXPECT_EQ(bytes_of(*out), expected);
    } else {
      // The file is read back by path, so it is closed first.
      out->close();
      EXPECT_EQ(RstTestTempDir::read_file(dir.path("raw.bin")), expected);
    }
  }
}

// 81 lines of 100 bytes make 8100, the largest multiple within 8192. A 9000-byte line does not fit
// and gives 0, while one of exactly 8192 does. With the flag set the size is a single line.
TEST(RstWriteRawTest, BufferHoldsWholeLinesUpTo8192Bytes) {
  EXPECT_EQ(RstWriteRaw::buffer_size(100, false), 8100);
  EXPECT_EQ(RstWriteRaw::buffer_size(9000, false), 0);
  EXPECT_EQ(RstWriteRaw::buffer_size(8192, false), 8192);
  EXPECT_EQ(RstWriteRaw::buffer_size(100, true), 100);
}

// 0x01 turns into 0x80, while 0x3C reads the same in both directions. Its place as the second byte
// shows that bits are turned within each byte and the bytes keep their order.
TEST(RstWriteRawTest, BitReversalReversesEveryByte) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    MemoryOutputStorage out;
    {
      std::unique_ptr<RstWriteRaw, RstEnd> w(
          RstWriteRaw::create(source(bilevel(16, 1), {{0x01, 0x3C}}), &out, 2, false, reverse));
      ASSERT_NE(w, nullptr);
      drain(w.get());
    }
    EXPECT_EQ(bytes_of(out),
              reverse ? (std::vector<uint8_t>{0x80, 0x3C}) : (std::vector<uint8_t>{0x01, 0x3C}));
  }
}

struct RefusalCase {
  const char* name;
  int code;
};

TEST(RstWriteRawTest, RefusesWhatItCannotWrite) {
  const RefusalCase cases[] = {
      {"coded reader", -5},   {"null link", -2}, {"null storage", -2},
      {"failed storage", -2}, {"zero line", -2}, {"coded link", -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    MemoryOutputStorage out;
    MemoryOutputStorage closed;
    // Closing the storage beforehand is what makes it stand for a failed one.
    closed.close();
    const uint8_t data[4] = {1, 2, 3, 4};
    ByteArrayInputStorage in(data, 4);
    const std::string name = c.name;
    RstRead* link = nullptr;
    if (name == "coded reader") {
      // This link's header says kRaw, so it is refused with -5 for the kind of reader it is; the
      // coded link below is refused with -3 for its encode type.
      link = RstReadCode::create(&in, bilevel(16, 2), false);
    } else if (name == "coded link") {
      link = source(RstHeader(16, 2, 1, 1, RstEncodeType::kMMR, RstColorType::gray_reverse()), {});
    } else if (name != "null link") {
      link = source(bilevel(16, 2), {{0, 0}, {0, 0}});
    }
    // Ends the link after the refusal. It is declared after `in`, so the reader goes before the
    // input it was made over.
    std::unique_ptr<RstRead, RstEnd> keep(link);
    OutputStorage* target = name == "null storage"     ? nullptr
                            : name == "failed storage" ? &closed
                                                       : &out;
    EXPECT_EQ(RstWriteRaw::create(link, target, name == "zero line" ? 0 : 2, false, false),
              nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstWriteRaw::create()"));
  }
}

// The header promises three lines and the source has one: the first write succeeds, the second
// finds no line and returns 0 with status -12.
TEST(RstWriteRawTest, AnInputThatEndsEarlyFailsTheWrite) {
  RstTestReportScope reports;
  MemoryOutputStorage out;
  std::unique_ptr<RstWriteRaw, RstEnd> w(
      RstWriteRaw::create(source(bilevel(16, 3), {{1, 2}}), &out, 2, false, false));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(drain(w.get()), 1);
  EXPECT_EQ(w->status(), -12);
  EXPECT_TRUE(reports.has_error(-12, "RstWriteRaw::write() - input ended early."));
}

}  // namespace
