/*
 * Splits the bytes of a reader into PDF tokens, one per call. pdfNextToken clears the caller's
 * buffer, skips white space, picks a branch by the first byte and hands numbers and literal
 * strings to helpers. A token without a closing mark ends at the first byte that cannot belong to
 * it, and that byte is given back for the next call. Bad input is reported in two ways: some
 * errors return kPdfTokenMalformed, others leave through pdfRaise, so callers must be ready for
 * both.
 */
#include "raster/mrc/pdf/PdfLexer.h"

#include "raster/mrc/pdf/PdfCore.h"

bool pdfIsWhite(int c) { return c >= 0 && c <= 32; }

bool pdfIsDelimiter(int c) {
  switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case 127:
      return true;
    default:
      return false;
  }
}

// End of data (-1) is not regular, so loops that run while bytes are regular also stop there.
bool pdfIsRegular(int c) { return c > 32 && c <= 255 && !pdfIsDelimiter(c); }

int pdfHexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Collects token text; longer text than the buffer holds is refused with 1.
struct Text {
  PdfTokenBuffer* b;
  void put(int c) {
    // One byte stays free for the zero that finish writes, so at most 4,095 bytes fit.
    if (b->length >= kPdfTokenSize - 1) pdfRaise(kPdfMalformed);
    b->text[b->length++] = static_cast<char>(c);
  }
};

int32_t finish(PdfTokenBuffer* b, int32_t kind) {
  b->text[b->length] = '\0';
  return kind;
}

int32_t read_number(PdfStreamReader* r, Text& t, int c) {
  t.put(c);
  // A number that begins with a point is real from the start, so a second point ends the token.
  bool real = c == '.';
  for (;;) {
    c = pdfReaderGetByte(r);
    if (is_digit(c)) {
      t.put(c);
    } else if (!real && c == '.') {
      real = true;
      t.put(c);
    } else if (real && c == '-') {
      // a minus inside the fraction is skipped
    } else {
      break;
    }
  }
  pdfReaderUnget(r, c);
  if (!real) {
    // Beyond 32 bits the value cannot be held: refused.
    int64_t v = 0;
    for (int32_t i = 0; i < t.b->length; ++i) {
      const char ch = t.b->text[i];
      if (!is_digit(ch)) continue;
      v = v * 10 + (ch - '0');
      // Testing after each digit keeps v at or below 2^31 before the next multiplication, so the
      // 64-bit sum cannot overflow.
      if (v > int64_t{1} << 31) pdfRaise(kPdfMalformed);
    }
    // Exactly 2^31 is allowed with a minus only: -2147483648 passes, 2147483648 is refused.
    if (t.b->text[0] != '-' && v > INT32_MAX) pdfRaise(kPdfMalformed);
  }
  return real ? kPdfTokenReal : kPdfTokenInteger;
}

// Reads up to the parenthesis that balances the opening one, which the caller has consumed; inner
// pairs are kept in the text. Overlong text returns the malformed kind here instead of raising.
int32_t read_literal(PdfStreamReader* r, PdfTokenBuffer* b) {
  int32_t depth = 0;
  auto put = [b](int c) {
    if (b->length >= kPdfTokenSize - 1) return false;
    b->text[b->length++] = static_cast<char>(c);
    return true;
  };
  for (;;) {
    int c = pdfReaderGetByte(r);
    if (c < 0) return finish(b, kPdfTokenMalformed);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return finish(b, kPdfTokenString);
      --depth;
    } else if (c == '\\') {
      c = pdfReaderGetByte(r);
      switch (c) {
        case -1:
          return finish(b, kPdfTokenMalformed);
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        case 'b':
          c = '\b';
          break;
        case 'f':
          c = '\f';
          break;
        case '\r':
          continue;  // dropped; the next byte is read as an ordinary one
        case 8:
          if (b->length > 0) --b->length;
          continue;
        default:
          if (c >= '0' && c <= '7') {
            // A first digit of 0 to 3 takes three digits, 4 to 7 takes two, so the value stays
            // within a byte: \053 and \53 both give 43, a plus sign.
            const int digits = c <= '3' ? 3 : 2;
            int v = c - '0';
            for (int i = 1; i < digits; ++i) {
              const int d = pdfReaderGetByte(r);
              if (d < '0' || d > '7') return finish(b, kPdfTokenMalformed);
              v = v * 8 + (d - '0');
            }
            c = v;
          }
          break;
      }
    }
    if (!put(c)) return finish(b, kPdfTokenMalformed);
  }
}

}  // namespace

int32_t pdfNextToken(PdfStreamReader* r, PdfTokenBuffer* b) {
  b->length = 0;
  b->text[0] = '\0';
  Text t{b};
  const int c = pdfReaderSkipSpace(r);
  if (c < 0) return finish(b, kPdfTokenEnd);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    int k = c;
    do {
      t.put(k);
      k = pdfReaderGetByte(r);
    } while (pdfIsRegular(k));
    pdfReaderUnget(r, k);
    return finish(b, kPdfTokenKeyword);
  }
  if (c == '\'' || c == '"') {
    t.put(c);
    return finish(b, kPdfTokenKeyword);
  }
  if (c == '+' || c == '-' || c == '.' || is_digit(c)) return finish(b, read_number(r, t, c));
  switch (c) {
    case '(':
      return read_literal(r, b);
    case '/': {
      for (;;) {
        int k = pdfReaderGetByte(r);
        if (!pdfIsRegular(k)) {
          pdfReaderUnget(r, k);
          return finish(b, kPdfTokenName);
        }
        if (k == '#') {
          const int hi = pdfHexValue(pdfReaderGetByte(r));
          // The second digit is not read when the first is already bad.
          const int lo = hi < 0 ? -1 : pdfHexValue(pdfReaderGetByte(r));
          if (lo < 0) return finish(b, kPdfTokenMalformed);
          k = hi * 16 + lo;
        }
        t.put(k);
      }
    }
    case '<': {
      // Space may separate the two brackets of a dictionary opening, while the closing pair must
      // be adjacent.
      int k = pdfReaderSkipSpace(r);
      if (k == '<') return finish(b, kPdfTokenDictOpen);
      for (; k != '>'; k = pdfReaderGetByte(r)) {
        if (pdfIsWhite(k)) continue;
        const int v = pdfHexValue(k);
        if (v < 0) pdfRaise(kPdfMalformed);  // also the end of data
        t.put(k >= 'a' ? k - 'a' + 'A' : k);
      }
      return finish(b, kPdfTokenHexString);
    }
    case '>':
      if (pdfReaderGetByte(r) != '>') pdfRaise(kPdfMalformed);
      return finish(b, kPdfTokenDictClose);
    case '[':
      return finish(b, kPdfTokenArrayOpen);
    case ']':
      return finish(b, kPdfTokenArrayClose);
    case '{':
      return finish(b, kPdfTokenBraceOpen);
    case '}':
      return finish(b, kPdfTokenBraceClose);
    default:
      pdfRaise(kPdfMalformed);
  }
}
