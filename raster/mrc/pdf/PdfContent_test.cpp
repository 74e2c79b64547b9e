/*
 * Runs small synthetic PDF files through the page interpreter and checks the result code, the
 * header and the image records that come back. A case usually builds a file in memory from
 * strings, has a page of it run, and compares the outcome with a row of a table. A few tests work
 * inside pdf_run on an open document instead, to set state by hand or to call the interpreter's
 * functions directly. Expected sizes and matrices follow from 600 / 72 pixels per point, with the
 * y axis turned so that pixel row 0 is at the top of the page box.
 */
#include "raster/mrc/pdf/PdfContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/mrc/pdf/PdfObject.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

// The number 5 depends on the order of objects in the file: the content stream is object 4, so the
// first extra object handed to pdf_content_page becomes 5. Tests that replace the image put their
// own object in the same place.
const char kImageResources[] = "/XObject << /Im1 5 0 R >>";

// A 16 x 8 DCT-coded RGB image (the data is never decoded by the core).
std::string dct_image() {
  return pdf_image(
      "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /DCTDecode",
      "JPEG-DATA");
}

// page_extra is added to the page dictionary, which is how cases give a CropBox, Rotate or Annots
// entry. The media box comes from pdf_content_page; the expected f of 6600 rests on its being 792
// points high.
PdfPageRun run_content(const std::string& content, const std::string& page_extra = "") {
  return pdf_run_page(pdf_content_page(content, kImageResources, {dct_image()}, page_extra));
}

// The sizes and the rotation are compared only when code is 0; rows that expect a fault leave them
// at 0.
struct BoxCase {
  const char* name;
  std::string entries;
  int32_t code;
  int32_t width, height, rotate;
};

TEST(PdfContent, PageBoxesAndRotation) {
  const std::string rest = " /Resources << >> /Contents 4 0 R";
  const std::vector<BoxCase> cases = {
      {"media only", "/MediaBox [0 0 612 792]", 0, 5100, 6600, -1},
      {"crop box", "/MediaBox [0 0 612 792] /CropBox [36 36 576 756]", 0, 4500, 6000, -1},
      {"crop box beyond the media box", "/MediaBox [0 0 612 792] /CropBox [-10 -10 700 800]", 0,
       5100, 6600, -1},
      {"rotate 90", "/MediaBox [0 0 612 792] /Rotate 90", 0, 5100, 6600, 90},
      {"rotate 450", "/MediaBox [0 0 612 792] /Rotate 450", 0, 5100, 6600, 450},
      {"rotate -90", "/MediaBox [0 0 612 792] /Rotate -90", 0, 5100, 6600, -90},
      {"rotate 45", "/MediaBox [0 0 612 792] /Rotate 45", kPdfBadRotation, 0, 0, 0},
      {"no media box", "", kPdfMissing, 0, 0, 0},
      {"no width", "/MediaBox [0 0 0 792]", kPdfEmptyPage, 0, 0, 0},
      {"corners reversed", "/MediaBox [612 0 0 792]", kPdfEmptyPage, 0, 0, 0},
      {"crop box outside", "/MediaBox [0 0 612 792] /CropBox [700 0 800 792]", kPdfEmptyPage, 0, 0,
       0},
      {"width beyond 32 bits", "/MediaBox [0 0 300000000.0 792]", kPdfEmptyPage, 0, 0, 0},
      {"translation beyond 32 bits", "/MediaBox [-300000000.0 0 -299999000.0 792]", kPdfEmptyPage,
       0, 0, 0},
      {"height beyond 32 bits", "/MediaBox [0 0 612 99999999999999999999999999999999999999999.0]",
       kPdfEmptyPage, 0, 0, 0},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run =
        pdf_run_page(pdf_page_file(c.entries + rest, {pdf_stream_object("", "")}));
    // Reading the document's information succeeds even for the bad boxes; the fault shows only
    // when the page itself is run.
    ASSERT_EQ(run.info_code, 0);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.close_code, 0);
    // A refused page has no table to look at, so the header and end checks below apply to the good
    // rows only.
    if (c.code != 0) continue;
    ASSERT_TRUE(run.has_header);
    EXPECT_EQ(std::string(run.header.magic, 4), ".imt");
    EXPECT_EQ(run.header.version, 0x00010000u);
    EXPECT_EQ(run.header.width, c.width);
    EXPECT_EQ(run.header.height, c.height);
    EXPECT_EQ(run.header.x_resolution, 600);
    EXPECT_EQ(run.header.y_resolution, 600);
    EXPECT_EQ(run.header.kind, 1);
    EXPECT_EQ(run.header.rotate, c.rotate);
    EXPECT_TRUE(run.records.empty());
    ASSERT_TRUE(run.has_end);
    EXPECT_EQ(run.end.marker, 0xDEADFEEDu);
    // The end count is 1 although the table holds no image record, so it must not be compared with
    // records.size() directly.
    EXPECT_EQ(run.end.count, 1);
  }
}

