// The JPEG side of TIFF reading: old-style JPEG pages around cjpeg streams
// get the embedded stream's size and resolution, and the JPEGTables field of
// a libtiff JPEG page gives the tables its strips need.
#include "raster/tiff/RstEmbeddedJPEGProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstReadJPEG23.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"
#include "raster/tiff/testing/TiffTestRead.h"
#include "tests/interop/ToolRun.h"

namespace {

// Installs the probe, which is static state of the reader class, for one scope. A test that leaves
// early through a failed ASSERT still clears it for the tests that follow.
class ProbeScope {
 public:
  ProbeScope() { RstTIFF6IFDReader::set_jpeg_probe(rst_embedded_jpeg_probe()); }
  ~ProbeScope() { RstTIFF6IFDReader::set_jpeg_probe(nullptr); }
};

// The DQT and DHT segments of the tables-only stream at `at`.
JPEGBytes table_segments_at(const Bytes& file, size_t at) {
  JPEGBytes out;
  // Steps over the two-byte SOI marker.
  size_t i = at + 2;
  // Stops at the first marker that is neither DQT (DB) nor DHT (C4), normally the EOI. The four
  // bytes asked for are the marker and its length.
  while (i + 4 <= file.size() && file[i] == 0xFF && (file[i + 1] == 0xDB || file[i + 1] == 0xC4)) {
    // The stored length counts its own two bytes but not the marker, hence the added 2: a DQT with
    // one 8-bit table stores 00 43, which is 67, and takes 69 bytes.
    const size_t n = 2 + (size_t{file[i + 2]} << 8 | file[i + 3]);
    // A segment running past the end gives an empty result instead of a partial table set, and the
    // caller asserts against empty.
    if (i + n > file.size()) return {};
    out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(i),
               file.begin() + static_cast<ptrdiff_t>(i + n));
    i += n;
  }
  return out;
}

// Removes the APP0 (E0) that cjpeg writes before adding app, so that the segment under test alone
// decides the kind of stream.
JPEGBytes with_app(const JPEGBytes& s, const JPEGBytes& app) {
  return jpeg_insert_after_soi(jpeg_without(s, {0xE0}), app);
}

// dpi is the resolution expected on the page; 0 means the stream gives none, and photometric is
// then not checked.
struct PageCase {
  const char* name;
  JPEGBytes (*app)();
  uint32_t dpi;
  uint32_t photometric;
};

TEST(EmbeddedJPEGProbe, OldStyleJPEGPagesTakeTheStreamsSizeAndResolution) {
  TempDir dir;
  const JPEGBytes color = jpeg_test_cjpeg(jpeg_test_photo(56, 40, 3, 8), "", dir);
  ASSERT_FALSE(color.empty()) << "cjpeg";
  // The centimetre case needs rounding: 118 x 2.54 = 299.72, expected as 300. The last case
  // carries 300 as well, but with 2 as the first argument it is expected to count as plain JPEG
  // and its density to be ignored.
  const PageCase cases[] = {
      {"JFIF300", [] { return jpeg_jfif(1, 1, 300, 300); }, 300, 6},
      {"JFIFCentimetres", [] { return jpeg_jfif(1, 2, 118, 118); }, 300, 6},
      {"Fax200", [] { return jpeg_g3fax(1994, 200); }, 200, 10},
      {"PlainJPEG", [] { return jpeg_jfif(2, 1, 300, 300); }, 0, 0},
  };
  ProbeScope probe;
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JPEGBytes stream = with_app(color, c.app());
    TiffTestFile f;
    const uint32_t at = f.add_data(stream);
    // Neither 56 nor 40 is written into the page here, so the sizes checked below have to come
    // from the stream.
    std::vector<TiffTestEntry> entries = tiff_test_page(at, 8, 8);
    // Compression 6 is old-style JPEG and Photometric 6 is YCbCr; the fax case has to replace the
    // latter with 10, ITU L*a*b*.
    tiff_test_set(entries, {259, 3, {6}});
    tiff_test_set(entries, {262, 3, {6}});
    // 513 and 514 are the offset and length of the embedded stream. The strip byte count, 279,
    // gets the same length.
    tiff_test_set(entries, {513, 4, {at}});
    tiff_test_set(entries, {514, 4, {static_cast<uint32_t>(stream.size())}});
    tiff_test_set(entries, {279, 4, {static_cast<uint32_t>(stream.size())}});
    f.add_ifd(entries);
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.page(1, 3);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->image_width, 56u);
    EXPECT_EQ(h->image_length, 40u);
    EXPECT_EQ(h->samples_per_pixel, 3u);
    if (c.dpi != 0) {
      EXPECT_EQ(h->x_resolution, (RstRational{c.dpi, 1}));
      EXPECT_EQ(h->y_resolution, (RstRational{c.dpi, 1}));
      EXPECT_EQ(h->photometric_interpretation, c.photometric);
    } else {
      // No resolution in the stream: the page keeps its own.
      EXPECT_EQ(h->x_resolution, (RstRational{200, 1}));
    }
  }
}

