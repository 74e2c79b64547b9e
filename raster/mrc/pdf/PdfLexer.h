// The PDF lexer: turns the bytes of a reader into tokens. The token's text
// goes, zero-terminated, into a 4,096-byte buffer together with its length
// (strings and names may hold zero bytes).
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfStreamReader.h"

inline constexpr int32_t kPdfTokenSize = 4096;

enum : int32_t {
  kPdfTokenEnd = -1,
  kPdfTokenMalformed = 0,
  kPdfTokenKeyword = 1,
  kPdfTokenInteger = 2,
  kPdfTokenReal = 3,
  kPdfTokenString = 4,
  kPdfTokenHexString = 5,
  kPdfTokenName = 6,
  kPdfTokenArrayOpen = 7,
  kPdfTokenArrayClose = 8,
  kPdfTokenDictOpen = 9,
  kPdfTokenDictClose = 10,
  kPdfTokenBraceOpen = 11,
  kPdfTokenBraceClose = 12,
};

struct PdfTokenBuffer {
  char text[kPdfTokenSize];
  int32_t length;
};

bool pdfIsWhite(int c);
bool pdfIsDelimiter(int c);
bool pdfIsRegular(int c);
// The value of a hexadecimal digit of either case, -1 for any other byte.
int pdfHexValue(int c);

int32_t pdfNextToken(PdfStreamReader* reader, PdfTokenBuffer* buffer);