// The linear part a to d is compared within a tolerance, while e and f are whole pixels and must
// match exactly.
struct MatrixCase {
  const char* name;
  std::string content;
  std::string page_extra;
  float a, b, c, d;
  int32_t e, f;
};

// The page starts with the matrix k 0 0 -k 0 6600, and each cm is multiplied in front of it. After
// "2 0 0 3 0 0 cm" a move by 10 10 gives e = 10 * 2k = 166.67 and f = 6600 - 10 * 3k = 6350; the
// record holds 166, since the fraction is cut and not rounded. With the crop box the origin is
// -300 and 6300, so 36 756 adds 300 and -6300 and lands on 0 0.
TEST(PdfContent, MatricesMapImageSpaceToPagePixels) {
  const float k = 600.0f / 72.0f;
  const std::vector<MatrixCase> cases = {
      {"unit square at the origin", "/Im1 Do", "", k, 0, 0, -k, 0, 6600},
      {"q cm Do Q", "q 100 0 0 100 50 50 cm /Im1 Do Q", "", 833.333f, 0, 0, -833.333f, 416, 6183},
      {"the top left of a crop box is pixel 0 0", "1 0 0 1 36 756 cm /Im1 Do",
       "/CropBox [36 36 576 756]", k, 0, 0, -k, 0, 0},
      {"the bottom right of the page", "1 0 0 1 612 0 cm /Im1 Do", "", k, 0, 0, -k, 5100, 6600},
      {"cm concatenates", "2 0 0 3 0 0 cm 1 0 0 1 10 10 cm /Im1 Do", "", 2 * k, 0, 0, -3 * k, 166,
       6350},
      {"rotated by cm", "0 1 -1 0 0 0 cm /Im1 Do", "", 0, -k, -k, 0, 0, 6600},
      {"Q restores the matrix", "q 2 0 0 2 0 0 cm Q /Im1 Do", "", k, 0, 0, -k, 0, 6600},
      {"Q at level 0 does nothing", "Q Q /Im1 Do", "", k, 0, 0, -k, 0, 6600},
      {"rotate 90 keeps the unrotated matrix", "/Im1 Do", "/Rotate 90", k, 0, 0, -k, 0, 6600},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run = run_content(c.content, c.page_extra);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.records.size(), 1u);
    const PdfImageRecord& r = run.records[0];
    EXPECT_NEAR(r.a, c.a, 0.01);
    EXPECT_NEAR(r.b, c.b, 0.01);
    EXPECT_NEAR(r.c, c.c, 0.01);
    EXPECT_NEAR(r.d, c.d, 0.01);
    EXPECT_EQ(r.e, c.e);
    EXPECT_EQ(r.f, c.f);
  }
}

// content is a bare pointer, so a row made from a std::string needs that string to outlive the
// table.
struct CodeCase {
  const char* content;
  int32_t code;
  size_t records;
};

