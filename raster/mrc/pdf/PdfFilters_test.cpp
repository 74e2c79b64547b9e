/*
 * Checks the stream filters by building small PDF stream objects in memory and comparing the
 * decoded bytes, or the error code, with what is expected. Hand-written cases pin exact results
 * and refusals, round trips feed encoder output back through the decoders, and further tests
 * compare with zlib's inflate and with the qpdf tool. Where only the result matters, a test goes
 * through pdf_decode. Where it needs decoder state or single reads, it sets up a PdfTestFile first
 * and then reads the object inside pdf_run, whose return value is the error code, 0 for success.
 */
#include "raster/mrc/pdf/PdfFilters.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

// Takes ints so that zero bytes and values above 127 can be listed plainly. A string literal
// converted to std::string would end at its first zero byte.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// One row of the table below: entries holds the filter part of the stream dictionary, data the
// stored bytes, and code the expected result. The decoded field counts only when code is 0, so
// refusal rows leave it empty.
struct FilterCase {
  const char* name;
  std::string entries;
  std::string data;
  int32_t code;
  std::string decoded;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name for a
// parameter instead of a dump of its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class PdfFilterExample : public testing::TestWithParam<FilterCase> {};

TEST_P(PdfFilterExample, DecodesOrRefusesWithItsCode) {
  const FilterCase& c = GetParam();
  std::string out;
  EXPECT_EQ(pdf_decode(pdf_stream_object(c.entries, c.data), &out), c.code);
  // After a refusal the content of out is not checked, so a decoder may have delivered some bytes
  // before it failed.
  if (c.code == 0) {
    EXPECT_EQ(out, c.decoded);
  }
}

// LZW codes of 9 bits, packed most significant bit first.
std::string lzw_codes(std::initializer_list<int> codes) {
  // For 256, 97, 257 the 27 bits are 100000000 001100001 100000001, which come out as the bytes 80
  // 18 60 20 in hex, the last one holding three code bits and five zero bits of padding. The width
  // never grows here, so lists must stay short enough for the decoder to be still reading 9-bit
  // codes.
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    // Bits already written are left to shift out at the top. At most 7 bits are pending before a
    // code is added, so no more than 16 of the 32 matter.
    bits = (bits << 9) | static_cast<uint32_t>(code);
    count += 9;
    while (count >= 8) {
      out.push_back(static_cast<char>((bits >> (count - 8)) & 0xFF));
      count -= 8;
    }
  }
  // Left-aligns the remaining bits in a final byte. Without this the end of the last code would be
  // lost whenever the total is not a multiple of 8.
  if (count > 0) out.push_back(static_cast<char>((bits << (8 - count)) & 0xFF));
  return out;
}

// Three rows of four bytes. In the Up case each row is stored as tag 2 and differences from the
// row above: 1 2 3 4, then +9 +18 +27 +36 gives 10 20 30 40, then +240 +230 +220 +210 gives 250
// four times.
const std::string kRows = bytes({1, 2, 3, 4, 10, 20, 30, 40, 250, 250, 250, 250});

