/*
 * Tests who owns an input at each point of its life: a storage handed to RstInputOwningRead, and a
 * node whose bytes RstReadProcessBridge stores for a new reader. Ownership passes only when create
 * succeeds; after a failure the caller still holds the storage or node and must release it.
 * TrackedStorage shows a deletion through a flag, and RstTestSource through its log. The readers
 * made here are raw, code and T.85 ones, and their lines are compared with the input bytes to show
 * that the wrapping leaves the data unchanged.
 */
#include "raster/core/RstInputOwningRead.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstReadRaw.h"
#include "raster/codec/testing/JbigNodeTesting.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstReadProcessBridge.h"
#include "raster/core/RstReadRawParam.h"
#include "raster/core/StreamDecorator.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/readers/RstReadCode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An input storage over caller bytes that tells when it is deleted.
class TrackedStorage : public StreamDecorator<InputStorage> {
 public:
  // The base class is constructed before base_, so it is given null first and pointed at base_ in
  // the body. The flag is written again by the destructor, so it must outlive the storage.
  TrackedStorage(const Bytes& bytes, bool* deleted)
      : StreamDecorator(nullptr),
        base_(bytes.data(), static_cast<int64_t>(bytes.size())),
        deleted_(deleted) {
    wrapped_ = &base_;
    *deleted_ = false;
  }
  ~TrackedStorage() override { *deleted_ = true; }

 private:
  ByteArrayInputStorage base_;
  bool* deleted_;
};

// Four 8-bit pixels make a 4-byte line, so the 12 bytes of kBytes are exactly three lines.
const RstHeader kRaw(4, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
const Bytes kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(RstInputOwningRead, RawReaderOwnsItsStorageFromASuccessfulCreate) {
  const RstReadRawParam param(kRaw, 4, true, false);
  struct Case {
    const char* name;
    std::function<RstRead*(InputStorage*)> create;
  };
  // Three ways to reach the same reader: a parameter object, its values passed one by one, and a
  // function that makes the inner reader. The loop holds them to the same results.
  const Case cases[] = {
      {"description",
       [&](InputStorage* s) { return RstInputOwningRead<RstReadRaw>::create(s, param); }},
      {"header and three ints",
       [&](InputStorage* s) {
         return RstInputOwningRead<RstReadRaw>::create(s, kRaw, 4u, true, false);
       }},
      {"description's reader",
       [&](InputStorage* s) {
         return RstInputOwningRead<RstReadRaw>::create_with(
             s, [&](InputStorage* in) { return param.create_reader(in); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool deleted = false;
    // A plain pointer, since a successful create hands the storage to the reader and a second
    // owner here would delete it twice.
    auto* storage = new TrackedStorage(kBytes, &deleted);
    RstRead* reader = c.create(storage);
    ASSERT_NE(reader, nullptr);
    const RstHeader h(*reader);
    EXPECT_TRUE(h.same_format(kRaw));
    EXPECT_EQ(reader->line_bytes(), 4u);
    const auto lines = rst_test_read_all(reader);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Bytes{9, 10, 11, 12}));  // bottom-up
    // Reading to the end and resetting must leave the storage alive, or the skip after it would
    // have nothing to read. Only end() may delete it.
    reader->reset();
    EXPECT_EQ(reader->skip(2), 2u);
    EXPECT_FALSE(deleted);
    reader->end();
    EXPECT_TRUE(deleted);
  }
}

TEST(RstInputOwningRead, AFailedInnerCreateLeavesTheStorageWithTheCaller) {
  RstTestReportScope reports;
  bool deleted = false;
  // The test keeps ownership throughout, because neither create below is meant to succeed.
  auto storage = std::make_unique<TrackedStorage>(kBytes, &deleted);
  // A line size of 0 makes the inner create fail. The report is expected under
  // RstReadCode::create(), although the reader asked for is RstReadRaw.
  EXPECT_EQ(RstInputOwningRead<RstReadRaw>::create(storage.get(), kRaw, 0u, false, false), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadCode::create()"));
  EXPECT_EQ(RstInputOwningRead<RstReadRaw>::create(nullptr, RstReadRawParam(kRaw, 4, false, false)),
            nullptr);
  EXPECT_FALSE(deleted);
  // Getting 1, the first byte, also shows that the failed create did not move the read position.
  EXPECT_EQ(storage->get(), 1);  // still usable
}

TEST(RstInputOwningRead, CodeReaderDeliversTheStoredBytes) {
  const RstHeader coded(16, 2, 1, 1, RstEncodeType::kMMR);
  bool deleted = false;
  auto* storage = new TrackedStorage(kBytes, &deleted);
  // The second argument is the length of the data, read in 8192-byte blocks.
  RstRead* reader = RstInputOwningRead<RstReadCode>::create(storage, coded, 10u, false);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(RstHeader(*reader).encode_type, RstEncodeType::kMMR);
  const auto blocks = rst_test_read_all(reader);
  // The 10 bytes fit in one 8192-byte block. The number of blocks follows the data length and not
  // the header's height of 2, and the last two bytes of kBytes stay out.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], Bytes(kBytes.begin(), kBytes.begin() + 10));
  reader->end();
  EXPECT_TRUE(deleted);
}

std::function<RstRead*(InputStorage*)> code_reader(const RstHeader& h, int* calls = nullptr,
                                                   int64_t* size = nullptr) {
  // Captures by value, so the header is copied and a temporary one may be passed. The two pointers
  // are copied as pointers, so what they point to must live until the function has run.
  return [=](InputStorage* s) -> RstRead* {
    if (calls) ++*calls;
    if (size) *size = s->size();
    // Here the number is the block size: 10 stored bytes come out as two blocks of 5.
    return RstReadCode::create(s, 5u, h, false);
  };
}

TEST(RstReadProcessBridge, TheNodesBytesBecomeAReaderOfTheirOwn) {
  RstTestLog nodes;
  RstTestSource::Config config;
  config.header = RstHeader(16, 4, 1, 1, RstEncodeType::kMMR);
  config.line_bytes = 4;
  // Chunks of 4, 4 and 2 bytes come back as 5 and 5, so the bridge must join them without keeping
  // their borders.
  config.lines = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}};
  config.log = &nodes;
  RstTestSource* source = RstTestSource::create(config);
  ASSERT_NE(source, nullptr);
  RstRead* reader = RstReadProcessBridge<RstReadCode>::create(source, code_reader(config.header));
  ASSERT_NE(reader, nullptr);
  // The node is gone before the reader is read, so the test must not end it after a successful
  // create.
  EXPECT_EQ(nodes.count("source", "deleted"), 1);  // ended once its bytes were stored
  const auto blocks = rst_test_read_all(reader);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(blocks[1], (Bytes{6, 7, 8, 9, 10}));
  reader->end();
}

TEST(RstReadProcessBridge, ANodeWithoutBytesIsStillEndedAndTheReaderTried) {
  RstTestLog nodes;
  RstTestSource::Config config;
  config.header = RstHeader(16, 4, 1, 1, RstEncodeType::kMMR);
  config.log = &nodes;
  RstTestSource* source = RstTestSource::create(config);
  int calls = 0;
  // Starts at -1 so that the 0 expected below can only come from the function having seen an empty
  // storage.
  int64_t size = -1;
  RstRead* reader =
      RstReadProcessBridge<RstReadCode>::create(source, code_reader(config.header, &calls, &size));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(nodes.count("source", "deleted"), 1);
  // Either outcome is accepted, no reader or one without lines; the node must have been ended in
  // both.
  if (reader) {
    EXPECT_TRUE(rst_test_read_all(reader).empty());
    reader->end();
  }
}

TEST(RstReadProcessBridge, AStorageThatTakesPartOfAChunkLeavesTheNodeWithTheCaller) {
  RstTestReportScope reports;
  RstTestLog nodes;
  RstTestSource::Config config;
  config.header = RstHeader(16, 4, 1, 1, RstEncodeType::kMMR);
  config.line_bytes = 4;
  config.lines = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  config.log = &nodes;
  RstTestSource* source = RstTestSource::create(config);
  // Six bytes take the first 4-byte chunk whole and only 2 bytes of the second, which forces a
  // partial write.
  Bytes room(6);
  ByteArrayOutputStorage storage(room.data(), static_cast<int64_t>(room.size()));
  int calls = 0;
  EXPECT_EQ(RstReadProcessBridge<RstReadCode>::create(source, code_reader(config.header, &calls),
                                                      &storage),
            nullptr);
  EXPECT_TRUE(reports.has_error(-11, "RstReadProcessBridge<Reader>::create()"));
  // The reader function must not run on incomplete data, and the node must still be alive for the
  // test to end it.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(nodes.count("source", "deleted"), 0);
  source->end();
  EXPECT_EQ(nodes.count("source", "deleted"), 1);
}

TEST(RstReadProcessBridge, NullNodeIsABadArgument) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadProcessBridge<RstReadCode>::create(nullptr, code_reader(RstHeader())), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadProcessBridge<Reader>::create()"));
}

}  // namespace

