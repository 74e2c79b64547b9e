// Our decoders against independent tools: pages coded by libtiff (tiffcp -c
// g4, g3:1d, g3:2d, packbits, zip:2), by netpbm (pbmtog3, pnmtorast -rle) and
// by Ghostscript's fax devices decode to exactly the pixels and bytes those
// tools decode themselves. A missing tool fails the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "raster/codec/RstByteRunUnpacker.h"
#include "raster/codec/RstCCITTDecoder.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstHorizontalUndiff.h"
#include "raster/codec/RstMemoryCodeSource.h"
#include "raster/codec/RstPackBitsUnpacker.h"
#include "raster/codec/testing/CcittTestEncoder.h"
#include "raster/core/testing/RstTestPnm.h"
#include "tests/interop/TiffStrips.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A scratch folder removed with the test.
struct Scratch {
  Scratch() {
    char name[] = "/tmp/codec_decode_XXXXXX";
    dir = mkdtemp(name);
  }
  ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Turns a file name into its path in the folder, so s("in.pbm") can be put straight into a
  // command line.
  std::string operator()(const std::string& file) const { return dir + "/" + file; }
  std::string dir;
};

// Runs a shell command line; true when it exits with 0.
bool sh(const std::string& command) {
  const int rc = std::system(command.c_str());
  // A tool that is not installed makes the shell exit with 127, so it counts as a failure like any
  // error of the tool itself.
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// A file that cannot be opened gives an empty result, so callers see the failure in a later size
// or content check.
Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text-like 1-bit rows as a PBM file.
void write_pbm(const std::string& path, uint32_t width, uint32_t height, uint32_t seed) {
  const auto rows = ccitt_test::random_rows(width, height, seed, 6);
  std::vector<Bytes> packed(rows.size(), Bytes((width + 7) / 8, 0));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The rows hold one element per pixel and PBM wants eight pixels per byte, highest bit
      // first: pixel 10 becomes bit 0x20 of byte 1.
      if (rows[y][x] != 0) packed[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  ASSERT_TRUE(RstTestPnm::pbm(width, std::move(packed)).save(path));
}

// Smooth grey or colour samples with noise, as a PGM or PPM file.
void write_pnm(const std::string& path, uint32_t width, uint32_t height, uint32_t samples) {
  std::vector<Bytes> rows(height);
  // A fixed start value makes the noise the same in each run. The multiplication below wraps
  // modulo 2^32, which is well defined for unsigned values.
  uint32_t s = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width * samples; ++x) {
      s = s * 1103515245 + 12345;
      // Stretches of seven samples with the value 200 alternate with a ramp. In row 0 they cover
      // samples 0 to 6 and 35 to 41, and each further row shifts them.
      const uint32_t flat = (x / 7 + y * 3) % 5 == 0 ? 200 : (x + 2 * y) & 0xFF;
      // About one sample in four is replaced by noise, which breaks up the flat stretches, so the
      // coders have to produce both repeats and literal bytes.
      rows[y].push_back(static_cast<uint8_t>((s >> 16) % 4 == 0 ? (s >> 8) & 0xFF : flat));
    }
  }
  const RstTestPnm image = samples == 3 ? RstTestPnm::ppm(width, std::move(rows))
                                        : RstTestPnm::pgm(width, std::move(rows));
  ASSERT_TRUE(image.save(path));
}

