// Files that end before their stated height, made by independent tools and
// cut in the test, read through the reader factory: each reader's exact
// delivery is asserted, the lines it gives (read on past the stated height,
// so a reader that padded beyond it would show) and its verdict: the whole
// height with warnings, a page ended early with an error, or the file
// refused. Small one-colour files, whose data compress best, read to their
// stated height with warnings wherever they are cut; files of a few bytes
// that state 65535 x 65535 pixels are refused before a line is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "tests/interop/PdfTestPictures.h"
#include "tests/interop/ToolRun.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Node = std::unique_ptr<RstRead, RstEnd>;
using Bytes = std::vector<char>;

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spill(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole rows a cut Sun raster file of 24-bit pixels holds: its pixels
// follow the 32-byte header and the colour map, each row padded to 16 bits.
int64_t sun_rows_held(const Bytes& file) {
  const auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(file[at + i]);
    return v;
  };
  const uint32_t row = (be32(4) * be32(12) / 8 + 1) / 2 * 2;
  return (static_cast<int64_t>(file.size()) - 32 - be32(28)) / row;
}

// Stands for the rows the cut file holds (sun_rows_held).
constexpr int64_t kRowsHeld = -2;

class ReaderCutInterop : public ::testing::Test {
 protected:
  void shell(const std::string& command) {
    const ToolRun r = run("cd " + dir_.path().string() + " && " + command, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // What a reader delivers: the lines read before a read returned 0 (-1
  // when the factory refused the file), whether an error was reported, and
  // the codes of the warnings.
  struct Delivery {
    int64_t lines = -1;
    bool error = false;
    std::set<int> warnings;  // but 100, the tools' missing resolution
  };

  // Reads the file's first page through the factory, asking for lines
  // until a read gives 0 or 1000 lines more than the stated height came.
  Delivery delivered(const std::string& name) {
    Delivery d;
    FileInputStorage storage;
    EXPECT_TRUE(storage.open(path(name))) << name;
    RstTestReportScope reports;
    Node reader(RstReadRaster::create(&storage, 1));
    if (reader) {
      const RstHeader h(*reader);
      std::vector<uint8_t> line(reader->line_bytes());
      d.lines = 0;
      while (d.lines < int64_t{h.height} + 1000 && reader->read(line.data()) != 0) ++d.lines;
    }
    d.error = !reports.errors().empty();
    reports_.clear();
    for (const auto& m : reports.messages()) {
      if (m.code > 0 && m.code != 100) d.warnings.insert(m.code);
      reports_ += std::to_string(m.code) + " " + m.text + "\n";
    }
    return d;
  }

  TempDir dir_;
  std::string reports_;  // every report of the last read, for a failure's message
};

// 64 x 200 pictures coded by the tools, cut in the middle of their data.
TEST_F(ReaderCutInterop, EachReaderDeliversWhatItsKindGivesForCutData) {
  ASSERT_TRUE(pdf_test_picture(64, 200, 3).save(path("photo.ppm")));
  ASSERT_TRUE(pdf_test_picture(64, 200, 0).save(path("lines.pbm")));
  struct Case {
    const char* file;
    const char* command;
    Delivery cut;  // what the reader delivers from the first half of the file
  };
  const Case cases[] = {
      // Raw and coded readers keep the stated height and warn: the raw rows
      // of a bitmap with the raw reader's 3, the JPEG rows with the
      // decoder's 3 on each MCU row past the data, GIF lines with 4 from
      // the line where the LZW data broke.
      {"photo.bmp", "ppmtobmp photo.ppm > photo.bmp", {200, false, {3}}},
      {"photo.jpg", "cjpeg -quality 90 photo.ppm > photo.jpg", {200, false, {3}}},
      {"photo.gif", "pnmquant 64 photo.ppm 2>/dev/null | pamtogif > photo.gif", {200, false, {4}}},
      // The PNG reader and the Sun raster run-length reader fail the first
      // read of a cut file. The plain Sun raster reader hands out the whole
      // rows the file holds, then fails.
      {"photo.png", "pnmtopng photo.ppm > photo.png", {0, true, {}}},
      {"photo.ras", "pnmtorast photo.ppm > photo.ras", {kRowsHeld, true, {}}},
      {"lines.ras", "pnmtorast -rle lines.pbm > lines.ras", {0, true, {}}},
      // libtiff writes the directory after the strips: half the file has
      // none, and is refused.
      {"photo.tif", "pnmtotiff -lzw -rowsperstrip 8 photo.ppm > photo.tif", {-1, true, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell(c.command);
    const Delivery whole = delivered(c.file);
    ASSERT_EQ(whole.lines, 200) << "the whole file reads";
    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.warnings.empty());
    const Bytes bytes = slurp(path(c.file));
    const Bytes cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    spill(path(std::string("cut-") + c.file), cut);
    const Delivery got = delivered(std::string("cut-") + c.file);
    EXPECT_EQ(got.lines, c.cut.lines == kRowsHeld ? sun_rows_held(cut) : c.cut.lines) << reports_;
    EXPECT_EQ(got.error, c.cut.error);
    EXPECT_EQ(got.warnings, c.cut.warnings) << reports_;
  }
}

TEST_F(ReaderCutInterop, AJpegStatingMoreThanItsDataHoldsIsRefused) {
  ASSERT_TRUE(pdf_test_picture(64, 48, 3).save(path("photo.ppm")));
  shell("cjpeg -quality 90 photo.ppm > photo.jpg");
  Bytes jpeg = slurp(path("photo.jpg"));
  // The frame header's height and width (SOF0: FF C0, length, precision).
  size_t at = 2;
  while (at + 4 < jpeg.size() && static_cast<uint8_t>(jpeg[at + 1]) != 0xC0) {
    at += 2 + (static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
  }
  ASSERT_LT(at + 9, jpeg.size());
  for (size_t i = at + 5; i < at + 9; ++i) jpeg[i] = '\xFF';
  spill(path("huge.jpg"), jpeg);
  const Delivery got = delivered("huge.jpg");
  EXPECT_EQ(got.lines, -1);
  EXPECT_TRUE(got.error);
}

// The bytes that the whole LZW codes in `data` stand for, with a minimum
// code size of `min`: GIF codes least significant bit first, the width
// growing when the next free code reaches 2^width; TIFF codes most
// significant bit first, the width growing one code earlier. The codes end at
// the end code, at a code the table does not hold, or where the data ends
// inside a code.
uint64_t lzw_decoded_bytes(const std::vector<uint8_t>& data, uint32_t min, bool tiff) {
  const uint32_t clear = 1u << min;
  const uint32_t initial = min + 1;
  constexpr uint32_t kNone = 0xFFFF;
  std::vector<uint32_t> length(4096, 1);
  uint32_t width = initial, next = clear + 2, previous = kNone;
  uint64_t bits = 0, total = 0;
  uint32_t held = 0;
  size_t at = 0;
  for (;;) {
    while (held < width && at < data.size()) {
      bits = tiff ? bits << 8 | data[at] : bits | uint64_t{data[at]} << held;
      ++at;
      held += 8;
    }
    if (held < width) break;
    held -= width;
    const uint32_t code = uint32_t(tiff ? bits >> held : bits) & ((1u << width) - 1);
    if (!tiff) bits >>= width;
    if (code == clear) {
      width = initial, next = clear + 2, previous = kNone;
      continue;
    }
    if (code == clear + 1 || code > next || (previous == kNone && code > clear)) break;
    if (previous == kNone) {
      total += 1;
      previous = code;
      continue;
    }
    total += code == next ? length[previous] + 1 : length[code];
    if (next < 4096) {
      length[next] = length[previous] + 1;
      if (++next == (1u << width) - (tiff ? 1 : 0) && width < 12) ++width;
    }
    previous = code;
  }
  return total;
}

// What the factory's reader gives for a file in memory, read by read: the
// lines (up to the first read that gives 0, or 1000 reads past the stated
// height) and the codes reported by each read, but 100 (the tools' missing
// resolution); or, when the factory refused the file, the errors of its
// creation.
struct ReadByRead {
  bool made = false;
  uint32_t height = 0;
  std::vector<std::vector<uint8_t>> lines;
  std::vector<std::vector<int>> codes;  // of each read that gave a line
  std::vector<int> errors;              // reported while the reader was made
};

ReadByRead read_by_read(const std::vector<uint8_t>& file) {
  ReadByRead r;
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  Node reader(RstReadRaster::create(&storage, 1));
  for (const auto& m : reports.errors()) r.errors.push_back(m.code);
  if (!reader) return r;
  r.made = true;
  r.height = RstHeader(*reader).height;
  std::vector<uint8_t> line(reader->line_bytes());
  size_t heard = reports.messages().size();
  while (r.lines.size() < size_t{r.height} + 1000) {
    const unsigned n = reader->read(line.data());
    const auto messages = reports.messages();
    std::vector<int> codes;
    for (size_t i = heard; i < messages.size(); ++i) {
      if (messages[i].code != 100) codes.push_back(messages[i].code);
    }
    heard = messages.size();
    if (n == 0) {
      EXPECT_TRUE(codes.empty()) << "the read past the last line reports";
      break;
    }
    r.lines.emplace_back(line.begin(), line.begin() + n);
    r.codes.push_back(codes);
  }
  return r;
}

// Checks a cut file's delivery: the stated height, the lines before `broken`
// as the whole file's without a report, and every line from `broken` on with
// exactly the reports `warned`.
void expect_cut_delivery(const ReadByRead& cut, const ReadByRead& whole, size_t broken,
                         const std::vector<int>& warned) {
  ASSERT_TRUE(cut.made);
  ASSERT_EQ(cut.lines.size(), whole.lines.size());
  for (size_t y = 0; y < cut.lines.size(); ++y) {
    SCOPED_TRACE(y);
    if (y < broken) {
      EXPECT_EQ(cut.lines[y], whole.lines[y]);
      EXPECT_TRUE(cut.codes[y].empty());
    } else {
      EXPECT_EQ(cut.codes[y], warned);
    }
  }
}

using Octets = std::vector<uint8_t>;

Octets octets(const Bytes& bytes) { return Octets(bytes.begin(), bytes.end()); }

uint32_t le16(const Octets& f, size_t at) { return uint32_t(f[at] | f[at + 1] << 8); }
uint32_t le32(const Octets& f, size_t at) { return le16(f, at) | le16(f, at + 2) << 16; }
void put_le16(Octets& f, size_t at, uint32_t v) { f[at] = uint8_t(v), f[at + 1] = uint8_t(v >> 8); }
void put_le32(Octets& f, size_t at, uint32_t v) {
  put_le16(f, at, v & 0xFFFF);
  put_le16(f, at + 2, v >> 16);
}

// The position of the value field of a tag of the first IFD of a
// little-endian TIFF file.
size_t tiff_tag_value(const Octets& f, uint32_t tag) {
  const size_t ifd = le32(f, 4);
  for (size_t i = 0; i < le16(f, ifd); ++i) {
    if (le16(f, ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i + 8;
  }
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

// The first image descriptor of a GIF file without extensions.
size_t gif_image_descriptor(const Octets& f) {
  const size_t at = 13 + ((f[10] & 0x80) ? size_t{3} << ((f[10] & 7) + 1) : 0);
  EXPECT_EQ(f[at], 0x2C);
  return at;
}

// A one-colour picture of 16 x 20 by pamtogif, the colour being the second
// of its colour map, so that the zero bytes of lines past the data differ
// from it; cut at every point of its coded data (from the first sub-block's
// size byte to the block terminator). Each cut reads its stated 20 lines:
// those the whole codes in the cut stand for as the whole file's, then each
// line to line 20 with the warning 4, then a read of 0.
TEST_F(ReaderCutInterop, OneColourGifCutAnywhereInItsCodesReadsItsLinesThenWarns) {
  shell(
      "ppmmake rgb:20/40/60 16 20 > flat.ppm && ppmmake rgb:00/00/00 1 1 > first.ppm && "
      "ppmmake rgb:20/40/60 1 1 > second.ppm && pamcat -lr first.ppm second.ppm > map.ppm && "
      "pamtogif -mapfile=map.ppm flat.ppm > flat.gif");
  const Octets file = octets(slurp(path("flat.gif")));
  const ReadByRead whole = read_by_read(file);
  ASSERT_EQ(whole.lines.size(), 20u);
  for (const auto& codes : whole.codes) EXPECT_TRUE(codes.empty());
  const size_t image = gif_image_descriptor(file);
  const uint32_t min = file[image + 10];
  const size_t codes_at = image + 11;
  std::set<size_t> breaks;
  for (size_t cut = codes_at; cut + 1 < file.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The sub-blocks' bytes in the cut, the size bytes left out.
    Octets coded;
    for (size_t at = codes_at; at < cut && file[at] != 0; at += file[at] + 1u) {
      coded.insert(coded.end(), file.begin() + long(at + 1),
                   file.begin() + long(std::min<size_t>(at + 1 + file[at], cut)));
    }
    const size_t broken = std::min<size_t>(lzw_decoded_bytes(coded, min, false) / 16, 20);
    breaks.insert(broken);
    expect_cut_delivery(read_by_read(Octets(file.begin(), file.begin() + long(cut))), whole, broken,
                        {4});
  }
  // Cuts before the first line's codes, inside the picture and after its
  // last code.
  EXPECT_TRUE(breaks.count(0) && breaks.count(20));
  EXPECT_GT(breaks.size(), 4u);
}

// A one-colour 300 x 200 grey page in one LZW strip by pnmtotiff, its strip
// cut short by its byte count at every point: the page reads its 200 lines,
// those the whole codes in the strip stand for as the whole page's, every
// later line with the warning 4.
TEST_F(ReaderCutInterop, OneColourLzwStripCutShortReadsToTheHeightWithWarnings) {
  shell("pgmmake 0.5 300 200 > flat.pgm && pnmtotiff -lzw -rowsperstrip 200 flat.pgm > flat.tif");
  const Octets file = octets(slurp(path("flat.tif")));
  ASSERT_EQ(file[0], 'I');
  const size_t offset = le32(file, tiff_tag_value(file, 273));  // StripOffsets, one strip
  const size_t count_at = tiff_tag_value(file, 279);            // StripByteCounts
  const uint32_t count = le32(file, count_at);
  const ReadByRead whole = read_by_read(file);
  ASSERT_EQ(whole.lines.size(), 200u);
  for (const auto& codes : whole.codes) EXPECT_TRUE(codes.empty());
  std::set<size_t> breaks;
  for (uint32_t kept = 1; kept < count; ++kept) {
    SCOPED_TRACE(kept);
    Octets cut = file;
    put_le32(cut, count_at, kept);
    const Octets coded(file.begin() + long(offset), file.begin() + long(offset + kept));
    const size_t broken = std::min<size_t>(lzw_decoded_bytes(coded, 8, true) / 300, 200);
    breaks.insert(broken);
    expect_cut_delivery(read_by_read(cut), whole, broken, {4});
  }
  EXPECT_TRUE(breaks.count(0));
  EXPECT_GT(breaks.size(), 100u);
}

// A one-colour 300 x 200 bitmap of 24-bit rows by ppmtobmp (bottom-up), cut
// inside its first stored row: the picture's 200 lines, its last line as far
// as the row goes and zeros after it, every other line zeros; the cut row
// with the raw reader's warning 3 for its short read, each row beyond the
// data with two (a seek and a read).
TEST_F(ReaderCutInterop, BmpCutInsideItsFirstRowReadsToTheHeightWithWarnings) {
  shell("ppmmake rgb:20/40/60 300 200 > flat.ppm && ppmtobmp -bpp=24 flat.ppm > flat.bmp");
  const Octets file = octets(slurp(path("flat.bmp")));
  const size_t data = le32(file, 10);
  ASSERT_EQ(le32(file, 22), 200u);  // a positive height: bottom-up
  const ReadByRead whole = read_by_read(file);
  ASSERT_EQ(whole.lines.size(), 200u);
  for (const size_t kept : {size_t{0}, size_t{3}, size_t{450}, size_t{897}}) {
    SCOPED_TRACE(kept);
    const ReadByRead cut = read_by_read(Octets(file.begin(), file.begin() + long(data + kept)));
    ASSERT_TRUE(cut.made);
    ASSERT_EQ(cut.lines.size(), 200u);
    for (size_t y = 0; y < 200; ++y) {
      SCOPED_TRACE(y);
      std::vector<uint8_t> want(900, 0);
      if (y == 199)
        std::copy(whole.lines[y].begin(), whole.lines[y].begin() + long(kept), want.begin());
      EXPECT_EQ(cut.lines[y], want);
      const std::vector<int> warned = y == 199 ? std::vector<int>{3} : std::vector<int>{3, 3};
      EXPECT_EQ(cut.codes[y], warned);
    }
  }
}

// Files of a few bytes by the tools, their stated size raised to 65535 x
// 65535 (each within the readers' largest page, 2^33 bytes): the GIF and the
// 1-bit bitmap are refused by the factory, the LZW page's strip when the page
// reader makes its reader for the first line, each with the error of data
// that cannot be a cut of such a picture.
TEST_F(ReaderCutInterop, AFewBytesStating65535By65535AreRefused) {
  shell(
      "ppmmake rgb:20/40/60 16 20 > flat.ppm && pamtogif flat.ppm > flat.gif && "
      "ppmtobmp -bpp=1 flat.ppm > flat.bmp && pgmmake 0.5 16 20 > flat.pgm && "
      "pnmtotiff -lzw -rowsperstrip 20 flat.pgm > flat.tif");
  Octets gif = octets(slurp(path("flat.gif")));
  const size_t image = gif_image_descriptor(gif);
  for (const size_t at : {size_t{6}, size_t{8}, image + 5, image + 7}) put_le16(gif, at, 65535);
  Octets bmp = octets(slurp(path("flat.bmp")));
  bmp.resize(le32(bmp, 10) + 48);  // 48 bytes of its rows
  put_le32(bmp, 18, 65535);
  put_le32(bmp, 22, 65535);
  Octets tif = octets(slurp(path("flat.tif")));
  for (const uint32_t tag : {256u, 257u, 278u}) {  // width, length, rows per strip: SHORT
    put_le16(tif, tiff_tag_value(tif, tag), 65535);
  }
  struct Case {
    const char* name;
    const Octets* file;
    int error;
  } cases[] = {{"GIF", &gif, -3}, {"BMP", &bmp, -13}, {"TIFF LZW", &tif, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.file->size(), 300u);
    ByteArrayInputStorage storage(c.file->data(), int64_t(c.file->size()));
    RstTestReportScope reports;
    Node reader(RstReadRaster::create(&storage, 1));
    if (reader) {
      EXPECT_EQ(c.file, &tif);
      EXPECT_EQ(RstHeader(*reader).height, 65535u);
      EXPECT_TRUE(reports.errors().empty());
      std::vector<uint8_t> line(reader->line_bytes());
      reader->read(line.data());
    }
    ASSERT_FALSE(reports.errors().empty());
    EXPECT_EQ(reports.errors().front().code, c.error);
  }
}

}  // namespace