// Rows that expect kPdfUnsupported give operators whose operands are in order; the malformed
// operands further down raise their own codes first. A lone "/Im1" passes because operands that no
// operator takes are simply cleared at the end of the contents.
TEST(PdfContent, OperatorsPassRefuseOrFailOnTheirOperands) {
  const std::vector<CodeCase> cases = {
      {"", 0, 0},
      {"0 0 m 10 10 l S", kPdfUnsupported, 0},
      {"0 0 10 10 re f", kPdfUnsupported, 0},
      {"/GS0 gs", kPdfUnsupported, 0},
      {"BI", kPdfUnsupported, 0},
      {"/Sh sh", kPdfUnsupported, 0},
      {"1 w", kPdfUnsupported, 0},
      {"0 0 0 1 k", kPdfUnsupported, 0},
      {"BT /F1 12 Tf 3 Tr (x) Tj ET", 0, 0},
      {"BT 3 Tr /F1 12 Tf 72 700 Td (x) Tj [(a) 10 (b)] TJ T* (y) ' 1 2 (z) \" ET /Im1 Do", 0, 1},
      {"1 0 0 1 0 0 Tm /Im1 Do", 0, 1},
      {"/P <</MCID 0>> BDC /Im1 Do EMC /Q BMC EMC /M MP /M <<>> DP", 0, 1},
      {"BX unknownop 1 2 EX /Im1 Do", 0, 1},
      {"unknownop", kPdfMalformed, 0},
      {"ID EI /Im1 Do", 0, 1},
      // Operands are checked before the operator refuses.
      {"m", kPdfStackEmpty, 0},
      {"(a) 0 m", kPdfWrongKind, 0},
      {"1.5 j", kPdfWrongKind, 0},
      {"cm", kPdfStackEmpty, 0},
      {"1 2 3 4 5 /x cm", kPdfWrongKind, 0},
      {"/Im1", 0, 0},
      {"5 Do", kPdfWrongKind, 0},
      // The operand stack is emptied after every operator.
      {"1 0 0 1 0 0 q cm", kPdfStackEmpty, 0},
      // An operator inside an array ends it: the ] finds no mark.
      {"[ 1 q 2 ] pop", kPdfStackEmpty, 0},
      {"] cm", kPdfStackEmpty, 0},
      {"/a 1 >>", kPdfStackEmpty, 0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.content);
    const PdfPageRun run = run_content(c.content);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.close_code, 0);
    EXPECT_EQ(run.records.size(), c.records);
  }
}

TEST(PdfContent, EveryOperatorOfTheTableHasAHandlerAndIsFound) {
  // Adding or removing an operator changes this count, so the number here has to change with the
  // table.
  ASSERT_EQ(kPdfOperatorCount, 73);
  for (int32_t i = 0; i < kPdfOperatorCount; ++i) {
    SCOPED_TRACE(pdfOperatorTable[i].name);
    EXPECT_NE(pdfOperatorTable[i].handler, nullptr);
    // Comparing addresses, not names, catches a lookup that stops at a different entry or misses
    // one through the order of the table.
    EXPECT_EQ(pdfFindOperator(pdfOperatorTable[i].name), &pdfOperatorTable[i]);
  }
  // Lookup minds the case of letters and takes whole names only: "cM" differs from cm by case, and
  // "T" is just the start of longer names such as Tj.
  EXPECT_EQ(pdfFindOperator("cM"), nullptr);
  EXPECT_EQ(pdfFindOperator("T"), nullptr);
}

