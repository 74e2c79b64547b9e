/*
 * Delivers the bytes of a file window, directly or through whatever source stands over it, and
 * builds line, white space, keyword and number scanning on top. Forward reads hand out the
 * pushed-back byte first and then go through the get_byte and read pointers, while backward reads,
 * seeks and positions work on the window itself. Only one byte can be held, so each look ahead
 * must be settled before the next.
 */
#include "raster/mrc/pdf/PdfStreamReader.h"

#include <cstdio>
#include <cstring>

#include "raster/mrc/pdf/PdfCore.h"

namespace {

int window_get_byte(void* source) { return pdfWindowGetByte(static_cast<PdfFileWindow*>(source)); }

// A window count of 0 for a non-empty request becomes -1, which is how a PdfReadFn reports the
// end.
int64_t window_read(void* source, unsigned char* buffer, int64_t n) {
  const int64_t got = pdfWindowRead(static_cast<PdfFileWindow*>(source), buffer, n);
  return got == 0 && n > 0 ? -1 : got;
}

void window_close(void*, int) {}

}  // namespace

// A new reader is plain: source and window are the same pointer, and pdfReaderIsPlain tests just
// that.
PdfStreamReader* pdfReaderCreate(int64_t start, int64_t length, int32_t object_number) {
  auto* r = static_cast<PdfStreamReader*>(pdfAlloc(sizeof(PdfStreamReader)));
  r->window = pdfWindowCreate(start, length, object_number);
  r->has_pushback = false;
  r->pushback = 0;
  r->source = r->window;
  r->get_byte = window_get_byte;
  r->read = window_read;
  r->close = window_close;
  r->object_number = object_number;
  return r;
}

bool pdfReaderIsPlain(const PdfStreamReader* r) { return r->source == r->window; }

int pdfReaderGetByte(PdfStreamReader* r) {
  if (r->has_pushback) {
    // This path returns before skip_count is touched, so a byte that is read, given back and read
    // again counts once.
    r->has_pushback = false;
    return r->pushback;
  }
  PdfDocument* d = pdfDoc();
  const int c = r->get_byte(r->source);
  if (c >= 0 && d != nullptr && d->skip_active) ++d->skip_count;
  return c;
}

int64_t pdfReaderRead(PdfStreamReader* r, unsigned char* buffer, int64_t n) {
  if (n <= 0) return 0;
  int64_t done = 0;
  if (r->has_pushback) {
    r->has_pushback = false;
    buffer[done++] = static_cast<unsigned char>(r->pushback);
  }
  if (done < n) {
    const int64_t got = r->read(r->source, buffer + done, n - done);
    if (got > 0) done += got;
  }
  PdfDocument* d = pdfDoc();
  if (d != nullptr && d->skip_active) d->skip_count += done;
  return done == 0 ? -1 : done;
}

void pdfReaderUnget(PdfStreamReader* r, int byte) {
  if (byte < 0) return;  // the end of data is not given back
  r->has_pushback = true;
  r->pushback = byte;
}

int pdfReaderGetByteBackward(PdfStreamReader* r) {
  r->has_pushback = false;
  return pdfWindowGetByteBackward(r->window);
}

int64_t pdfReaderTell(PdfStreamReader* r) {
  // The window already stands past a held byte: at position 10 with one byte pushed back, the next
  // byte delivered is the one at 9.
  return r->window->position - (r->has_pushback && pdfReaderIsPlain(r) ? 1 : 0);
}

void pdfReaderSeek(PdfStreamReader* r, int64_t offset) {
  r->has_pushback = false;
  pdfWindowSeek(r->window, offset, SEEK_SET);
}

void pdfReaderSeekEnd(PdfStreamReader* r) {
  r->has_pushback = false;
  pdfWindowSeek(r->window, 0, SEEK_END);
}

void pdfReaderClose(PdfStreamReader* r) { r->close(r->source, 1); }

void pdfReaderReadLine(PdfStreamReader* r, char* buffer, int32_t n) {
  int32_t at = 0;
  for (;;) {
    int c = pdfReaderGetByte(r);
    if (c == '\r') {
      const int next = pdfReaderGetByte(r);
      if (next != '\n') pdfReaderUnget(r, next);
      c = '\n';
    }
    // The check comes before the store and keeps room for the zero: with n = 4, two characters, LF
    // and the zero just fit.
    if (--n <= 0) pdfRaise(kPdfLineTooLong);
    if (c < 0) break;  // the end of data stores nothing but the zero
    buffer[at++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[at] = '\0';
}

// Compares from the last character to the first, so xref is met as f, e, r, x. After a mismatch
// the count restarts at 1 if the byte could itself end the keyword.
void pdfReaderFindBackward(PdfStreamReader* r, const char* keyword) {
  const int32_t length = static_cast<int32_t>(std::strlen(keyword));
  if (length == 0) return;
  const unsigned char last = static_cast<unsigned char>(keyword[length - 1]);
  int32_t matched = 0;
  while (matched < length) {
    const int c = pdfReaderGetByteBackward(r);
    if (c < 0) pdfRaise(kPdfMalformed);
    if (c == static_cast<unsigned char>(keyword[length - 1 - matched])) {
      ++matched;
    } else {
      matched = c == last ? 1 : 0;
    }
  }
}

// Bytes 0 to 32 and comments count as space. The byte returned is already consumed, so a caller
// that still needs it must unget it.
int pdfReaderSkipSpace(PdfStreamReader* r) {
  for (;;) {
    int c = pdfReaderGetByte(r);
    if (c == '%') {
      while (c >= 0 && c != '\n' && c != '\r') c = pdfReaderGetByte(r);
      if (c == '\r') {
        const int next = pdfReaderGetByte(r);
        if (next != '\n') pdfReaderUnget(r, next);
      }
      if (c < 0) return -1;
      continue;
    }
    if (c < 0 || c > 32) return c;
  }
}

int64_t pdfReaderSkipLine(PdfStreamReader* r) {
  for (;;) {
    const int c = pdfReaderGetByte(r);
    if (c < 0 || c == '\n') break;
    if (c == '\r') {
      const int next = pdfReaderGetByte(r);
      if (next != '\n') pdfReaderUnget(r, next);
      break;
    }
  }
  return pdfReaderTell(r);
}

// Bytes 1 and 2 with n = 2 give 1 * 256 + 2 = 258; n = 0 gives 0 without reading.
uint32_t pdfReaderReadBigEndian(PdfStreamReader* r, int32_t n) {
  if (n < 0 || n > 4) pdfRaise(kPdfMalformed);
  uint32_t v = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int c = pdfReaderGetByte(r);
    if (c < 0) pdfRaise(kPdfMalformed);
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  return v;
}
