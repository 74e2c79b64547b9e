/*
 * Runs small PDFs built in memory through the page runner and checks the chain of nodes each page
 * leaves behind: header, image records, end node. Most tests are tables of cases: a content stream
 * and image dictionaries go into a file, pdf_run_page opens it, runs the page and closes it, and
 * the copied records are compared with the expected words. Other tests keep the document open
 * through PdfTestFile, because they look at node pointers, shared ownership or limits held in
 * pdfDoc(). Those must open the file first, set any limit, then call pdfGetInfo before pdfGetPage.
 * A page that fails is checked mainly by its code.
 */
#include "raster/mrc/pdf/PdfPageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

// The tests search the whole file for this text to learn where the stream begins, so it must not
// occur earlier in the file. It is 15 characters long, and sizeof counts the closing NUL too,
// hence the "sizeof kData - 1" in the size checks.
const char kData[] = "IMAGE-DATA-0123";  // stored bytes the core never decodes

// One image drawn by one content stream. When code is not 0 the remaining fields are not compared,
// so such cases fill them with 0; a type of 0 with code 0 means that the page succeeds and the
// image is left out.
struct RecordCase {
  const char* name;
  std::string content;
  std::string image;  // the entries of Im1 (object 5)
  int32_t code;
  int32_t type;  // 0: no record
  int32_t compression;
  // 16 for grey and 32 for RGB. For an image mask it follows the fill colour instead: 32 with no
  // colour operator or after rg, 16 after g.
  int32_t colour;
};

// parms lands inside the DecodeParms dictionary, while more is added beside it as entries of the
// image itself. BlackIs1 therefore belongs in the first argument and Decode in the second.
std::string gray_ccitt(const std::string& parms, const std::string& more = "") {
  return "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
         "/Filter /CCITTFaxDecode /DecodeParms << " +
         parms + " >> " + more;
}