// The catch in pdfRunOperator surrounds the handler call alone, so a dropped operator costs
// nothing beyond itself, and the image drawn after ET still gets its record. Reading a token
// happens outside that catch, which is why an unknown operator name still ends the page.
TEST(PdfContent, FaultsInsideATextObjectDropTheOperatorOnly) {
  const std::vector<CodeCase> cases = {
      {"BT 0 0 m 10 10 l S ET /Im1 Do", 0, 1},
      {"BT /Missing Do ET /Im1 Do", 0, 1},
      {"BT cm 1 2 3 4 5 6 7 sc (x) rg ET /Im1 Do", 0, 1},
      // A fault leaves what the operator did before it: RG sets DeviceRGB.
      {"BT 2 0 0 2 0 0 cm q 0 0 m Q ET /Im1 Do", 0, 1},
      // Faults are raised again once the text object ends.
      {"BT ET 0 0 m", kPdfUnsupported, 0},
      {"BT 0 0 m ET cm", kPdfStackEmpty, 0},
      // A syntax fault of the content itself ends the page.
      {"BT unknownop ET", kPdfMalformed, 0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.content);
    const PdfPageRun run = run_content(c.content);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.records.size(), c.records);
  }
  // cm inside the text object was carried out.
  const PdfPageRun run = run_content("BT 2 0 0 2 0 0 cm ET /Im1 Do");
  // A matrix changed between BT and ET stays in force afterwards, so the image is drawn at twice
  // the page scale, 16.67 instead of 8.33.
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_NEAR(run.records[0].a, 2 * 600.0f / 72.0f, 0.01);
}

// Visible text and a refused path operator both give kPdfUnsupported, yet inside a text object
// only the first ends the page. The code alone cannot tell them apart; the ends_page flag of the
// raised fault does. In "3 Tr 9 Tr" the bad mode is dropped before it takes effect, so mode 3
// still holds and the text passes.
TEST(PdfContent, OnlyInvisibleTextPassesATextObject) {
  const std::vector<CodeCase> cases = {
      {"BT /F1 12 Tf (x) Tj ET", kPdfUnsupported, 0},
      {"BT [(a)] TJ ET", kPdfUnsupported, 0},
      {"BT (a) ' ET", kPdfUnsupported, 0},
      {"BT 1 2 (a) \" ET", kPdfUnsupported, 0},
      {"BT 3 Tr (x) Tj ET /Im1 Do", 0, 1},
      {"BT 3 Tr 0 Tr (x) Tj ET", kPdfUnsupported, 0},
      {"BT 7 Tr (x) Tj ET", kPdfUnsupported, 0},
      // The mode is graphics state: it outlives ET and goes with Q.
      {"BT 3 Tr ET q BT (x) Tj ET Q", 0, 0},
      {"q BT 3 Tr ET Q BT (x) Tj ET", kPdfUnsupported, 0},
      // A bad mode is a fault the text object drops.
      {"BT 3 Tr 9 Tr (x) Tj ET", 0, 0},
      // A text-showing operator without its operands is dropped as well.
      {"BT Tj ET /Im1 Do", 0, 1},
      {"3 Tr", kPdfUnsupported, 0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.content);
    const PdfPageRun run = run_content(c.content);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.records.size(), c.records);
  }
}

// Handlers that raise after entering scopes of their own, as a resolution
// from an object stream does.
int32_t g_raised = 0;
// Leaves both scopes and the block open on purpose, so that pdfRunOperator has something to
// unwind. A handler takes no arguments, so the code to raise comes in through g_raised.
void raise_in_nested_scopes() {
  pdfScopeEnter();
  pdfScopeEnter();
  pdfAlloc(100);
  pdfRaise(g_raised);
}

