// The JFIF and JPEG fax headers and probes on cjpeg streams whose application
// segments the tests set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"

namespace {

// The streams are made once for the suite and shared by its tests. Treat them as read-only: a test
// that damages a stream works on a copy, otherwise the change would reach the tests that run after
// it.
class JPEGProbeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    color_ = new JPEGBytes(jpeg_test_cjpeg(jpeg_test_photo(40, 24, 3, 7), "", dir));
    gray_ = new JPEGBytes(jpeg_test_cjpeg(jpeg_test_photo(40, 24, 1, 7), "", dir));
    progressive_ =
        new JPEGBytes(jpeg_test_cjpeg(jpeg_test_photo(40, 24, 3, 7), "-progressive", dir));
  }
  static void TearDownTestSuite() {
    delete color_;
    delete gray_;
    delete progressive_;
  }
  void SetUp() override {
    ASSERT_FALSE(color_->empty()) << "cjpeg";
    ASSERT_FALSE(gray_->empty()) << "cjpeg";
    ASSERT_FALSE(progressive_->empty()) << "cjpeg";
  }

  // The stream without its own APPn segments, with `apps` in their place.
  static JPEGBytes with_apps(const JPEGBytes& s, std::initializer_list<JPEGBytes> apps) {
    // The APP0 that cjpeg writes by itself would compete with the segments under test, so it is
    // removed first.
    JPEGBytes out = jpeg_without(s, {0xE0, 0xE1, 0xE2});
    JPEGBytes all;
    // Joined before inserting: putting them behind SOI one at a time would reverse their order,
    // and some tests turn on that order.
    for (const JPEGBytes& a : apps) all.insert(all.end(), a.begin(), a.end());
    return jpeg_insert_after_soi(out, all);
  }

  static JPEGBytes* color_;
  static JPEGBytes* gray_;
  static JPEGBytes* progressive_;
};

JPEGBytes* JPEGProbeTest::color_ = nullptr;
JPEGBytes* JPEGProbeTest::gray_ = nullptr;
JPEGBytes* JPEGProbeTest::progressive_ = nullptr;

template <class H>
using Held = RstPrivateHeaderPtr<H>;

// The storage is a local that ends with this function while the header lives on, so callers may
// look only at what the header has already parsed.
Held<RstReadJFIFHeader> jfif_probe(const JPEGBytes& s) {
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  Held<RstReadJFIFHeader> h(RstReadJFIF::private_header(&storage));
  // An accepted probe must leave the storage at its start, so that the next reader can begin at
  // SOI. The position after a refusal is not checked.
  if (h) {
    EXPECT_EQ(storage.tell(), 0);
  }
  return h;
}

Held<RstReadJPEGFaxHeader> fax_probe(const JPEGBytes& s) {
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  Held<RstReadJPEGFaxHeader> h(RstReadJPEGFax::private_header(&storage));
  if (h) {
    EXPECT_EQ(storage.tell(), 0);
  }
  return h;
}

std::vector<int> codes(const RstTestReportScope& r) {
  std::vector<int> out;
  for (const auto& m : r.messages()) out.push_back(m.code);
  return out;
}

TEST_F(JPEGProbeTest, JFIFDensityGivesDotsPerInch) {
  struct Case {
    uint8_t units;
    uint16_t density;
    int dpi;
    std::vector<int> reports;
  };
  // Units 1 are dots per inch, taken as they are. Units 2 are dots per centimetre: 118 * 2.54 =
  // 299.72, rounded to 300. Units 0 give only an aspect ratio, so the resolution is 0 and warning
  // 100 is reported.
  const Case cases[] = {{1, 300, 300, {}}, {2, 118, 300, {}}, {0, 300, 0, {100}}, {1, 72, 72, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << int{c.units} << " density " << c.density);
    RstTestReportScope reports;
    auto h = jfif_probe(with_apps(*color_, {jpeg_jfif(1, c.units, c.density, c.density)}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->x_resolution(), c.dpi);
    EXPECT_EQ(h->y_resolution(), c.dpi);
    EXPECT_EQ(codes(reports), c.reports);
    EXPECT_EQ(h->color_type(), RstColorType::ycbcr());
    EXPECT_EQ(h->rst_header().width, 40u);
    EXPECT_EQ(h->rst_header().samples_per_pixel, 3u);
  }
}

TEST_F(JPEGProbeTest, TheToolsOwnJFIFSegmentIsAccepted) {
  auto h = jfif_probe(*color_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->jfif.version_major, 1);
  EXPECT_EQ(h->jfif.thumbnail_kind, 0);
  auto p = jfif_probe(*progressive_);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->frame_header.marker, 0xFFC2u);
}

