/*
 * Checks the fax cover records byte by byte against hand-made streams, and checks the size
 * estimate against random covers. A Cover holds the inputs of one stream; its Write asks for the
 * size, allocates that much plus guard bytes, writes, and returns the stream or a one-byte failure
 * mark. The fixture fixes the code pages and removes the labels, so that a test's own texts alone
 * make lines. Tests then vary the texts, the printer's items or its compiled driver data and
 * compare what Write returns.
 */
#include "driver/job/FaxStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/job/testing/FaxTestPrinter.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes no terminator: the text ends at the zeros that the record held before, so the caller must
// keep it shorter than its field.
void PutText(BYTE* at, const std::u16string& text) {
  std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
}

template <std::size_t N>
void Set(WCHAR (&field)[N], const std::u16string& text) {
  // A text that is too long is cut to N - 1 characters, which leaves room for the terminator.
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
  field[n] = 0;
}

// A cover of destination kind 1 with no texts: with no labels, no lines.
struct Cover {
  // The empty braces zero the records, so every text is empty until a test sets it.
  FaxDestinationRecord destination{};
  FaxJobRecord job{};
  FaxDialPrefixes prefixes{};
  JobPaperGeometry paper{};
  Cover() {
    // This kind hides the number rows, so a fresh cover shows no destination number. The entry is
    // raw bytes, hence the memcpy.
    const WORD kind = kFaxDestinationNoNumber;
    std::memcpy(destination.entry + kFaxEntryKind, &kind, 2);
  }

  int Size() const { return FaxStreamSize(&destination, &job, &prefixes); }
  // The written stream, or {-1} when it failed. `room` is the capacity
  // beyond the estimated size.
  Bytes Write(RmPdev* pdev, int room = 0) const {
    // The capacity comes from the estimate, as a caller of the two functions would do it. A
    // negative `room` makes the buffer too short on purpose.
    const int size = Size();
    EXPECT_GE(size, 0);
    // Eight bytes of 0xEE lie behind the capacity to show a write that runs over.
    Bytes buffer(static_cast<std::size_t>(size + room) + 8, 0xEE);
    const int n = FaxWriteTextStream(&destination, &job, &prefixes, pdev, &paper, buffer.data(),
                                     static_cast<DWORD>(size + room));
    // Nothing is written past the capacity.
    for (std::size_t i = static_cast<std::size_t>(size + room); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], 0xEE);
    // This mark cannot be mistaken for a stream, since a written one has at least 19 bytes and
    // begins with 'A'.
    if (n < 0) return {0xFF};
    // Every successful write also proves that the estimate was large enough.
    EXPECT_LE(n, size);
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
};

class FaxStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both code pages are 932, so kana and kanji take two bytes in the splitting of the lines as
    // well as in the stream.
    platform::set_ansi_code_page(932);
    platform::set_oem_code_page(932);
    LibResetModule();  // no labels
  }
  // gtest builds a new fixture for each test, so each one starts with its own printer object.
  fax_test::FaxPrinter printer_;
};