// Calls pdfRunOperator directly with a made-up operator, so that the same handler can raise each
// code in turn. Five of the codes are dropped and three are passed on to pdf_run, which returns
// them as its result.
TEST(PdfContent, ATextObjectDropsAFaultAndItsScopesButNotMemoryFileOrDataFaults) {
  const PdfOperator op{"x", raise_in_nested_scopes};
  for (const int32_t code : {kPdfMalformed, kPdfWrongKind, kPdfStackEmpty, kPdfMissing,
                             kPdfUnsupported, kPdfNoMemory, kPdfFileAccess, kPdfBadData}) {
    SCOPED_TRACE(code);
    const bool ends = code == kPdfNoMemory || code == kPdfFileAccess || code == kPdfBadData;
    PdfTestFile f(pdf_file({}));
    ASSERT_EQ(f.open_code(), 0);
    g_raised = code;
    int32_t free_after = 0, free_before = 0;
    const int32_t result = pdf_run([&] {
      PdfDocument& d = *pdfDoc();
      pdfScopeEnter();
      PdfScope* scope = pdfCurrentScope();
      pdfAlloc(8);  // the scope's own block, which holds the records of nested scopes
      const int32_t scopes = pdfStackCount(d.scope_stack);
      free_before = pdfPoolFreeCount();
      // Set by hand in place of a BT operator, since no content stream is run here.
      d.text_object = true;
      pdfRunOperator(&op);
      free_after = pdfPoolFreeCount();
      // A mismatch is reported through kPdfStackOverflow because that code is not among those
      // tried, so it cannot be mistaken for the handler's own fault.
      if (pdfCurrentScope() != scope || pdfStackCount(d.scope_stack) != scopes) {
        pdfRaise(kPdfStackOverflow);
      }
    });
    EXPECT_EQ(result, ends ? code : 0);
    if (!ends) {
      // Equal counts mean that the blocks taken by the two nested scopes went back to the pool.
      // After a fault that is passed on, free_after was never set, so there is nothing to compare.
      EXPECT_EQ(free_after, free_before);
    }
  }
  // Outside a text object every fault ends the page.
  PdfTestFile f(pdf_file({}));
  g_raised = kPdfWrongKind;
  // text_object is not set on this newly opened document, so the handler runs without the catch
  // and its fault reaches pdf_run.
  EXPECT_EQ(pdf_run([&] { pdfRunOperator(&op); }), kPdfWrongKind);
}

TEST(PdfContent, BadCompressedDataEndsThePageEvenInsideATextObject) {
  // The XObject dictionary sits in an object stream whose data inflate
  // refuses: resolving it inside the text object ends the page with 14.
  PdfBuilder b("%PDF-1.5\n");
  std::vector<PdfXrefRow> rows;
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
  rows.push_back(b.object(3,
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                          "/Resources << /XObject 7 0 R >> /Contents 4 0 R >>"));
  rows.push_back(b.object(4, pdf_stream_object("", "BT /Im1 Do ET")));
  // The 64 bytes of 0xFF are no valid zlib data, so the fault comes from the filter once the
  // object stream is read.
  rows.push_back(b.object(5, pdf_stream_object("/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
                                               std::string(64, '\xFF'))));
  // A type 2 row places object 7 inside object stream 5, at index 0. Nothing needs it until Do
  // looks up the XObject resources, so the fault arises inside the text object.
  rows.push_back(PdfXrefRow{7, 2, 5, 0});
  // The cross-reference stream is itself object 8, which makes Size 9, one more than the highest
  // object number. Its rows use fields of 1, 4 and 2 bytes.
  const size_t xref = b.stream_section(8, rows, {1, 4, 2}, "/Size 9 /Root 1 0 R");
  const PdfPageRun run = pdf_run_page(b.finish(xref));
  ASSERT_EQ(run.info_code, 0);
  EXPECT_EQ(run.code, kPdfBadData);
  EXPECT_EQ(run.close_code, 0);
}

// If the open text object of page one carried over, the "0 0 m" of page two would be dropped
// instead of refused. If rendering mode 3 carried over, the text in the second case would pass as
// invisible. pdfRunPage clears the text flag, and resetting the graphics state restores the mode.
TEST(PdfContent, NoTextStateOutlivesItsPage) {
  struct TwoPages {
    const char* first;
    const char* second;
    int32_t code;  // of the second page
  };
  // A text object left open, and invisible text, end with their page.
  for (const TwoPages& c : {TwoPages{"BT 3 Tr", "0 0 m", kPdfUnsupported},
                            TwoPages{"BT 3 Tr ET", "BT (x) Tj ET", kPdfUnsupported},
                            TwoPages{"BT 3 Tr", "BT 3 Tr (x) Tj ET", 0}}) {
    SCOPED_TRACE(testing::Message() << c.first << " | " << c.second);
    const std::vector<PdfPageRun> runs = pdf_run_pages(
        pdf_pages_file({"/MediaBox [0 0 612 792] /Resources << >> /Contents 5 0 R",
                        "/MediaBox [0 0 612 792] /Resources << >> /Contents 6 0 R"},
                       {pdf_stream_object("", c.first), pdf_stream_object("", c.second)}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].code, 0);
    EXPECT_EQ(runs[1].code, c.code);
    EXPECT_EQ(runs[1].close_code, 0);
  }
}

