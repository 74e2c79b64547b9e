/*
 * Runs small generated pages through the interpreter and checks which colour an image mask ends up
 * being drawn with. Each table row supplies content operators and, where needed, a colour-space
 * resource and a profile stream; run_case builds the page and check compares the result code and
 * the single stencil record. The device, operand and named-space tests share that path. The last
 * two tests call the colour functions directly, for the name table and for operand lists that are
 * pushed by hand.
 */
#include "raster/mrc/pdf/PdfColour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/mrc/pdf/PdfContent.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

// Colour spaces the resources name: CS0 to CS9 are objects 6 onwards.
const char kSrgbMatrix[] = "[0.4124 0.2126 0.0193 0.3576 0.71519 0.1192 0.1805 0.0722 0.9505]";
// Holds the same three numbers as the white point the calibrated spaces are compared with. That
// comparison is exact, so changing a digit here would make the accepted CalRGB and CalGray cases
// fail.
const char kD65[] = "/WhitePoint [0.9505 1.0 1.089]";

// One page and its expected outcome. When code is not 0 the colour fields are not compared, which
// is why the refused cases simply fill them with zeros.
struct ColourCase {
  const char* name;
  std::string content;  // run before an image mask is drawn
  std::string cs0;      // the ColorSpace resource CS0, empty for none
  std::string extra;    // object 7 (ICC profiles)
  int32_t code;
  // The rows expect 16 for DeviceGray, 32 for DeviceRGB, 18 for CalGray, 33 for CalRGB and 36 for
  // Lab. The calibrated spaces thus stay distinguishable from the device ones even where the fill
  // bytes would be equal.
  int32_t colour_code;   // of the mask's record
  int red, green, blue;  // its fill colour
};

// The order of the object list fixes the numbers used in the references: the mask is object 5, the
// colour space 6 and the profile 7. An empty field becomes a null object instead of being left
// out, so the objects after it keep their numbers.
PdfPageRun run_case(const ColourCase& c) {
  std::string resources = "/XObject << /M 5 0 R >>";
  if (!c.cs0.empty()) resources += " /ColorSpace << /CS0 6 0 R >>";
  return pdf_run_page(pdf_content_page(
      c.content + " /M Do", resources,
      {pdf_mask_image(), c.cs0.empty() ? "null" : c.cs0, c.extra.empty() ? "null" : c.extra}));
}

void check(const std::vector<ColourCase>& cases) {
  // The ASSERT lines return from this helper, so one failing there skips the remaining rows of the
  // table; a failing EXPECT lets the loop go on. SCOPED_TRACE adds the row's name to either
  // message.
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfPageRun run = run_case(c);
    ASSERT_EQ(run.info_code, 0);
    EXPECT_EQ(run.code, c.code);
    // Compared before the early continue, so closing must succeed after a refused page as well.
    EXPECT_EQ(run.close_code, 0);
    if (c.code != 0) continue;
    // The page draws the mask once, and the count has to be confirmed before records[0] is read.
    ASSERT_EQ(run.records.size(), 1u);
    const PdfImageRecord& r = run.records[0];
    EXPECT_EQ(r.type, kPdfRecordStencil);
    EXPECT_EQ(r.colour, c.colour_code);
    EXPECT_EQ(r.components[0], c.red);
    EXPECT_EQ(r.components[1], c.green);
    EXPECT_EQ(r.components[2], c.blue);
  }
}

