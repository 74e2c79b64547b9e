// The Exif reader: Exif segments of JPEG streams and Exif TIFF files, both
// made by hand (the offset rules, broken and missing segments) and by
// exiftool (all four IFDs, resolutions as exiftool -n shows them).
#include "raster/readers/RstReadExif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/readers/RstReadRaster.h"

namespace {

// The comma operator runs the registration during static initialization, ahead of the tests, and
// then gives the constant the value true.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Reader = std::unique_ptr<RstRead, RstEnd>;
using ExifHeader = std::unique_ptr<RstReadExifHeader>;

// Low byte first, as an "II" structure needs. Bits above the lowest 16 are dropped, which put32
// relies on when it splits its value.
void put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// The low half goes out first, so 0x12345678 becomes 78 56 34 12.
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// One IFD entry of a little-endian structure. `ifd` >= 0 makes the value the
// offset of that IFD of the structure (type LONG, count 1).
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  Bytes value;
  // With the default of -1 the entry carries `value`; from 0 up, `value` is ignored and
  // tiff_structure fills in the offset.
  int ifd = -1;
};

// Type 5 is RATIONAL: numerator, then denominator, 8 bytes together. That is more than the 4 bytes
// an entry holds, so tiff_structure stores it behind the IFD. For example 300/2 reads as 150.
Entry rational(uint16_t tag, uint32_t n, uint32_t d) {
  Bytes v;
  put32(v, n);
  put32(v, d);
  return {tag, 5, 1, v};
}
// Type 3 is SHORT. The 2 bytes fit into the entry itself, where tiff_structure pads them to 4.
Entry shorts(uint16_t tag, uint32_t value) {
  Bytes v;
  put16(v, value);
  return {tag, 3, 1, v};
}
// The offset is not known yet here, so the entry names the IFD by its index and leaves `value`
// empty.
Entry pointer(uint16_t tag, int ifd) { return {tag, 4, 1, {}, ifd}; }

// An "II" TIFF structure of IFDs laid out one after the other from offset 8;
// `next[k]` is the index of IFD k's next IFD, or -1.
Bytes tiff_structure(const std::vector<std::vector<Entry>>& ifds, const std::vector<int>& next) {
  // A first pass fixes where each IFD starts before a byte is written, because a pointer may name
  // an IFD that comes later. `next` needs one element per IFD, and the indices in it and in the
  // entries must lie inside `ifds`. Entries are written in the order given, so callers list the
  // tags in ascending order, as TIFF requires.
  std::vector<uint32_t> at;
  uint32_t offset = 8;
  for (const auto& ifd : ifds) {
    at.push_back(offset);
    // An IFD takes 2 bytes for the entry count, 12 per entry and 4 for the link to the next IFD:
    // 54 bytes for 4 entries.
    offset += 2 + 12 * uint32_t(ifd.size()) + 4;
    for (const Entry& e : ifd) {
      // Values too long for the entry follow their IFD, rounded up to an even length (5 bytes take
      // 6). The second pass must round in the same way, or the offsets in `at` no longer match the
      // bytes written.
      if (e.value.size() > 4) offset += uint32_t(e.value.size() + 1) / 2 * 2;
    }
  }
  Bytes out = {'I', 'I', 42, 0};
  put32(out, 8);
  for (size_t k = 0; k < ifds.size(); ++k) {
    const auto& ifd = ifds[k];
    // Position of the first value stored behind this IFD. For an IFD at 8 with 4 entries it is 8 +
    // 54 = 62; an 8-byte rational there puts the next value at 70.
    uint32_t extra = at[k] + 2 + 12 * uint32_t(ifd.size()) + 4;
    // Long values are collected apart, since the entries and the link must stand together without
    // a gap.
    Bytes values;
    put16(out, uint32_t(ifd.size()));
    for (const Entry& e : ifd) {
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, e.count);
      if (e.ifd >= 0) {
        put32(out, at[size_t(e.ifd)]);
      } else if (e.value.size() <= 4) {
        Bytes v = e.value;
        // The value stands at the front of the 4-byte field and zeros fill the rest: a SHORT of 2
        // becomes 02 00 00 00.
        v.resize(4, 0);
        out.insert(out.end(), v.begin(), v.end());
      } else {
        put32(out, extra);
        values.insert(values.end(), e.value.begin(), e.value.end());
        if (values.size() % 2) values.push_back(0);
        extra += uint32_t((e.value.size() + 1) / 2 * 2);
      }
    }
    // A link of 0 ends the chain of IFDs.
    put32(out, next[k] >= 0 ? at[size_t(next[k])] : 0);
    out.insert(out.end(), values.begin(), values.end());
  }
  return out;
}