// Level 0 is in use from the start, so 19 saves fill the 20 levels and the next one overflows. A
// page with an Annots entry, even an empty array, takes one more level in pdfSetupPage, which
// leaves room for 18.
TEST(PdfContent, GraphicsStateStackHoldsTwentyLevels) {
  struct Nesting {
    int depth;
    bool annots;
    int32_t code;
  };
  for (const Nesting& c : {Nesting{19, false, 0}, Nesting{20, false, kPdfStackOverflow},
                           Nesting{18, true, 0}, Nesting{19, true, kPdfStackOverflow}}) {
    SCOPED_TRACE(testing::Message() << c.depth << (c.annots ? " with Annots" : ""));
    std::string content;
    for (int i = 0; i < c.depth; ++i) content += "q ";
    content += "/Im1 Do";
    for (int i = 0; i < c.depth; ++i) content += " Q";
    const PdfPageRun run = run_content(content, c.annots ? "/Annots []" : "");
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.records.size(), c.code == 0 ? 1u : 0u);
  }
}

// Operands are cleared after an operator and at the end of the whole Contents, but not between two
// streams of the array. So "100 0 0 100 0 0" ending one stream serves a cm that opens the next,
// while a q after the same numbers removes them.
TEST(PdfContent, ContentsArraysCarryOnlyTheOperandsThatEndAStream) {
  struct ArrayCase {
    const char* name;
    std::string contents;
    std::vector<std::string> streams;  // objects 6, 7, ...
    int32_t code;
    // Zero means that no image record is expected and the matrix is not checked.
    float a;
  };
  const float k = 600.0f / 72.0f;
  const std::vector<ArrayCase> cases = {
      {"cm across two streams", "[6 0 R 7 0 R]", {"100 0 0 100 0 0", "cm /Im1 Do"}, 0, 100 * k},
      {"operands before an operator do not carry",
       "[6 0 R 7 0 R]",
       {"100 0 0 100 0 0 q", "cm /Im1 Do"},
       kPdfStackEmpty,
       0},
      {"non-stream elements are skipped",
       "[6 0 R 5 7 0 R]",
       {"2 0 0 2 0 0", "cm /Im1 Do"},
       0,
       2 * k},
      {"a stream named twice runs twice", "[6 0 R 6 0 R 7 0 R]", {"q", "/Im1 Do"}, 0, k},
      {"null contents", "null", {}, 0, 0},
      {"an integer contents", "5", {}, kPdfWrongKind, 0},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two objects become 4 and 5. Object 4 is not used by these pages, but it keeps the
    // image at the number the resources name and the streams from 6 on.
    std::vector<std::string> objects = {pdf_stream_object("", ""), dct_image()};
    for (const std::string& s : c.streams) objects.push_back(pdf_stream_object("", s));
    const std::string file = pdf_page_file(
        "/MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >> /Contents " +
            c.contents,
        objects);
    const PdfPageRun run = pdf_run_page(file);
    EXPECT_EQ(run.code, c.code);
    if (c.code == 0 && c.a != 0) {
      ASSERT_EQ(run.records.size(), 1u);
      EXPECT_NEAR(run.records[0].a, c.a, 0.01);
    }
  }
}