// Covers clamping, the kind following the operand count, and what a refused operator leaves
// behind. For 2 -1 0.2 rg the bytes are 255, 0 and 51, the last from 0.2 x 255. SCN with 0.5 after
// red gives code 16 but keeps 255 0 0, since stroking never writes the fill bytes. Outside a text
// object RG ends the page with kPdfUnsupported; between BT and ET the page succeeds, and the kind
// has still moved to DeviceRGB while the grey 128 remains.
TEST(PdfColour, DeviceOperatorsSetKindAndFill) {
  check({
      {"the page starts in DeviceRGB black", "", "", "", 0, 32, 0, 0, 0},
      {"0.5 g", "0.5 g", "", "", 0, 16, 128, 128, 128},
      {"1.2 g clamps", "1.2 g", "", "", 0, 16, 255, 255, 255},
      {"-1 g clamps", "-1 g", "", "", 0, 16, 0, 0, 0},
      {"1 0 0 rg", "1 0 0 rg", "", "", 0, 32, 255, 0, 0},
      {"rg clamps", "2 -1 0.2 rg", "", "", 0, 32, 255, 0, 51},
      {"/DeviceRGB cs sc", "/DeviceRGB cs 0.2 0.4 0.6 sc", "", "", 0, 32, 51, 102, 153},
      {"/DeviceGray cs", "/DeviceGray cs", "", "", 0, 16, 0, 0, 0},
      {"0.5 sc in DeviceRGB turns grey", "0.5 sc", "", "", 0, 16, 128, 128, 128},
      {"three values in DeviceGray turn RGB", "0.5 g 1 1 0 sc", "", "", 0, 32, 255, 255, 0},
      {"sc clamps instead of wrapping", "1.5 sc", "", "", 0, 16, 255, 255, 255},
      {"sc clamps three values", "1.5 -0.5 1 sc", "", "", 0, 32, 255, 0, 255},
      {"scn with numbers", "0 0 1 scn", "", "", 0, 32, 0, 0, 255},
      {"SCN changes the kind only", "1 0 0 rg 0.5 SCN", "", "", 0, 16, 255, 0, 0},
      {"1 0 0 SCN does not refuse", "1 0 0 SCN", "", "", 0, 32, 0, 0, 0},
      {"q and Q keep the colour", "q 1 g Q", "", "", 0, 32, 0, 0, 0},
      {"q copies the colour", "1 g q", "", "", 0, 16, 255, 255, 255},
      {"G refuses", "1 G", "", "", kPdfUnsupported, 0, 0, 0, 0},
      {"RG refuses", "1 0 0 RG", "", "", kPdfUnsupported, 0, 0, 0, 0},
      {"SC refuses", "1 SC", "", "", kPdfUnsupported, 0, 0, 0, 0},
      {"RG inside a text object sets DeviceRGB", "0.5 g BT 1 0 0 RG ET", "", "", 0, 32, 128, 128,
       128},
      {"G inside a text object sets DeviceGray", "BT 1 G ET", "", "", 0, 16, 0, 0, 0},
  });
}

// Pins which error wins. Five or more operands fail on the count before any is popped, whereas
// none, two or four pass that check and fail in pdfColourByCount. The same name /P0 gives
// kPdfUnsupported under scn and kPdfWrongKind under sc. In the last row six operands to sc inside
// a text object do not fail the page, and the earlier 0.5 g is still the colour.
TEST(PdfColour, OperandCountsAndKinds) {
  check({
      {"five operands to sc", "1 2 3 4 5 sc", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"five operands to SCN", "1 2 3 4 5 SCN", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"eight operands to scn", "1 2 3 4 5 6 7 8 scn", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"four operands", "0 0 0 1 sc", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"two operands", "1 2 sc", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"no operand", "sc", "", "", kPdfMalformed, 0, 0, 0, 0},
      {"a string", "(x) sc", "", "", kPdfWrongKind, 0, 0, 0, 0},
      {"a pattern", "/P0 scn", "", "", kPdfUnsupported, 0, 0, 0, 0},
      {"an uncoloured pattern", "1 0 0 /P0 scn", "", "", kPdfUnsupported, 0, 0, 0, 0},
      {"a name to sc", "/P0 sc", "", "", kPdfWrongKind, 0, 0, 0, 0},
      {"g without operand", "g", "", "", kPdfStackEmpty, 0, 0, 0, 0},
      {"cs with a number", "1 cs", "", "", kPdfWrongKind, 0, 0, 0, 0},
      {"too many operands inside a text object", "0.5 g BT 1 2 3 4 5 6 sc ET", "", "", 0, 16, 128,
       128, 128},
  });
}