// IFD 0 with resolutions (300 by 150 per inch) and the Exif pointer, the Exif
// IFD, and optionally IFD 1.
Bytes exif_structure(bool with_thumbnail) {
  // IFD 0 starts at 8 and takes 54 bytes plus 16 for its two rationals, so the Exif IFD starts at
  // 78. That one has a single entry whose 4 bytes fit inline, 18 bytes in all, and a third IFD
  // would start at 96.
  std::vector<std::vector<Entry>> ifds = {
      {rational(282, 300, 1), rational(283, 300, 2), shorts(296, 2), pointer(34665, 1)},
      {{36864, 7, 4, {'0', '2', '2', '0'}}},
  };
  std::vector<int> next = {-1, -1};
  if (with_thumbnail) {
    // Appended last, so that the Exif IFD keeps index 1, which the pointer entry names. The link
    // of IFD 0 then goes to index 2, past the Exif IFD, which is reached through its pointer and
    // is not part of the chain.
    ifds.push_back({shorts(259, 6), rational(282, 72, 1), rational(283, 72, 1)});
    next = {2, -1, -1};
  }
  return tiff_structure(ifds, next);
}

// The structure begins at payload byte 6, behind the identifier and its two zeros, so structure
// offset n is payload byte n + 6.
Bytes exif_payload(const Bytes& tiff) {
  Bytes p = {'E', 'x', 'i', 'f', 0, 0};
  p.insert(p.end(), tiff.begin(), tiff.end());
  return p;
}

// Holds a colour and a grey cjpeg stream, made once for the suite and left unchanged by the tests.
// Their APP0 segment is taken out, so that JFIF does not claim them and the APP1 segments a test
// adds decide the outcome.
class RstReadExifTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    color_ =
        new Bytes(jpeg_without(jpeg_test_cjpeg(jpeg_test_photo(24, 16, 3, 5), "", dir), {0xE0}));
    gray_ =
        new Bytes(jpeg_without(jpeg_test_cjpeg(jpeg_test_photo(24, 16, 1, 5), "", dir), {0xE0}));
  }
  static void TearDownTestSuite() {
    delete color_;
    delete gray_;
  }
  void SetUp() override {
    // Checked before each test, so a failed cjpeg run shows up here and not as a puzzling refusal
    // by a reader.
    ASSERT_GT(color_->size(), 100u) << "cjpeg";
    ASSERT_GT(gray_->size(), 100u) << "cjpeg";
  }
  static Bytes with_app1(const Bytes& s, std::initializer_list<Bytes> payloads) {
    // The segments are joined first and inserted in one go. Inserting them one by one behind SOI
    // would reverse their order.
    Bytes all;
    for (const Bytes& p : payloads) {
      const Bytes seg = jpeg_seg(0xE1, p);
      all.insert(all.end(), seg.begin(), seg.end());
    }
    return jpeg_insert_after_soi(s, all);
  }
  static Bytes* color_;
  static Bytes* gray_;
};

Bytes* RstReadExifTest::color_ = nullptr;
Bytes* RstReadExifTest::gray_ = nullptr;

