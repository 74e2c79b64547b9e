// Exif structures that exiftool wrote into cjpeg files, read back through the
// Exif tag readers and compared with what `exiftool -n` shows; and the IFD
// rules of the Exif readers on structures built in memory.
#include "raster/tiff/RstExifTIFFIFDReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/tiff/RstEmbeddedJPEGProbe.h"
#include "raster/tiff/testing/ExifTestRead.h"
#include "raster/tiff/testing/TiffTestRead.h"
#include "tests/interop/ToolRun.h"

namespace {

// Installs the JPEG probe for the life of a test.
class ProbeScope {
 public:
  // The probe is a static setting shared by the readers, so it has to be in place before a
  // thumbnail IFD is read.
  ProbeScope() { RstTIFF6IFDReader::set_jpeg_probe(rst_embedded_jpeg_probe()); }
  // Clears the probe instead of restoring an earlier one, so these scopes must not be nested: the
  // end of the inner one would leave the outer without a probe.
  ~ProbeScope() { RstTIFF6IFDReader::set_jpeg_probe(nullptr); }
};

// exiftool's numeric values of the file's tags, by tag name, in one run.
std::map<std::string, std::string> exiftool_values(const std::string& file, const TempDir& dir) {
  // -n prints raw numbers instead of descriptions, and -s prints tag names, which become the map
  // keys.
  const ToolRun r = run("exiftool -n -s " + file, dir.path());
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first ": " splits the line, so a value with colons of its own, such as 2024:01:02
    // 03:04:05, stays whole. The padding that aligns the names is trimmed below.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // If a name is printed twice, the later value wins.
    values[name] = line.substr(colon + 2);
  }
  return values;
}

// Both words are converted before dividing, which avoids integer division: 1/250 gives 0.004, not
// 0.
double as_double(const RstRational& r) {
  return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}