TEST(EmbeddedJPEGProbe, ProbeTriesJFIFThenFaxThenAnyJPEG) {
  TempDir dir;
  const JPEGBytes gray = jpeg_test_cjpeg(jpeg_test_photo(16, 8, 1, 8), "", dir);
  ASSERT_FALSE(gray.empty()) << "cjpeg";
  struct Case {
    const char* name;
    JPEGBytes stream;
    const RstColorType* type;
    int dpi;
  };
  // The expected colour type shows which attempt accepted the stream: gray for JFIF, L* for fax,
  // and null for a stream without an application segment.
  const Case cases[] = {
      {"JFIF", with_app(gray, jpeg_jfif(1, 1, 150, 150)), RstColorType::gray(), 150},
      {"Fax", with_app(gray, jpeg_g3fax(1994, 400)), RstColorType::lstar(), 400},
      {"Plain", jpeg_without(gray, {0xE0}), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three filler bytes put the stream at offset 3, so a probe that rewound to 0 instead of its
    // starting position would fail.
    JPEGBytes file{1, 2, 3};
    file.insert(file.end(), c.stream.begin(), c.stream.end());
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    storage.seek(3);
    RstPrivateHeaderPtr<RstReadJPEGHeader> h(rst_probe_embedded_jpeg(storage));
    ASSERT_TRUE(h);
    EXPECT_EQ(storage.tell(), 3);
    EXPECT_EQ(h->color_type(), c.type);
    EXPECT_EQ(h->x_resolution(), c.dpi);
  }
  // There is no SOI here, so every attempt has to decline, without a report and with the position
  // restored.
  const JPEGBytes junk{0, 1, 2, 3, 4, 5};
  ByteArrayInputStorage storage(junk.data(), static_cast<int64_t>(junk.size()));
  RstTestReportScope reports;
  EXPECT_EQ(rst_probe_embedded_jpeg(storage), nullptr);
  EXPECT_TRUE(reports.messages().empty());
  EXPECT_EQ(storage.tell(), 0);
}

// A grey page made by tiffcp -c jpeg: the JPEGTables field holds the tables
// and the strips are abbreviated streams without them.
TEST(EmbeddedJPEGProbe, JPEGTablesOfATiffcpPageDecodeItsStrips) {
  TempDir dir;
  const RstTestPnm photo = jpeg_test_photo(64, 32, 1, 12);
  const auto pgm = dir.path() / "in.pgm";
  ASSERT_TRUE(photo.save(pgm.string()));
  TiffTestFile raw;
  std::vector<uint8_t> samples = jpeg_test_samples(photo);
  const uint32_t at = raw.add_data(samples);
  // Tags 273 and 279 get one value here and two below: 32 rows at 16 per strip (278) make two
  // strips of 64 x 16 = 1024 bytes, the second at offset at + 1024.
  raw.add_ifd({{256, 3, {64}},
               {257, 3, {32}},
               {258, 3, {8}},
               {259, 3, {1}},
               {262, 3, {1}},
               {273, 4, {at}},
               {277, 3, {1}},
               {278, 3, {16}},
               {279, 4, {64 * 16}},
               {282, 5, {300, 1}},
               {283, 5, {300, 1}},
               {296, 3, {2}}});
  // Two strips of 16 rows.
  raw.entry(0, 273).values = {at, at + 64 * 16};
  raw.entry(0, 279).values = {64 * 16, 64 * 16};
  const auto in = dir.path() / "raw.tif";
  ASSERT_TRUE(jpeg_test_write_file(in, raw.bytes()));
  const auto out = dir.path() / "jpeg.tif";
  const ToolRun r = run("tiffcp -c jpeg -r 16 " + in.string() + " " + out.string(), dir.path());
  ASSERT_EQ(r.exit_code, 0) << "tiffcp: " << r.err;
  const Bytes tif = jpeg_test_read_file(out);

  // Has to be in place before the page is read, because jpeg_tables is filled through the probe.
  ProbeScope probe;
  TiffTestRead file(tif);
  auto h = file.page(1, 2);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->compression().value(), 7u);
  ASSERT_TRUE(h->jpeg_tables);
  // One slot for each of the four table numbers JPEG allows; a grey page needs slot 0.
  ASSERT_EQ(h->jpeg_tables->quantisation.size(), 4u);
  EXPECT_TRUE(h->jpeg_tables->quantisation[0]);
  ASSERT_EQ(h->strip_offsets.size(), 2u);
  // Made once for both strips, since the tables belong to the page.
  const RstJPEGOption option(h->jpeg_tables.get(), nullptr, 0, 0);

  for (size_t strip = 0; strip < 2; ++strip) {
    SCOPED_TRACE(strip);
    const Bytes abbreviated(tif.begin() + h->strip_offsets[strip],
                            tif.begin() + h->strip_offsets[strip] + h->strip_byte_counts[strip]);
    ASSERT_TRUE(jpeg_segments(abbreviated).size() > 0);
    ByteArrayInputStorage storage(abbreviated.data(), static_cast<int64_t>(abbreviated.size()));
    // Declared after the storage it reads, so the node ends first when the iteration is left.
    std::unique_ptr<RstReadJPEG23, RstEnd> node(RstReadJPEG23::create(&storage, nullptr, &option));
    ASSERT_TRUE(node);
    Bytes got;
    for (const auto& line : rst_test_read_all(node.get()))
      got.insert(got.end(), line.begin(), line.end());
    // The strip with the tables put back in, decoded by djpeg.
    JPEGBytes full(abbreviated.begin(), abbreviated.begin() + 2);
    // The offset points at the SOI of the field's own stream, which table_segments_at skips; the
    // strip already brings one.
    const JPEGBytes tables = table_segments_at(tif, h->jpeg_tables_offset);
    ASSERT_FALSE(tables.empty());
    full.insert(full.end(), tables.begin(), tables.end());
    // Tables have to precede the scan that uses them, so the order is the strip's SOI, the tables,
    // then the strip from its third byte.
    full.insert(full.end(), abbreviated.begin() + 2, abbreviated.end());
    const JPEGDjpegRun d = jpeg_test_djpeg_run(full, "", dir);
    ASSERT_EQ(d.exit_code, 0) << d.err;
    EXPECT_EQ(d.width, 64u);
    const JPEGDiff diff = jpeg_test_diff(got, d.samples);
    // Guards the limit below: a short decode could stay within it while comparing fewer than the
    // 1024 samples of a strip.
    EXPECT_EQ(diff.samples, 64u * 16);
    // Decoders may round the inverse DCT differently, so one level of difference is accepted.
    EXPECT_LE(diff.max, 1);
  }
}

}  // namespace