// Follows a space from the resources, or from an inline array, to the drawn colour. Three outcomes
// need keeping apart: families outside the mask leave the old space and return 0, DeviceCMYK and
// unknown families raise kPdfUnsupported, and badly formed arrays raise kPdfMalformed or
// kPdfWrongKind. An ICCBased Alternate beats N, so N 3 with DeviceGray yields 16. For Lab, 150 300
// -300 becomes 255 255 0: L* is capped at 100, and the other two are clamped after adding 128.
TEST(PdfColour, NamedAndCalibratedSpaces) {
  // A CalRGB space that matches sRGB in every parameter. It serves both as CS0 itself and as the
  // Alternate of a profile, and the rejected CalRGB rows each depart from it in a single entry.
  const std::string calrgb = std::string("[/CalRGB << ") + kD65 +
                             " /Gamma [2.22 2.22 2.22] /Matrix " + kSrgbMatrix + " >>]";
  check({
      {"ICCBased N 3", "/CS0 cs", "[/ICCBased 7 0 R]", pdf_stream_object("/N 3", "profile"), 0, 32,
       0, 0, 0},
      {"ICCBased N 1", "/CS0 cs", "[/ICCBased 7 0 R]", pdf_stream_object("/N 1", "profile"), 0, 16,
       0, 0, 0},
      {"ICCBased Alternate DeviceGray", "/CS0 cs", "[/ICCBased 7 0 R]",
       pdf_stream_object("/N 3 /Alternate /DeviceGray", "profile"), 0, 16, 0, 0, 0},
      {"ICCBased Alternate CalRGB", "/CS0 cs", "[/ICCBased 7 0 R]",
       pdf_stream_object("/N 3 /Alternate " + calrgb, ""), 0, 33, 0, 0, 0},
      {"ICCBased N 4", "/CS0 cs", "[/ICCBased 7 0 R]", pdf_stream_object("/N 4", "profile"),
       kPdfUnsupported, 0, 0, 0, 0},
      {"ICCBased N 4 Alternate DeviceCMYK", "/CS0 cs", "[/ICCBased 7 0 R]",
       pdf_stream_object("/N 4 /Alternate /DeviceCMYK", "profile"), kPdfUnsupported, 0, 0, 0, 0},
      {"ICCBased N 2", "/CS0 cs", "[/ICCBased 7 0 R]", pdf_stream_object("/N 2", "profile"),
       kPdfMalformed, 0, 0, 0, 0},
      {"ICCBased without N", "/CS0 cs", "[/ICCBased 7 0 R]", pdf_stream_object("", "profile"),
       kPdfMalformed, 0, 0, 0, 0},
      {"ICCBased with three elements", "/CS0 cs", "[/ICCBased 7 0 R 1]",
       pdf_stream_object("/N 3", ""), kPdfMalformed, 0, 0, 0, 0},
      {"Indexed leaves the space", "0.5 g /CS0 cs", "[/Indexed /DeviceRGB 1 <000000FFFFFF>]", "", 0,
       16, 128, 128, 128},
      {"Separation leaves the space", "/CS0 cs", "[/Separation /Spot /DeviceGray 5 0 R]", "", 0, 32,
       0, 0, 0},
      {"Pattern leaves the space", "0.5 g /CS0 cs", "[/Pattern]", "", 0, 16, 128, 128, 128},
      {"DeviceCMYK in an array", "/CS0 cs", "[/DeviceCMYK]", "", kPdfUnsupported, 0, 0, 0, 0},
      {"an unknown family", "/CS0 cs", "[/Foo]", "", kPdfUnsupported, 0, 0, 0, 0},
      {"a family that is no name", "/CS0 cs", "[1]", "", kPdfWrongKind, 0, 0, 0, 0},
      {"a resource naming DeviceGray", "/CS0 cs", "/DeviceGray", "", 0, 16, 0, 0, 0},
      {"a resource naming DeviceCMYK", "/CS0 cs", "/DeviceCMYK", "", kPdfWrongKind, 0, 0, 0, 0},
      {"a resource that is a number", "/CS0 cs", "5", "", kPdfWrongKind, 0, 0, 0, 0},
      {"a name not in the resources", "/CS1 cs", "/DeviceGray", "", kPdfMissing, 0, 0, 0, 0},
      {"no ColorSpace resources", "/DeviceCMYK cs", "", "", kPdfMissing, 0, 0, 0, 0},
      {"CalRGB like sRGB", "/CS0 cs 1 0 0 sc", calrgb, "", 0, 33, 255, 0, 0},
      {"CalRGB gamma 1.8", "/CS0 cs",
       std::string("[/CalRGB << ") + kD65 + " /Gamma [1.8 1.8 1.8] /Matrix " + kSrgbMatrix + " >>]",
       "", kPdfUnsupported, 0, 0, 0, 0},
      {"CalRGB without Matrix", "/CS0 cs",
       std::string("[/CalRGB << ") + kD65 + " /Gamma [2.22 2.22 2.22] >>]", "", kPdfUnsupported, 0,
       0, 0, 0},
      {"CalRGB without Gamma", "/CS0 cs",
       std::string("[/CalRGB << ") + kD65 + " /Matrix " + kSrgbMatrix + " >>]", "", kPdfUnsupported,
       0, 0, 0, 0},
      {"CalRGB with a matrix off by 0.001", "/CS0 cs",
       std::string("[/CalRGB << ") + kD65 +
           " /Gamma [2.22 2.22 2.22] /Matrix [0.4134 0.2126 0.0193 0.3576 0.71519 0.1192 0.1805 "
           "0.0722 0.9505] >>]",
       "", kPdfUnsupported, 0, 0, 0, 0},
      {"CalRGB matrix of eight", "/CS0 cs",
       std::string("[/CalRGB << ") + kD65 +
           " /Gamma [2.22 2.22 2.22] /Matrix [1 2 3 4 5 6 7 8] >>]",
       "", kPdfMalformed, 0, 0, 0, 0},
      {"CalGray gamma 2.22", "/CS0 cs 0.5 sc",
       std::string("[/CalGray << ") + kD65 + " /Gamma 2.22 >>]", "", 0, 18, 128, 128, 128},
      {"CalGray without gamma", "/CS0 cs", std::string("[/CalGray << ") + kD65 + " >>]", "",
       kPdfUnsupported, 0, 0, 0, 0},
      {"CalGray D50", "/CS0 cs", "[/CalGray << /WhitePoint [0.9642 1 0.8249] /Gamma 2.22 >>]", "",
       kPdfUnsupported, 0, 0, 0, 0},
      {"CalGray with a black point", "/CS0 cs",
       std::string("[/CalGray << ") + kD65 + " /BlackPoint [0.1 0 0] /Gamma 2.22 >>]", "",
       kPdfUnsupported, 0, 0, 0, 0},
      {"CalGray without WhitePoint", "/CS0 cs", "[/CalGray << /Gamma 2.22 >>]", "", kPdfMissing, 0,
       0, 0, 0},
      {"CalGray WhitePoint of two", "/CS0 cs", "[/CalGray << /WhitePoint [1 1] >>]", "",
       kPdfMalformed, 0, 0, 0, 0},
      {"CalGray without dictionary", "/CS0 cs", "[/CalGray 5]", "", kPdfMalformed, 0, 0, 0, 0},
      {"Lab 50 0 0", "/CS0 cs 50 0 0 sc", "[/Lab << /WhitePoint [0.9642 1 0.8249] >>]", "", 0, 36,
       127, 128, 128},
      {"Lab clamps", "/CS0 cs 150 300 -300 sc", "[/Lab << /WhitePoint [0.9642 1 0.8249] >>]", "", 0,
       36, 255, 255, 0},
      {"Lab one value turns grey", "/CS0 cs 0.5 sc", "[/Lab << /WhitePoint [0.9642 1 0.8249] >>]",
       "", 0, 16, 128, 128, 128},
      {"Lab Range of three", "/CS0 cs", "[/Lab << /WhitePoint [1 1 1] /Range [1 2 3] >>]", "",
       kPdfMalformed, 0, 0, 0, 0},
      {"an inline array", "[/Lab << /WhitePoint [0.9642 1 0.8249] >>] cs 100 0 0 sc", "", "", 0, 36,
       255, 128, 128},
  });
}