// For one-bit grey, BlackIs1 true and Decode [1 0] each turn kind 7 into kind 9, and together they
// cancel out to 7 again. The cases also pin which error wins: a missing key, a wrong kind, a
// malformed value and an unsupported form each have their own code.
TEST(PdfPageTable, RecordsOfImageXObjects) {
  const std::string rgb = "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
  const std::string mask = "/Width 16 /Height 8 /ImageMask true /BitsPerComponent 1 ";
  // The numbers after the entries are code, type, compression and colour. The two Indexed table
  // cases differ in what fails: a highest index of 1 over RGB needs 2 x 3 = 6 bytes but the string
  // has 3, which is malformed, while a highest index of 299 is beyond what 8-bit samples can
  // address and is a wrong kind. A Mask drops the image and lets the page go on, but an SMask
  // refuses the page unless the image is itself a mask.
  const std::vector<RecordCase> cases = {
      {"DCT RGB", "/Im1 Do", rgb + "/Filter /DCTDecode", 0, 1, 32, 32},
      {"DCT grey", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", 0, 1,
       32, 16},
      {"raw 8-bit RGB", "/Im1 Do", rgb, 0, 1, 1, 32},
      {"CCITT K -1", "/Im1 Do", gray_ccitt("/K -1"), 0, 7, 17, 16},
      {"CCITT K 0", "/Im1 Do", gray_ccitt("/K 0"), 0, 7, 16, 16},
      {"CCITT without DecodeParms", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode", 0,
       7, 16, 16},
      {"BlackIs1", "/Im1 Do", gray_ccitt("/K -1 /BlackIs1 true"), 0, 9, 17, 16},
      {"BlackIs1 false", "/Im1 Do", gray_ccitt("/K -1 /BlackIs1 false"), 0, 7, 17, 16},
      {"BlackIs1 and Decode [1 0]", "/Im1 Do", gray_ccitt("/K -1 /BlackIs1 true", "/Decode [1 0]"),
       0, 7, 17, 16},
      {"Decode [1 0]", "/Im1 Do", gray_ccitt("/K -1", "/Decode [1 0]"), 0, 9, 17, 16},
      {"Decode [0 1]", "/Im1 Do", gray_ccitt("/K -1", "/Decode [0 1]"), 0, 7, 17, 16},
      {"raw one-bit grey", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1", 0, 7, 1, 16},
      {"image mask after 1 0 0 rg", "1 0 0 rg /Im1 Do", mask, 0, 3, 1, 32},
      {"image mask in grey", "0.5 g /Im1 Do", mask + "/Decode [1 0]", 0, 3, 1, 16},
      {"CCITT image mask", "/Im1 Do", mask + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 >>", 0,
       3, 17, 32},
      {"colour-key Mask: left out", "/Im1 Do", rgb + "/Mask [0 0 0 0 0 0]", 0, 0, 0, 0},
      {"stencil Mask: left out", "/Im1 Do", rgb + "/Mask 4 0 R", 0, 0, 0, 0},
      {"SMask", "/Im1 Do", rgb + "/SMask 4 0 R", kPdfUnsupported, 0, 0, 0},
      {"an image mask with SMask", "/Im1 Do", mask + "/SMask 4 0 R", 0, 3, 1, 32},
      // DCT or CCITT data behind a filter of the core is not read.
      {"DCT behind ASCIIHex", "/Im1 Do", rgb + "/Filter [/ASCIIHexDecode /DCTDecode]",
       kPdfUnsupported, 0, 0, 0},
      {"CCITT behind Flate", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
       "/Filter [/FlateDecode /CCITTFaxDecode]",
       kPdfUnsupported, 0, 0, 0},
      {"one bit in RGB", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 1", kPdfUnsupported, 0, 0, 0},
      {"one bit CCITT in RGB", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 1 /Filter /CCITTFaxDecode",
       kPdfUnsupported, 0, 0, 0},
      {"4 bits", "/Im1 Do", "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 4",
       kPdfUnsupported, 0, 0, 0},
      {"Indexed with DCT data", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace [/Indexed /DeviceRGB 0 <000000>] /BitsPerComponent 8 "
       "/Filter /DCTDecode",
       kPdfUnsupported, 0, 0, 0},
      {"Indexed over CMYK", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace [/Indexed /DeviceCMYK 0 <00000000>] /BitsPerComponent 8",
       kPdfUnsupported, 0, 0, 0},
      {"Indexed with a short table", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace [/Indexed /DeviceRGB 1 <000000>] /BitsPerComponent 8",
       kPdfMalformed, 0, 0, 0},
      {"Indexed of 300 colours", "/Im1 Do",
       "/Width 16 /Height 8 /ColorSpace [/Indexed /DeviceRGB 299 <000000>] /BitsPerComponent 8",
       kPdfWrongKind, 0, 0, 0},
      {"no Width", "/Im1 Do", "/Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8", kPdfMissing,
       0, 0, 0},
      {"real Width", "/Im1 Do", "/Width 16.5 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
       kPdfWrongKind, 0, 0, 0},
      {"no ColorSpace", "/Im1 Do", "/Width 16 /Height 8 /BitsPerComponent 8", kPdfMissing, 0, 0, 0},
      {"zero Width", "/Im1 Do", "/Width 0 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
       kPdfMalformed, 0, 0, 0},
      {"negative Height", "/Im1 Do",
       "/Width 16 /Height -8 /ColorSpace /DeviceRGB /BitsPerComponent 8", kPdfMalformed, 0, 0, 0},
      {"a mask with a colour space", "/Im1 Do", mask + "/ColorSpace /DeviceGray", kPdfWrongKind, 0,
       0, 0},
      {"a mask of 8 bits", "/Im1 Do", "/Width 16 /Height 8 /ImageMask true /BitsPerComponent 8",
       kPdfWrongKind, 0, 0, 0},
      {"a mask with Mask", "/Im1 Do", mask + "/Mask [0 0]", kPdfWrongKind, 0, 0, 0},
      {"Decode [0 0.5]", "/Im1 Do", mask + "/Decode [0 0.5]", kPdfWrongKind, 0, 0, 0},
      {"Decode of three", "/Im1 Do", mask + "/Decode [0 1 0]", kPdfWrongKind, 0, 0, 0},
      {"Decode of an 8-bit image is not read", "/Im1 Do", rgb + "/Decode [1 0 0.5]", 0, 1, 1, 32},
      {"JBIG2", "/Im1 Do", mask + "/Filter /JBIG2Decode", kPdfUnsupported, 0, 0, 0},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra objects are numbered from 5, so the case's image is the one that /Im1 5 0 R names.
    const std::string file =
        pdf_content_page(c.content, "/XObject << /Im1 5 0 R >>",
                         {pdf_image(c.image, kData), pdf_image(mask, std::string(16, '\0'))});
    const PdfPageRun run = pdf_run_page(file);
    ASSERT_EQ(run.info_code, 0);
    EXPECT_EQ(run.code, c.code);
    // Closing has to succeed after a refused page as well, so this check comes before the early
    // continue.
    EXPECT_EQ(run.close_code, 0);
    if (c.code != 0) continue;
    ASSERT_TRUE(run.has_end);
    EXPECT_EQ(run.end.marker, kPdfTableEndMarker);
    // This has to be an assertion that stops the test, since records[0] is read below.
    ASSERT_EQ(run.records.size(), c.type == 0 ? 0u : 1u);
    // An image that is left out adds nothing to the count, so its page ends with a count of 1.
    EXPECT_EQ(run.end.count, static_cast<int32_t>(run.records.size()) + 1);
    if (c.type == 0) continue;
    const PdfImageRecord& r = run.records[0];
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.compression, c.compression);
    EXPECT_EQ(r.colour, c.colour);
    EXPECT_EQ(r.data_width, 16);
    EXPECT_EQ(r.data_height, 8);
    // (16 + 7) / 8 = 2 holds for the 8-bit RGB cases too, although a row of their samples takes 48
    // bytes. Readers must not take this word as the sample stride of such an image.
    EXPECT_EQ(r.bytes_per_row, 2);
    for (int32_t w : r.placement) EXPECT_EQ(w, 0);
    for (int32_t w : r.reserved) EXPECT_EQ(w, 0);
    // The polarity of stencils depends on Decode and the coding, and has a test of its own below.
    if (r.type != kPdfRecordStencil) {
      EXPECT_EQ(r.mask_polarity, 0);
    }
    // The offset counts from the start of the file. The size is the stored length, 15, even for
    // the raw 16 x 8 RGB image whose samples would need 384 bytes: data that is passed on as
    // stored is not measured against the image's dimensions.
    const size_t at = file.find(kData);
    EXPECT_EQ(r.data_offset, static_cast<int32_t>(at));
    EXPECT_EQ(r.data_size, static_cast<int32_t>(sizeof kData - 1));
  }
}

// One image whose samples are produced by the core. type and colour are compared only when code is
// 0, and samples is then the exact content expected in the buffer.
struct DecodeCase {
  const char* name;
  std::string image;  // the entries of Im1 but Type and Subtype
  std::string data;   // as stored
  int32_t code;
  std::string samples;  // what the record holds when code is 0
  int32_t type;
  int32_t colour;
};

// The samples of 16 x 8 images behind every filter the core decodes, alone
// and in chains, with and without predictors: each record holds exactly the
// image's rows, the data offset 0.
TEST(PdfPageTable, ImagesBehindFiltersBecomeTheirSamples) {
  const std::string rgb = "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
  const std::string grey = "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
  const std::string bits = "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 ";
  const std::string mask = "/Width 16 /Height 8 /ImageMask true /BitsPerComponent 1 ";
  const std::string rgb_rows = random_bytes(16 * 3 * 8, 1);
  const std::string grey_rows = random_bytes(16 * 8, 2);
  const std::string bit_rows = random_bytes(2 * 8, 3);
  // A predictor works on rows, and the PDF defaults are one colour and one column, so RGB data
  // must state both values. The grey LZW case needs Columns alone.
  const std::string parms_rgb = "/Colors 3 /Columns 16";
  // A palette of four RGB colours, and indices 0 to 5 (beyond the last
  // colour: taken as the last) at 8, 4, 2 and 1 bits.
  const std::string palette = "[/Indexed /DeviceRGB 3 <FF000000FF000000FF808080>]";
  // The lengths are given because the colours contain zero bytes, at which a string built from a
  // plain literal would end.
  const std::string colours[4] = {std::string("\xFF\x00\x00", 3), std::string("\x00\xFF\x00", 3),
                                  std::string("\x00\x00\xFF", 3), std::string("\x80\x80\x80", 3)};
  std::string index_rows, expanded, nibble_rows, nibble_expanded, two_bit_rows, two_bit_expanded,
      one_bit_rows, one_bit_expanded;
  // Builds the same 128 pixels at four index widths, with the RGB bytes each should expand to. The
  // index runs through 0 to 5, and i / 16 shifts the pattern by one on each row, so that swapped
  // rows would show: pixel 0 has index 0, pixel 16 has (112 + 1) % 6 = 5. Sixteen pixels fill
  // whole bytes at each width, so no row needs padding bits.
  for (int i = 0; i < 128; ++i) {
    const int index = (i * 7 + i / 16) % 6;
    index_rows += static_cast<char>(index);
    // Indices 4 and 5 lie past the palette's last entry, 3, and are expected to give its colour,
    // 808080.
    expanded += colours[std::min(index, 3)];
    // Two pixels share a byte, the earlier one in the high half: indices 0, 1, 2, 3 become the
    // bytes 01 and 23. The byte is written on odd pixels, when both halves are known.
    if (i % 2 == 1) nibble_rows += static_cast<char>((index_rows[i - 1] << 4) | index);
    // Two bits cannot hold 4 or 5, so those wrap to 0 and 1 and this width never goes past the
    // palette.
    const int two = index % 4;
    if (i % 4 == 0) two_bit_rows += '\0';
    // The first pixel takes the top bits, with shifts of 6, 4, 2 and 0. Indices 0, 1, 2, 3 pack
    // into 00 01 10 11, which is 1B.
    two_bit_rows.back() = static_cast<char>(two_bit_rows.back() | (two << (6 - 2 * (i % 4))));
    two_bit_expanded += colours[two];
    const int one = index % 2;
    if (i % 8 == 0) one_bit_rows += '\0';
    // Again the leftmost pixel is the highest bit. The first eight indices 0 1 2 3 4 5 0 1 reduce
    // to 0 1 0 1 0 1 0 1, so the first byte is 55.
    one_bit_rows.back() = static_cast<char>(one_bit_rows.back() | (one << (7 - i % 8)));
    one_bit_expanded += colours[one];
  }
  // Four bits hold the indices 0 to 5 unchanged, so this expansion equals the 8-bit one, clamped
  // colours included.
  nibble_expanded = expanded;
  const std::string grey_palette = "[/Indexed /DeviceGray 1 <10E0>]";
  std::string grey_expanded;
  for (int i = 0; i < 128; ++i) {
    // Reads back the packed bits, highest first, and picks one of the two grey levels. The first
    // byte, 55, gives 10, E0, 10, E0 and so on. Plain i / 8 finds the byte because the rows carry
    // no padding.
    grey_expanded += static_cast<char>((one_bit_rows[i / 8] >> (7 - i % 8)) & 1 ? 0xE0 : 0x10);
  }
  // In the predictor calls 48 is the RGB row in bytes (16 x 3) and 3 the bytes per pixel; grey
  // uses 16 and 1. Decode [1 0] changes the record's kind to 9 but leaves the samples as decoded.
  // The two size cases fall on either side of the limit: 65535 x 65535 x 3 is about 12.9 billion
  // bytes, over 2147483647, and is unsupported, while 40000 x 40000 is 1.6 billion, passes the
  // limit, and fails as bad data once its 1000 bytes run out.
  const std::vector<DecodeCase> cases = {
      {"Flate", rgb + "/Filter /FlateDecode", zlib_compress(rgb_rows), 0, rgb_rows, 1, 32},
      {"Flate, PNG predictors",
       rgb + "/Filter /FlateDecode /DecodeParms << /Predictor 15 " + parms_rgb + " >>",
       zlib_compress(png_predict(rgb_rows, 48, 3, {0, 1, 2, 3, 4})), 0, rgb_rows, 1, 32},
      {"Flate, TIFF predictor",
       rgb + "/Filter /FlateDecode /DecodeParms << /Predictor 2 " + parms_rgb + " >>",
       zlib_compress(tiff_predict(rgb_rows, 48, 3)), 0, rgb_rows, 1, 32},
      {"Flate, Predictor 1", grey + "/Filter /FlateDecode /DecodeParms << /Predictor 1 >>",
       zlib_compress(grey_rows), 0, grey_rows, 1, 16},
      {"LZW", grey + "/Filter /LZWDecode", lzw_encode(grey_rows), 0, grey_rows, 1, 16},
      {"LZW, PNG predictor",
       grey + "/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 16 >>",
       lzw_encode(png_predict(grey_rows, 16, 1, {2})), 0, grey_rows, 1, 16},
      {"RunLength", rgb + "/Filter /RunLengthDecode", run_length_encode(rgb_rows), 0, rgb_rows, 1,
       32},
      {"ASCIIHex", grey + "/Filter /ASCIIHexDecode", ascii_hex_encode(grey_rows), 0, grey_rows, 1,
       16},
      {"ASCII85", grey + "/Filter /ASCII85Decode", ascii85_encode(grey_rows), 0, grey_rows, 1, 16},
      {"ASCII85 over Flate with PNG predictors",
       rgb + "/Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 15 " +
           parms_rgb + " >>]",
       ascii85_encode(zlib_compress(png_predict(rgb_rows, 48, 3, {4, 3, 2, 1}))), 0, rgb_rows, 1,
       32},
      {"ASCIIHex over LZW", grey + "/Filter [/ASCIIHexDecode /LZWDecode]",
       ascii_hex_encode(lzw_encode(grey_rows)), 0, grey_rows, 1, 16},
      {"one-bit grey", bits + "/Filter /FlateDecode", zlib_compress(bit_rows), 0, bit_rows, 7, 16},
      {"one-bit grey, Decode [1 0]", bits + "/Decode [1 0] /Filter /FlateDecode",
       zlib_compress(bit_rows), 0, bit_rows, 9, 16},
      {"an image mask", mask + "/Filter /FlateDecode", zlib_compress(bit_rows), 0, bit_rows, 3, 32},
      {"Indexed, 8 bits, no filter",
       "/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace " + palette, index_rows, 0, expanded, 1,
       32},
      {"Indexed, 4 bits",
       "/Width 16 /Height 8 /BitsPerComponent 4 /Filter /FlateDecode "
       "/ColorSpace " +
           palette,
       zlib_compress(nibble_rows), 0, nibble_expanded, 1, 32},
      {"Indexed, 2 bits",
       "/Width 16 /Height 8 /BitsPerComponent 2 /Filter /FlateDecode "
       "/ColorSpace " +
           palette,
       zlib_compress(two_bit_rows), 0, two_bit_expanded, 1, 32},
      {"Indexed, 1 bit",
       "/Width 16 /Height 8 /BitsPerComponent 1 /Filter /FlateDecode "
       "/ColorSpace " +
           palette,
       zlib_compress(one_bit_rows), 0, one_bit_expanded, 1, 32},
      {"Indexed over grey",
       "/Width 16 /Height 8 /BitsPerComponent 1 /Filter /FlateDecode "
       "/ColorSpace " +
           grey_palette,
       zlib_compress(one_bit_rows), 0, grey_expanded, 1, 16},
      {"Indexed as a resource", "/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /P",
       index_rows, 0, expanded, 1, 32},
      // Data past the last row is never decoded; data short of it refuses.
      {"more data than rows", grey + "/Filter /FlateDecode", zlib_compress(grey_rows + grey_rows),
       0, grey_rows, 1, 16},
      {"a row short", grey + "/Filter /FlateDecode", zlib_compress(grey_rows.substr(16)),
       kPdfBadData, "", 0, 0},
      {"a byte short", grey + "/Filter /FlateDecode", zlib_compress(grey_rows.substr(1)),
       kPdfBadData, "", 0, 0},
      {"Indexed a byte short", "/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace " + palette,
       index_rows.substr(1), kPdfBadData, "", 0, 0},
      {"bad Flate data", grey + "/Filter /FlateDecode", "not deflated at all", kPdfBadData, "", 0,
       0},
      // Sizes beyond a record's 32-bit data size are refused before any byte
      // is decoded; a large size with little data ends when the data ends.
      {"65535 x 65535 RGB",
       "/Width 65535 /Height 65535 /ColorSpace /DeviceRGB "
       "/BitsPerComponent 8 /Filter /FlateDecode",
       zlib_compress(std::string(100, '\0')), kPdfUnsupported, "", 0, 0},
      {"40000 x 40000 grey from 1 KB",
       "/Width 40000 /Height 40000 /ColorSpace /DeviceGray "
       "/BitsPerComponent 8 /Filter /FlateDecode",
       zlib_compress(std::string(1000, '\0')), kPdfBadData, "", 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The palette is also put in the page's resources as /P, for the case that names its colour
    // space instead of writing it out.
    const std::string file = pdf_content_page(
        "/Im1 Do", "/XObject << /Im1 5 0 R >> /ColorSpace << /P " + palette + " >>",
        {pdf_image(c.image, c.data)});
    const PdfPageRun run = pdf_run_page(file);
    ASSERT_EQ(run.info_code, 0);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.close_code, 0);
    if (c.code != 0) continue;
    ASSERT_EQ(run.records.size(), 1u);
    const PdfImageRecord& r = run.records[0];
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.compression, kPdfCompressionNone);
    EXPECT_EQ(r.colour, c.colour);
    EXPECT_EQ(r.data_offset, 0);
    EXPECT_EQ(r.data_size, static_cast<int32_t>(c.samples.size()));
    // Comparing to a bool keeps a failure from printing the two binary strings.
    EXPECT_EQ(run.samples[0] == c.samples, true);
  }
}

