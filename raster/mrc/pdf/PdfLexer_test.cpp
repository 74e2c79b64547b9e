/*
 * Checks the lexer on short inputs, each wrapped in a test file and read through a fresh reader
 * inside pdf_run, whose result is compared with 0 or the expected error code. The parameterised
 * cases cover the kind and text of a single token, including the malformed kind that is returned.
 * A second test covers input that raises instead, and a third reads a whole run of tokens from one
 * reader.
 */
#include "raster/mrc/pdf/PdfLexer.h"

#include <gtest/gtest.h>

#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

struct TokenCase {
  std::string input;
  int32_t kind;
  std::string text;
};

// The printed input is cut at 40 bytes because some cases are over 4,000 bytes long.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << '"' << c.input.substr(0, 40) << '"'; }

class PdfLexerToken : public testing::TestWithParam<TokenCase> {};

TEST_P(PdfLexerToken, ReadsTheFirstTokenOfItsInput) {
  const TokenCase& c = GetParam();
  PdfTestFile f(c.input);
  ASSERT_EQ(f.open_code(), 0);
  PdfTokenBuffer buffer;
  EXPECT_EQ(0, pdf_run([&] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              EXPECT_EQ(pdfNextToken(r, &buffer), c.kind);
              // The buffer's contents are not checked for a malformed token, since it may hold
              // part of the text.
              if (c.kind != kPdfTokenMalformed) {
                // Built from the stored length, so the comparison covers the full text even if it
                // held a zero byte.
                EXPECT_EQ(std::string(buffer.text, size_t(buffer.length)), c.text);
                EXPECT_EQ(buffer.text[buffer.length], '\0');
              }
            }));
}

// The pair of 4,095 and 4,096 letters marks the largest string that fits and the first that does
// not. In the case with a backslash before a carriage return, only the return is dropped and the
// line feed stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfLexerToken,
    testing::Values(
        TokenCase{"(a\\(b\\)c)", kPdfTokenString, "a(b)c"},
        TokenCase{"(x(y)z)", kPdfTokenString, "x(y)z"}, TokenCase{"(\\101)", kPdfTokenString, "A"},
        TokenCase{"(\\53)", kPdfTokenString, "+"}, TokenCase{"(\\0533)", kPdfTokenString, "+3"},
        TokenCase{"(\\n\\r\\t\\b\\f\\\\\\q)", kPdfTokenString, "\n\r\t\b\f\\q"},
        TokenCase{"(a\\\r\nb)", kPdfTokenString, "a\nb"},
        TokenCase{"(ab\\\x08)", kPdfTokenString, "a"}, TokenCase{"(\\\x08)", kPdfTokenString, ""},
        TokenCase{"(\\09)", kPdfTokenMalformed, ""},
        TokenCase{"(unterminated", kPdfTokenMalformed, ""},
        TokenCase{"(" + std::string(4095, 'a') + ")", kPdfTokenString, std::string(4095, 'a')},
        TokenCase{"(" + std::string(4096, 'a') + ")", kPdfTokenMalformed, ""},
        TokenCase{"/A#20B", kPdfTokenName, "A B"}, TokenCase{"/A#2G", kPdfTokenMalformed, ""},
        TokenCase{"/", kPdfTokenName, ""}, TokenCase{"/Name/Next", kPdfTokenName, "Name"},
        TokenCase{"<48 65 6c>", kPdfTokenHexString, "48656C"},
        TokenCase{"< % c\n<", kPdfTokenDictOpen, ""}, TokenCase{">>", kPdfTokenDictClose, ""},
        TokenCase{"1.-5", kPdfTokenReal, "1.5"}, TokenCase{"-.5x", kPdfTokenReal, "-.5"},
        TokenCase{"+17 ", kPdfTokenInteger, "+17"}, TokenCase{"-", kPdfTokenInteger, "-"},
        TokenCase{"-2147483648", kPdfTokenInteger, "-2147483648"},
        TokenCase{"2147483647", kPdfTokenInteger, "2147483647"},
        TokenCase{"T*", kPdfTokenKeyword, "T*"}, TokenCase{"endobj<<", kPdfTokenKeyword, "endobj"},
        TokenCase{"'", kPdfTokenKeyword, "'"}, TokenCase{"\"", kPdfTokenKeyword, "\""},
        TokenCase{"  % only a comment\r\n ", kPdfTokenEnd, ""},
        TokenCase{"[", kPdfTokenArrayOpen, ""}, TokenCase{"]", kPdfTokenArrayClose, ""},
        TokenCase{"{", kPdfTokenBraceOpen, ""}, TokenCase{"}", kPdfTokenBraceClose, ""}));

// These inputs leave through pdfRaise and return no token. Names, keywords, hex strings and
// numbers that are too long raise, whereas an overlong literal string yields the malformed kind
// tested above. The two integers just outside the 32-bit range sit next to the limits accepted in
// the cases above.
TEST(PdfLexer, MalformedInputRaises1) {
  const std::vector<std::string> inputs = {">",
                                           "> >",
                                           "<4G>",
                                           "<41",
                                           ")",
                                           "2147483648",
                                           "-2147483649",
                                           "99999999999999",
                                           "*",
                                           "\x80",
                                           "/" + std::string(4096, 'n'),
                                           "k" + std::string(4096, 'k'),
                                           "<" + std::string(4096, 'A') + ">",
                                           "1." + std::string(4096, '1')};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 20));
    PdfTestFile f(input);
    PdfTokenBuffer buffer;
    EXPECT_EQ(kPdfMalformed, pdf_run([&] { pdfNextToken(pdfReaderCreate(0, -1, 0), &buffer); }));
  }
}

// Several tokens here touch without a space: obj ends at <<, the name A at the bracket and 2.5 at
// the parenthesis. Each next token would lose its first byte if the delimiter were not given back.
TEST(PdfLexer, ReadsASequenceOfTokensWithTheDelimiterGivenBack) {
  PdfTestFile f("1 0 obj<</A[1 2.5(s)]>>endobj");
  PdfTokenBuffer b;
  // The first number of each pair is the token kind, written as its value from the header; -1 is
  // the end of data.
  const std::vector<std::pair<int32_t, std::string>> want = {
      {2, "1"},   {2, "0"}, {1, "obj"}, {9, ""},  {6, "A"},      {7, ""}, {2, "1"},
      {3, "2.5"}, {4, "s"}, {8, ""},    {10, ""}, {1, "endobj"}, {-1, ""}};
  EXPECT_EQ(0, pdf_run([&] {
              PdfStreamReader* r = pdfReaderCreate(0, -1, 0);
              for (const auto& [kind, text] : want) {
                EXPECT_EQ(pdfNextToken(r, &b), kind);
                EXPECT_EQ(std::string(b.text), text);
              }
            }));
}

}  // namespace
