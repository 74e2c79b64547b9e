// The JPEG and GIF fronts through the reader factory: which JPEG kind takes
// which stream (JFIF from cjpeg, a G3FAX segment first, Exif from exiftool,
// no APPn segment at all), each decoded as djpeg decodes it; GIF files of
// ppmtogif equal to giftopnm, also when the GIF starts inside a storage.
#include "raster/readers/RstReadJPEG.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadExifHeader.h"
#include "raster/readers/RstReadGIF23.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/testing/RstTestRGBRows.h"

namespace {

// RstReadRaster::create() below works from the registered formats, so the registration has to run
// before the tests do.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Reader = std::unique_ptr<RstRead, RstEnd>;

// Flattens the rows without padding, the form in which they are compared with djpeg's samples.
Bytes joined(const RstTestRows& rows) {
  Bytes out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// An Exif segment written by exiftool into a stream that has no APPn
// segment; empty when the tool fails.
Bytes with_exif(const Bytes& stream, const TempDir& dir) {
  // The name is fixed, so a later call with the same directory overwrites the file. exiftool
  // changes it in place and the result is read back from the same path.
  const auto path = dir.path() / "exif.jpg";
  if (!jpeg_test_write_file(path, stream)) return {};
  const ToolRun r =
      run("exiftool -q -overwrite_original -XResolution=300 -YResolution=150 "
          "-ResolutionUnit=inches -DateTimeOriginal='2020:01:02 03:04:05' " +
              path.string(),
          dir.path());
  if (r.exit_code != 0) return {};
  return jpeg_test_read_file(path);
}

// Each stream goes through two routes: the probe, whose header class tells the kind, and the
// factory, whose decoded samples are set against djpeg's.
TEST(RstReadJPEG, EachKindIsTakenByItsOwnTryAndDecodesAsDjpeg) {
  struct Case {
    const char* name;
    uint32_t channels;
    const char* kind;  // the header class the probe returns
  };
  const Case cases[] = {
      {"JFIF colour", 3, "jfif"},    {"JFIF grey", 1, "jfif"}, {"G3FAX first", 3, "fax"},
      {"Exif colour", 3, "exif"},    {"Exif grey", 1, "exif"}, {"no APPn", 3, "plain"},
      {"no APPn, grey", 1, "plain"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes cjpeg = jpeg_test_cjpeg(jpeg_test_photo(37, 21, c.channels, 11), "", dir);
    ASSERT_FALSE(cjpeg.empty()) << "cjpeg";
    // JFIF is tried first and would claim a stream with cjpeg's APP0 segment, so the other three
    // kinds start from a stream without it.
    const Bytes bare = jpeg_without(cjpeg, {0xE0});
    Bytes s = cjpeg;
    const std::string kind = c.kind;
    if (kind == "fax") s = jpeg_insert_after_soi(bare, jpeg_g3fax(1994, 200));
    if (kind == "exif") s = with_exif(bare, dir);
    if (kind == "plain") s = bare;
    ASSERT_FALSE(s.empty());

    ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
    RstTestReportScope reports;
    RstPrivateHeaderPtr<RstReadJPEGHeader> header(RstReadJPEG::private_header(&storage));
    ASSERT_TRUE(header);
    // An accepted stream must leave the storage where it was, since the reader is built from that
    // position.
    EXPECT_EQ(storage.tell(), 0);
    const bool is_jfif = dynamic_cast<RstReadJFIFHeader*>(header.get()) != nullptr;
    const bool is_fax = dynamic_cast<RstReadJPEGFaxHeader*>(header.get()) != nullptr;
    const auto* exif = dynamic_cast<RstReadExifJPEGHeader*>(header.get());
    EXPECT_EQ(is_jfif, kind == "jfif");
    EXPECT_EQ(is_fax, kind == "fax");
    EXPECT_EQ(exif != nullptr, kind == "exif");
    if (kind == "plain") {
      // The other kinds derive from this class, so a dynamic_cast to it would succeed for them as
      // well. typeid compares the exact class.
      EXPECT_EQ(typeid(*header), typeid(RstReadJPEGHeader));
    }
    if (kind == "fax") {
      // The 200 given to jpeg_g3fax() above.
      EXPECT_EQ(header->x_resolution(), 200);
    }
    if (exif) {
      EXPECT_EQ(header->x_resolution(), 300);
      EXPECT_EQ(header->y_resolution(), 150);
      EXPECT_EQ(header->color_type(),
                c.channels == 3 ? RstColorType::ycbcr() : RstColorType::gray());
    }

    // Through the factory: the components as coded, as djpeg hands them out
    // unconverted and up-sampled by replication, within one step.
    storage.seek(0);
    Reader reader(RstReadRaster::create(&storage, 1));
    ASSERT_TRUE(reader);
    const RstHeader h(*reader);
    EXPECT_EQ(h.width, 37u);
    EXPECT_EQ(h.height, 21u);
    EXPECT_EQ(h.samples_per_pixel, c.channels);
    const Bytes got = joined(rst_test_read_all(reader.get()));
    // djpeg would turn a colour stream into RGB, so colour streams are first marked as holding
    // their components as stored. Grey has nothing to convert. The option -nosmooth makes djpeg
    // replicate the chroma samples instead of interpolating them.
    const auto d =
        jpeg_test_djpeg(c.channels == 3 ? jpeg_test_as_stored_components(s) : s, "-nosmooth", dir);
    ASSERT_TRUE(d) << "djpeg";
    const JPEGDiff diff = jpeg_test_diff(got, jpeg_test_samples(*d));
    // 37 * 21 * 3 = 2331 samples in colour, 777 in grey. Without the count, a comparison that
    // stopped early could pass with a small difference.
    EXPECT_EQ(diff.samples, size_t{37} * 21 * c.channels);
    EXPECT_EQ(got.size(), diff.samples);
    EXPECT_LE(diff.max, 1);
    EXPECT_TRUE(reports.errors().empty());
  }
}

// Null storages are reported as -2, while bytes of another kind are refused without a message.
TEST(RstReadJPEG, ArgumentsAndNonJPEG) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadJPEG::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadJPEG::private_header()"));
  EXPECT_EQ(RstReadJPEG::create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadJPEG::create()"));
  const RstReadJPEG creator;
  EXPECT_EQ(creator.create(nullptr), nullptr);
  // Bytes that are no JPEG: declined without a report.
  const Bytes junk(64, 0x11);
  ByteArrayInputStorage storage(junk.data(), static_cast<int64_t>(junk.size()));
  // A scope of its own, so that the reports provoked above do not count.
  RstTestReportScope quiet;
  EXPECT_EQ(RstReadJPEG::private_header(&storage), nullptr);
  EXPECT_TRUE(quiet.messages().empty());
}

// Decodes one stream in three ways (from a plain storage, from a storage the reader owns, and from
// a node's coded lines) and expects identical rows.
TEST(RstReadJPEG, ProcessBridgeDecodesTheStreamANodeProduces) {
  TempDir dir;
  const Bytes s = jpeg_test_cjpeg(jpeg_test_photo(20, 9, 1, 4), "", dir);
  ASSERT_FALSE(s.empty());
  ByteArrayInputStorage direct(s.data(), static_cast<int64_t>(s.size()));
  // The other two readers are measured against these rows.
  Reader reference(RstReadJPEG::create(&direct, nullptr, nullptr));
  ASSERT_TRUE(reference);
  const RstTestRows want = rst_test_read_all(reference.get());
  // A reader that owns its storage.
  std::unique_ptr<ByteArrayInputStorage> own(
      new ByteArrayInputStorage(s.data(), static_cast<int64_t>(s.size())));
  Reader owning(RstInputOwningRead<RstReadJPEG>::create_taking(
      own, [](InputStorage* st) { return RstReadJPEG().create(st); }, "test"));
  ASSERT_TRUE(owning);
  // The storage has moved into the reader, which leaves the caller's pointer empty.
  EXPECT_FALSE(own);
  EXPECT_EQ(rst_test_read_all(owning.get()), want);
  // The stream as the coded lines of a node: the bridge stores them and
  // reads them as JPEG.
  RstHeader h(20, 9, 8, 1, RstEncodeType::kJPEG, RstColorType::gray());
  ByteArrayInputStorage bytes(s.data(), static_cast<int64_t>(s.size()));
  RstRead* node = RstReadCode::create(&bytes, 7, h, false);
  ASSERT_TRUE(node);
  // The node is passed as a raw pointer and the test does not end it afterwards: that is left to
  // the bridge.
  Reader bridged(RstReadProcessBridge<RstReadJPEG>::create(node));
  ASSERT_TRUE(bridged);
  EXPECT_EQ(rst_test_read_all(bridged.get()), want);

  // A stream the decoder refuses: the report thrown while the reader is made
  // leaves neither the node nor the stored bytes behind.
  RstTestReportScope throwing(true);
  // Thirty bytes cover SOI and the 18-byte APP0 segment cjpeg writes, and stop inside the segment
  // that follows.
  const Bytes cut(s.begin(), s.begin() + 30);
  ByteArrayInputStorage cut_bytes(cut.data(), static_cast<int64_t>(cut.size()));
  RstRead* cut_node = RstReadCode::create(&cut_bytes, 7, h, false);
  ASSERT_TRUE(cut_node);
  // The assertion covers the exception alone. A node or bytes left behind would show up in a leak
  // checker, not here.
  EXPECT_ANY_THROW(RstReadProcessBridge<RstReadJPEG>::create(cut_node));
}

// A small ppmtogif file of `colors` colours; empty when the tool fails.
Bytes ppmtogif(const RstTestPnm& image, const std::string& options) {
  RstTestTempDir dir;
  if (!image.save(dir.path("in.ppm"))) return {};
  const std::string cmd = "ppmtogif " + options + " " + dir.path("in.ppm") + " > " +
                          dir.path("out.gif") + " 2>/dev/null";
  // The shell creates the output file even when ppmtogif fails, so the exit status is what tells
  // success.
  if (std::system(cmd.c_str()) != 0) return {};
  return RstTestTempDir::read_file(dir.path("out.gif"));
}

RstTestPnm gif_picture(uint32_t width, uint32_t height, uint32_t colors) {
  std::vector<RstTestPnm::Row> rows;
  for (uint32_t y = 0; y < height; ++y) {
    RstTestPnm::Row row;
    for (uint32_t x = 0; x < width; ++x) {
      // Picks one of `colors` colours, which must not be 0. For example x = 4, y = 2 with 6
      // colours gives 1 + 14 + 8 = 23 and so k = 5. Neighbouring rows differ, so lines put back in
      // the wrong order by an interlaced read would be noticed.
      const uint32_t k = (x / 3 + y * 7 + x * y) % colors;
      const bool two = colors == 2;
      // Two colours become pure black and white, the case the reader may deliver as 1-bit grey.
      // Otherwise k = 5 gives (200, 210, 25). Up to 7 colours no component passes 255; beyond that
      // k * 40 would wrap in the cast.
      row.insert(row.end(), {uint8_t(two ? k * 255 : k * 40), uint8_t(two ? k * 255 : 255 - k * 9),
                             uint8_t(two ? k * 255 : k * k)});
    }
    rows.push_back(row);
  }
  return RstTestPnm::ppm(width, rows);
}

// GIF coding is lossless, so the rows must match exactly, unlike the JPEG comparison above with
// its tolerance of one step.
TEST(RstReadGIF23, PpmtogifFilesEqualGiftopnmAlsoInsideALargerStorage) {
  struct Case {
    const char* name;
    uint32_t width, height, colors;
    const char* options;
    size_t offset;  // bytes in front of the GIF in the storage
  };
  const Case cases[] = {
      {"palette", 29, 13, 6, "", 0},
      {"interlaced", 17, 11, 5, "-interlace", 0},
      {"two colours", 40, 6, 2, "", 0},
      {"at offset 100", 23, 9, 6, "", 100},
      {"interlaced at offset 100", 23, 9, 6, "-interlace", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstTestPnm image = gif_picture(c.width, c.height, c.colors);
    const Bytes gif = ppmtogif(image, c.options);
    ASSERT_FALSE(gif.empty()) << "ppmtogif";
    const std::optional<RstTestRows> theirs = rst_test_tool_rgb("giftopnm %i > %o", gif, ".gif");
    ASSERT_TRUE(theirs);
    // Shows first that ppmtogif and giftopnm kept the picture, so that a mismatch further down
    // points to the reader.
    EXPECT_EQ(*theirs, image.rows);

    Bytes storage_bytes(c.offset, 0x47);  // 'G', but no GIF signature
    storage_bytes.insert(storage_bytes.end(), gif.begin(), gif.end());
    ByteArrayInputStorage storage(storage_bytes.data(), static_cast<int64_t>(storage_bytes.size()));
    // With filler in front, a reader that started at 0 would find "GGG" where the signature should
    // be.
    storage.seek(static_cast<int64_t>(c.offset));
    RstTestReportScope reports;
    Reader reader(RstReadRaster::create(&storage, 1));
    ASSERT_TRUE(reader);
    // The reader may deliver palette indices or 1-bit grey. Both are brought to RGB rows, the form
    // giftopnm's output has here.
    const std::optional<RstTestRows> ours = rst_test_rgb_rows(reader.get());
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, *theirs);
    EXPECT_TRUE(reports.messages().empty());
  }
}

// Null storages give -2 from both calls, while a storage with other data gets a null header and no
// message.
TEST(RstReadGIF23, ArgumentsAndNonGIF) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadGIF23::private_header(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadGIF23::private_header()"));
  EXPECT_EQ(RstReadGIF23::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadGIF23::create()"));
  // The eight bytes of the PNG signature and two more, so the probe has data to read and must turn
  // it down by content.
  const Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
  ByteArrayInputStorage storage(png.data(), static_cast<int64_t>(png.size()));
  RstTestReportScope quiet;
  EXPECT_EQ(RstReadGIF23::private_header(&storage), nullptr);
  EXPECT_TRUE(quiet.messages().empty());
}

}  // namespace