// An image whose data would inflate far beyond its size is decoded only as
// far as its own size, whatever the document's limit on one stream.
TEST(PdfPageTable, AnInflatingImageStopsAtItsOwnSize) {
  // 16 MiB of one byte value, against an image that needs 64 x 64 = 4096 bytes. Decoding it whole
  // would pass the 64 KB limit set below, so the page can succeed only if decoding stops at the
  // image's own size.
  const std::string bomb = zlib_compress(std::string(size_t{16} << 20, '\x55'));
  const std::string file =
      pdf_content_page("/Im1 Do", "/XObject << /Im1 5 0 R >>",
                       {pdf_image("/Width 64 /Height 64 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8 /Filter /FlateDecode",
                                  bomb)});
  PdfTestFile f(file);
  ASSERT_EQ(f.open_code(), 0);
  pdfDoc()->decoded_limit = 1 << 16;  // the image's 4 KB and one inflate buffer fit
  PdfDocInfo info{};
  ASSERT_EQ(pdfGetInfo(&info), 0);
  void* table = nullptr;
  ASSERT_EQ(pdfGetPage(1, &table), 0);
  // The table pointer is the header node, so the first record is the node after it.
  const PdfTableNode* record = static_cast<const PdfTableNode*>(table)->next;
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->samples, nullptr);
  EXPECT_EQ(record->record.data_size, 64 * 64);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->samples), 64 * 64),
            std::string(64 * 64, '\x55'));
  // Decoding the image must leave the document's own limit as it was set.
  EXPECT_EQ(pdfDoc()->decoded_limit, 1 << 16);
}

