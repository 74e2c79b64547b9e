/*
 * Tests the object parsers, the look-ups and the opening of stream data on small texts. File
 * objects go through read_object, which hands the parsed object to a check while pdf_run is still
 * active and returns the error code. Content streams go through content_kinds, which imitates a
 * caller that pushes operands between tokens. Expected failures are compared by code, so the tests
 * also fix which error each kind of bad input produces.
 */
#include "raster/mrc/pdf/PdfObject.h"

#include <gtest/gtest.h>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

// Parses the first file object of text under the error exit.
int32_t read_object(const std::string& text, const std::function<void(PdfObject*)>& check) {
  PdfTestFile f(text);
  if (f.open_code() != 0) return f.open_code();
  return pdf_run([&] {
    PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
    // The check runs inside pdf_run, so that a raise from a look-up is caught and returned as the
    // code as well.
    check(pdfReadObject(r));
  });
}

// Uses the stored length instead of the zero byte, so a wrong length shows up in the comparison.
std::string str(const PdfObject* o) { return std::string(o->data.bytes, size_t(o->length)); }

TEST(PdfObjectParse, SimpleObjects) {
  struct Case {
    const char* text;
    int32_t kind;
    std::string value;  // integer, string or name
  };
  // In <414> the missing last digit counts as 0, which gives 0x40, the at sign. The bare R and
  // stream cases are the unfinished forms that pop_value and pdfReadObject normally complete.
  const Case cases[] = {{"null", kPdfNull, ""},
                        {"true", kPdfBoolean, "1"},
                        {"false", kPdfBoolean, "0"},
                        {"-17", kPdfInteger, "-17"},
                        {"(a\\)b)", kPdfString, "a)b"},
                        {"<414>", kPdfString, "A@"},
                        {"<48 65 6c>", kPdfString, "Hel"},
                        {"/A#20B", kPdfName, "A B"},
                        {"", kPdfEndOfData, ""},
                        {"cm", kPdfOperator, ""},
                        {"R", kPdfReference, ""},
                        {"stream", kPdfStream, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(0, read_object(c.text, [&](PdfObject* o) {
                ASSERT_EQ(o->kind, c.kind);
                EXPECT_EQ(o->stream, nullptr);  // a bare stream keyword has no data
                if (c.kind == kPdfInteger || c.kind == kPdfBoolean) {
                  EXPECT_EQ(std::to_string(o->data.integer), c.value);
                }
                if (c.kind == kPdfString || c.kind == kPdfName) {
                  EXPECT_EQ(str(o), c.value);
                  EXPECT_EQ(o->data.bytes[o->length], '\0');
                }
              }));
  }
  // Reals are checked apart from the table, whose values are compared as text or integers.
  EXPECT_EQ(0, read_object("1.-5", [](PdfObject* o) { EXPECT_FLOAT_EQ(o->data.real, 1.5f); }));
}

TEST(PdfObjectParse, ArraysHoldReferencesAndKeepTheFileOrder) {
  // The three tokens 1 0 R become one element, so the list has four.
  EXPECT_EQ(0, read_object("[1 0 R 2 [/a] <<>>]", [](PdfObject* o) {
              ASSERT_EQ(o->kind, kPdfArray);
              ASSERT_EQ(pdfListLength(o->data.list), 4);
              auto* ref = static_cast<PdfObject*>(pdfListAt(o->data.list, 0));
              ASSERT_EQ(ref->kind, kPdfReference);
              EXPECT_EQ(ref->data.reference->number, 1);
              EXPECT_EQ(ref->data.reference->generation, 0);
              EXPECT_EQ(pdfArrayNumberAt(o, 1), 2.0f);
              EXPECT_EQ(static_cast<PdfObject*>(pdfListAt(o->data.list, 2))->kind, kPdfArray);
              EXPECT_EQ(static_cast<PdfObject*>(pdfListAt(o->data.list, 3))->kind, kPdfDictionary);
              EXPECT_EQ(pdfListAt(o->data.list, 4), nullptr);
              // The builders must also have removed the marks, or the count would not be 0.
              EXPECT_EQ(pdfOperandCount(), 0);
            }));
}

// All three entries stay in the list, the second K included; the look-up simply meets the first
// one earlier.
TEST(PdfObjectParse, TheFirstOfTwoEqualKeysWins) {
  EXPECT_EQ(0, read_object("<< /K 1 /L (x) /K 2 >>", [](PdfObject* o) {
              ASSERT_EQ(o->kind, kPdfDictionary);
              EXPECT_EQ(pdfDictGet(o, "K")->data.integer, 1);
              EXPECT_EQ(str(pdfDictGet(o, "L")), "x");
              EXPECT_EQ(pdfDictGet(o, "M"), nullptr);
              EXPECT_EQ(pdfListLength(o->data.list), 3);
            }));
}

TEST(PdfObjectParse, LookUpsConvertNumbersAndReadRectangles) {
  EXPECT_EQ(0, read_object("[0 1.5 /x -2]", [](PdfObject* o) {
              // Six values are asked of four elements: the name at index 2 and the two places past
              // the end read as -1.
              float v[6];
              pdfArrayNumbers(o, 6, v);
              EXPECT_EQ(v[0], 0.0f);
              EXPECT_EQ(v[1], 1.5f);
              EXPECT_EQ(v[2], -1.0f);
              EXPECT_EQ(v[3], -2.0f);
              EXPECT_EQ(v[4], -1.0f);
              const PdfRect rect = pdfReadRect(o);
              EXPECT_EQ(rect.v[1], 1.5f);
            }));
  // Three elements are one too few for a rectangle.
  EXPECT_EQ(kPdfWrongKind, read_object("[0 0 612]", [](PdfObject* o) { pdfReadRect(o); }));
  // References resolve through the cross-reference table, which is not read yet.
  EXPECT_EQ(kPdfMissing, read_object("<< /P 4 0 R >>", [](PdfObject* o) { pdfDictGet(o, "P"); }));
  // Fetching an array element resolves it too, so it fails in the same way as the dictionary
  // entry.
  EXPECT_EQ(kPdfMissing, read_object("[4 0 R]", [](PdfObject* o) { pdfArrayGet(o, 0); }));
}

TEST(PdfObjectParse, MalformedAndWrongKindsAreRefused) {
  struct Case {
    std::string text;
    int32_t code;
  };
  // The last cases show what R finds below it. In [/a 0 R] the number is a name, in [1 /g R] the
  // generation is; in [0 R] the mark is popped as the number, and in [R] as the generation.
  const Case cases[] = {
      {"]", kPdfMalformed},        {">>", kPdfMalformed},        {"[1 2", kPdfMalformed},
      {"<< /A 1", kPdfMalformed},  {"[1 >>", kPdfMalformed},     {"<< /A ] >>", kPdfMalformed},
      {"endobj", kPdfMalformed},   {"{", kPdfMalformed},         {"(\\9", kPdfMalformed},
      {"/a#zz", kPdfMalformed},    {"<< 1 2 >>", kPdfWrongKind}, {"<< /A >>", kPdfWrongKind},
      {"[/a 0 R]", kPdfWrongKind}, {"[1 /g R]", kPdfWrongKind},  {"[0 R]", kPdfWrongKind},
      {"[R]", kPdfWrongKind},      {"4294967296", kPdfMalformed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.code, read_object(c.text, [](PdfObject*) {}));
  }
}

// Arrays and dictionaries are counted by the same guard, so both are tried just below, at and
// above the limit. At a depth of 100,000 the parser must stop at the 65th bracket instead of
// recursing on.
TEST(PdfObjectParse, NestingIsBoundedAt64) {
  for (int depth : {1, 63, 64, 65, 100000}) {
    SCOPED_TRACE(depth);
    const std::string text = std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
    EXPECT_EQ(depth <= 64 ? 0 : kPdfMalformed, read_object(text, [](PdfObject*) {}));
    const std::string dicts = [&] {
      std::string s;
      // Seventy levels are already past the limit, so the text is not made longer for the greatest
      // depth.
      for (int i = 0; i < depth && i < 70; ++i) s += "<</a ";
      s += "1";
      for (int i = 0; i < depth && i < 70; ++i) s += ">>";
      return s;
    }();
    EXPECT_EQ(depth <= 64 ? 0 : kPdfMalformed, read_object(dicts, [](PdfObject*) {}));
  }
}

TEST(PdfObjectStream, DataStartsAfterTheEndOfLineThatFollowsStream) {
  EXPECT_EQ(0, read_object("<< /Length 3 >>stream  \r\nabcdef", [](PdfObject* o) {
              ASSERT_EQ(o->kind, kPdfStream);
              EXPECT_EQ(pdfDictGet(o, "Length")->data.integer, 3);
              // The dictionary takes 15 bytes, the keyword 6, the two spaces 2 and the line end 2,
              // which makes 25.
              EXPECT_EQ(o->stream->window->begin, 25);
              EXPECT_EQ(pdf_read_all(o->stream), "abc");
            }));
  // A dictionary not followed by stream leaves the reader where it ended.
  EXPECT_EQ(0, read_object("<< /Length 3 >> 12 endobj",
                           [](PdfObject* o) { ASSERT_EQ(o->kind, kPdfDictionary); }));
  // Reading a second object shows that the look ahead for stream was undone; otherwise the 12
  // would be lost.
  PdfTestFile f("<< /A 1 >> 12");
  EXPECT_EQ(0, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              EXPECT_EQ(pdfReadObject(r)->kind, kPdfDictionary);
              EXPECT_EQ(pdfReadObject(r)->data.integer, 12);
            }));
}

