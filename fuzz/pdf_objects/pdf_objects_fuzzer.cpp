// The PDF core's tokens, objects and stream filters over outside bytes. The
// first byte chooses what reads the rest through a file window: the file
// object parser (streams read to their end), the content parser, or one
// decoder (with a predictor stage made from the next bytes).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfFilters.h"
#include "raster/mrc/pdf/PdfObject.h"

namespace {

// The process id in the name keeps fuzzer processes running side by side from overwriting each
// other's input.
const std::string& input_path() {
  static const std::string path = "/tmp/pdf_objects_fuzz." + std::to_string(getpid());
  return path;
}

void write_input(const uint8_t* data, size_t size) {
  const int fd = open(input_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  // write may take fewer bytes than asked, so the loop goes on from done; an empty input just
  // leaves the truncated file empty.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Alternates single-byte and block reads so that both run on the same stream state. A negative
// result from either ends the loop, and the reader is closed in both cases.
void drain(PdfStreamReader* r) {
  unsigned char buffer[300];
  while (pdfReaderGetByte(r) >= 0) {
    if (pdfReaderRead(r, buffer, sizeof buffer) < 0) break;
  }
  pdfReaderClose(r);
}

void read_objects(PdfStreamReader* r) {
  // The cap bounds the work when the parser keeps returning objects without reaching the end of
  // the data.
  for (int i = 0; i < 20000; ++i) {
    PdfObject* o = pdfReadObject(r);
    if (o->kind == kPdfEndOfData) return;
    if (o->kind == kPdfStream && o->stream != nullptr) drain(o->stream);
  }
}

void read_content(PdfStreamReader* r) {
  PdfDocument* d = pdfDoc();
  for (int i = 0; i < 100000; ++i) {
    PdfObject* o = pdfReadContentToken(r);
    if (o->kind == kPdfEndOfData) return;
    // Operands pile up on the core's stack until an operator arrives; the loop below then empties
    // it, so no operand carries over to the next operator.
    if (o->kind != kPdfOperator) {
      pdfPush(o);
      continue;
    }
    const std::string name = o->data.op->name;
    if (name == "BX") d->compatibility = true;
    if (name == "EX") d->compatibility = false;
    while (pdfOperandCount() > 0) pdfPop();
  }
}

PdfObject* integer(int32_t v) {
  PdfObject* o = pdfNewObject(kPdfInteger);
  o->data.integer = v;
  return o;
}

struct Run {
  uint32_t mode;
  uint32_t params;
};

void body(void* context) {
  const Run& run = *static_cast<const Run*>(context);
  pdfDoc()->decoded_limit = 4 << 20;
  // The file holds the whole input, so the window must start past the bytes already taken from it:
  // the mode byte, plus four parameter bytes for modes 7 and 8.
  const int64_t skip = run.mode >= 7 ? 5 : 1;
  PdfStreamReader* r = pdfReaderCreate(skip, -1, 0);
  switch (run.mode) {
    case 0:
      read_objects(r);
      return;
    case 1:
      read_content(r);
      return;
    case 2:
      pdfAsciiHexCreate(r);
      break;
    case 3:
      pdfAscii85Create(r);
      break;
    case 4:
      pdfRunLengthCreate(r);
      break;
    case 5:
      pdfFlateCreate(r);
      break;
    case 6:
      pdfLzwCreate(r);
      break;
    default: {
      if (run.mode == 7) {
        pdfFlateCreate(r);
      } else {
        pdfLzwCreate(r);
      }
      static const int32_t kPredictors[] = {2, 10, 11, 12, 13, 14, 15, 1};
      static const int32_t kBits[] = {1, 2, 4, 8, 16, 8, 8, 8};
      PdfObject* parms = pdfNewObject(kPdfDictionary);
      parms->data.list = pdfListCreate();
      // For p = 0x1234 the low three bits give index 4, predictor 12; the next three give index 6,
      // 8 bits; the next two give 0, so 1 colour; and p >> 8 is 18, so 19 columns.
      const uint32_t p = run.params;
      pdfDictAdd(parms, "Predictor", 9, integer(kPredictors[p & 7]));
      pdfDictAdd(parms, "BitsPerComponent", 16, integer(kBits[(p >> 3) & 7]));
      pdfDictAdd(parms, "Colors", 6, integer(static_cast<int32_t>((p >> 6) & 3) + 1));
      pdfDictAdd(parms, "Columns", 7, integer(static_cast<int32_t>(p >> 8) % 300 + 1));
      pdfPredictorParams(r, parms);
      break;
    }
  }
  drain(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Run run{in.take(1) % 9, 0};
  if (run.mode >= 7) run.params = in.take(4);
  write_input(data, size);
  // An error raised in body is an accepted outcome, so its result is dropped; pdfClose must still
  // return 0, also after a failed open.
  if (pdfOpen(input_path().c_str()) == 0) pdfGuarded(body, &run);
  if (pdfClose() != 0) abort();
  return 0;
}