// With the default Decode a mask paints where the sample is 0. Raw bits are read as stored, so
// clear bits paint. CCITT data reaches the front end as 1 for black, while the PDF filter without
// BlackIs1 gives 0 for black; the painting samples are then the set bits. Decode [1 0] and
// BlackIs1 each flip the answer, and both together restore it.
TEST(PdfPageTable, ImageMaskPolarityFollowsDecodeAndBlackIs1) {
  const std::string mask = "/Width 16 /Height 8 /ImageMask true /BitsPerComponent 1 ";
  // The dictionary is left open so that a case can add BlackIs1; each case that uses it supplies
  // the closing brackets.
  const std::string g4 = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 ";
  struct Case {
    const char* name;
    std::string entries;
    int32_t polarity;
  };
  const std::vector<Case> cases = {
      {"raw, no Decode", mask, kPdfMaskPaintsClearBits},
      {"raw, Decode [0 1]", mask + "/Decode [0 1]", kPdfMaskPaintsClearBits},
      {"raw, Decode [1 0]", mask + "/Decode [1 0]", kPdfMaskPaintsSetBits},
      {"Group 4, no Decode", mask + g4 + ">>", kPdfMaskPaintsSetBits},
      {"Group 4, Decode [1 0]", mask + g4 + ">> /Decode [1 0]", kPdfMaskPaintsClearBits},
      {"Group 4, BlackIs1", mask + g4 + "/BlackIs1 true >>", kPdfMaskPaintsClearBits},
      {"Group 4, BlackIs1 false", mask + g4 + "/BlackIs1 false >>", kPdfMaskPaintsSetBits},
      {"Group 4, BlackIs1 and Decode [1 0]", mask + g4 + "/BlackIs1 true >> /Decode [1 0]",
       kPdfMaskPaintsSetBits},
      {"Group 3, Decode [1 0]",
       mask + "/Filter /CCITTFaxDecode /DecodeParms << /K 0 >> /Decode [1 0]",
       kPdfMaskPaintsClearBits},
  };
  // The stream holds no real CCITT data. The polarity comes from the dictionary entries alone, so
  // the page still succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run = pdf_run_page(
        pdf_content_page("/Im1 Do", "/XObject << /Im1 5 0 R >>", {pdf_image(c.entries, kData)}));
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].type, kPdfRecordStencil);
    EXPECT_EQ(run.records[0].mask_polarity, c.polarity);
  }
}

