/*
 * Drives the factory with fake formats in rows 2 to 4, whose probes record the position they start
 * from and whose creator counts its calls. The fixture clears that shared record before each test,
 * fills the rows and empties them afterwards. Tests then compare the record with the reports
 * collected in a scope, and the fixture checks that no header is left over.
 */
#include "raster/readers/RstReadRaster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstMakePrivateHeader.h"

namespace {

// The comma expression registers the formats during static initialization, before a fixture takes
// over rows 2 to 4. Registering later would overwrite the fakes, since the last registration of a
// row wins.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

// A format whose header is the byte at the storage's position: 'A' accepts,
// 'W' accepts with warning 7, 'E' is damaged (-5), anything else is not it.
struct ByteHeader : RstPrivateHeader {
  explicit ByteHeader(InputStorage& storage) {
    const int c = storage.get();
    status = c == 'A' ? 1 : c == 'W' ? 7 : c == 'E' ? RST_STATUS_NOT_POSSIBLE : RST_STATUS_BAD_DATA;
    ++alive;
  }
  ~ByteHeader() override { --alive; }
  int status;
  // Headers built and not yet destroyed. TearDown expects 0, which shows that neither the factory
  // nor a probe that throws leaves one behind.
  static inline int alive = 0;
};

// What the fake formats saw.
struct Seen {
  std::vector<int64_t> probe_positions;
  int creates = 0;
  bool fail_create = false;
};
Seen seen;

RstPrivateHeader* byte_probe(InputStorage* storage, unsigned) {
  // Noted before the header reads its byte, so this is the position that the factory restored and
  // not the one after it.
  seen.probe_positions.push_back(storage->tell());
  return rst_make_private_header<ByteHeader>(storage, "ByteFormat");
}

RstRead* byte_create(InputStorage*, RstPrivateHeader* header) {
  ++seen.creates;
  EXPECT_NE(header, nullptr);
  if (seen.fail_create) return nullptr;
  RstTestSource::Config config;
  // One pixel of 8 bits: the whole image is the line {42}, by which a test recognises this
  // creator's reader.
  config.header = RstHeader(1, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  config.lines = {{42}};
  return RstTestSource::create(std::move(config));
}

// A probe that moves the storage and never accepts.
RstPrivateHeader* wandering_probe(InputStorage* storage, unsigned) {
  seen.probe_positions.push_back(storage->tell());
  // Leaves the storage somewhere else on purpose. If the factory did not seek back, the next probe
  // would record 1 and not the start position.
  storage->seek(1);
  return nullptr;
}

constexpr RstReadRasterFormat kWandering{2, wandering_probe, byte_create};
constexpr RstReadRasterFormat kByte{3, byte_probe, byte_create};
// Shares its probe with kByte but sits one row later, so a recorded call from it shows that the
// search went on after kByte.
constexpr RstReadRasterFormat kByteLate{4, byte_probe, byte_create};

class FactoryTest : public testing::Test {
 protected:
  void SetUp() override {
    seen = Seen{};
    RstReadRaster::register_format(&kWandering);
    RstReadRaster::register_format(&kByte);
    RstReadRaster::register_format(&kByteLate);
  }
  void TearDown() override {
    for (unsigned order : {2u, 3u, 4u}) RstReadRaster::unregister_format(order);
    EXPECT_EQ(ByteHeader::alive, 0);
  }
};

TEST_F(FactoryTest, EveryProbeStartsWhereTheStorageWasAndTheFirstAcceptanceIsFinal) {
  const std::string data = "xxA";
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  storage.seek(2);
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, 1));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(rst_test_read_all(reader.get()), (std::vector<std::vector<uint8_t>>{{42}}));
  // The wandering probe and the first byte probe ran from position 2; the
  // later byte format was never asked.
  EXPECT_EQ(seen.probe_positions, (std::vector<int64_t>{2, 2}));
  EXPECT_EQ(seen.creates, 1);
  // The header of 'A' has status 1, which is accepted without even a warning.
  EXPECT_TRUE(reports.messages().empty());
}

TEST_F(FactoryTest, AFailingCreatorEndsTheSearchWithoutAFurtherReport) {
  const std::string data = "A";
  ByteArrayInputStorage storage(data.data(), 1);
  seen.fail_create = true;
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(&storage, 1), nullptr);
  EXPECT_EQ(seen.creates, 1);
  // The two entries are the wandering probe and kByte. A third would mean that the null result of
  // the creator had sent the search on to kByteLate.
  EXPECT_EQ(seen.probe_positions.size(), 2u);
  EXPECT_TRUE(reports.errors().empty());
}

TEST_F(FactoryTest, ProbesJudgeTheStatusOfTheirHeader) {
  struct Case {
    const char* data;
    bool accepted;
    int reported;  // 0 for none
  };
  const Case cases[] = {
      {"A", true, 0}, {"W", true, 7}, {"E", false, RST_STATUS_NOT_POSSIBLE}, {"z", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // The length of 1 shows each header its own byte and not the terminating zero.
    ByteArrayInputStorage storage(c.data, 1);
    RstTestReportScope reports;
    std::unique_ptr<ByteHeader> h(rst_make_private_header<ByteHeader>(&storage, "ByteFormat"));
    EXPECT_EQ(h != nullptr, c.accepted);
    const auto messages = reports.messages();
    if (c.reported == 0) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].code, c.reported);
      EXPECT_EQ(messages[0].text, "ByteFormat");
    }
  }
  RstTestReportScope reports;
  // The header's constructor takes a reference, so a null storage has to be refused before a
  // header is built.
  EXPECT_EQ(rst_make_private_header<ByteHeader>(nullptr, "ByteFormat"), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "ByteFormat"));
}

TEST_F(FactoryTest, DataNoFormatTakesGivesOneReport) {
  const std::string data = "nothing known";
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(&storage, 1), nullptr);
  // TIFF, the wandering probe and both byte probes were asked.
  EXPECT_EQ(seen.probe_positions.size(), 3u);
  // The byte 'n' is quietly refused by both byte probes, so the one error is the factory's own,
  // made after the last row.
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, "RstReadRaster::create()"));
}

TEST_F(FactoryTest, AnExceptionFromAProbeLeavesNoHeaderBehind) {
  const std::string data = "E";
  ByteArrayInputStorage storage(data.data(), 1);
  // With true the scope lets an error report throw. The header of 'E' already exists when its
  // status is reported, so the count in TearDown shows whether it was destroyed on the way out.
  RstTestReportScope reports(true);
  EXPECT_THROW(RstReadRaster::create(&storage, 1), RstStatus);
}

}  // namespace