namespace {

// The T.85 instances: a reader that owns the storage of its stream, and the
// bytes of a node that delivers a T.85 stream turned into a reader.
TEST(RstInputOwningRead, T85ReadersOwnTheirStorageAndReadCodedNodes) {
  // Ten pixels take two bytes, with the low 6 bits of the second as padding. These are zero in
  // each row (0xC0 holds two set pixels), since decoded lines are compared byte for byte.
  const Bytes row = {0x81, 0x40};
  const std::vector<Bytes> lines = {row, {0, 0}, {0xFF, 0xC0}, row};
  const RstHeader bilevel(10, 4, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  const Bytes stream = jbig_node_testing::write_t85(bilevel, lines);
  ASSERT_FALSE(stream.empty());

  bool deleted = false;
  auto* storage = new TrackedStorage(stream, &deleted);
  RstRead* owner = RstInputOwningRead<RstReadJBIGT85>::create(storage, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(rst_test_read_all(owner), lines);
  owner->end();
  EXPECT_TRUE(deleted);

  RstTestSource::Config config;
  config.header = RstHeader(10, 4, 1, 1, RstEncodeType::kJBIGT85);
  config.line_bytes = 7;
  // Cuts the stream every 7 bytes without regard to its structure; 20 bytes would give chunks of
  // 7, 7 and 6. The minimum keeps the last chunk inside the stream.
  for (size_t at = 0; at < stream.size(); at += 7) {
    config.lines.emplace_back(stream.begin() + static_cast<long>(at),
                              stream.begin() + static_cast<long>(std::min(at + 7, stream.size())));
  }
  // No reader function is passed here, unlike in the bridge tests above.
  RstRead* reader = RstReadProcessBridge<RstReadJBIGT85>::create(RstTestSource::create(config));
  ASSERT_NE(reader, nullptr);
  RstHeader h;
  reader->header(h);
  EXPECT_EQ(h.width, 10u);
  // The node's header was built without a colour type, yet the reader must report gray_reverse.
  EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
  EXPECT_EQ(rst_test_read_all(reader), lines);
  reader->end();
}

}  // namespace