TEST(PdfObjectStream, LengthAndFilterEntriesAreChecked) {
  struct Case {
    const char* dict;
    int32_t code;
    const char* data;
  };
  // Each dictionary is followed by the same 18 bytes, so a Length of 18 just fits and 19 does not,
  // while 7 covers the hex digits and their closing bracket. Unknown filters and elements that are
  // not names leave the data as it is. Eight filters are accepted and nine refused. DCTDecode is
  // allowed as the last filter and refused before another one.
  const Case cases[] = {
      {"<< >>", kPdfMissing, ""},
      {"<< /Length (3) >>", kPdfWrongKind, ""},
      {"<< /Length 5 0 R >>", kPdfMissing, ""},
      {"<< /Length -1 >>", kPdfMalformed, ""},
      {"<< /Length 9999 >>", kPdfMalformed, ""},        // past the end of the file
      {"<< /Length 18 >>", 0, "414243>\nendstream\n"},  // up to the end exactly
      {"<< /Length 19 >>", kPdfMalformed, ""},
      {"<< /Length 7 /Filter [/Unknown /ASCIIHexDecode] >>", 0, "ABC"},
      {"<< /Length 7 /Filter [/ASCIIHexDecode /ASCIIHexDecode] >>", 0, "\xAB"},
      {"<< /Length 7 /Filter [/DCTDecode /ASCIIHexDecode] /Width 1 >>", kPdfUnsupported, ""},
      {"<< /Length 7 /Filter [/ASCIIHexDecode /DCTDecode] /Width 1 >>", 0, "ABC"},
      {"<< /Length 7 /Filter [/A /A /A /A /A /A /A /A] >>", 0, "414243>"},
      {"<< /Length 7 /Filter [/A /A /A /A /A /A /A /A /A] >>", kPdfUnsupported, ""},
      {"<< /Length 7 /Filter 3 >>", kPdfUnsupported, ""},
      {"<< /Length 7 /Filter [(x)] >>", 0, "414243>"},
      {"<< /Length 7 /Filter [/ASCIIHexDecode] >>", 0, "ABC"},
      {"<< /Length 7 /Filter /ASCIIHexDecode >>", 0, "ABC"},
      {"<< /Length 7 /Filter /Unknown >>", 0, "414243>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    std::string out;
    EXPECT_EQ(c.code, pdf_decode(std::string(c.dict) + "\nstream\n414243>\nendstream\n", &out));
    // The output has a meaning only when decoding succeeded.
    if (c.code == 0) {
      EXPECT_EQ(out, c.data);
    }
  }
}

// Reads content tokens of text; the kinds of the objects made.
int32_t content_kinds(const std::string& text, bool compatibility, std::vector<int32_t>* kinds) {
  PdfTestFile f(text);
  return pdf_run([&] {
    pdfDoc()->compatibility = compatibility;
    PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
    for (;;) {
      PdfObject* o = pdfReadContentToken(r);
      if (o->kind == kPdfEndOfData) break;
      kinds->push_back(o->kind);
      // Operands and marks have to be on the stack before a closing bracket is read, since the
      // content parser builds from there. Operators are not operands and stay off it.
      if (o->kind != kPdfOperator) pdfPush(o);
    }
  });
}

TEST(PdfObjectContent, BracketsBecomeMarksAndClosersBuildFromTheStack) {
  std::vector<int32_t> kinds;
  EXPECT_EQ(0, content_kinds("true [1 2 0 R] << /A 1 >> q", false, &kinds));
  // The marker R is listed as a reference of its own, as it is joined with 2 and 0 only when the
  // closing bracket is read. The finished array and dictionary each appear at their closing token.
  EXPECT_EQ(kinds, (std::vector<int32_t>{kPdfBoolean, kPdfMark, kPdfInteger, kPdfInteger,
                                         kPdfInteger, kPdfReference, kPdfArray, kPdfMark, kPdfName,
                                         kPdfInteger, kPdfDictionary, kPdfOperator}));
  PdfTestFile f("[1 2 0 R]");
  EXPECT_EQ(0, pdf_run([] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              // The five tokens are the mark, 1, 2, 0 and R; the sixth, the closing bracket, pops
              // them all and leaves two elements, 1 and the reference.
              for (int i = 0; i < 5; ++i) pdfPush(pdfReadContentToken(r));
              PdfObject* array = pdfReadContentToken(r);
              ASSERT_EQ(array->kind, kPdfArray);
              EXPECT_EQ(pdfListLength(array->data.list), 2);
              EXPECT_EQ(pdfOperandCount(), 0);
            }));
}

TEST(PdfObjectContent, UnknownKeywordsRaise1ExceptBetweenBXAndEX) {
  std::vector<int32_t> kinds;
  EXPECT_EQ(kPdfMalformed, content_kinds("1 frob", false, &kinds));
  // Kinds read before the raise are still in the vector, here the integer 1, so it must be emptied
  // before the next run.
  kinds.clear();
  EXPECT_EQ(0, content_kinds("1 frob", true, &kinds));
  EXPECT_EQ(kinds, (std::vector<int32_t>{kPdfInteger, kPdfNull}));
  kinds.clear();
  // Without a mark the builder pops 2 and 1 and then finds the stack empty.
  EXPECT_EQ(kPdfStackEmpty, content_kinds("1 2 ]", false, &kinds));
  EXPECT_EQ(kPdfMalformed, content_kinds("/a#zz", false, &kinds));
}

}  // namespace