// Many rows sit on a boundary. The ASCII85 group s8W-! is worth 4294967295, the largest 32-bit
// value, and the next group, ending in a double quote, is one too large. In lzw_kwkwk code 258 is
// used while it is being defined, so it means the previous string plus its own first byte, "aa",
// and the output is "aaa". In run_length, 2 copies three bytes, FE repeats x 257 - 254 = 3 times
// and 80 ends the data, so zz is not read. TIFF prediction adds the left neighbour: 5, 250 becomes
// 5, 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfFilterExample,
    testing::Values(
        FilterCase{"hex_lone_digit", "/Filter /ASCIIHexDecode", "41 42 4>", 0, "AB"},
        FilterCase{"hex_no_marker", "/Filter /ASCIIHexDecode", "4a4B\n6", 0, "JK"},
        FilterCase{"hex_bad_digit", "/Filter /ASCIIHexDecode", "4G>", kPdfMalformed, ""},
        FilterCase{"a85_z", "/Filter /ASCII85Decode", "z~>", 0, std::string(4, '\0')},
        FilterCase{"a85_87cUR", "/Filter /ASCII85Decode", "87cUR~>", 0, "Hell"},
        FilterCase{"a85_partial", "/Filter /ASCII85Decode", "87cURD]~>", 0, "Hello"},
        FilterCase{"a85_end_of_input", "/Filter /ASCII85Decode", "87cURD]", 0, "Hello"},
        FilterCase{"a85_second_digit_tilde", "/Filter /ASCII85Decode", "8~>", 0, ""},
        FilterCase{"a85_max_group", "/Filter /ASCII85Decode", "s8W-!~>", 0,
                   bytes({255, 255, 255, 255})},
        FilterCase{"a85_group_above_32_bits", "/Filter /ASCII85Decode", "s8W-\"~>", kPdfMalformed,
                   ""},
        FilterCase{"a85_bad_character", "/Filter /ASCII85Decode", "87v~>", kPdfMalformed, ""},
        FilterCase{"a85_z_inside_group", "/Filter /ASCII85Decode", "87z~>", kPdfMalformed, ""},
        FilterCase{"run_length", "/Filter /RunLengthDecode",
                   "\x02"
                   "abc\xFEx\x80zz",
                   0, "abcxxx"},
        FilterCase{"run_length_cut", "/Filter /RunLengthDecode",
                   "\x05"
                   "ab",
                   0, "ab"},
        FilterCase{"lzw_bytes", "/Filter /LZWDecode", lzw_codes({256, 'a', 'b', 'c', 257}), 0,
                   "abc"},
        FilterCase{"lzw_kwkwk", "/Filter /LZWDecode", lzw_codes({256, 'a', 258, 257}), 0, "aaa"},
        FilterCase{"lzw_no_entry", "/Filter /LZWDecode", lzw_codes({256, 'a', 300, 257}),
                   kPdfBadData, ""},
        FilterCase{"lzw_first_code_no_entry", "/Filter /LZWDecode", lzw_codes({300, 257}),
                   kPdfBadData, ""},
        FilterCase{"flate_predictor_12_up",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                   zlib_compress(bytes({2, 1, 2, 3, 4, 2, 9, 18, 27, 36, 2, 240, 230, 220, 210})),
                   0, kRows},
        FilterCase{"flate_predictor_1", "/Filter /FlateDecode /DecodeParms << /Predictor 1 >>",
                   zlib_compress(kRows), 0, kRows},
        FilterCase{"flate_parms_array",
                   "/Filter [/FlateDecode] /DecodeParms [<< /Predictor 2 /Columns 2 >>]",
                   zlib_compress(bytes({1, 1, 5, 250})), 0, bytes({1, 2, 5, 255})},
        FilterCase{"flate_parms_not_dictionary", "/Filter /FlateDecode /DecodeParms 3",
                   zlib_compress(kRows), kPdfWrongKind, ""},
        FilterCase{"flate_predictor_not_integer",
                   "/Filter /FlateDecode /DecodeParms << /Predictor /Up >>", zlib_compress(kRows),
                   kPdfWrongKind, ""},
        FilterCase{"png_row_filter_above_4",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 4 >>",
                   zlib_compress(bytes({5, 1, 2, 3, 4})), kPdfMalformed, ""},
        FilterCase{"tiff_predictor_at_4_bits",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 2 /BitsPerComponent 4 >>",
                   zlib_compress(kRows), kPdfUnsupported, ""},
        FilterCase{"predictor_no_columns",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 0 >>",
                   zlib_compress(kRows), kPdfMalformed, ""},
        FilterCase{"predictor_odd_depth",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 3 >>",
                   zlib_compress(kRows), kPdfMalformed, ""},
        FilterCase{"predictor_row_beyond_pool",
                   "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 32 "
                   "/BitsPerComponent 16 /Columns 2147483647 >>",
                   zlib_compress(kRows), kPdfNoMemory, ""},
        FilterCase{"flate_bad_data", "/Filter /FlateDecode", "not a zlib stream", kPdfBadData, ""},
        FilterCase{"dct_without_width", "/Filter /DCTDecode", "x", kPdfMissing, ""},
        FilterCase{"dct_width_not_integer", "/Filter /DCTDecode /Width /W", "x", kPdfWrongKind, ""},
        FilterCase{"dct_passes_data", "/Filter /DCTDecode /Width 8", "\xFF\xD8", 0, "\xFF\xD8"},
        FilterCase{"ccitt_k_positive",
                   "/Filter /CCITTFaxDecode /Width 8 /Height 8 /DecodeParms << /K 1 >>", "x",
                   kPdfUnsupported, ""},
        FilterCase{"ccitt_without_height", "/Filter /CCITTFaxDecode /Width 8", "x", kPdfMissing,
                   ""},
        FilterCase{"jbig2", "/Filter /JBIG2Decode /Width 8 /Height 8", "x", kPdfUnsupported, ""},
        FilterCase{"jpx_without_size", "/Filter /JPXDecode", "x", kPdfMissing, ""}));