// For each stream the Exif probe must return null, put the storage back and report no error, and
// the general JPEG probe must then accept the same stream as some other kind.
TEST_F(RstReadExifTest, JPEGSegmentsThatAreNoExifAreDeclinedSilently) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  TempDir dir;
  const Bytes jfif = jpeg_test_cjpeg(jpeg_test_photo(24, 16, 3, 5), "", dir);
  Bytes damaged = exif_payload(exif_structure(false));
  // Byte 6 is the first 'I' of the structure, right behind the identifier.
  damaged[6] = 'X';  // no byte-order word
  // The case with two segments shows that the first Exif segment decides: the good one after it
  // does not rescue the stream. In the last case the offset is 0xF0 = 240, while the payload has
  // 14 bytes.
  const Case cases[] = {
      {"JFIF, no Exif segment", jfif},
      {"payload of 6 bytes", with_app1(*color_, {{'E', 'x', 'i', 'f', 0, 0}})},
      {"payload of 4 bytes", with_app1(*color_, {{'E', 'x', 'i', 'f'}})},
      {"damaged first, good second",
       with_app1(*color_, {damaged, exif_payload(exif_structure(false))})},
      {"no Exif IFD",
       with_app1(*color_, {exif_payload(tiff_structure({{rational(282, 300, 1)}}, {-1}))})},
      {"IFD offset past the payload",
       with_app1(*color_, {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xF0, 0, 0, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A start other than 0 exposes a probe that goes back to the beginning of the storage instead
    // of to where it was called.
    Bytes file(5, 0x55);  // the stream starts at position 5
    file.insert(file.end(), c.stream.begin(), c.stream.end());
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    storage.seek(5);
    RstTestReportScope reports;
    RstPrivateHeaderPtr<RstReadExifJPEGHeader> header(RstReadExifJPEG::private_header(&storage));
    EXPECT_FALSE(header);
    EXPECT_EQ(storage.tell(), 5);
    // The message is evaluated only when the check fails, so errors()[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(reports.errors().empty()) << reports.errors()[0].text;
    // The JPEG front goes on to another kind.
    storage.seek(5);
    RstPrivateHeaderPtr<RstReadJPEGHeader> jpeg(RstReadJPEG::private_header(&storage));
    EXPECT_TRUE(jpeg);
    EXPECT_EQ(dynamic_cast<RstReadExifJPEGHeader*>(jpeg.get()), nullptr);
  }
}

// Reads the Exif structure through a JPEG stream, in colour and in grey, and then decodes the same
// stream with the header just obtained.
TEST_F(RstReadExifTest, OffsetsCountFromPayloadByteSix) {
  for (const Bytes* s : {color_, gray_}) {
    const bool color = s == color_;
    SCOPED_TRACE(color ? "colour" : "grey");
    const Bytes file = with_app1(*s, {exif_payload(exif_structure(true))});
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    ExifHeader header(RstReadExif::private_header(&storage));
    ASSERT_TRUE(header);
    EXPECT_EQ(storage.tell(), 0);
    EXPECT_FALSE(header->is_tiff());
    ASSERT_TRUE(header->jpeg_header());
    EXPECT_EQ(header->jpeg_header()->color_type(),
              color ? RstColorType::ycbcr() : RstColorType::gray());
    // IFD 0 at structure offset 8, payload byte 14: its resolutions.
    EXPECT_EQ(header->x_dpi(), 300);
    // Stored as 300/2, so this also shows that the denominator is applied.
    EXPECT_EQ(header->y_dpi(), 150);
    RstReadExifTIFFHeader* tiff = header->exif_tiff_header();
    ASSERT_TRUE(tiff);
    // This is 78, as counted from the start of the structure. Counted from the start of the
    // payload it would be 84.
    EXPECT_EQ(tiff->exif_ifd_offset, 8u + 2 + 4 * 12 + 4 + 16);
    EXPECT_EQ(tiff->private_tags.directory.entries.size(), 1u);
    // IFD 1 hangs on IFD 0 as a thumbnail header.
    ASSERT_TRUE(tiff->next());
    EXPECT_NE(dynamic_cast<RstReadExifThumbHeader*>(tiff->next()), nullptr);
    EXPECT_EQ(tiff->next()->tiff_header().x_dpi(), 72);
    // Size and components come from the JPEG stream; the Exif structure made here has no tags for
    // them.
    RstHeader h;
    header->rst_header(h);
    EXPECT_EQ(h.width, 24u);
    EXPECT_EQ(h.samples_per_pixel, color ? 3u : 1u);
    // The reader decodes the JPEG stream.
    Reader reader(RstReadExif::create(&storage, header.get()));
    ASSERT_TRUE(reader);
    EXPECT_EQ(rst_test_read_all(reader.get()).size(), 16u);
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST_F(RstReadExifTest, TIFFFilesWithAndWithoutExif) {
  // IFD 0 of a 4 x 2 grey page with its strip; with or without an Exif IFD.
  auto page = [](bool exif) {
    // Tags ascend and end at 296, so the Exif pointer, 34665, can be appended without sorting. The
    // strip offset bytes 0, 1, 0, 0 are 256 in little-endian order, and the strip length is 4 * 2
    // = 8.
    std::vector<Entry> ifd0 = {
        shorts(256, 4),        shorts(257, 2),        shorts(258, 8),
        shorts(259, 1),        shorts(262, 1),        {273, 4, 1, {0, 1, 0, 0}},
        shorts(277, 1),        shorts(278, 2),        {279, 4, 1, {8, 0, 0, 0}},
        rational(282, 200, 1), rational(283, 200, 1), shorts(296, 3)};
    std::vector<std::vector<Entry>> ifds = {ifd0};
    if (exif) {
      ifds[0].push_back(pointer(34665, 1));
      ifds.push_back({{36864, 7, 4, {'0', '2', '2', '0'}}});
    }
    Bytes out = tiff_structure(ifds, std::vector<int>(ifds.size(), -1));
    // Pads up to the strip offset. The structure takes 174 bytes without and 204 with the Exif
    // IFD, so nothing is cut off; more entries must still leave it at 256 or below, or the strip
    // would overwrite part of it.
    out.resize(256, 0);
    for (int k = 0; k < 8; ++k) out.push_back(uint8_t(k * 30));
    return out;
  };
  {
    const Bytes plain = page(false);
    ByteArrayInputStorage storage(plain.data(), int64_t(plain.size()));
    RstTestReportScope reports;
    // The TIFF probe declines a page without an Exif IFD in silence, while create(), called
    // without a header, reports the refusal as -12.
    EXPECT_EQ(RstReadExifTIFF::private_header(&storage), nullptr);
    EXPECT_TRUE(reports.messages().empty());
    storage.seek(0);
    EXPECT_EQ(RstReadExif::create(&storage, nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(-12, "RstReadExif::create()"));
  }
  const Bytes file = page(true);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  ExifHeader header(RstReadExif::private_header(&storage));
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->is_tiff());
  EXPECT_EQ(header->jpeg_header(), nullptr);
  // 200 per centimetre.
  EXPECT_EQ(header->x_dpi(), 508);
  Reader reader(RstReadExif::create(&storage, header.get()));
  ASSERT_TRUE(reader);
  const auto rows = rst_test_read_all(reader.get());
  ASSERT_EQ(rows.size(), 2u);
  // The second row holds samples 4 to 7, each 30 times its index.
  EXPECT_EQ(rows[1], (Bytes{120, 150, 180, 210}));
}

// exiftool -n's values of the resolution tags: x, y, unit; empty when it
// fails.
std::vector<double> exiftool_resolution(const std::string& file) {
  // With -n the unit comes as a number (2 for inches, 3 for centimetres), and -s3 prints bare
  // values, so std::stod can read each line. A tag that is absent gives no line, which the caller
  // notices by the count.
  const std::string cmd =
      "exiftool -n -s3 -XResolution -YResolution -ResolutionUnit '" + file + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::vector<double> values;
  char line[128] = {};
  while (fgets(line, sizeof line, p) != nullptr) values.push_back(std::stod(line));
  pclose(p);
  return values;
}

// Lets exiftool write the tags into a JPEG and a TIFF file, and compares the header's resolutions
// with what exiftool reads back from the same file.
TEST_F(RstReadExifTest, ExiftoolFilesGiveAllFourIFDsAndItsResolutions) {
  struct Case {
    const char* name;
    bool tiff;
    const char* resolution;
  };
  const Case cases[] = {
      {"JPEG, per centimetre", false, "-XResolution=100 -YResolution=80 -ResolutionUnit=cm"},
      {"TIFF, per inch", true, "-XResolution=96 -YResolution=72 -ResolutionUnit=inches"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / (c.tiff ? "e.tif" : "e.jpg")).string();
    if (c.tiff) {
      const RstTestPnm image = jpeg_test_photo(8, 4, 1, 2);
      ASSERT_TRUE(image.save(path + ".pgm"));
      ASSERT_EQ(
          std::system(("pnmtotiff -none '" + path + ".pgm' > '" + path + "' 2>/dev/null").c_str()),
          0);
    } else {
      // This stream has no APP0 segment, so the Exif segment exiftool adds is what the probe
      // finds.
      ASSERT_TRUE(jpeg_test_write_file(path, *color_));
    }
    // The tags are picked to fill one IFD each: DateTimeOriginal the Exif IFD, the latitude the
    // GPS IFD, InteropIndex the interoperability IFD. The resolutions go to IFD 0.
    const std::string cmd = std::string("exiftool -q -overwrite_original ") + c.resolution +
                            " -DateTimeOriginal='2021:02:03 04:05:06' -GPSLatitude=10"
                            " -GPSLatitudeRef=N -InteropIndex=R98 '" +
                            path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes file = jpeg_test_read_file(path);
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstTestReportScope reports;
    ExifHeader header(RstReadExif::private_header(&storage));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->is_tiff(), c.tiff);
    RstReadExifTIFFHeader* tiff = header->exif_tiff_header();
    EXPECT_NE(tiff->exif_ifd_offset, 0u);
    EXPECT_NE(tiff->gps_ifd_offset, 0u);
    // This pointer is kept with the private tags because it is an entry of the Exif IFD, not of
    // IFD 0.
    EXPECT_NE(tiff->private_tags.interoperability_ifd_pointer, 0u);
    EXPECT_FALSE(tiff->private_tags.directory.entries.empty());
    EXPECT_FALSE(tiff->interoperability.entries.empty());
    EXPECT_FALSE(tiff->gps_info.entries.empty());
    const std::vector<double> r = exiftool_resolution(path);
    ASSERT_EQ(r.size(), 3u);
    // Brings values per centimetre to inches before rounding: 100 gives 254, and 80 gives 203.2,
    // so 203. Values per inch stay as they are.
    const double scale = r[2] == 3 ? 2.54 : 1.0;
    EXPECT_EQ(header->x_dpi(), int(std::lround(r[0] * scale)));
    EXPECT_EQ(header->y_dpi(), int(std::lround(r[1] * scale)));
    EXPECT_TRUE(reports.errors().empty());
  }
}

// A null storage makes each entry point return null and report -2 under its own name.
TEST(RstReadExif, Arguments) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadExif::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadExif::private_header"));
  EXPECT_EQ(RstReadExif::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadExif::create()"));
  EXPECT_EQ(RstReadExifJPEG::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadExifJPEG::private_header()"));
  EXPECT_EQ(RstReadExifTIFF::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadExifTIFF::private_header()"));
}

}  // namespace