TEST(PdfPageTable, AFullPageDctImage) {
  const std::string file = pdf_content_page(
      "q 612 0 0 792 0 0 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
      {pdf_image("/Width 1275 /Height 1650 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                 "/Filter /DCTDecode",
                 kData)});
  const PdfPageRun run = pdf_run_page(file);
  ASSERT_EQ(run.code, 0);
  // 612 points at 600 dpi are 612 x 600 / 72 = 5100 pixels, and 792 points are 6600.
  EXPECT_EQ(run.header.width, 5100);
  EXPECT_EQ(run.header.height, 6600);
  ASSERT_EQ(run.records.size(), 1u);
  const PdfImageRecord& r = run.records[0];
  EXPECT_EQ(r.type, kPdfRecordImage);
  EXPECT_EQ(r.compression, kPdfCompressionJpeg);
  EXPECT_EQ(r.colour, 32);
  // (1275 + 7) / 8 is 160, the same one-bit rule for an RGB image.
  EXPECT_EQ(r.bytes_per_row, (1275 + 7) / 8);
  EXPECT_EQ(r.data_offset, static_cast<int32_t>(file.find(kData)));
  EXPECT_EQ(r.data_size, static_cast<int32_t>(sizeof kData - 1));
  // The matrix maps the unit square that PDF images are drawn in, not image pixels, so a is the
  // full page width of 5100 and does not depend on the 1275 columns.
  EXPECT_NEAR(r.a, 5100, 0.01);
  EXPECT_EQ(r.b, 0);
  EXPECT_EQ(r.c, 0);
  // PDF's y axis points up and the page's pixel rows run down. The flip makes d negative and puts
  // the origin of image space at the bottom edge, row 6600, as f.
  EXPECT_NEAR(r.d, -6600, 0.01);
  EXPECT_EQ(r.e, 0);
  EXPECT_EQ(r.f, 6600);
  // No colour operator has run, so the fill colour is still the initial black.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.components[i], 0);
  EXPECT_EQ(run.end.marker, 0xDEADFEEDu);
  EXPECT_EQ(run.end.count, 2);
}