TEST(PdfFilterImageCoding, CcittAndDctAreRecordedWithTheirParameters) {
  struct Case {
    const char* entries;
    int32_t coding;
    int32_t black_is_one;
  };
  // A black_is_one of -1 means the stream gave no usable value, which differs from an explicit
  // false (0). The fourth row shows that a K or BlackIs1 of the wrong type acts as if absent: the
  // string (x) leaves G3, and the integer 1 leaves -1.
  const Case cases[] = {
      {"/Filter /CCITTFaxDecode /Width 8 /Height 8", kPdfCodingG3, -1},
      {"/Filter /CCITTFaxDecode /Width 8 /Height 8 /DecodeParms << /K -1 /BlackIs1 true >>",
       kPdfCodingG4, 1},
      {"/Filter /CCITTFaxDecode /Width 8 /Height 8 /DecodeParms << /K 0 /BlackIs1 false >>",
       kPdfCodingG3, 0},
      {"/Filter /CCITTFaxDecode /Width 8 /Height 8 /DecodeParms << /K (x) /BlackIs1 1 >>",
       kPdfCodingG3, -1},
      {"/Filter /DCTDecode /Width 8", kPdfCodingJpeg, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    PdfTestFile f(pdf_stream_object(c.entries, "data"));
    EXPECT_EQ(0, pdf_run([&] {
                // Reading the object already sets up its filter, so the coding is recorded before
                // a single byte of the stream is pulled.
                PdfObject* o = pdfReadObject(pdfReaderCreate(0, -1, 0));
                EXPECT_EQ(pdfDoc()->image_coding, c.coding);
                EXPECT_EQ(pdfDoc()->black_is_one, c.black_is_one);
                EXPECT_EQ(pdf_read_all(o->stream), "data");
              }));
  }
}

// ---- Round trips against the encoders of the test kit ----------------------

TEST(PdfFilterRoundTrip, ZlibWithEveryPngPredictorAndTiffPredictor2) {
  struct Layout {
    int colors, bits, columns;
  };
  // Includes depths below 8 bits whose rows end inside a byte, a 16-bit depth and a one-column
  // image. For example 77 columns of 1 bit take (77 + 7) / 8 = 10 bytes.
  const Layout layouts[] = {{1, 8, 37}, {3, 8, 20}, {4, 8, 9}, {1, 1, 77},
                            {1, 4, 13}, {3, 16, 7}, {2, 2, 5}, {1, 8, 1}};
  // The mixed set is declared with Predictor 10, as only types[0] is added to 10, yet its rows use
  // types 0 to 4. It passes only if the decoder takes the type from each row's tag byte and not
  // from the Predictor value.
  const std::vector<std::vector<int>> type_sets = {{0}, {1}, {2}, {3}, {4}, {0, 1, 2, 3, 4}};
  for (const Layout& l : layouts) {
    const size_t row = (size_t(l.bits) * l.colors * l.columns + 7) / 8;
    // Distance in bytes to the left neighbour that PNG prediction uses: 3 colours of 16 bits give
    // 6, and pixels smaller than a byte give 1.
    const size_t bpp = std::max<size_t>(1, (size_t(l.bits) * l.colors + 7) / 8);
    // 23 + 3 = 26 whole rows, since png_predict and tiff_predict work on rows of this length.
    const std::string image = random_bytes(row * 23, uint32_t(row), 7) + random_bytes(row * 3, 9);
    const std::string parms = " /Colors " + std::to_string(l.colors) + " /BitsPerComponent " +
                              std::to_string(l.bits) + " /Columns " + std::to_string(l.columns);
    for (const auto& types : type_sets) {
      SCOPED_TRACE(parms + " type " + std::to_string(types[0]) + "/" +
                   std::to_string(types.size()));
      const std::string file =
          pdf_stream_object("/Filter /FlateDecode /DecodeParms << /Predictor " +
                                std::to_string(10 + types[0]) + parms + " >>",
                            zlib_compress(png_predict(image, row, bpp, types)));
      std::string out;
      ASSERT_EQ(pdf_decode(file, &out), 0);
      EXPECT_EQ(out, image);
    }
    // Only the 8-bit layouts are tried with Predictor 2; the table above expects kPdfUnsupported
    // for it at 4 bits.
    if (l.bits == 8) {
      SCOPED_TRACE(parms + " tiff");
      std::string out;
      ASSERT_EQ(pdf_decode(pdf_stream_object(
                               "/Filter /FlateDecode /DecodeParms << /Predictor 2" + parms + " >>",
                               zlib_compress(tiff_predict(image, row, l.colors))),
                           &out),
                0);
      EXPECT_EQ(out, image);
    }
  }
}

TEST(PdfFilterRoundTrip, EncodersOfRandomData) {
  struct Case {
    const char* filter;
    std::string (*encode)(const std::string&);
  };
  const Case cases[] = {{"/LZWDecode", lzw_encode},
                        {"/ASCII85Decode", ascii85_encode},
                        {"/ASCIIHexDecode", ascii_hex_encode},
                        {"/RunLengthDecode", run_length_encode},
                        {"/FlateDecode", zlib_compress}};
  for (const Case& c : cases) {
    // Sizes 0 to 5 cover an empty stream and both full and partial ASCII85 groups of four bytes,
    // while 70000 goes beyond a 16-bit count.
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{300},
                     size_t{70000}}) {
      // An alphabet of 2 yields many repeats, which suits run-length and LZW matching; 256 allows
      // the full range of byte values.
      for (int alphabet : {2, 256}) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(n) + " " +
                     std::to_string(alphabet));
        // The seed follows from size and alphabet, so a failing combination can be repeated: 5
        // bytes over 2 values use seed 5 * 31 + 2 = 157.
        const std::string data = random_bytes(n, uint32_t(n * 31 + alphabet), alphabet);
        std::string out;
        ASSERT_EQ(
            pdf_decode(pdf_stream_object(std::string("/Filter ") + c.filter, c.encode(data)), &out),
            0);
        EXPECT_EQ(out, data);
      }
    }
  }
}