// Decodes every strip of a CCITT TIFF into packed rows, MSB first: the
// pixels set one by one from the run lists, or by the run filler of
// RstDecodeRLE.
std::vector<Bytes> decode_ccitt_tiff(const TiffStrips& t, bool run_filler = false) {
  // Group 4 is what remains when the compression is neither 2 nor 3, so callers must pass CCITT
  // files only.
  RstCCITTDecoder::Scheme scheme = RstCCITTDecoder::Scheme::kMMR;
  RstCCITTDecoder::Flags flags;
  if (t.compression == 3) {
    // Bit 0 of the T4 options tells two-dimensional from one-dimensional code, and bit 2 says that
    // the EOL codes are byte-aligned.
    scheme = (t.t4_options & 1) != 0 ? RstCCITTDecoder::Scheme::kMR : RstCCITTDecoder::Scheme::kMH;
    flags.byte_align = (t.t4_options & 4) != 0;
  } else if (t.compression == 2) {
    // Compression 2 is one-dimensional code without EOL codes or an end marker, in which each row
    // begins on a byte boundary.
    scheme = RstCCITTDecoder::Scheme::kMH;
    flags.eol = false;
    flags.end_marker = false;
    flags.byte_align = true;
  }
  std::vector<Bytes> rows;
  for (size_t i = 0; i < t.strips.size(); ++i) {
    // The last strip may be shorter than the others, and the decoder is told the exact number of
    // rows. Each strip gets its own decoder because it is coded independently of the one before.
    const uint32_t strip_rows = t.strip_rows(i);
    RstMemoryCodeSource source(t.strips[i].data(), t.strips[i].size(), 4096);
    RstCCITTDecoder decoder(scheme, flags, t.width, strip_rows);
    EXPECT_TRUE(decoder.init(&source, 4096));
    // The capacity is in bytes, while the run list consists of 4-byte integers.
    std::vector<int32_t> runs(decoder.line_capacity() / 4);
    for (uint32_t y = 0; y < strip_rows; ++y) {
      const uint32_t bytes = decoder.decode(runs.data());
      // A single report fails the comparison even if the pixels come out right, so damage that the
      // decoder could hide is noticed.
      EXPECT_EQ(decoder.report_count(), 0)
          << "strip " << i << " row " << y << ": "
          << (decoder.report_count() ? decoder.report(0).text : "");
      Bytes row((t.width + 7) / 8, 0);
      if (run_filler) {
        EXPECT_TRUE(RstDecodeRLE::fill_line(runs.data(), bytes, t.width, row.data())) << y;
      } else {
        // The list holds pairs of first and last black pixel, both inclusive. The bound needs an
        // entry beyond the pair, so the tail of the list is not drawn: 16 bytes are four entries,
        // of which the first two make a run and the last two are left alone.
        for (uint32_t k = 0; k + 2 < bytes / 4; k += 2) {
          for (int32_t x = runs[k]; x <= runs[k + 1]; ++x)
            row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// The pixels libtiff itself decodes from a TIFF, as packed rows.
std::vector<Bytes> tifftopnm_rows(const Scratch& s, const std::string& tif) {
  EXPECT_TRUE(sh("tifftopnm -quiet '" + tif + "' > '" + s("truth.pbm") + "' 2>/dev/null"));
  const auto truth = RstTestPnm::load(s("truth.pbm"));
  EXPECT_TRUE(truth);
  // After a failed load the empty result cannot match the rows of a decoded page.
  return truth ? truth->rows : std::vector<Bytes>{};
}

TEST(CodecDecodeInterop, LibtiffFaxStripsDecodeToTheSamePixels) {
  struct Case {
    const char* codec;
    uint32_t width, height, rows_per_strip;
  };
  // A strip height of 100000 exceeds every page here and gives one strip. The others split the
  // page: 120 rows at 37 make strips of 37, 37, 37 and 9 rows, and 60 rows at 25 make 25, 25 and
  // 10. The ":fill" cases ask tiffcp for byte-aligned EOL codes.
  const Case cases[] = {
      {"g4", 1728, 300, 100000},
      {"g4", 2481, 120, 37},
      {"g4", 9, 40, 100000},
      {"g3:1d", 1728, 200, 100000},
      {"g3:1d:fill", 2481, 90, 100000},
      {"g3:2d", 1728, 200, 100000},
      {"g3:2d:fill", 77, 60, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codec << " " << c.width << "x" << c.height);
    Scratch s;
    write_pbm(s("in.pbm"), c.width, c.height, c.width + c.height);
    // The -miniswhite option keeps 0 as white, as in PBM, and -none leaves the coding to the
    // tiffcp step that follows.
    ASSERT_TRUE(sh("pnmtotiff -none -miniswhite '" + s("in.pbm") + "' > '" + s("raw.tif") +
                   "' 2>/dev/null"));
    ASSERT_TRUE(sh("tiffcp -c " + std::string(c.codec) + " -r " + std::to_string(c.rows_per_strip) +
                   " '" + s("raw.tif") + "' '" + s("coded.tif") + "'"));
    TiffStrips t;
    ASSERT_TRUE(t.load(s("coded.tif")));
    const std::vector<Bytes> ours = decode_ccitt_tiff(t);
    EXPECT_EQ(ours, tifftopnm_rows(s, s("coded.tif")));
  }
}

TEST(CodecDecodeInterop, PbmtoG3StreamsDecodeAsG3topbmDecodesThem) {
  // The second pass has pbmtog3 align its EOL codes to bytes, which the decoder has to be told
  // through byte_align, because a bare G3 stream has no header to say so.
  for (const char* align : {"", "-align8"}) {
    SCOPED_TRACE(align);
    Scratch s;
    write_pbm(s("in.pbm"), 1728, 150, 77);
    ASSERT_TRUE(
        sh("pbmtog3 " + std::string(align) + " '" + s("in.pbm") + "' > '" + s("page.g3") + "'"));
    ASSERT_TRUE(sh("g3topbm '" + s("page.g3") + "' > '" + s("truth.pbm") + "' 2>/dev/null"));
    const auto loaded = RstTestPnm::load(s("truth.pbm"));
    ASSERT_TRUE(loaded);
    // Width and height for our decoder come from the picture that g3topbm produced, as the stream
    // itself does not state them.
    const RstTestPnm& truth = *loaded;
    // The code source is given a pointer into this buffer, so the buffer has to stay alive and
    // unchanged while the decoder runs.
    const Bytes code = slurp(s("page.g3"));
    RstMemoryCodeSource source(code.data(), code.size(), 512);
    RstCCITTDecoder::Flags flags;
    flags.byte_align = align[0] != '\0';
    RstCCITTDecoder decoder(RstCCITTDecoder::Scheme::kMH, flags, truth.width, truth.height);
    ASSERT_TRUE(decoder.init(&source, 512));
    std::vector<int32_t> runs(decoder.line_capacity() / 4);
    for (uint32_t y = 0; y < truth.height; ++y) {
      const uint32_t bytes = decoder.decode(runs.data());
      ASSERT_EQ(decoder.report_count(), 0) << y;
      Bytes row(truth.row_bytes(), 0);
      // The same walk over inclusive black runs as in decode_ccitt_tiff, again leaving the end of
      // the list undrawn.
      for (uint32_t k = 0; k + 2 < bytes / 4; k += 2) {
        for (int32_t x = runs[k]; x <= runs[k + 1]; ++x)
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      ASSERT_EQ(row, truth.rows[y]) << "row " << y;
    }
  }
}

TEST(CodecDecodeInterop, GhostscriptFaxPagesDecodeToTheSamePixels) {
  Scratch s;
  // The temporary stream is closed at the end of the statement, so Ghostscript finds the complete
  // page description.
  std::ofstream(s("page.ps"))
      << "%!PS\n/Times-Roman findfont 28 scalefont setfont\n"
         "72 700 moveto (Decoders meet real pages.) show\n"
         "0 1 20 { dup 20 mul 72 add 400 moveto 3 mul 100 rlineto } for stroke\n"
         "/Helvetica-Bold findfont 60 scalefont setfont 90 200 moveto (G4 G3) show\n"
         "showpage\n";
  // Between them the devices reach each branch of decode_ccitt_tiff: Group 4, Group 3 in one and
  // two dimensions, and the EOL-free compression 2 from tiffcrle.
  for (const char* device : {"tiffg4", "tiffg3", "tiffg32d", "tiffcrle"}) {
    SCOPED_TRACE(device);
    ASSERT_TRUE(sh("gs -q -dNOPAUSE -dBATCH -dSAFER -r150 -sDEVICE=" + std::string(device) +
                   " -sOutputFile='" + s("gs.tif") + "' '" + s("page.ps") + "'"));
    TiffStrips t;
    ASSERT_TRUE(t.load(s("gs.tif")));
    EXPECT_EQ(decode_ccitt_tiff(t), tifftopnm_rows(s, s("gs.tif")));
  }
}

// Ghostscript text, ordered and error-diffused dithers of a Ghostscript grey
// page, and a fax-width page, each coded by libtiff in Group 4 and Group 3
// 1-D and 2-D: our run lists and our pixels equal what libtiff decodes.
TEST(CodecDecodeInterop, RenderedAndDitheredPagesDecodeAsTifftopnmDecodesThem) {
  Scratch s;
  std::ofstream(s("text.ps")) << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
                                 "/Times-Roman findfont 10 scalefont setfont\n"
                                 "800 -12 40 { 40 exch moveto (The decoder reads each line "
                                 "against the line above it; runs alternate.) show } for\n"
                                 "/Helvetica-Bold findfont 40 scalefont setfont\n"
                                 "60 300 moveto (Fax 204 x 196) show showpage\n";
  std::ofstream(s("grey.ps")) << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
                                 "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 595 842]"
                                 " /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9] /C1 [0.1]"
                                 " /N 1 >> /Extend [true true] >> shfill\n"
                                 "0.5 setgray 300 400 150 0 360 arc fill showpage\n";
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER ";
  // The name is also the base name of the PBM that the command must leave in the scratch folder,
  // since the loop below builds its path from it.
  const struct {
    const char* name;
    std::string command;
  } pages[] = {
      {"text",
       gs + "-sDEVICE=pbmraw -r200 -sOutputFile='" + s("text.pbm") + "' '" + s("text.ps") + "'"},
      {"ordered", gs + "-sDEVICE=pgmraw -r150 -sOutputFile=- '" + s("grey.ps") +
                      "' | pamditherbw -dither8 | pamtopnm > '" + s("ordered.pbm") + "'"},
      {"diffused", gs + "-sDEVICE=pgmraw -r150 -sOutputFile=- '" + s("grey.ps") +
                       "' | pamditherbw -fs | pamtopnm > '" + s("diffused.pbm") + "'"},
      {"fax", gs + "-sDEVICE=pbmraw -r204x196 -g1728x700 -dFIXEDMEDIA -sOutputFile='" +
                  s("fax.pbm") + "' '" + s("text.ps") + "'"},
  };
  for (const auto& page : pages) {
    ASSERT_TRUE(sh(page.command)) << page.name;
    const std::string pbm = s(std::string(page.name) + ".pbm");
    ASSERT_TRUE(
        sh("pnmtotiff -none -miniswhite '" + pbm + "' > '" + s("raw.tif") + "' 2>/dev/null"));
    // The same page goes through all three codings, so the scratch files raw.tif and coded.tif are
    // overwritten as the loops go on.
    for (const char* codec : {"g4", "g3:1d", "g3:2d"}) {
      SCOPED_TRACE(testing::Message() << page.name << " " << codec);
      ASSERT_TRUE(sh("tiffcp -c " + std::string(codec) + " -r 100000 '" + s("raw.tif") + "' '" +
                     s("coded.tif") + "'"));
      TiffStrips t;
      ASSERT_TRUE(t.load(s("coded.tif")));
      const std::vector<Bytes> truth = tifftopnm_rows(s, s("coded.tif"));
      // Two empty results would compare as equal, so a real number of rows is demanded first.
      ASSERT_GT(truth.size(), 100u);
      // Both ways of turning run lists into pixels are checked, first pixel by pixel and then with
      // the run filler of RstDecodeRLE.
      EXPECT_EQ(decode_ccitt_tiff(t), truth);
      EXPECT_EQ(decode_ccitt_tiff(t, true), truth);
    }
  }
}

TEST(CodecDecodeInterop, PackBitsStripsDecodeToTheUncompressedBytes) {
  for (uint32_t samples : {1u, 3u}) {
    SCOPED_TRACE(samples);
    Scratch s;
    // Rows of 301 pixels and 57 rows in strips of 16 give four strips, the last one with 9 rows.
    write_pnm(s("in.pnm"), 301, 57, samples);
    ASSERT_TRUE(sh("pnmtotiff -none '" + s("in.pnm") + "' > '" + s("raw.tif") + "' 2>/dev/null"));
    ASSERT_TRUE(sh("tiffcp -c packbits -r 16 '" + s("raw.tif") + "' '" + s("pb.tif") + "'"));
    // The reference is unpacked by libtiff from the packed file and uses the same strip height, so
    // strips of both files can be compared by index.
    ASSERT_TRUE(sh("tiffcp -c none -r 16 '" + s("pb.tif") + "' '" + s("none.tif") + "'"));
    TiffStrips coded, plain;
    ASSERT_TRUE(coded.load(s("pb.tif")));
    ASSERT_TRUE(plain.load(s("none.tif")));
    // This makes sure that tiffcp did pack the data; without it an uncompressed copy would not
    // test the unpacker.
    ASSERT_EQ(coded.compression, 32773u);
    ASSERT_EQ(coded.strips.size(), plain.strips.size());
    for (size_t i = 0; i < coded.strips.size(); ++i) {
      RstMemoryCodeSource source(coded.strips[i].data(), coded.strips[i].size(), 100);
      RstCodeBuffer code;
      ASSERT_TRUE(code.init(&source, 100));
      RstPackBitsUnpacker unpacker;
      Bytes strip(plain.strips[i].size());
      const unsigned row_bytes = 301 * samples;
      // PackBits rows are packed separately, so each call must deliver exactly one row and leave
      // the code buffer at the start of the next.
      for (size_t at = 0; at < strip.size(); at += row_bytes) {
        ASSERT_EQ(unpacker.unpack(code, strip.data() + at, row_bytes), 1);
      }
      EXPECT_EQ(strip, plain.strips[i]) << "strip " << i;
    }
  }
}

TEST(CodecDecodeInterop, SunRasterRunLengthBodiesDecodeToTheStandardBodies) {
  // Sun raster rows are padded to an even number of bytes. At 8 bits per pixel a width of 301
  // needs a pad byte and 300 does not, so both cases are covered.
  for (uint32_t width : {301u, 300u}) {
    SCOPED_TRACE(width);
    Scratch s;
    write_pnm(s("in.pgm"), width, 40, 1);
    ASSERT_TRUE(sh("pnmtorast -rle '" + s("in.pgm") + "' > '" + s("rle.ras") + "' 2>/dev/null"));
    ASSERT_TRUE(
        sh("pnmtorast -standard '" + s("in.pgm") + "' > '" + s("std.ras") + "' 2>/dev/null"));
    const Bytes rle = slurp(s("rle.ras"));
    const Bytes standard = slurp(s("std.ras"));
    // Sun raster headers consist of big-endian 32-bit words, whatever the machine.
    auto be32 = [](const Bytes& b, size_t at) {
      return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
             b[at + 3];
    };
    // The header has eight words, 32 bytes, so this check comes before any field is read.
    ASSERT_GE(rle.size(), 32u);
    ASSERT_EQ(be32(rle, 20), 2u);       // RT_BYTE_ENCODED
    ASSERT_EQ(be32(standard, 20), 1u);  // RT_STANDARD
    const uint32_t depth = be32(rle, 12);
    // The word at 28 is the length of the colour map, which lies between header and pixels and has
    // to be skipped in both files.
    const size_t rle_body = 32 + be32(rle, 28);
    const size_t std_body = 32 + be32(standard, 28);
    const unsigned row_bytes = (width * depth + 7) / 8;
    // An odd row length is rounded up, 301 to 302, while an even one stays as it is.
    const unsigned padded = row_bytes + row_bytes % 2;
    RstMemoryCodeSource source(rle.data() + rle_body, rle.size() - rle_body, 64);
    RstCodeBuffer code;
    ASSERT_TRUE(code.init(&source, 64));
    RstByteRunUnpacker unpacker(row_bytes);
    // The row has room for the pixel bytes alone; a pad byte in the code must be consumed without
    // being stored here.
    Bytes row(row_bytes);
    for (uint32_t y = 0; y < 40; ++y) {
      ASSERT_EQ(unpacker.decode_row(code, row.data()).status, 1) << y;
      // The standard body keeps its pad bytes, so rows are found in steps of the padded length but
      // compared over row_bytes.
      const auto* expected = standard.data() + std_body + static_cast<size_t>(y) * padded;
      ASSERT_EQ(row, Bytes(expected, expected + row_bytes)) << "row " << y;
    }
  }
}

TEST(CodecDecodeInterop, Predictor2StripsUndoToTheUncompressedBytes) {
  for (uint32_t samples : {1u, 3u}) {
    SCOPED_TRACE(samples);
    Scratch s;
    const uint32_t width = 257;
    write_pnm(s("in.pnm"), width, 33, samples);
    ASSERT_TRUE(sh("pnmtotiff -none '" + s("in.pnm") + "' > '" + s("raw.tif") + "' 2>/dev/null"));
    // Deflate with predictor 2 stores differences between neighbouring pixels. With 33 rows at 8
    // per strip there are five strips, the last of a single row.
    ASSERT_TRUE(sh("tiffcp -c zip:2 -r 8 '" + s("raw.tif") + "' '" + s("zip.tif") + "'"));
    ASSERT_TRUE(sh("tiffcp -c none -r 8 '" + s("zip.tif") + "' '" + s("none.tif") + "'"));
    TiffStrips coded, plain;
    ASSERT_TRUE(coded.load(s("zip.tif")));
    ASSERT_TRUE(plain.load(s("none.tif")));
    // Without the predictor the strips would already hold plain samples, and undoing it would not
    // be tested.
    ASSERT_EQ(coded.predictor, 2u);
    ASSERT_EQ(coded.strips.size(), plain.strips.size());
    for (size_t i = 0; i < coded.strips.size(); ++i) {
      Bytes strip(plain.strips[i].size());
      // For zlib this is the room in the buffer on entry and the number of bytes produced on
      // return, which is why it is checked again afterwards.
      uLongf size = strip.size();
      // Inflating is left to zlib itself, so a difference in the final comparison points to the
      // predictor step.
      ASSERT_EQ(uncompress(strip.data(), &size, coded.strips[i].data(), coded.strips[i].size()),
                Z_OK);
      ASSERT_EQ(size, strip.size());
      const size_t row_bytes = static_cast<size_t>(width) * samples;
      // The differences start anew in each row, whose first pixel is stored as it is, so the rows
      // must be undone one at a time.
      for (size_t at = 0; at < strip.size(); at += row_bytes) {
        // The template argument is the number of samples per pixel, as each sample adds to the
        // same sample of the pixel before, modulo 256. For one sample, the stored bytes 10, 5, 254
        // turn into 10, 15, 13.
        if (samples == 1) RstHorizontalUndiff::undo_8xN<1>(strip.data() + at, width);
        if (samples == 3) RstHorizontalUndiff::undo_8xN<3>(strip.data() + at, width);
      }
      EXPECT_EQ(strip, plain.strips[i]) << "strip " << i;
    }
  }
}

}  // namespace