// Besides the table's own names this tries near misses: Gray is not a short form, and devicergb
// shows that case matters. Both must give -1.
TEST(PdfColour, FamilyNamesInTableOrder) {
  const std::vector<std::pair<const char*, int32_t>> names = {
      {"CMYK", 4},         {"G", 1},          {"RGB", 2},     {"DeviceCMYK", 4}, {"DeviceGray", 1},
      {"DeviceRGB", 2},    {"CalGray", 8},    {"CalRGB", 16}, {"Lab", 64},       {"ICCBased", 128},
      {"Separation", 256}, {"DeviceN", 512},  {"I", 1024},    {"Indexed", 1024}, {"Pattern", 2048},
      {"Gray", -1},        {"devicergb", -1}, {"", -1},
  };
  for (const auto& [name, kind] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(pdfFindColourSpace(name), kind);
  }
  // 1 + 2 + 4 + 8 + 16 + 64 + 128 is 223, and taking away ICCBased's 128 leaves 95.
  EXPECT_EQ(kPdfAllowedSpaces, 223);
  EXPECT_EQ(kPdfAllowedAlternates, 95);
}

// Calls the operator bodies without a content stream, so operands and kind can be set up exactly.
TEST(PdfColour, ColourByCountNeverWritesBeyondFourValues) {
  // The operand list is counted before it is taken: six numbers on the
  // stack are refused with 1 and the colour stays.
  PdfTestFile f(pdf_file({}));
  ASSERT_EQ(f.open_code(), 0);
  EXPECT_EQ(pdf_run([] {
              for (int i = 0; i < 6; ++i) {
                PdfObject* o = pdfNewObject(kPdfReal);
                o->data.real = 0.5f;
                pdfPush(o);
              }
              // With six operands waiting, the count check raises before anything is copied into
              // the four-element buffers.
              pdfScOp(true);
            }),
            kPdfMalformed);
  PdfTestFile g(pdf_file({}));
  // Three values must leave CalRGB in place, not turn it into DeviceRGB, and 0.2 and 0.6 must
  // become 51 and 153. pdf_run reports only a code, so a mismatch is signalled by raising one.
  EXPECT_EQ(pdf_run([] {
              const float values[3] = {0.2f, 0.4f, 0.6f};
              pdfSetColourSpaceKind(kPdfCalRGB);
              pdfColourByCount(true, 3, values);
              const PdfGState* s = pdfCurrentGState();
              if (s->colour.kind != kPdfCalRGB || s->fill[0] != 51 || s->fill[2] != 153) {
                pdfRaise(kPdfMalformed);
              }
            }),
            0);
}

}  // namespace