// A is one-bit CCITT, B is DCT with a colour-key mask and is left out, C is raw RGB. Coding is
// worked out for B before it is dropped, and the test guards against any of that reaching C.
TEST(PdfPageTable, RecordsComeInDrawingOrderAndLeftOutImagesPassNothingOn) {
  const std::string file = pdf_content_page(
      "/A Do /B Do 1 0 0 rg /C Do", "/XObject << /A 5 0 R /B 6 0 R /C 7 0 R >>",
      {pdf_image(gray_ccitt("/K -1 /BlackIs1 true"), "a"),
       pdf_image("/Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                 "/DCTDecode /Mask [0 0 0 0 0 0]",
                 "bb"),
       pdf_image("/Width 9 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8", "ccc")});
  const PdfPageRun run = pdf_run_page(file);
  ASSERT_EQ(run.code, 0);
  ASSERT_EQ(run.records.size(), 2u);
  EXPECT_EQ(run.records[0].type, kPdfRecordOneBitInverted);
  EXPECT_EQ(run.records[0].compression, kPdfCompressionG4);
  // The left-out DCT image's coding does not reach the raw image after it.
  EXPECT_EQ(run.records[1].type, kPdfRecordImage);
  EXPECT_EQ(run.records[1].compression, kPdfCompressionNone);
  EXPECT_EQ(run.records[1].data_size, 3);
  // (9 + 7) / 8 = 2 for a width of 9, an exact division; the stored size of 3 is just the length
  // of "ccc".
  EXPECT_EQ(run.records[1].bytes_per_row, 2);
  // The fill colour set by 1 0 0 rg is recorded for an ordinary image too, not just for stencils.
  EXPECT_EQ(run.records[1].components[0], 255);
  // Two records plus 1: the image that was left out is not counted.
  EXPECT_EQ(run.end.count, 3);
}

// A page with a Thumb entry that also draws one image mask. The mask sets no colour of its own, so
// its colour code shows what reading the thumbnail did to the current colour space.
struct ThumbCase {
  const char* name;
  std::string thumb;   // the page's Thumb entry
  std::string object;  // object 6
  int32_t code;
  int32_t type;         // of the first record, 0 when there is only the mask's
  int32_t mask_colour;  // colour code of the image mask drawn after it
};

// The mask's colour is 32 when the thumbnail never reached its colour space, and otherwise the
// thumbnail's own code. It shows the order of the checks: 4 bits per component is rejected before
// the colour space is read, leaving 32, whereas a Flate thumbnail is skipped after that, so
// DeviceGray leaves 16 and Lab leaves 36.
TEST(PdfPageTable, Thumbnails) {
  const std::vector<ThumbCase> cases = {
      {"8-bit grey", "/Thumb 6 0 R",
       pdf_stream_object("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                         "12345678"),
       0, kPdfRecordThumbnail8, 16},
      {"8-bit RGB", "/Thumb 6 0 R",
       pdf_stream_object("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", "123456"),
       0, kPdfRecordThumbnail8, 32},
      {"1-bit grey", "/Thumb 6 0 R",
       pdf_stream_object("/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", "12"), 0,
       kPdfRecordThumbnail1, 16},
      {"4 bits: skipped before its colour space", "/Thumb 6 0 R",
       pdf_stream_object("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 4", "1234"),
       0, 0, 32},
      {"Flate: skipped, its colour space stays", "/Thumb 6 0 R",
       pdf_stream_object("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                         "/Filter /FlateDecode",
                         zlib_compress("12345678")),
       0, 0, 16},
      {"1-bit RGB: skipped", "/Thumb 6 0 R",
       pdf_stream_object("/Width 8 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 1", "12"), 0,
       0, 32},
      {"Lab: skipped", "/Thumb 6 0 R",
       pdf_stream_object("/Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] "
                         "/BitsPerComponent 8",
                         "123456"),
       0, 0, 36},
      {"Indexed", "/Thumb 6 0 R",
       pdf_stream_object("/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 0 <000000>] "
                         "/BitsPerComponent 8",
                         "12"),
       kPdfMalformed, 0, 0},
      {"not a reference", "/Thumb << >>", "null", kPdfWrongKind, 0, 0},
      {"not a stream", "/Thumb 6 0 R", "<< /Width 1 >>", kPdfWrongKind, 0, 0},
      {"no Height", "/Thumb 6 0 R",
       pdf_stream_object("/Width 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "12"), kPdfMissing,
       0, 0},
      {"no ColorSpace", "/Thumb 6 0 R",
       pdf_stream_object("/Width 2 /Height 1 /BitsPerComponent 8", "12"), kPdfMissing, 0, 0},
  };
  for (const ThumbCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run = pdf_run_page(pdf_content_page("/M Do", "/XObject << /M 5 0 R >>",
                                                         {pdf_mask_image(), c.object}, c.thumb));
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.close_code, 0);
    if (c.code != 0) continue;
    // The mask's record is there in each successful case, and a readable thumbnail comes in front
    // of it.
    ASSERT_EQ(run.records.size(), c.type == 0 ? 1u : 2u);
    if (c.type != 0) {
      const PdfImageRecord& t = run.records[0];
      EXPECT_EQ(t.type, c.type);
      EXPECT_EQ(t.compression, kPdfCompressionNone);
      EXPECT_EQ(t.a, 0);
      EXPECT_EQ(t.d, 0);
      EXPECT_EQ(t.e, 0);
      EXPECT_EQ(t.f, 0);
    }
    EXPECT_EQ(run.records.back().type, kPdfRecordStencil);
    EXPECT_EQ(run.records.back().colour, c.mask_colour);
  }
}

// The first page makes two records and the second one, so records left over from the first run
// would show in the second page's count. The second page is 72 points wide, which is 72 x 600 / 72
// = 600 pixels.
TEST(PdfPageTable, EachPageRunReplacesTheTableOfTheLastOne) {
  const std::string mask = pdf_mask_image();
  const std::string file = pdf_pages_file(
      {"/MediaBox [0 0 612 792] /Resources << /XObject << /M 5 0 R >> >> /Contents 6 0 R",
       "/MediaBox [0 0 72 72] /Rotate 90 /Resources << /XObject << /M 5 0 R >> >> "
       "/Contents 7 0 R"},
      {mask, pdf_stream_object("", "/M Do /M Do"), pdf_stream_object("", "/M Do")});
  const std::vector<PdfPageRun> runs = pdf_run_pages(file);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].records.size(), 2u);
  EXPECT_EQ(runs[0].end.count, 3);
  EXPECT_EQ(runs[1].records.size(), 1u);
  EXPECT_EQ(runs[1].header.width, 600);
  EXPECT_EQ(runs[1].header.rotate, 90);
  EXPECT_EQ(runs[1].end.count, 2);
}