TEST(PdfFilterRoundTrip, LzwTableFillsWidensAndClears) {
  // Long runs of new strings walk every code width up to 12 bits and past
  // the point where the encoder clears the table.
  std::string data;
  // From i = 65536 on, i * i wraps modulo 2^32, which is well defined for unsigned values, so the
  // data is the same on each run.
  for (uint32_t i = 0; i < 200000; ++i)
    data.push_back(static_cast<char>((i * i / 7 + i / 3) & 0xFF));
  std::string out;
  ASSERT_EQ(pdf_decode(pdf_stream_object("/Filter /LZWDecode", lzw_encode(data)), &out), 0);
  EXPECT_EQ(out, data);
}

// What inflate itself produces from a stream cut short.
std::string inflate_all(const std::string& compressed) {
  // Zero initialisation also leaves the allocator fields null, which makes zlib use its default
  // allocator.
  z_stream z{};
  inflateInit(&z);
  std::string out;
  unsigned char buffer[1024];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  for (;;) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    const int r = inflate(&z, Z_SYNC_FLUSH);
    // Appended before r is examined, because the call that ends the loop may still have produced
    // bytes.
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
    // Used-up input alone is no reason to stop: if the buffer was filled, inflate may hold more
    // output, so another call is made. Spare room with no input left means nothing more can come.
    if (r != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  inflateEnd(&z);
  return out;
}

TEST(PdfFilterFlate, AStreamCutShortDeliversEverythingInflateProduced) {
  const std::string data = random_bytes(50000, 5, 16);
  const std::string compressed = zlib_compress(data);
  // Cutting 4 bytes removes just the Adler-32 checksum at the end of a zlib stream, so the data is
  // complete but unverified. The other cuts fall inside the compressed data.
  for (size_t cut :
       {compressed.size() - 4, compressed.size() / 2, compressed.size() / 3 + 1, size_t{40}}) {
    SCOPED_TRACE(cut);
    const std::string part = compressed.substr(0, cut);
    const std::string expected = inflate_all(part);
    // Keeps the comparison from passing trivially with two empty strings.
    ASSERT_GT(expected.size(), 0u);
    std::string out;
    ASSERT_EQ(pdf_decode(pdf_stream_object("/Filter /FlateDecode", part), &out), 0);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_EQ(out, expected);
    // Checks against the source data as well, so the result does not rest on inflate_all alone.
    EXPECT_EQ(out, data.substr(0, out.size()));
  }
}

TEST(PdfFilterFlate, ADecompressionBombIsRefusedWith14) {
  // 3 MiB of zeros, three times the limit of 1 MiB set below, from a few kilobytes of input.
  const std::string bomb = zlib_compress(std::string(3 << 20, '\0'));
  ASSERT_LT(bomb.size(), 8000u);
  PdfTestFile f(pdf_stream_object("/Filter /FlateDecode", bomb));
  EXPECT_EQ(kPdfBadData, pdf_run([] {
              // Lowered before the reader is created, so that it already applies when the stream
              // is set up. If the limit were not enforced, the loop would reach -1 normally,
              // pdf_run would return 0 and the test would fail.
              pdfDoc()->decoded_limit = 1 << 20;
              PdfObject* o = pdfReadObject(pdfReaderCreate(0, -1, 0));
              int64_t n = 0;
              while (pdfReaderGetByte(o->stream) >= 0) ++n;
            }));
}

TEST(PdfFilterFlate, EveryDecoderKeepsGivingMinus1AfterItsEnd) {
  // Each input carries further data after its end marker, such as 62 after the > or b after LZW
  // code 257. A decoder that forgot it had finished would deliver some of it or fail.
  const std::pair<const char*, std::string> cases[] = {
      {"/ASCIIHexDecode", "61>62"},
      {"/ASCII85Decode", ascii85_encode("a") + "z"},
      {"/RunLengthDecode", bytes({0, 'a', 128, 'b'})},
      {"/FlateDecode", zlib_compress("a") + "junk"},
      {"/LZWDecode", lzw_codes({256, 'a', 257, 'b'})}};
  for (const auto& [filter, data] : cases) {
    SCOPED_TRACE(filter);
    PdfTestFile f(pdf_stream_object(std::string("/Filter ") + filter, data));
    EXPECT_EQ(0, pdf_run([] {
                PdfObject* o = pdfReadObject(pdfReaderCreate(0, -1, 0));
                EXPECT_EQ(pdfReaderGetByte(o->stream), 'a');
                for (int i = 0; i < 3; ++i) EXPECT_EQ(pdfReaderGetByte(o->stream), -1);
                unsigned char buffer[4];
                // At the end a block read gives -1 as well, not a count of 0.
                EXPECT_EQ(pdfReaderRead(o->stream, buffer, 4), -1);
              }));
  }
}

// ---- Against qpdf ------------------------------------------------------------

std::string run_capture(const std::string& command) {
  // Returns what the command wrote to standard output, with zero bytes kept because appending goes
  // by length. The exit status is not reported, so callers have to treat an empty result as
  // failure.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

TEST(PdfFilterOracle, DecodedStreamsMatchQpdf) {
  ASSERT_EQ(system("qpdf --version > /dev/null 2>&1"), 0) << "qpdf is needed";
  // 40 rows of 24 bytes. The same image serves as 8 pixels of 3 colours, with a left distance of
  // 3, and in the LZW case as 24 columns of one colour, with a distance of 1.
  const std::string image = random_bytes(24 * 40, 77, 5);
  const std::vector<std::pair<std::string, std::string>> streams = {
      {"/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 8 >>",
       zlib_compress(png_predict(image, 24, 3, {0, 1, 2, 3, 4}))},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 8 >>",
       zlib_compress(tiff_predict(image, 24, 3))},
      {"/Filter /LZWDecode", lzw_encode(random_bytes(30000, 3, 4))},
      {"/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 24 >>",
       lzw_encode(png_predict(image, 24, 1, {2, 4}))},
      {"/Filter /ASCII85Decode", ascii85_encode(random_bytes(1001, 8))},
      {"/Filter /ASCIIHexDecode", ascii_hex_encode(random_bytes(777, 9))},
      {"/Filter /RunLengthDecode", run_length_encode(random_bytes(5000, 10, 3))},
  };
  std::vector<std::string> objects;
  for (const auto& [entries, data] : streams) {
    const std::string object = pdf_stream_object(entries, data);
    objects.push_back(object.substr(0, object.size() - 1));  // no end of line before endobj
  }
  const std::string file = pdf_file(objects);
  const std::string path = pdf_write_temp(file);
  for (size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(streams[i].first);
    // The stream at index i is object i + 3 of the file, so the first is asked for as object 3.
    // Messages from qpdf are discarded to keep them out of the test output.
    const std::string theirs = run_capture("qpdf --show-object=" + std::to_string(i + 3) +
                                           " --filtered-stream-data " + path + " 2>/dev/null");
    ASSERT_FALSE(theirs.empty());
    std::string ours;
    // Our side decodes a stream object built anew from the same entries and data, not the
    // temporary file that qpdf reads.
    ASSERT_EQ(pdf_decode(pdf_stream_object(streams[i].first, streams[i].second), &ours), 0);
    EXPECT_EQ(ours, theirs);
  }
  unlink(path.c_str());
}

}  // namespace