TEST_F(JPEGProbeTest, JFIFVersionTwoIsPlainJPEG) {
  const JPEGBytes s = with_apps(*color_, {jpeg_jfif(2, 1, 300, 300)});
  RstTestReportScope reports;
  EXPECT_FALSE(jfif_probe(s));
  EXPECT_FALSE(fax_probe(s));
  EXPECT_TRUE(reports.messages().empty());
  // The plain header still accepts the same stream but takes nothing from the version 2 segment:
  // no colour type, and resolution 0 although the segment says 300.
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  Held<RstReadJPEGHeader> plain(RstReadJPEGHeader::check(new RstReadJPEGHeader(storage, true)));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->color_type(), nullptr);
  EXPECT_EQ(plain->x_resolution(), 0);
}

TEST_F(JPEGProbeTest, TheLastJFIFOrJFXXSegmentDecides) {
  struct Case {
    const char* name;
    JPEGBytes jfxx;
    bool accepted;
    int kind;
  };
  // Extension code 0x11, width 2, height 1, then 256 RGB triples of ascending bytes and one
  // palette index per pixel, 5 and 9.
  JPEGBytes palette{0x11, 2, 1};
  for (int i = 0; i < 256 * 3; ++i) palette.push_back(static_cast<uint8_t>(i));
  palette.insert(palette.end(), {5, 9});
  // RGBWithoutSizes ends after a single size byte. ShortPalette has 2 bytes behind its sizes where
  // a 1 x 1 palette thumbnail needs 768 + 1.
  const Case cases[] = {
      {"BadCode", {0x12, 1, 1, 0, 0, 0}, false, 0},
      {"JPEGThumbnail", {0x10, 0xFF, 0xD8, 0xFF, 0xD9}, true, 0x10},
      {"RGBThumbnail", {0x13, 1, 1, 7, 8, 9}, true, 0x13},
      {"RGBWithoutSizes", {0x13, 1}, false, 0x13},
      {"Palette", palette, true, 0x11},
      {"ShortPalette", {0x11, 1, 1, 0, 0}, false, 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    // The zero ends the "JFXX" identifier; the extension code follows it.
    JPEGBytes rest{0};
    rest.insert(rest.end(), c.jfxx.begin(), c.jfxx.end());
    auto h = jfif_probe(with_apps(*color_, {jpeg_jfif(1, 1, 200, 200), jpeg_app(0, "JFXX", rest)}));
    EXPECT_TRUE(reports.messages().empty());
    ASSERT_EQ(static_cast<bool>(h), c.accepted);
    if (!h) continue;
    EXPECT_EQ(h->jfif.thumbnail_kind, c.kind);
    // The density still comes from the JFIF segment in front; the extension does not disturb it.
    EXPECT_EQ(h->x_resolution(), 200);
    ASSERT_TRUE(h->jfif.thumbnail_data);
    if (c.kind == 0x10) {
      EXPECT_EQ(h->jfif.thumbnail_data->size(), 4);
    }
    if (c.kind == 0x13) {
      EXPECT_EQ(h->jfif.thumbnail_data->size(), 3);
    }
    if (c.kind == 0x11) {
      ASSERT_TRUE(h->jfif.palette);
      EXPECT_EQ(h->jfif.palette->value(1, 0), 3u);
      // Entry 255, component 2 is byte 255 * 3 + 2 = 767 of the palette, which the uint8_t cast
      // above wrapped to 255.
      EXPECT_EQ(h->jfif.palette->value(255, 2), (255u * 3 + 2) & 0xFF);
      EXPECT_EQ(h->jfif.thumbnail_data->size(), 2);
    }
  }
}

TEST_F(JPEGProbeTest, ExifOnlyStreamIsRefusedSilentlyByBoth) {
  // The two zeros belong to the identifier. They are appended as characters because a literal
  // holding them would be cut at the first one.
  const JPEGBytes s = with_apps(*color_, {jpeg_app(1, std::string("Exif") + '\0' + '\0', {})});
  RstTestReportScope reports;
  EXPECT_FALSE(jfif_probe(s));
  EXPECT_FALSE(fax_probe(s));
  EXPECT_TRUE(reports.messages().empty());
}

TEST_F(JPEGProbeTest, G3FaxCountsOnlyAsTheFirstApplicationSegment) {
  struct Case {
    const char* name;
    JPEGBytes stream;
    bool accepted;
  };
  // The first two streams differ only in the order of their segments. In NoResolution the payload
  // is just the version, 7 * 256 + 202 = 1994, with nothing left for the resolution.
  const Case cases[] = {
      {"First", with_apps(*color_, {jpeg_g3fax(1994, 200), jpeg_jfif(1, 1, 72, 72)}), true},
      {"AfterJFIF", with_apps(*color_, {jpeg_jfif(1, 1, 72, 72), jpeg_g3fax(1994, 200)}), false},
      {"Version1995", with_apps(*color_, {jpeg_g3fax(1995, 200)}), false},
      {"NoResolution", with_apps(*color_, {jpeg_app(1, std::string("G3FAX") + '\0', {7, 202})}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    auto h = fax_probe(c.stream);
    EXPECT_TRUE(reports.messages().empty());
    ASSERT_EQ(static_cast<bool>(h), c.accepted);
    if (!h) continue;
    // 200 is the fax segment's value; the JFIF segment behind it says 72 and must not win.
    EXPECT_EQ(h->x_resolution(), 200);
    EXPECT_EQ(h->y_resolution(), 200);
    EXPECT_EQ(h->fax.version, 1994);
  }
}

TEST_F(JPEGProbeTest, ColourTypesFollowTheKindAndComponents) {
  auto fax3 = fax_probe(with_apps(*color_, {jpeg_g3fax(1994, 300)}));
  auto fax1 = fax_probe(with_apps(*gray_, {jpeg_g3fax(1994, 300)}));
  auto jfif1 = jfif_probe(*gray_);
  ASSERT_TRUE(fax3 && fax1 && jfif1);
  EXPECT_EQ(fax3->color_type(), RstColorType::itu_lab());
  EXPECT_EQ(fax3->rst_header().color_type, RstColorType::itu_lab());
  EXPECT_EQ(fax1->color_type(), RstColorType::lstar());
  EXPECT_EQ(jfif1->color_type(), RstColorType::gray());

  // Headers of streams without a frame: tables and the segment only.
  const JPEGBytes fax_tables =
      jpeg_insert_after_soi(jpeg_only(*color_, {0xDB, 0xC4}), jpeg_g3fax(1994, 300));
  // These headers are constructed directly, not through a probe. Without a frame the number of
  // components is unknown: the fax header then names no colour type, while the JFIF one still
  // answers YCbCr.
  ByteArrayInputStorage a(fax_tables.data(), static_cast<int64_t>(fax_tables.size()));
  RstReadJPEGFaxHeader fax_none(a);
  EXPECT_EQ(*fax_none.status(), 1);
  EXPECT_EQ(fax_none.color_type(), nullptr);
  const JPEGBytes jfif_tables =
      jpeg_insert_after_soi(jpeg_only(*color_, {0xDB, 0xC4}), jpeg_jfif(1, 1, 1, 1));
  ByteArrayInputStorage b(jfif_tables.data(), static_cast<int64_t>(jfif_tables.size()));
  RstReadJFIFHeader jfif_none(b);
  EXPECT_EQ(*jfif_none.status(), 1);
  EXPECT_EQ(jfif_none.color_type(), RstColorType::ycbcr());

  // create_option carries the header's colour type and its tables.
  std::unique_ptr<RstJPEGOption> option(fax3->create_option());
  ASSERT_TRUE(option && option->tables());
  EXPECT_EQ(option->color_type(), RstColorType::itu_lab());
  // Compares addresses: the option shares the header's table and does not copy it.
  EXPECT_EQ(option->tables()->quantisation[0].get(),
            (*fax3->quantization_tables.tables())[0].get());
}

TEST_F(JPEGProbeTest, DamagedJFIFHeaderIsReported) {
  JPEGBytes s = *color_;
  for (const JPEGSegmentAt& seg : jpeg_segments(s)) {
    // Counted from the marker: 2 bytes marker, 2 length, 1 precision, 2 height and 2 width put Nf
    // at offset 9. Five components do not fit the segment, whose length still covers three.
    if (seg.code == 0xC0) s[seg.at + 9] = 5;  // Nf
  }
  RstTestReportScope reports;
  EXPECT_FALSE(jfif_probe(s));
  EXPECT_TRUE(reports.has_error(-13, "RstReadJPEG::check_header()"));
}

TEST_F(JPEGProbeTest, BadStorageIsReported) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadJFIF::private_header(nullptr), nullptr);
  EXPECT_EQ(RstReadJPEGFax::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadJFIF::private_header()"));
  EXPECT_TRUE(reports.has_error(-2, "RstReadJPEGFax::private_header()"));
}

TEST_F(JPEGProbeTest, AWarningStatusIsReportedAndAccepted) {
  // A stray byte before the frame header: accepted, warning 13 reported
  // (after the warning 100 of the tool's JFIF segment without units).
  JPEGBytes s = *color_;
  for (const JPEGSegmentAt& seg : jpeg_segments(s)) {
    if (seg.code == 0xC0) {
      // The insertion shifts everything behind it and makes the remaining offsets stale, hence the
      // break.
      s.insert(s.begin() + static_cast<ptrdiff_t>(seg.at), 0x00);
      break;
    }
  }
  RstTestReportScope reports;
  auto h = jfif_probe(s);
  ASSERT_TRUE(h);
  EXPECT_EQ(*h->status(), 13);
  EXPECT_EQ(codes(reports), (std::vector<int>{100, 13}));
}

}  // namespace