TEST_F(FaxStreamTest, ACoverWithoutLinesIsTheHeadAndTheAmRecord) {
  const Cover cover;
  // The head takes 12 bytes and the AM record 7. With no lines there is neither a DA nor a Db
  // record.
  EXPECT_EQ(cover.Size(), 19);
  const Bytes expected = {'A',  'R',  'A', 'K', 0x02, 'A',  'L',  0x01, 0x00, 0x00,
                          0x00, 0x0D, 'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(cover.Write(printer_.pdev()), expected);
}

// Two lines of 14 pt, then one of 13 pt, in the fax model's font (key 9,
// font number 11) at 300 dpi. Positions are x 680, y 1323, 1406 and 1640
// tenths of a millimetre, times 300 / 254; the Db scale is 300 x size / 720;
// each advance is the width (digits 556, blank 278, capitals 667, small
// letters 500) x size / 1000 x 300 / 72 / 10. Floats are big-endian singles.
const Bytes kSmallCover = {
    // head and AM
    0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00, 0x00, 0x0D,  //
    0x41, 0x4D, 0x02, 0x04, 0x00, 0x00, 0x00,                                //
    // DA 11
    0x44, 0x41, 0x00, 0x0B,
    // Db 140: 58.333, 0, 0, -58.333, 0, 0
    0x44, 0x62, 0x42, 0x69, 0x55, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xC2, 0x69, 0x55, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    // Dd (803.15, 1562.6), 8 advances: 32.433 x 3, 16.217, 32.433 x 4; "555 0100"
    0x44, 0x64, 0x44, 0x48, 0xC9, 0x93, 0x44, 0xC3, 0x53, 0x26, 0x02, 0x00, 0x08,  //
    0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,        //
    0x41, 0x81, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,        //
    0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,                                //
    0x00, 0x08, 0x35, 0x35, 0x35, 0x20, 0x30, 0x31, 0x30, 0x30,                    //
    // Dd (803.15, 1660.6), same font and size: no DA or Db before it
    0x44, 0x64, 0x44, 0x48, 0xC9, 0x93, 0x44, 0xCF, 0x94, 0x28, 0x02, 0x00, 0x08,  //
    0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,        //
    0x41, 0x81, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,        //
    0x42, 0x01, 0xBB, 0xBC, 0x42, 0x01, 0xBB, 0xBC,                                //
    0x00, 0x08, 0x35, 0x35, 0x35, 0x20, 0x30, 0x31, 0x39, 0x39,                    //
    // Db 130: 54.167, 0, 0, -54.167, 0, 0
    0x44, 0x62, 0x42, 0x58, 0xAA, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xC2, 0x58, 0xAA, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    // Dd (803.15, 1937.0), 7 advances: 36.130, 30.117, 15.058, 27.083 x 4; "Q3 plan"
    0x44, 0x64, 0x44, 0x48, 0xC9, 0x93, 0x44, 0xF2, 0x20, 0x41, 0x02, 0x00, 0x07,  //
    0x42, 0x10, 0x84, 0x44, 0x41, 0xF0, 0xEE, 0xEF, 0x41, 0x70, 0xEE, 0xEF,        //
    0x41, 0xD8, 0xAA, 0xAB, 0x41, 0xD8, 0xAA, 0xAB, 0x41, 0xD8, 0xAA, 0xAB,        //
    0x41, 0xD8, 0xAA, 0xAB,                                                        //
    0x00, 0x07, 0x51, 0x33, 0x20, 0x70, 0x6C, 0x61, 0x6E,                          //
};

// The sender's rows belong to table 3 and the header texts to table 4, so the phone and fax lines
// come before "Q3 plan" whatever the order of the calls below.
TEST_F(FaxStreamTest, ASmallCoverEqualsItsHandAssembledStream) {
  Cover cover;
  Set(cover.job.senderPhone, u"555 0100");
  Set(cover.job.senderFax, u"555 0199");
  Set(cover.destination.headerText1, u"Q3 plan");
  EXPECT_EQ(cover.Write(printer_.pdev()), kSmallCover);
  // The estimate: 19, DA 4, Db 26, then 15 + 5 bytes a character per line.
  EXPECT_EQ(cover.Size(), 19 + 4 + 26 + 55 + 55 + 26 + 50);
}

TEST_F(FaxStreamTest, AStreamThatCannotBeWrittenWholeFails) {
  // A `room` above 0 also marks the one case that is expected to succeed.
  struct Case {
    const char* name;
    std::u16string text;  // item 1822
    int dpi;
    int room;  // capacity beyond the estimate
  };
  const Case cases[] = {
      {"a character without a width", u"55\x7f", 300, 0},
      {"a double-byte character has one", u"\u65e5\u672c", 300, 1000},
      {"no resolution", u"555", 0, 0},
      {"a negative resolution", u"555", -4, 0},
      // For single-byte text the estimate is the stream's length.
      {"the buffer one byte short of the stream", u"555", 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cast to WORD stores -4 as 0xFFFC, which is read back as signed. Only item 20 changes, so
    // one bad axis is enough to make the write fail.
    printer_.test().set(20, static_cast<ULONGLONG>(static_cast<WORD>(c.dpi)));
    Cover cover;
    Set(cover.job.senderPhone, c.text);
    const Bytes stream = cover.Write(printer_.pdev(), c.room);
    // The estimate for this text is 19 + 4 + 26 + 15 + 5 x 4 = 84 bytes, while the stream takes
    // 76, because an advance is written per character and not per byte.
    if (c.room > 0) {
      // Two characters of four bytes: 15 + 4 x 2 + 4 bytes of Dd.
      EXPECT_EQ(stream.size(), 19u + 4 + 26 + 15 + 4 * 2 + 4);
    } else {
      EXPECT_EQ(stream, Bytes{0xFF});
    }
  }
  printer_.test().set(20, 300);
  Cover cover;
  Set(cover.job.senderPhone, u"555");
  // The same short text gives 79 bytes once the resolution is good and the buffer large enough, so
  // the failures above come from what each case changed.
  EXPECT_EQ(cover.Write(printer_.pdev()).size(), 19u + 4 + 26 + 15 + 4 * 3 + 3);
  const Cover empty;
  BYTE buffer[32];
  // A null device or paper is refused even for a cover without lines, which would need no font.
  EXPECT_EQ(FaxWriteTextStream(&empty.destination, &empty.job, &empty.prefixes, nullptr,
                               &empty.paper, buffer, sizeof buffer),
            -1);
  EXPECT_EQ(FaxWriteTextStream(&empty.destination, &empty.job, &empty.prefixes, printer_.pdev(),
                               nullptr, buffer, sizeof buffer),
            -1);
}

// All cases use the same two fonts and differ in the header field alone, so the result shows how
// the key was read. In the case "0 6" the second element names a usable font, yet the line must
// fail: its selector takes element 0, and there is no falling back to element 1.
TEST_F(FaxStreamTest, TheFontComesFromTheKeyOfHeaderField27) {
  struct Case {
    const char* name;
    std::string field27;
    int result;
  };
  const char* const kFonts =
      "font 5 \"Short\" \"Short\" attributes=000000\n"
      // the device-font data after 6 bytes: code 0x20 only (bytes 29 and 30),
      // its width table at 80 (byte 57) holding 400
      "font 6 \"Wide\" \"Wide\" attributes="
      "00000000000000000000000000000000000000000000000000000000000000000000002020000000000000000000"
      "00000000"
      "0000000000000000000000000050000000000000000000000000000000000000000000009001\n";
  const Case cases[] = {
      {"the key's font", "field 27 u16 6\n", 0},
      {"no field 27", "", -1},
      {"a key of 0", "field 27 u16 0 6\n", -1},
      {"a key without a font record", "field 27 u16 7\n", -1},
      {"a font without device-font data", "field 27 u16 5\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this driver data the checks below would say nothing about the case, so the test
    // stops here on failure.
    ASSERT_TRUE(printer_.UseCompiled(c.field27 + kFonts, ""));
    Cover cover;
    // Blanks are the only characters for which font 6 has a width.
    Set(cover.job.senderPhone, u"   ");
    const Bytes stream = cover.Write(printer_.pdev());
    if (c.result < 0) {
      EXPECT_EQ(stream, Bytes{0xFF});
      continue;
    }
    // DA carries the key with bit 1 set; each blank advances 400/1000 em.
    ASSERT_EQ(stream.size(), 19u + 4 + 26 + 15 + 4 * 3 + 3);
    // Bytes 19 to 22 follow the fixed head directly. Key 6 already contains bit 1, so the number
    // stays 6.
    EXPECT_EQ(Bytes(stream.begin() + 19, stream.begin() + 23), (Bytes{'D', 'A', 0x00, 0x06}));
  }
}

TEST_F(FaxStreamTest, TheSizeIsNeverBelowTheWrittenLength) {
  fax_test::Labels labels;
  // The fixed seed repeats the same covers on each run, so a failing round can be found again by
  // its number.
  std::mt19937 random(20261214);
  bool lacking = false;  // some rounds carry a character the font lacks
  // CR LF only where a row cuts lines: a control byte has no width.
  auto text = [&](std::size_t most, bool lines = false) {
    std::u16string t;
    const std::size_t n = random() % (most + 1);
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned r = random() % 40;
      // A value of 0 where lines are not cut, or of 1 in a round without lacking characters, falls
      // through to the printable characters.
      if (r == 0 && lines) {
        t += u"\r\n";
      } else if (lacking && r == 1) {
        t += u'\x7f';
      } else if (r == 2) {
        // This kana takes two bytes in code page 932, so the estimate lies above the written
        // length.
        t += u'\u3042';
      } else {
        // The range is 0x20 to 0x7E and stops just before 0x7F, the character used above as the
        // one without a width.
        t += static_cast<char16_t>(0x20 + random() % 0x5F);
      }
    }
    return t;
  };
  int written = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    lacking = random() % 5 == 0;
    Cover cover;
    const WORD kind = static_cast<WORD>(random() % 3);
    const WORD lineType = static_cast<WORD>(random() % 3);
    std::memcpy(cover.destination.entry + kFaxEntryKind, &kind, 2);
    std::memcpy(cover.destination.entry + kFaxEntryLineType, &lineType, 2);
    // At most 128 characters here and 40 for the name leave a zero inside the 129 and 41
    // characters that the layout code reads.
    PutText(cover.destination.entry + kFaxEntryNumber, text(128));
    PutText(cover.destination.entry + kFaxEntryName, text(40));
    PutText(cover.destination.entry + kFaxEntryCompany, text(198, true));
    Set(cover.destination.headerText1, text(40));
    Set(cover.destination.headerText2, text(670, true));
    cover.job.layoutVariant = static_cast<WORD>(random() % 2);
    cover.job.commonText = static_cast<WORD>(random() % 2);
    // Marks 1 and 2 each select a label, and 0 selects none.
    cover.job.mark1807 = static_cast<WORD>(random() % 3);
    cover.job.mark1808 = static_cast<WORD>(random() % 3);
    cover.job.prefixSwitch = static_cast<WORD>(random() % 2);
    Set(cover.job.pageCount, text(4));
    Set(cover.job.commonName, text(28));
    Set(cover.job.senderName, text(40));
    Set(cover.job.senderAddress, text(208, true));
    Set(cover.job.senderPhone, text(30));
    Set(cover.job.senderFax, text(30));
    Set(cover.prefixes.lineType1, text(5));
    Set(cover.prefixes.lineType2, text(5));
    // Write checks the length against the size and the bytes past it.
    if (cover.Write(printer_.pdev()) != Bytes{0xFF}) ++written;
  }
  // Failed rounds check no length, so more than half of the 40 must have written a stream for the
  // test to mean anything.
  EXPECT_GT(written, 20);
}

TEST_F(FaxStreamTest, TheFormNameRecordCarriesTheBareFileName) {
  struct Case {
    const char16_t* path;
    // A null name stands for a path whose bare name is empty, such as a folder alone or an
    // extension alone; both functions must then return -1.
    const char* name;  // null: no record
  };
  const Case cases[] = {
      {u"C:\\Forms\\Cover Sheet.frm", "Cover Sheet"},
      {u"cover", "cover"},
      {u"/home/ann/forms/q3.plan.frm", "q3.plan"},
      {u"D:cover.frm", "cover"},
      {u"\\\\server\\share\\x", "x"},
      {u"", nullptr},
      {u"C:\\Forms\\", nullptr},
      {u"C:\\Forms\\.frm", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    ASSERT_EQ(printer_.test().setText(378, c.path), 0);
    const int size = FaxCoverFormNameSize(printer_.pdev());
    // The longest name here has 11 characters, so its record of 40 bytes fits.
    Bytes buffer(64, 0xEE);
    const int n = FaxWriteFormName(printer_.pdev(), buffer.data(), 64);
    if (c.name == nullptr) {
      EXPECT_EQ(size, -1);
      EXPECT_EQ(n, -1);
      continue;
    }
    const std::string name = c.name;
    // The length is a big-endian word, and its high byte is 0 for names this short.
    Bytes expected = {'E', 'g', 0x00, static_cast<BYTE>(name.size())};
    expected.insert(expected.end(), name.begin(), name.end());
    // These are the singles 1, 0, 0, 1, 0, 0 and the closing zero byte, 25 bytes in all.
    for (BYTE b : {0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                   0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})
      expected.push_back(b);
    EXPECT_EQ(size, static_cast<int>(name.size()) + 29);
    // The comparison below uses `n` as the end of a range, so a wrong value must stop the test
    // first.
    ASSERT_EQ(n, size);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), expected);
    // With one byte missing only the last zero byte does not fit, and that alone must fail the
    // whole record.
    EXPECT_EQ(FaxWriteFormName(printer_.pdev(), buffer.data(), static_cast<DWORD>(n - 1)), -1);
  }
  EXPECT_EQ(FaxCoverFormNameSize(nullptr), -1);
}

}  // namespace