// Exactly six numbers are left behind because cm takes six. Without the clearing at the start of
// pdfRunPage, cm would find them and the page would succeed instead of raising kPdfStackEmpty.
TEST(PdfContent, OperandsLeftByAnEarlierRunAreGoneWhenAPageStarts) {
  PdfTestFile f(pdf_content_page("cm /Im1 Do", kImageResources, {dct_image()}));
  ASSERT_EQ(f.open_code(), 0);
  PdfDocInfo info{};
  ASSERT_EQ(pdfGetInfo(&info), 0);
  ASSERT_EQ(pdf_run([] {
              for (int i = 0; i < 6; ++i) {
                PdfObject* o = pdfNewObject(kPdfInteger);
                o->data.integer = 1;
                pdfPush(o);
              }
            }),
            0);
  void* table = nullptr;
  EXPECT_EQ(pdfGetPage(1, &table), kPdfStackEmpty);
}

// An XObject that is neither an image nor a form, such as PS, is passed over without a record or a
// fault. Type may be absent but must be right when present, and it is checked before Subtype, so
// "/Type /Page" fails even with an image Subtype.
TEST(PdfContent, XObjects) {
  const std::string image = dct_image();
  struct XCase {
    const char* name;
    std::string resources;
    std::vector<std::string> objects;
    int32_t code;
    size_t records;
  };
  const std::vector<XCase> cases = {
      {"image", kImageResources, {image}, 0, 1},
      {"form",
       kImageResources,
       {pdf_stream_object("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "")},
       kPdfUnsupported,
       0},
      {"PostScript", kImageResources, {pdf_stream_object("/Type /XObject /Subtype /PS", "")}, 0, 0},
      {"no XObject resources", "", {image}, kPdfMissing, 0},
      {"XObject resources no dictionary", "/XObject 5", {image}, kPdfWrongKind, 0},
      {"name not in the resources", "/XObject << /Im2 5 0 R >>", {image}, kPdfMissing, 0},
      {"not a stream", kImageResources, {"<< /Subtype /Image >>"}, kPdfWrongKind, 0},
      {"wrong Type",
       kImageResources,
       {pdf_stream_object("/Type /Page /Subtype /Image", "")},
       kPdfWrongKind,
       0},
      {"no Subtype", kImageResources, {pdf_stream_object("/Type /XObject", "")}, kPdfMissing, 0},
      {"Subtype no name", kImageResources, {pdf_stream_object("/Subtype 1", "")}, kPdfWrongKind, 0},
  };
  for (const XCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run = pdf_run_page(pdf_content_page("/Im1 Do", c.resources, c.objects));
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.records.size(), c.records);
    EXPECT_EQ(run.close_code, 0);
  }
}

// The huge scale is about 1e38, and times 8.33 it exceeds the 3.0e38 that pdfConcatCtm accepts, so
// cm itself raises. A shift of 300000000 points becomes 2.5e9 pixels, which a float holds, so cm
// accepts it and the fault comes when Do needs a 32-bit e or f. In the text object the failed cm
// leaves the matrix untouched, and the image is drawn normally.
TEST(PdfContent, HostileContentIsBoundedAndRefused) {
  // One operand more than the limit. This string and the next stay alive for the whole test, as
  // the table keeps pointers into them.
  std::string many_operands;
  for (int i = 0; i < kPdfMaxOperands + 1; ++i) many_operands += "1 ";
  std::string deep(kPdfMaxNesting + 1, '[');
  const std::vector<CodeCase> cases = {
      {many_operands.c_str(), kPdfMalformed, 0},
      {deep.c_str(), kPdfMalformed, 0},
      {"99999999999999999999999999999999999999.0 0 0 1 0 0 cm /Im1 Do", kPdfMalformed, 0},
      {"1 0 0 1 300000000.0 0 cm /Im1 Do", kPdfMalformed, 0},
      {"1 0 0 1 0 -300000000.0 cm /Im1 Do", kPdfMalformed, 0},
      // A huge matrix that a later cm brings back stays refused at cm.
      {"BT 99999999999999999999999999999999999999.0 0 0 1 0 0 cm ET /Im1 Do", 0, 1},
  };
  for (const CodeCase& c : cases) {
    // Shortened because the operand and nesting rows are too long to be useful in a failure
    // message.
    SCOPED_TRACE(std::string(c.content).substr(0, 60));
    const PdfPageRun run = run_content(c.content);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.records.size(), c.records);
    EXPECT_EQ(run.close_code, 0);
  }
}

