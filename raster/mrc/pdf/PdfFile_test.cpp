/*
 * Checks the file windows and then the stream reader built for the same files, on small generated
 * inputs. Each body runs inside pdf_run, whose result is compared with 0 or with the code the body
 * should raise. The expected offsets are counted by hand from the input strings, so a change to an
 * input means recounting them.
 */
#include "raster/mrc/pdf/PdfFile.h"

#include <gtest/gtest.h>

#include "raster/mrc/pdf/PdfStreamReader.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

std::string pattern(size_t n) {
  std::string s(n, '\0');
  // With i * 7 alone, bytes 4096 apart would be equal and a window filled at the wrong place could
  // go unseen. The i / 251 term makes such bytes differ by 16 or 17.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST(PdfFileWindow, DeliversEveryByteOfItsRangeAcrossWindowFills) {
  const std::string bytes = pattern(10000);
  PdfTestFile f(bytes);
  ASSERT_EQ(f.open_code(), 0);
  struct Case {
    int64_t start, length;
    size_t expect_from, expect_size;
  };
  // The first range needs three fills with data, at 0, 4096 and 8192. The range at 9000 asks for
  // 5000 bytes and is clipped to 1000, and the one at 10000 starts exactly at the end, so it is
  // empty.
  const Case cases[] = {{0, -1, 0, 10000},        {4095, 2, 4095, 2},    {100, 8000, 100, 8000},
                        {9000, 5000, 9000, 1000}, {10000, -1, 10000, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(0, pdf_run([&] {
                PdfFileWindow* w = pdfWindowCreate(c.start, c.length, 3);
                std::string got;
                for (int b; (b = pdfWindowGetByte(w)) >= 0;) got.push_back(static_cast<char>(b));
                EXPECT_EQ(got, bytes.substr(c.expect_from, c.expect_size));
                EXPECT_EQ(pdfWindowGetByte(w), -1);
                // Block reads give the same bytes.
                pdfWindowSeek(w, c.start, 0);
                // Ten bytes more than the range holds, so the read has to stop at the end of the
                // range and not at the size asked for.
                std::string block(c.expect_size + 10, '\0');
                const int64_t n = pdfWindowRead(w, reinterpret_cast<unsigned char*>(block.data()),
                                                int64_t(block.size()));
                EXPECT_EQ(n, int64_t(c.expect_size));
                EXPECT_EQ(block.substr(0, size_t(n)), got);
              }));
  }
}

TEST(PdfFileWindow, ReadsBackwardsToTheStartOfItsRange) {
  const std::string bytes = pattern(5000);
  PdfTestFile f(bytes);
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(0, pdf_run([&] {
              PdfFileWindow* w = pdfWindowCreate(1000, -1, 0);
              pdfWindowSeek(w, 0, 2);
              std::string got;
              // Each byte goes to the front, so got ends up in file order and can be compared
              // directly.
              for (int b; (b = pdfWindowGetByteBackward(w)) >= 0;) got.insert(got.begin(), char(b));
              EXPECT_EQ(got, bytes.substr(1000));
              // The file has bytes before 1000, but the range starts there and the backward read
              // must not leave it.
              EXPECT_EQ(w->position, 1000);
              EXPECT_EQ(pdfWindowGetByte(w), static_cast<unsigned char>(bytes[1000]));
            }));
}

TEST(PdfFileWindow, RangesAndSeeksOutsideTheFileAreRefusedWith1) {
  PdfTestFile f(pattern(100));
  ASSERT_EQ(f.open_code(), 0);
  // The range made from 10 and 20 ends at 30, and seek offsets count from the start of the file,
  // so 31 and 9 lie just outside it. The last case goes one past the end with whence 2.
  const std::vector<std::function<void()>> bad = {
      [] { pdfWindowCreate(101, 1, 0); },
      [] { pdfWindowCreate(-1, 1, 0); },
      [] { pdfWindowCreate(0, -2, 0); },
      [] { pdfWindowSeek(pdfWindowCreate(10, 20, 0), 31, 0); },
      [] { pdfWindowSeek(pdfWindowCreate(10, 20, 0), 9, 0); },
      [] { pdfWindowSeek(pdfWindowCreate(10, 20, 0), 1, 2); },
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    PdfTestFile g(pattern(100));
    EXPECT_EQ(pdf_run(bad[i]), kPdfMalformed);
  }
}

TEST(PdfReader, FirstLineOf78CharactersIsReadAnd79Raises6) {
  struct Case {
    size_t length;
    const char* eol;
    int32_t code;
  };
  const Case cases[] = {{78, "\n", 0},
                        {78, "\r\n", 0},
                        {78, "\r", 0},
                        {79, "\n", kPdfLineTooLong},
                        {79, "\r\n", kPdfLineTooLong},
                        {0, "\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The line is padded to the wanted length: 78 is the 8 characters of the header and 70 of
    // filler. For length 0 the substr below cuts the header away and leaves an empty line.
    const std::string line = "%PDF-1.4" + std::string(c.length > 8 ? c.length - 8 : 0, 'a');
    const std::string first = line.substr(0, c.length);
    PdfTestFile f(first + c.eol + "second line\n");
    // Exactly enough for 78 characters, the newline and the terminating zero.
    char buffer[80];
    EXPECT_EQ(c.code, pdf_run([&] {
                PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
                pdfReaderReadLine(r, buffer, sizeof buffer);
                // Whichever line ending the file uses, the buffer gets a single newline. The
                // second read shows that a two-byte ending was consumed whole.
                EXPECT_EQ(std::string(buffer), first + "\n");
                pdfReaderReadLine(r, buffer, sizeof buffer);
                EXPECT_EQ(std::string(buffer), "second line\n");
              }));
  }
}

TEST(PdfReader, FindsAKeywordBackwardsAndRaises1AtTheStart) {
  PdfTestFile f("xx startxref startxrefx 123\n%%EOF\n");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(0, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              pdfReaderSeekEnd(r);
              pdfReaderFindBackward(r, "startxref");
              // The nearest match going back is the start of startxrefx at 13, so the search
              // compares bytes and does not ask for a word boundary. The next search goes on from
              // there and finds the one at 3.
              EXPECT_EQ(pdfReaderTell(r), 13);
              pdfReaderFindBackward(r, "startxref");
              EXPECT_EQ(pdfReaderTell(r), 3);
            }));
  EXPECT_EQ(kPdfMalformed, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              pdfReaderSeekEnd(r);
              pdfReaderFindBackward(r, "trailer");
            }));
}

TEST(PdfReader, SkipsSpaceCommentsAndLinesAndReadsBigEndianNumbers) {
  PdfTestFile f(" \t%comment\r\n% two\rX rest of line\r\nY\x01\x02\x03");
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(0, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              EXPECT_EQ(pdfReaderSkipSpace(r), 'X');
              // X is at offset 18 and its line ends with the two bytes at 32 and 33, so the next
              // line starts at 34.
              EXPECT_EQ(pdfReaderSkipLine(r), 34);
              EXPECT_EQ(pdfReaderGetByte(r), 'Y');
              pdfReaderUnget(r, 'Y');
              EXPECT_EQ(pdfReaderTell(r), 34);
              EXPECT_EQ(pdfReaderGetByte(r), 'Y');
              EXPECT_EQ(pdfReaderReadBigEndian(r, 3), 0x010203u);
              EXPECT_EQ(pdfReaderGetByte(r), -1);
            }));
  // Offset 35 has only three bytes after it, so a four-byte number runs past the end and raises.
  EXPECT_EQ(kPdfMalformed, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(35, -1, 0);
              pdfReaderReadBigEndian(r, 4);
            }));
}

}  // namespace