// The signed overload keeps a negative numerator negative.
double as_double(const RstSRational& r) {
  return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

// A cjpeg file tagged by exiftool with `args`; the file's bytes.
Bytes tagged_jpeg(const std::string& args, const TempDir& dir, std::string* path) {
  // The two pictures differ in size, so a thumbnail read back as 160 x 120 cannot have taken its
  // size from the 64 x 48 main image.
  const Bytes base = jpeg_test_cjpeg(jpeg_test_photo(64, 48, 3, 2), "", dir);
  const Bytes thumb = jpeg_test_cjpeg(jpeg_test_photo(160, 120, 3, 5), "", dir);
  // Each failure in this helper returns empty bytes, which the tests turn into a fatal failure
  // naming the tools.
  if (base.empty() || thumb.empty()) return {};
  const auto file = dir.path() / "tagged.jpg";
  if (!jpeg_test_write_file(file, base) || !jpeg_test_write_file(dir.path() / "thumb.jpg", thumb)) {
    return {};
  }
  // The tool runs in the folder, where the arguments name the thumbnail.
  const ToolRun r = run("cd " + dir.path().string() + " && exiftool -q -overwrite_original " +
                            args + " " + file.string(),
                        dir.path());
  // *path is set only after the tool has succeeded; on failure the caller's string stays as it
  // was.
  if (r.exit_code != 0) return {};
  *path = file.string();
  // Read again from disk because the tool rewrote the file in place.
  return jpeg_test_read_file(file);
}

// Writes known tags with exiftool, then follows the structure as a caller would: primary IFD,
// private IFD through its pointer, and thumbnail IFD through the next-IFD offset. Values are
// compared with the tool's own listing.
TEST(ExifReadBack, ValuesMatchExiftool) {
  TempDir dir;
  std::string path;
  // Some values sit close to the absent markers on purpose of the comparison: ColorSpace 65535
  // against 0xFF00 (65280), and SubjectDistance 4294967295, meaning infinity, against 4294967294.
  // A trailing # makes exiftool take the number as it is.
  const Bytes jpeg = tagged_jpeg(
      "'-ColorSpace#=65535' '-SubjectDistance#=4294967295' '-ExposureCompensation#=-0.5' "
      "'-BrightnessValue#=-1.25' -ExposureTime=0.004 -FNumber=2.8 -ISO=200 '-MeteringMode#=2' "
      "'-DateTimeOriginal=2024:01:02 03:04:05' '-ThumbnailImage<=thumb.jpg'",
      dir, &path);
  ASSERT_FALSE(jpeg.empty()) << "cjpeg or exiftool";
  std::map<std::string, std::string> tool = exiftool_values(path, dir);
  ExifTestStructure s(exif_test_tiff_of(jpeg));
  ASSERT_NE(s.first_ifd, 0u);
  // Must outlive the thumbnail read further down, whose check needs the nested stream's header.
  ProbeScope probe;

  ExifTestIFD primary(s.byte_order());
  EXPECT_GT(s.read(primary, s.first_ifd), 0u);
  // Fatal, because the private tags are read from this offset.
  ASSERT_NE(primary.exif_ifd_offset, 0u);
  EXPECT_EQ(primary.gps_ifd_offset, 0u);

  ExifTestPrivateTags tags;
  EXPECT_GT(s.read(tags, primary.exif_ifd_offset), 0u);
  EXPECT_EQ(std::to_string(tags.color_space), tool["ColorSpace"]);
  EXPECT_EQ(tags.color_space, 65535u);
  EXPECT_EQ(tags.subject_distance, (RstRational{0xFFFFFFFF, 1}));
  EXPECT_EQ(std::to_string(tags.subject_distance.numerator), tool["SubjectDistance"]);
  // Exact comparison works here because -0.5 and -1.25 have exact binary forms; 0.004 and 2.8
  // below do not, so they are compared with a tolerance of a few units in the last place.
  EXPECT_EQ(as_double(tags.exposure_bias_value), std::stod(tool["ExposureCompensation"]));
  EXPECT_EQ(as_double(tags.brightness_value), std::stod(tool["BrightnessValue"]));
  EXPECT_DOUBLE_EQ(as_double(tags.exposure_time), std::stod(tool["ExposureTime"]));
  EXPECT_DOUBLE_EQ(as_double(tags.f_number), std::stod(tool["FNumber"]));
  ASSERT_EQ(tags.iso_speed_ratings.size(), 1u);
  EXPECT_EQ(std::to_string(tags.iso_speed_ratings[0]), tool["ISO"]);
  EXPECT_EQ(std::to_string(tags.metering_mode), tool["MeteringMode"]);
  EXPECT_EQ(tags.date_time_original, tool["DateTimeOriginal"]);
  // Compared with the tool's listing and not with a fixed string, so the test does not depend on
  // which version the tool writes.
  EXPECT_EQ(std::string(tags.exif_version.begin(), tags.exif_version.end()), tool["ExifVersion"]);
  // Absent tags: Flash keeps its marker, the defaulted ones take the default.
  EXPECT_EQ(tool.count("Flash"), 0u);
  // Flash has no row in the table of defaults, unlike LightSource and FileSource below.
  EXPECT_EQ(tags.flash, 0xFFFFFFFFu);
  EXPECT_EQ(tags.light_source, 0u);
  EXPECT_EQ(tags.file_source, 3u);
  EXPECT_EQ(tags.shutter_speed_value, (RstSRational{-99999, 1}));

  // The thumbnail IFD: a one-strip YCbCr JPEG page of the thumbnail's size.
  ASSERT_NE(primary.directory.next_ifd_offset, 0u);
  ExifTestIFD thumbnail(s.byte_order());
  EXPECT_GT(s.read(thumbnail, primary.directory.next_ifd_offset), 0u);
  // Width, length and the page fields below are filled by the reader's check from the embedded
  // stream.
  EXPECT_EQ(thumbnail.image_width, 160u);
  EXPECT_EQ(thumbnail.image_length, 120u);
  EXPECT_EQ(thumbnail.compression().value(), 6u);
  EXPECT_EQ(thumbnail.samples_per_pixel, 3u);
  EXPECT_EQ(thumbnail.bits_per_sample, std::vector<uint16_t>{8});
  EXPECT_EQ(thumbnail.photometric_interpretation, 6u);
  ASSERT_EQ(thumbnail.strip_offsets.size(), 1u);
  EXPECT_EQ(thumbnail.strip_offsets[0], thumbnail.jpeg_interchange_format);
  // exiftool counts the offset from the start of the file.
  const size_t tiff_at = static_cast<size_t>(
      std::search(jpeg.begin(), jpeg.end(), s.bytes.begin(), s.bytes.begin() + 8) - jpeg.begin());
  // With the structure at byte 30 of the file, for example, an offset of 500 inside it is listed
  // as 530. Its first eight bytes are searched for to find that start.
  EXPECT_EQ(std::to_string(thumbnail.jpeg_interchange_format + tiff_at), tool["ThumbnailOffset"]);
  EXPECT_EQ(std::to_string(thumbnail.jpeg_interchange_format_length), tool["ThumbnailLength"]);
}

// Tells the default of an absent ColorSpace apart from its marker by reading the same IFD at two
// check levels.
TEST(ExifReadBack, AbsentColorSpaceReadsAsSRGB) {
  TempDir dir;
  std::string path;
  // An empty value after the equals sign makes exiftool delete the tag.
  const Bytes jpeg = tagged_jpeg("-ExposureTime=0.01 -ColorSpace=", dir, &path);
  ASSERT_FALSE(jpeg.empty()) << "cjpeg or exiftool";
  std::map<std::string, std::string> tool = exiftool_values(path, dir);
  // Absence is tested with count(), because operator[] would insert an empty entry for the name.
  EXPECT_EQ(tool.count("ColorSpace"), 0u);
  EXPECT_EQ(tool["ExposureTime"], "0.01");
  ExifTestStructure s(exif_test_tiff_of(jpeg));
  ExifTestIFD primary(s.byte_order());
  EXPECT_GT(s.read(primary, s.first_ifd), 0u);
  ExifTestPrivateTags tags;
  EXPECT_GT(s.read(tags, primary.exif_ifd_offset), 0u);
  EXPECT_EQ(tags.color_space, 1u);
  // SubjectDistance takes no default, so the marker remains and stays distinct from 0xFFFFFFFF/1,
  // infinity.
  EXPECT_EQ(tags.subject_distance, (RstRational{0xFFFFFFFE, 1}));

  // At level -1 nothing is defaulted.
  ExifTestPrivateTags raw;
  EXPECT_GT(s.read(raw, primary.exif_ifd_offset, -1), 0u);
  // The markers are visible only because the check returned before its table of defaults.
  EXPECT_EQ(raw.color_space, 0xFF00u);
  EXPECT_EQ(raw.light_source, 0xFFFFFFFFu);
}

// IFD rules on structures built in memory.
class ExifIFDRules : public testing::Test {
 protected:
  // The bytes are kept in stream_, so the folder is needed only while this runs. A fatal failure
  // here keeps the test body from running.
  void SetUp() override {
    TempDir dir;
    stream_ = jpeg_test_cjpeg(jpeg_test_photo(24, 16, 3, 1), "", dir);
    ASSERT_FALSE(stream_.empty()) << "cjpeg";
  }
  Bytes stream_;
  // As a member it is installed before SetUp() and removed when the fixture is destroyed, so it
  // covers each whole test.
  ProbeScope probe_;
};

// Two IFDs differ only in tag 259, Compression. With 1 the embedded stream is not accepted and the
// read gives 0; with 6 it succeeds.
TEST_F(ExifIFDRules, ThumbnailWithCompression1HasNoNestedImage) {
  TiffTestFile f;
  const uint32_t at = f.add_data(stream_);
  f.add_ifd({{259, 3, {1}}, {513, 4, {at}}, {514, 4, {static_cast<uint32_t>(stream_.size())}}});
  ExifTestStructure s(f.bytes());
  ExifTestIFD ifd(s.byte_order());
  EXPECT_EQ(s.read(ifd, s.first_ifd), 0u);

  TiffTestFile g;
  const uint32_t at6 = g.add_data(stream_);
  g.add_ifd({{259, 3, {6}}, {513, 4, {at6}}, {514, 4, {static_cast<uint32_t>(stream_.size())}}});
  ExifTestStructure t(g.bytes());
  ExifTestIFD six(t.byte_order());
  EXPECT_GT(t.read(six, t.first_ifd), 0u);
  // The IFD has no width or length tags, so 24 and 16 can only come from the stream.
  EXPECT_EQ(six.image_width, 24u);
  EXPECT_EQ(six.image_length, 16u);
}

// The IFD contradicts itself, with two BitsPerSample values for three samples. It has no JPEG
// stream, so the check returns early, changes nothing and reports nothing.
TEST_F(ExifIFDRules, PrimaryIFDIsNotRepaired) {
  TiffTestFile f;
  f.add_ifd({{256, 3, {10}}, {257, 3, {10}}, {258, 3, {8, 8}}, {277, 3, {3}}, {34665, 4, {40}}});
  ExifTestStructure s(f.bytes());
  ExifTestIFD ifd(s.byte_order());
  RstTestReportScope reports;
  EXPECT_GT(s.read(ifd, s.first_ifd), 0u);
  EXPECT_EQ(ifd.bits_per_sample, (std::vector<uint16_t>{8, 8}));
  // The pointer is only recorded; nothing is read at offset 40.
  EXPECT_EQ(ifd.exif_ifd_offset, 40u);
  EXPECT_TRUE(reports.messages().empty());
}

// Tag 42240 is in neither table, so it is refused and the read gives 0, while the entries before
// it are already stored.
TEST_F(ExifIFDRules, UnknownPrivateTagFailsTheReadButKeepsTheOthers) {
  TiffTestFile f(true);
  f.add_ifd({{34855, 3, {100, 400}},
             {37380, 10, {0xFFFFFFFD, 3}},
             {37385, 3, {1}},
             {41729, 7, {1}},
             {42240, 5, {22, 10}}});
  ExifTestStructure s(f.bytes());
  ExifTestPrivateTags tags;
  EXPECT_EQ(s.read(tags, s.first_ifd), 0u);
  EXPECT_EQ(tags.flash, 1u);
  // Stored word by word, so -3/3 is not reduced to -1/1.
  EXPECT_EQ(tags.exposure_bias_value, (RstSRational{-3, 3}));
  EXPECT_EQ(tags.scene_type, 1u);
  EXPECT_EQ(tags.iso_speed_ratings, (std::vector<uint16_t>{100, 400}));
  // The check ran: absent ColorSpace took its default.
  EXPECT_EQ(tags.color_space, 1u);
}

TEST_F(ExifIFDRules, ValuesOutsideTheStructureAreNotRead) {
  TiffTestFile f;
  // Sixty-four bytes do not fit the entry itself, so the last number is an offset. 0x7FFFFFF0 + 64
  // passes the signed 32-bit limit, while the text entry's 0x7FFFFF00 + 20 stays below it; both
  // lie far beyond the data.
  TiffTestEntry far{37510, 7, {}, 64, 0x7FFFFFF0};
  TiffTestEntry text{36867, 2, {}, 20, 0x7FFFFF00};
  f.add_ifd({{33434, 5, {}, 1, 0x7FFFFFF8}, text, far});
  ExifTestStructure s(f.bytes());
  ExifTestPrivateTags tags;
  // The entries point past the end: the directory does not read, and nothing
  // is taken from beyond the structure.
  EXPECT_EQ(s.read(tags, s.first_ifd), 0u);
  EXPECT_TRUE(tags.user_comment.empty());
  EXPECT_TRUE(tags.date_time_original.empty());
  // The field still has the marker from construction, which shows that no words were stored.
  EXPECT_EQ(tags.exposure_time, (RstRational{0xFFFFFFFF, 1}));
}

}  // namespace