// Each run of "q Q q Q" counts four tokens, so 300 runs make 1200; the end of a stream is not
// counted. A limit of 1199 is therefore passed at the very last token, while 2000 leaves room. A
// count restarted for each stream would never get beyond 4.
TEST(PdfContent, ThePageTokenBoundCountsEveryStreamOfTheContents) {
  // One short stream named many times: the sum of its runs is bounded.
  std::string contents = "[";
  for (int i = 0; i < 300; ++i) contents += "6 0 R ";
  contents += "]";
  const std::string file = pdf_page_file(
      "/MediaBox [0 0 612 792] /Resources << >> /Contents " + contents,
      {pdf_stream_object("", ""), pdf_stream_object("", ""), pdf_stream_object("", "q Q q Q")});
  for (const auto& [limit, code] : {std::pair{int64_t{2000}, int32_t{kPdfOk}},
                                    std::pair{int64_t{1199}, int32_t{kPdfUnsupported}}}) {
    SCOPED_TRACE(limit);
    PdfTestFile f(file);
    ASSERT_EQ(f.open_code(), 0);
    // The limit belongs to the open document, so it is set after opening; pdfRunPage resets the
    // count of tokens but not the limit.
    pdfDoc()->page_token_limit = limit;
    PdfDocInfo info{};
    ASSERT_EQ(pdfGetInfo(&info), 0);
    void* table = nullptr;
    EXPECT_EQ(pdfGetPage(1, &table), code);
  }
}

// The operator scope gives its blocks back after each operator and is then used again, so pool use
// does not grow with the length of the content. The page passes only while the default token limit
// is at least 1200000.
TEST(PdfContent, OperatorsTakeNoPoolMemoryBeyondTheirOwn) {
  // More operators than the pool could hold a scope record for each.
  std::string content;
  // EMC needs no operands and passes without an open BMC, so the loop exercises little but the
  // scope handling.
  for (int i = 0; i < 1200000; ++i) content += "EMC ";
  const std::string file =
      pdf_page_file("/MediaBox [0 0 612 792] /Resources << >> /Contents 4 0 R",
                    {pdf_stream_object("/Filter /FlateDecode", zlib_compress(content))});
  EXPECT_EQ(pdf_run_page(file).code, 0);
}

// Sixteen pushes fit and the seventeenth raises. A wrong top entry raises kPdfMalformed instead,
// so the expected kPdfStackOverflow also confirms the lookup before it.
TEST(PdfContent, ResourceStackHoldsSixteenEntries) {
  PdfTestFile f(pdf_file({}));
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(pdf_run([] { pdfPopResources(); }), kPdfStackEmpty);
  PdfTestFile g(pdf_file({}));
  EXPECT_EQ(pdf_run([] {
              pdfResourceStackCreate();
              PdfObject* dict = pdfNewObject(kPdfDictionary);
              for (int i = 0; i < 16; ++i) pdfPushResources(dict);
              if (pdf_current_resources() != dict) pdfRaise(kPdfMalformed);
              pdfPushResources(dict);
            }),
            kPdfStackOverflow);
}

// Asks for page 2 of a file that holds one page.
TEST(PdfContent, APageNumberWithoutAPageIsMissing) {
  const PdfPageRun run = pdf_run_page(pdf_content_page("", "", {}), 2);
  EXPECT_EQ(run.code, kPdfMissing);
  EXPECT_EQ(run.close_code, 0);
}

}  // namespace