TEST(PdfPageTable, AFailedPageKeepsItsPartialTableUntilClose) {
  // The mask is drawn first and gets its record; the path operator after it is unsupported and
  // stops the page there.
  PdfTestFile f(pdf_content_page("/M Do 0 0 m", "/XObject << /M 5 0 R >>", {pdf_mask_image()}));
  ASSERT_EQ(f.open_code(), 0);
  PdfDocInfo info{};
  ASSERT_EQ(pdfGetInfo(&info), 0);
  void* table = nullptr;
  EXPECT_EQ(pdfGetPage(1, &table), kPdfUnsupported);
  // The caller gets no table from a failed run. The partial one is reachable only through the
  // document, which still owns it.
  EXPECT_EQ(table, nullptr);
  const PdfTableNode* head = pdfDoc()->table_head;
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->next->record.type, kPdfRecordStencil);
  EXPECT_EQ(head->next->next, nullptr);  // no end node
  // Only pdfClose may follow, and it frees the table (ASan checks for leaks).
  EXPECT_EQ(pdfGetPage(1, &table), kPdfUnsupported);
}

// The page's table, with the document still open: its records in order.
struct OpenPage {
  int32_t code = 0;
  // Borrowed nodes, owned by the document's table. They stop being valid when the next page run
  // replaces that table or the document is closed.
  std::vector<const PdfTableNode*> records;
};

// Expects the caller to have opened the document already and to keep it open while it uses the
// result. The limit is set before the page runs because it is checked as images are decoded. On
// failure the list stays empty, even if the page had made some records.
OpenPage run_open_page(int64_t samples_limit = kPdfMaxPageSamples) {
  OpenPage page;
  pdfDoc()->page_samples_limit = samples_limit;
  PdfDocInfo info{};
  if (pdfGetInfo(&info) != 0) return {kPdfMalformed, {}};
  void* table = nullptr;
  page.code = pdfGetPage(1, &table);
  if (page.code != 0) return page;
  // Starts after the header and stops at the node without a successor, which is the end node. Its
  // union holds a PdfTableEnd, so it must not be read as a record.
  for (const PdfTableNode* node = static_cast<const PdfTableNode*>(table)->next;
       node != nullptr && node->next != nullptr; node = node->next) {
    page.records.push_back(node);
  }
  return page;
}

// An image drawn many times, under one name or several, is decoded once:
// every record shares the samples of the first draw, equal to those of the
// page that draws it once, and keeps its own placement and fill colour. Two
// image objects with the same data stay two images.
TEST(PdfPageTable, AnImageDrawnManyTimesIsDecodedOnceAndShared) {
  const std::string grey = "/Width 40 /Height 30 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
  const std::string rgb = "/Width 40 /Height 30 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
  const std::string grey_rows = random_bytes(40 * 30, 7);
  const std::string rgb_rows = random_bytes(40 * 30 * 3, 8);
  const std::string mask_rows = random_bytes(5 * 30, 9);
  struct Case {
    const char* name;
    std::string image;
    std::string data;
    std::string samples;
  };
  const std::vector<Case> cases = {
      {"Flate grey", grey + "/Filter /FlateDecode", zlib_compress(grey_rows), grey_rows},
      {"LZW RGB with a PNG predictor",
       rgb + "/Filter /LZWDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 40 >>",
       lzw_encode(png_predict(rgb_rows, 120, 3, {0, 1, 2, 3, 4})), rgb_rows},
      {"Flate image mask",
       "/Width 40 /Height 30 /ImageMask true /BitsPerComponent 1 /Filter /FlateDecode",
       zlib_compress(mask_rows), mask_rows},
      {"Indexed, stored", "/Width 40 /Height 30 /BitsPerComponent 8 /ColorSpace [/Indexed "
                          "/DeviceGray 255 <" +
                              [] {
                                std::string hex;
                                const char* digits = "0123456789ABCDEF";
                                // Writes the palette from FF down to 00, so index i maps to the
                                // level 255 - i. Samples copied without going through the palette
                                // would then differ from the expected ones.
                                for (int i = 255; i >= 0; --i) {
                                  hex += digits[i >> 4];
                                  hex += digits[i & 15];
                                }
                                return hex;
                              }() + ">]",
       grey_rows, [&] {
         std::string inverted = grey_rows;
         for (char& c : inverted) c = static_cast<char>(255 - static_cast<unsigned char>(c));
         return inverted;
       }()},
  };
  constexpr int kDraws = 100;
  std::string content;
  // Lays the draws out on a 10 x 10 grid of 40 x 30 point cells, alternating the two names of the
  // one object and cycling the grey level through 0, 1 and 2. Draw 57 is "0 g" at 280 150 under
  // Im2. Wrapping each in q and Q keeps the matrices from piling up.
  for (int i = 0; i < kDraws; ++i) {
    const std::string at = std::to_string(i % 10 * 40) + " " + std::to_string(i / 10 * 30);
    content += "q " + std::to_string(i % 3) + " g 40 0 0 30 " + at + " cm /Im" +
               std::to_string(1 + i % 2) + " Do Q ";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = pdf_image(c.image, c.data);
    // Im1 and Im2 name the same object; Im3 is a copy of it.
    const std::string resources = "/XObject << /Im1 5 0 R /Im2 5 0 R /Im3 6 0 R >>";
    // A page that draws the image once gives the reference size and kind for the hundred draws
    // below.
    const PdfPageRun once = pdf_run_page(pdf_content_page("/Im1 Do", resources, {image, image}));
    ASSERT_EQ(once.code, 0);
    ASSERT_EQ(once.samples.size(), 1u);
    EXPECT_EQ(once.samples[0] == c.samples, true);

    PdfTestFile f(pdf_content_page(content + "/Im3 Do", resources, {image, image}));
    ASSERT_EQ(f.open_code(), 0);
    const OpenPage page = run_open_page();
    ASSERT_EQ(page.code, 0);
    ASSERT_EQ(page.records.size(), size_t{kDraws + 1});
    const PdfTableNode* first = page.records[0];
    ASSERT_NE(first->samples, nullptr);
    EXPECT_EQ(first->samples, first->shared_samples.get());
    // One reference for each record that draws the object. Im3 has a buffer of its own and does
    // not count here, and any holder left after the page run would push the number above 100.
    EXPECT_EQ(first->shared_samples.use_count(), kDraws);  // the page's cache is gone
    for (int i = 0; i < kDraws; ++i) {
      const PdfTableNode* node = page.records[static_cast<size_t>(i)];
      EXPECT_EQ(node->samples, first->samples) << i;
      EXPECT_EQ(node->record.data_size, once.records[0].data_size) << i;
      EXPECT_EQ(node->record.type, once.records[0].type) << i;
      // For draw 57 e is 280 x 600 / 72 = 2333.3, and f is 6600 - 150 x 600 / 72 = 5350. The
      // tolerance of 1 is there because both words are integers.
      EXPECT_NEAR(node->record.e, i % 10 * 40 * 600.0 / 72, 1) << i;
      EXPECT_NEAR(node->record.f, 6600 - i / 10 * 30 * 600.0 / 72, 1) << i;
      // A grey level of 2 is clamped to 1, so draws with i % 3 equal to 1 or 2 both record 255.
      EXPECT_EQ(node->record.components[0], i % 3 == 0 ? 0 : 255) << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->samples), c.samples.size()),
              c.samples);
    const PdfTableNode* copy = page.records[kDraws];
    ASSERT_NE(copy->samples, nullptr);
    // Sharing goes by object, not by content: the copy has equal bytes and still gets its own
    // buffer.
    EXPECT_NE(copy->samples, first->samples);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->samples), c.samples.size()),
              c.samples);
  }
}

