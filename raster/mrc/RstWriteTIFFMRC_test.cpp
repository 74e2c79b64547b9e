// The TIFF-FX MRC page writer: the structure of the pages it writes, read
// back with tiffdump and with the test's own IFD parser, and its refusals.
#include "raster/mrc/RstWriteTIFFMRC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstPackBits.h"
#include "raster/core/BitReverseOutput.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/testing/RstMRCWriteTesting.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/testing/TiffReadBack.h"

namespace {

using namespace rst_mrc_write_testing;

// Writes small and A4-sized test pages through the MRC page writer into memory and checks the
// bytes that come out. A page source goes with an option to a writer, which is run to its end. The
// resulting status and file are then read by tiffdump, by the test's own parser, or by both. A
// report scope is opened before the writing starts, because refusals are recognised by their
// status and by the message reported. Tests that write several pages share one multi-page manager
// and end it before reading the bytes. The initializer here registers the formats during static
// initialization, before a test body runs.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

// Tag numbers used as keys into the parsed directories and compared with the raw tag field where a
// test walks an IFD itself.
constexpr uint32_t kNewSubfileType = 254, kImageWidth = 256, kImageLength = 257, kCompression = 259,
                   kPhotometric = 262, kFillOrder = 266, kStripOffsets = 273, kXResolution = 282,
                   kYResolution = 283, kYPosition = 287, kSubIFDs = 330, kStripRowCounts = 559,
                   kImageLayer = 34732;

// A page written and its directories as tiffdump reads them: the page chain,
// and for each SubIFDs entry the chain of that layer's stripes.
struct Dumped {
  // Filled even when nothing was written, so a refusal can be checked by its status; the members
  // below then stay empty.
  Written written;
  std::vector<DumpDirectory> pages;
  std::vector<std::vector<DumpDirectory>> layers;  // per SubIFDs entry of page 0
  // The same bytes read by the test's own parser, which supplies the SubIFDs offsets and raw
  // access to values that tiffdump only prints as text.
  TiffReadBack parsed;
};

// Takes the written page over and reads it twice. An empty file returns early with the status
// kept, so the refusal cases can go through the same path as the successful ones.
Dumped dump(Written written) {
  Dumped d;
  d.written = std::move(written);
  if (d.written.file.empty()) return d;
  RstTestTempDir dir;
  const std::string file = dir.write_file("page.tif", d.written.file);
  // Starts at a failing value, so an exit code that was never stored cannot pass for 0.
  int code = -1;
  d.pages = tiffdump(file, 0, dir.path(), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(d.parsed.parse(d.written.file));
  // The loop below indexes page 0, which does not exist when the parse found no page.
  if (d.parsed.pages.empty()) return d;
  // SubIFDs holds one offset per layer, not per stripe: mode 0 gives two entries, background then
  // foreground, and modes 1 and 2 give one. Later stripes are reached only by following the
  // next-IFD fields from that offset.
  for (uint32_t offset : d.parsed.pages[0].values(kSubIFDs)) {
    d.layers.push_back(tiffdump(file, offset, dir.path(), &code));
    EXPECT_EQ(code, 0);
    // tiffdump starts at the offset SubIFDs holds: the first stripe IFD.
    EXPECT_TRUE(!d.layers.back().empty() && d.layers.back()[0].offset == offset);
  }
  return d;
}

// Every layer chain: stripes numbered from 1 under the layer's number, the
// last one ending the chain.
void expect_layer_chain(const std::vector<DumpDirectory>& chain, uint32_t layer, size_t stripes) {
  // Checked first and fatally, so the loop cannot index past a chain that came out too short.
  ASSERT_EQ(chain.size(), stripes);
  for (size_t i = 0; i < stripes; ++i) {
    // tiffdump prints the two values separated by a space, so the second foreground stripe reads
    // "3 2".
    EXPECT_EQ(chain[i].value(kImageLayer), std::to_string(layer) + " " + std::to_string(i + 1));
    // The expected subfile type depends on the length of the chain: a layer in a single stripe
    // carries 16, while the stripes of a divided layer carry 0.
    EXPECT_EQ(chain[i].value(kNewSubfileType), stripes == 1 ? "16" : "0");
  }
  EXPECT_EQ(chain.back().next, 0u);
}

// Returns a page the caller owns until a writer is created over it; when creation fails, the
// caller still has to end it.
RstRead* rgb_source(uint32_t width, uint32_t height, uint32_t seed = 1) {
  return page_source(rgb_page(width, height, seed), RstColorType::rgb());
}

TEST(RstWriteTIFFMRCTest, PagesOfTheMRCWritingTable) {
  // The write is kept as a function rather than a finished result, so that it runs inside the
  // loop, after that case's report scope has been opened.
  struct Case {
    const char* name;
    std::function<Dumped()> write;
    std::function<void(const Dumped&, const RstTestReportScope&)> check;
  };
  const std::vector<Case> cases = {
      {"a 1-bit page is refused",
       [] {
         // The arguments are the layer mode, X and Y resolution, rows per strip, the mask,
         // background and foreground codings, then the background and foreground reductions.
         const RstWriteTIFFMRCOption option(1, 300, 300, 0, nullptr, nullptr, nullptr, 1, 1);
         RstTestSource* page = RstTestSource::create(
             RstHeader(64, 8, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse()));
         return dump(write_page(page, &option));
       },
       [](const Dumped& d, const RstTestReportScope& reports) {
         EXPECT_EQ(d.written.status, -1000);
         EXPECT_TRUE(d.written.file.empty());
         EXPECT_TRUE(reports.has_error(-3, "RstWriteTIFFMRC::create()."));
       }},
      {"A4 at 300 dpi, mask and foreground at half resolution",
       [] {
         // Zero rows per strip puts this page in a single strip, hence one foreground stripe. The
         // last argument halves the foreground: 2480 x 3508 at 300 dpi becomes 1240 x 1754 at 150
         // dpi.
         const RstWriteTIFFMRCOption option(1, 300, 300, 0, nullptr, nullptr, nullptr, 1, 2);
         return dump(write_page(rgb_source(2480, 3508), &option));
       },
       [](const Dumped& d, const RstTestReportScope&) {
         EXPECT_EQ(d.written.status, 1);
         ASSERT_EQ(d.pages.size(), 1u);
         const DumpDirectory& mask = d.pages[0];
         EXPECT_EQ(mask.value(kNewSubfileType), "18");
         EXPECT_EQ(mask.value(kImageLayer), "2 1");
         EXPECT_EQ(mask.counts.at(kSubIFDs), 1u);
         EXPECT_EQ(mask.value(kImageWidth), "2480");
         EXPECT_EQ(mask.value(kImageLength), "3508");
         EXPECT_EQ(mask.value(kCompression), "1");
         EXPECT_EQ(mask.value(kPhotometric), "0");
         ASSERT_EQ(d.layers.size(), 1u);
         expect_layer_chain(d.layers[0], 3, 1);
         const DumpDirectory& fore = d.layers[0][0];
         EXPECT_EQ(numbers(fore.value(kXResolution)), std::vector<double>{150});
         EXPECT_EQ(numbers(fore.value(kYResolution)), std::vector<double>{150});
         EXPECT_EQ(numbers(fore.value(kYPosition)), std::vector<double>{0});
         EXPECT_EQ(fore.value(kCompression), "1");
         EXPECT_EQ(fore.value(kImageWidth), "1240");
         EXPECT_EQ(fore.value(kImageLength), "1754");
       }},
      {"three layers in strips of 1000, 1000 and 1508 rows",
       [] {
         RstWriteTIFFMRCOption option(0, 300, 300, 0, nullptr, nullptr, nullptr, 1, 1);
         // Explicit strip heights, which add up to the page: 1000 + 1000 + 1508 = 3508. Their
         // inequality is what makes the StripRowCounts check below meaningful.
         option.strip_row_counts = {1000, 1000, 1508};
         return dump(write_page(rgb_source(256, 3508, 2), &option));
       },
       [](const Dumped& d, const RstTestReportScope&) {
         EXPECT_EQ(d.written.status, 1);
         ASSERT_EQ(d.pages.size(), 1u);
         EXPECT_EQ(d.pages[0].counts.at(kStripOffsets), 3u);
         EXPECT_EQ(d.pages[0].value(kStripRowCounts), "1000 1000 1508");
         ASSERT_EQ(d.layers.size(), 2u);
         expect_layer_chain(d.layers[0], 1, 3);
         expect_layer_chain(d.layers[1], 3, 3);
         for (const auto& chain : d.layers) {
           // Tops in inches: the stripes start at rows 0, 1000 and 2000, which at 300 dpi is 0,
           // 3.3333 and 6.6667.
           const std::vector<double> tops{0, 1000.0 / 300, 2000.0 / 300};
           for (size_t i = 0; i < chain.size(); ++i) {
             const std::vector<double> y = numbers(chain[i].value(kYPosition));
             ASSERT_EQ(y.size(), 1u);
             // Compared with a tolerance because thirds have no exact decimal or double form; the
             // exact value is checked on the stored fraction further down.
             EXPECT_NEAR(y[0], tops[i], 1e-5);
             EXPECT_EQ(chain[i].value(kImageLength), i == 2 ? "1508" : "1000");
           }
         }
         // The second stripe's top is 1000/300 inch exactly.
         const TiffReadBack& f = d.parsed;
         // The first background stripe's next-IFD field is the offset of the second one's IFD.
         const uint32_t second = d.layers[0][0].next;
         const uint32_t count = f.u16(second);
         for (uint32_t e = 0; e < count; ++e) {
           // An IFD is a 16-bit entry count followed by 12-byte entries, so entry e starts 2 + 12
           // * e bytes in, with its tag first and its value field 8 bytes later.
           const size_t at = second + 2 + 12 * e;
           if (f.u16(at) != kYPosition) continue;
           // A RATIONAL takes 8 bytes and does not fit the 4-byte value field, which therefore
           // holds the offset of the numerator and denominator.
           const uint32_t value = f.u32(at + 8);
           // Cross-multiplied to avoid division: a stored 10/3 gives 10 * 300 = 3 * 1000. The
           // 64-bit operands keep large numerators from wrapping.
           EXPECT_EQ(uint64_t{f.u32(value)} * 300, uint64_t{f.u32(value + 4)} * 1000);
         }
       }},
      {"unequal resolutions are refused",
       [] {
         const RstWriteTIFFMRCOption option(0, 300, 200, 0, nullptr, nullptr, nullptr, 1, 1);
         return dump(write_page(rgb_source(64, 32), &option));
       },
       [](const Dumped& d, const RstTestReportScope& reports) {
         EXPECT_EQ(d.written.status, -1000);
         EXPECT_TRUE(reports.has_error(
             -2, "RstEncodeAndWriteTIFFMRC::create() - X resolution != Y resolution."));
       }},
      {"a layer mode outside 0 to 2 is refused",
       [] {
         RstWriteTIFFMRCOption option(0, 300, 300, 0, nullptr, nullptr, nullptr, 1, 1);
         option.layer_mode = 3;
         return dump(write_page(rgb_source(64, 32), &option));
       },
       [](const Dumped& d, const RstTestReportScope& reports) {
         EXPECT_EQ(d.written.status, -1000);
         EXPECT_TRUE(d.written.file.empty());
         EXPECT_TRUE(
             reports.has_error(-2, "RstEncodeAndWriteTIFFMRC::create() - invalid layer mode."));
       }},
      {"a PackBits mask is refused before anything is written",
       [] {
         RstWriteTIFFMRCOption option(1, 300, 300, 0, nullptr, nullptr, nullptr, 1, 1);
         option.set_compression(RstTIFF6Types::kCompressionPackBits);
         return dump(write_page(rgb_source(64, 32), &option));
       },
       [](const Dumped& d, const RstTestReportScope& reports) {
         EXPECT_EQ(d.written.status, -1000);
         EXPECT_TRUE(d.written.file.empty());
         // The code expected here is 0, unlike the negative codes of the other refusals, so the
         // text is what identifies it.
         EXPECT_TRUE(reports.has_error(
             0, "RstEncodeAndWriteTIFFMRC::create_encoder() - invalid compression is specified"));
       }},
      {"a second page of one file",
       [] {
         MemoryOutputStorage out;
         // 0x4949 is the TIFF byte order mark "II", little-endian. The manager is declared after
         // the storage it writes to, so it is also destroyed before it.
         std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
             RstWriteTIFFMultiPageManager::create(&out, 2, 0x4949));
         const RstWriteTIFFMRCOption option(1, 300, 300, 0, nullptr, nullptr, nullptr, 1, 1);
         Written w;
         for (uint32_t seed : {1u, 2u}) {
           RstRead* page = rgb_source(80, 60, seed);
           RstWrite* writer = RstWriteTIFF::create(page, manager.get(), &option);
           // Without a writer nobody has taken the page over, so it is ended here.
           if (writer == nullptr) RstEnd()(page);
           w.status = std::min(w.status == -1000 ? 1 : w.status, run_writer(writer));
         }
         // The manager ends before the bytes are copied, so whatever it writes on ending is
         // included.
         manager.reset();
         w.file = bytes_of(out);
         return dump(std::move(w));
       },
       [](const Dumped& d, const RstTestReportScope&) {
         EXPECT_EQ(d.written.status, 1);
         ASSERT_EQ(d.pages.size(), 2u);
         EXPECT_EQ(d.pages[0].value(kImageLayer), "2 1");
         EXPECT_EQ(d.pages[1].value(kImageLayer), "2 2");
         EXPECT_EQ(d.pages[1].value(kNewSubfileType), "18");
         EXPECT_EQ(d.pages[1].counts.at(kSubIFDs), 1u);
       }},
      {"a plain option that marks an MRC mask gets the MRC defaults",
       [] {
         RstWriteTIFFOption plain(200, 200, RstEncodeType::kMMR);
         // These two fields mark the page as an MRC mask, yet the object remains a plain option
         // without layer settings, so the writer has to supply those.
         plain.new_subfile_type = 18;
         plain.image_layer = {2, 0};
         return dump(write_page(rgb_source(120, 90), &plain));
       },
       [](const Dumped& d, const RstTestReportScope&) {
         // Mode 1 at its defaults: the foreground at full resolution.
         EXPECT_EQ(d.written.status, 1);
         ASSERT_EQ(d.pages.size(), 1u);
         EXPECT_EQ(d.pages[0].value(kCompression), "4");
         ASSERT_EQ(d.layers.size(), 1u);
         expect_layer_chain(d.layers[0], 3, 1);
         EXPECT_EQ(numbers(d.layers[0][0].value(kXResolution)), std::vector<double>{200});
       }},
      {"mask and background at a quarter resolution in strips of 30 rows",
       [] {
         // 90 rows in strips of 30 make three background stripes. The reduction by 4 turns 200
         // pixels at 400 dpi into 50 at 100 dpi.
         const RstWriteTIFFMRCOption option(2, 400, 400, 30, nullptr, nullptr, nullptr, 4, 1);
         return dump(write_page(rgb_source(200, 90, 4), &option));
       },
       [](const Dumped& d, const RstTestReportScope& reports) {
         EXPECT_EQ(d.written.status, 1);
         // 30 rows at a quarter are 7.5: the stripes come back as 32 rows.
         int warnings = 0;
         for (const auto& m : reports.messages()) {
           // Adds 1 for a message matching in both code and text. A scaled height of 8 gives back
           // 8 * 4 = 32 rows instead of 30, once for each of the three stripes.
           warnings += m.code == 202 &&
                       m.text ==
                           "create_children_vector() in writetiffmrc - child's height will not "
                           "be the same as original.";
         }
         EXPECT_EQ(warnings, 3);
         // The height mismatch is only a warning: the page completes and no error may be reported
         // with it.
         EXPECT_TRUE(reports.errors().empty());
         ASSERT_EQ(d.layers.size(), 1u);
         expect_layer_chain(d.layers[0], 1, 3);
         for (const DumpDirectory& stripe : d.layers[0]) {
           EXPECT_EQ(numbers(stripe.value(kXResolution)), std::vector<double>{100});
           EXPECT_EQ(stripe.value(kImageWidth), "50");
           EXPECT_EQ(stripe.value(kImageLength), "8");  // 7.5 rounded
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scope for each case, opened before the write, so the check sees the messages of its
    // own case.
    RstTestReportScope reports;
    const Dumped d = c.write();
    c.check(d, reports);
  }
}

// The mask strips of a page written with a mask coding and FillOrder.
std::vector<std::vector<uint8_t>> mask_strips(const RstCodingOption* mask, uint32_t fill_order) {
  // Strips of 16 rows divide the 40-row page into 16, 16 and 8, which covers a short last strip as
  // well.
  RstWriteTIFFMRCOption option(1, 200, 200, 16, mask, nullptr, nullptr, 1, 1);
  option.fill_order = fill_order;
  const Written w = write_page(rgb_source(150, 40, 7), &option);
  EXPECT_EQ(w.status, 1);
  TiffReadBack f;
  EXPECT_TRUE(f.parse(w.file));
  if (f.pages.empty()) return {};
  EXPECT_EQ(f.pages[0].value(kFillOrder), fill_order);
  return f.strips(0);
}

// Writes the same page, with the same seed, under both fill orders, so the strips may differ only
// in bit order. The MMR pass shows that the reversal applies to the coded bytes, not to the pixels
// before coding.
TEST(RstWriteTIFFMRCTest, FillOrderTwoReversesTheMaskStripsBits) {
  const RstMMROption mmr(true, false, false);
  // The casts give both list elements one type; nullptr and an RstMMROption pointer alone would
  // not let the list's type be deduced.
  for (const RstCodingOption* coding :
       {static_cast<const RstCodingOption*>(nullptr), static_cast<const RstCodingOption*>(&mmr)}) {
    SCOPED_TRACE(coding ? "MMR" : "uncompressed");
    const auto plain = mask_strips(coding, 1);
    const auto reversed = mask_strips(coding, 2);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(reversed.size(), plain.size());
    for (size_t s = 0; s < plain.size(); ++s) {
      // Reversal works within each byte, for example 0x01 to 0x80, so the strip length must not
      // change.
      ASSERT_EQ(reversed[s].size(), plain[s].size());
      for (size_t i = 0; i < plain[s].size(); ++i) {
        EXPECT_EQ(reversed[s][i], kRstBitReverseTable[plain[s][i]]);
      }
    }
    // Only uncompressed strips have a size known in advance: 150 one-bit pixels need 18.75 bytes,
    // rounded up to 19 per line.
    if (coding == nullptr) {
      // Top-down lines of 19 bytes.
      EXPECT_EQ(plain[0].size(), 16u * 19);
      EXPECT_EQ(plain[2].size(), 8u * 19);
    }
  }
}

TEST(RstWriteTIFFMRCTest, PagesOfOneFileNumberTheirMasks) {
  RstTestReportScope reports;
  MemoryOutputStorage out;
  std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
      RstWriteTIFFMultiPageManager::create(&out, 2, 0x4949));
  ASSERT_NE(manager, nullptr);
  // Three layers in strips of 40 rows: 100 rows give 40, 40 and 20, and halving leaves whole
  // heights of 20, 20 and 10.
  const RstWriteTIFFMRCOption option(0, 300, 300, 40, nullptr, nullptr, nullptr, 2, 2);
  for (uint32_t seed : {1u, 2u}) {
    RstRead* page = rgb_source(96, 100, seed);
    RstWrite* writer = RstWriteTIFF::create(page, manager.get(), &option);
    if (writer == nullptr) RstEnd()(page);
    EXPECT_EQ(run_writer(writer), 1);
  }
  manager.reset();
  TiffReadBack f;
  ASSERT_TRUE(f.parse(bytes_of(out)));
  ASSERT_EQ(f.pages.size(), 2u);
  for (uint32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(f.pages[p].values(kImageLayer), (std::vector<uint32_t>{2, p + 1}));
    // Each page's SubIFDs reach its own layers: background then foreground.
    const std::vector<uint32_t>& sub = f.pages[p].values(kSubIFDs);
    ASSERT_EQ(sub.size(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
      // Loaded by hand instead of through parse(), because it serves only to read numbers at a
      // SubIFDs offset. The byte order has to be set to match the 0x4949 given to the manager.
      TiffReadBack layer;
      layer.bytes = f.bytes;
      layer.little_endian = true;
      const uint32_t count = layer.u16(sub[k]);
      ASSERT_GT(count, 0u);
      // Without this flag a directory lacking ImageLayer would run through the loop with nothing
      // checked.
      bool found = false;
      for (uint32_t e = 0; e < count; ++e) {
        const size_t at = sub[k] + 2 + 12 * e;
        if (layer.u16(at) != kImageLayer) continue;
        // ImageLayer has two 32-bit values, 8 bytes together, so the entry holds their offset
        // rather than the values.
        const uint32_t values = layer.u32(at + 8);
        EXPECT_EQ(layer.u32(values), k == 0 ? 1u : 3u);
        // Stripe 1, since SubIFDs must lead to the start of a layer's chain.
        EXPECT_EQ(layer.u32(values + 4), 1u);
        found = true;
      }
      EXPECT_TRUE(found);
    }
  }
  EXPECT_TRUE(reports.errors().empty());
}

// Puts a failing page between two good ones on one manager. The file must end up with just the
// good pages, linked to each other and numbered without a gap.
TEST(RstWriteTIFFMRCTest, AFailingPageIsTakenBackOutOfTheFile) {
  // A sub-sampling code the JPEG coder does not know: the layer's stripe
  // writer cannot be created.
  const RstEncodeJPEGOption unknown_sampling(75, 0x13301330);
  struct FailCase {
    const char* name;
    // Rows the page delivers of its 60 (the mask fails in its second strip).
    uint32_t rows;
    const RstCodingOption* foreground;
  };
  // With strips of 20 rows, 35 delivered rows complete the first strip and run out in the second,
  // which needs rows 20 to 39. The other case delivers the whole page and fails in the foreground
  // coding.
  for (const FailCase& c : {FailCase{"the page ends early", 35, nullptr},
                            FailCase{"a stripe writer cannot be made", 60, &unknown_sampling}}) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    MemoryOutputStorage out;
    std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
        RstWriteTIFFMultiPageManager::create(&out, 0, 0x4949));
    ASSERT_NE(manager, nullptr);
    const RstWriteTIFFMRCOption good(1, 300, 300, 20, nullptr, nullptr, nullptr, 1, 1);
    const RstWriteTIFFMRCOption failing(1, 300, 300, 20, nullptr, nullptr, c.foreground, 1, 1);
    EXPECT_EQ(run_writer(RstWriteTIFF::create(rgb_source(64, 60, 1), manager.get(), &good)), 1);
    {
      const Image image = rgb_page(64, 60, 2);
      RstTestSource::Config config;
      // The header promises 60 rows whatever the case delivers, so a short page is noticed only
      // while it is being written.
      config.header = RstHeader(64, 60, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
      for (uint32_t y = 0; y < c.rows; ++y) config.lines.push_back(image.row(y));
      RstRead* page = RstTestSource::create(std::move(config));
      // The page starts: its IFD is in the file before it fails.
      RstWrite* writer = RstWriteTIFF::create(page, manager.get(), &failing);
      // Not fatal, so that the next line can still end the page when there is no writer.
      EXPECT_NE(writer, nullptr);
      if (writer == nullptr) RstEnd()(page);
      const int status = run_writer(writer);
      EXPECT_LE(status, 0);
      // -1000 is the status seen when no writer was created; ruling it out shows that the page
      // failed while running.
      EXPECT_NE(status, -1000);
    }
    // A page written after the failure shows that the manager can still extend the chain.
    EXPECT_EQ(run_writer(RstWriteTIFF::create(rgb_source(64, 60, 3), manager.get(), &good)), 1);
    manager.reset();
    TiffReadBack f;
    ASSERT_TRUE(f.parse(bytes_of(out)));
    // The failed page is not in the chain; the pages around it are.
    ASSERT_EQ(f.pages.size(), 2u);
    EXPECT_EQ(f.pages[0].values(kImageLayer), (std::vector<uint32_t>{2, 1}));
    // The third page is numbered 2, not 3, so the failed page does not use up a page number.
    EXPECT_EQ(f.pages[1].values(kImageLayer), (std::vector<uint32_t>{2, 2}));
    EXPECT_FALSE(reports.errors().empty());
  }
}

}  // namespace
