// The byte source of the lexer: a file window, or the outermost decoder of a
// stream's filter chain over one, with one byte of push-back.
#pragma once

#include <cstdint>

#include "raster/mrc/pdf/PdfFile.h"

using PdfGetByteFn = int (*)(void* source);
// Fills up to n bytes; the count, or -1 when nothing could be read at the end.
using PdfReadFn = int64_t (*)(void* source, unsigned char* buffer, int64_t n);
// Ends the source; a non-zero flag ends its input as well.
using PdfCloseFn = void (*)(void* source, int flag);

struct PdfStreamReader {
  PdfFileWindow* window;
  bool has_pushback;
  int pushback;
  void* source;
  PdfGetByteFn get_byte;
  PdfReadFn read;
  PdfCloseFn close;
  int32_t object_number;
};

PdfStreamReader* pdfReaderCreate(int64_t start, int64_t length, int32_t object_number);
int pdfReaderGetByte(PdfStreamReader* reader);
// Reads up to n bytes (the push-back byte first); the count, -1 when none.
int64_t pdfReaderRead(PdfStreamReader* reader, unsigned char* buffer, int64_t n);
void pdfReaderUnget(PdfStreamReader* reader, int byte);
int pdfReaderGetByteBackward(PdfStreamReader* reader);
// The file offset of the next byte the reader delivers (plain readers).
int64_t pdfReaderTell(PdfStreamReader* reader);
void pdfReaderSeek(PdfStreamReader* reader, int64_t offset);
void pdfReaderSeekEnd(PdfStreamReader* reader);
void pdfReaderClose(PdfStreamReader* reader);
// Reads one line with its end of line (CR LF and CR become LF) and a zero into
// a buffer of n bytes; raises 6 when the line does not fit.
void pdfReaderReadLine(PdfStreamReader* reader, char* buffer, int32_t n);
// Searches backwards for keyword; leaves the position at its first character.
void pdfReaderFindBackward(PdfStreamReader* reader, const char* keyword);
int pdfReaderSkipSpace(PdfStreamReader* reader);
int64_t pdfReaderSkipLine(PdfStreamReader* reader);
// n (1..4) bytes, the first most significant; raises 1 at the end of data.
uint32_t pdfReaderReadBigEndian(PdfStreamReader* reader, int32_t n);
// True when the reader reads the file directly, without a decoder.
bool pdfReaderIsPlain(const PdfStreamReader* reader);