// The decoded bytes of a page are bounded: each image counts once however
// often it is drawn, and the page whose distinct images together pass the
// bound is refused before the one that passes it is decoded, inside a text
// object too. A page at the bound reads; the next page starts from nothing.
TEST(PdfPageTable, DecodedImagesOfAPageAreBounded) {
  constexpr int64_t kImage = 64 * 50;  // bytes of each grey image
  const std::string entries = "/Width 64 /Height 50 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                              "/Filter /FlateDecode";
  const std::string data = zlib_compress(random_bytes(kImage, 11));
  const std::string resources = "/XObject << /A 5 0 R /B 6 0 R /C 7 0 R /S 8 0 R >>";
  const std::vector<std::string> images = {
      pdf_image(entries, data), pdf_image(entries, data), pdf_image(entries, data),
      // Stored samples are read from the file and hold nothing.
      pdf_image("/Width 64 /Height 50 /ColorSpace /DeviceGray /BitsPerComponent 8",
                random_bytes(kImage, 12))};
  struct Case {
    const char* name;
    std::string content;
    int64_t limit;
    int32_t code;
    size_t records;
  };
  std::string a_many;
  for (int i = 0; i < 50; ++i) a_many += "/A Do ";
  // Each of A, B and C costs 3200 bytes on its first draw and nothing later, and S costs nothing.
  // Three images need 9600, so a limit of 9599 refuses the page. Fifty draws of A and two of S fit
  // in 3200 and give 52 records. Refused cases expect 0 records because run_open_page returns
  // before it collects any.
  const std::vector<Case> cases = {
      {"three images at the bound", "/A Do /B Do /C Do", 3 * kImage, 0, 3},
      {"three images a byte over it", "/A Do /B Do /C Do", 3 * kImage - 1, kPdfUnsupported, 0},
      {"one image drawn fifty times", a_many + "/S Do /S Do", kImage, 0, 52},
      {"the same, a byte short of it", a_many, kImage - 1, kPdfUnsupported, 0},
      {"two images drawn again and again", a_many + "/B Do /A Do /B Do", 2 * kImage, 0, 53},
      {"a third image inside a text object", "/A Do BT /B Do ET /A Do", kImage,
       kPdfUnsupported, 0},
      {"the default bound", a_many + "/B Do /C Do /S Do", kPdfMaxPageSamples, 0, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfTestFile f(pdf_content_page(c.content, resources, images));
    ASSERT_EQ(f.open_code(), 0);
    const OpenPage page = run_open_page(c.limit);
    EXPECT_EQ(page.code, c.code);
    EXPECT_EQ(page.records.size(), c.records);
    // Other faults also return kPdfUnsupported; this flag tells that the bound was the cause, and
    // it must stay clear on pages that read.
    EXPECT_EQ(pdfDoc()->page_samples_refused, c.code != 0);
  }
  // Each page has a bound of its own: two pages, each at it.
  const std::string pages = pdf_pages_file(
      {"/MediaBox [0 0 612 792] /Resources << /XObject << /A 5 0 R >> >> /Contents 6 0 R",
       "/MediaBox [0 0 612 792] /Resources << /XObject << /A 5 0 R >> >> /Contents 6 0 R"},
      {pdf_image(entries, data), pdf_stream_object("", "/A Do /A Do")});
  PdfTestFile f(pages);
  ASSERT_EQ(f.open_code(), 0);
  // Exactly one image fits. Each page draws A twice and is charged 3200 bytes once; if the first
  // page's total were carried over, the second would reach 6400 and be refused.
  pdfDoc()->page_samples_limit = kImage;
  PdfDocInfo info{};
  ASSERT_EQ(pdfGetInfo(&info), 0);
  for (int32_t n = 1; n <= 2; ++n) {
    void* table = nullptr;
    EXPECT_EQ(pdfGetPage(n, &table), 0) << n;
  }
}

}  // namespace
