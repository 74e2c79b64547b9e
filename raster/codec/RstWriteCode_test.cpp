/*
 * Tests the coded-data writer at the end of a real chain: a bilevel test source, the MMR encoder
 * and the writer over different storages. Memory and byte-array storages are written directly,
 * while a wrapper type makes the writer put its own output buffer in front. That difference
 * decides where a lack of room shows up: in write() for a direct target, in end() for a buffered
 * one. Refused arguments and an input without lines are covered as well.
 */
#include "raster/codec/RstWriteCode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/codec/RstCCITTEncoderTesting.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/InputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<uint8_t>;
using rst_testing::bilevel;
using rst_testing::source;

// A storage of fixed room that is neither a memory nor a byte-array storage,
// so that the writer buffers in front of it.
class LimitedStorage : public OutputStorage {
 public:
  // `bytes_` is declared before `inner_` and so is built first; `inner_` keeps writing into its
  // array, which must therefore not be resized.
  explicit LimitedStorage(int64_t room) : bytes_(room), inner_(bytes_.data(), room) {}
  bool fail() override { return inner_.fail(); }
  int put(int byte) override { return inner_.put(byte); }
  int64_t write(const void* b, int64_t n) override { return inner_.write(b, n); }
  int64_t pad(int64_t n) override { return inner_.pad(n); }
  int64_t tell() override { return inner_.tell(); }
  int64_t size() override { return inner_.size(); }
  bool rewind() override { return inner_.rewind(); }
  bool seek_end() override { return inner_.seek_end(); }
  int64_t move(int64_t n) override { return inner_.move(n); }
  std::unique_ptr<InputStorage> to_input() override { return inner_.to_input(); }
  // Only the part up to the storage's size is returned, so unused room does not appear in
  // comparisons.
  Bytes written() { return Bytes(bytes_.begin(), bytes_.begin() + inner_.size()); }

 private:
  Bytes bytes_;
  ByteArrayOutputStorage inner_;
};

// Reads the data back through the storage's own input view, so it works for any storage that
// offers one.
Bytes contents(OutputStorage& s) {
  std::unique_ptr<InputStorage> in = s.to_input();
  Bytes b(static_cast<size_t>(in->size()));
  if (!b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Runs the writer loop over one all-white 8-pixel MMR line.
void write_white_line(OutputStorage& storage, bool reverse) {
  RstRead* mmr = RstEncodeMMR::create(source(bilevel(8, 1), {{0}}));
  ASSERT_NE(mmr, nullptr);
  RstWriteCode* w = RstWriteCode::create(mmr, &storage, reverse);
  ASSERT_NE(w, nullptr);
  while (w->write() != 0) {
  }
  // A return of 0 from write() can mean the end of the input or a failure; the status tells them
  // apart.
  EXPECT_EQ(w->status(), 1);
  w->end();
}

TEST(RstWriteCode, WritesTheCodeBytesAsTheyCome) {
  const struct {
    bool reverse;
    Bytes expect;
  } cases[] = {{false, {0x80, 0x08, 0x00, 0x80}}, {true, {0x01, 0x10, 0x00, 0x01}}};
  // The white line equals the imaginary white line above it, so its code is the single bit 1. The
  // end-of-block code 000000000001 follows twice, giving 25 bits that are padded to 80 08 00 80.
  // Reversing works within each byte and keeps the byte order: 0x08 becomes 0x10, and 0x80 becomes
  // 0x01.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reverse);
    MemoryOutputStorage memory;
    write_white_line(memory, c.reverse);
    EXPECT_EQ(contents(memory), c.expect);
    LimitedStorage buffered(100);  // through the writer's output buffer
    write_white_line(buffered, c.reverse);
    EXPECT_EQ(buffered.written(), c.expect);
  }
}

TEST(RstWriteCode, CreateRefusesMissingOrFailedStorage) {
  RstTestReportScope reports;
  RstTestLog log;
  // The same source goes into two refused calls, which works only because a failed create leaves
  // the link with the caller.
  RstRead* in = source(bilevel(8, 1), {{0}}, &log);
  EXPECT_EQ(RstWriteCode::create(in, nullptr, false), nullptr);
  Bytes none;
  ByteArrayOutputStorage failed(nullptr, 0);
  ASSERT_TRUE(failed.fail());
  EXPECT_EQ(RstWriteCode::create(in, &failed, false), nullptr);
  MemoryOutputStorage memory;
  EXPECT_EQ(RstWriteCode::create(nullptr, &memory, false), nullptr);
  EXPECT_EQ(reports.errors().size(), 3u);
  for (const auto& e : reports.errors()) {
    EXPECT_EQ(e.code, RST_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(e.text, "RstWriteCode::create()");
  }
  // No refused writer may stay attached to the source; ending the source by hand must then delete
  // it exactly once.
  EXPECT_TRUE(in->outputs().empty());
  in->end();
  EXPECT_EQ(log.count("source", "deleted"), 1);
}

TEST(RstWriteCode, EmptyInputWritesNothing) {
  MemoryOutputStorage memory;
  RstWriteCode* w = RstWriteCode::create(source(bilevel(8, 0), {}), &memory, false);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->write(), 0);
  w->end();
  EXPECT_TRUE(contents(memory).empty());
}

TEST(RstWriteCode, ShortWriteIsAnIOError) {
  Bytes room(2);
  // A byte-array target gets no output buffer, so the 4 code bytes meet the 2 bytes of room inside
  // write() itself.
  ByteArrayOutputStorage small(room.data(), 2);
  RstTestReportScope reports;
  RstRead* mmr = RstEncodeMMR::create(source(bilevel(8, 1), {{0}}));
  RstWriteCode* w = RstWriteCode::create(mmr, &small, false);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->write(), 0);
  EXPECT_EQ(w->status(), RST_STATUS_IO_ERROR);
  EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR, "RstWriteCode::write() - can't write."));
  w->end();
  EXPECT_EQ(room, (Bytes{0x80, 0x08}));  // what was written stays
}

TEST(RstWriteCode, BytesLostAtTheFinalFlushAreReportedAfterTheChainEnds) {
  // The 4 code bytes fit in the writer's output buffer, so the loop sees no error; the missing
  // fourth byte is noticed only when end() flushes into the 3 bytes of room.
  LimitedStorage small(3);
  RstTestLog log;
  RstTestReportScope reports;
  RstRead* mmr = RstEncodeMMR::create(source(bilevel(8, 1), {{0}}, &log));
  RstWriteCode* w = RstWriteCode::create(mmr, &small, false);
  ASSERT_NE(w, nullptr);
  while (w->write() != 0) {
  }
  w->end();
  EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR, "RstWriteData::end() - can't write data."));
  // The failed flush must not keep the rest of the chain from being ended.
  EXPECT_EQ(log.count("source", "deleted"), 1);
}

}  // namespace
