// The PDF core's document structure over outside bytes: each input is written
// to a file, opened, read for its information and page list, and closed.
// Every page record is touched, and pdfClose must always return 0.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFile.h"
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfDocument.h"

namespace {

// Reads what a caller reads of each page; a bad record shows under ASan.
void touch_pages(void* context) {
  const auto& info = *static_cast<const PdfDocInfo*>(context);
  volatile float sink = 0;
  for (int32_t n = 1; n <= info.page_count; ++n) {
    const PdfPage* page = pdfPageAt(n);
    if (page == nullptr) abort();
    if (page->media_box != nullptr) sink = sink + page->media_box->v[3];
    if (page->crop_box != nullptr) sink = sink + page->crop_box->v[0];
    sink = sink + static_cast<float>(page->rotate);
  }
  for (const char* s : {info.title, info.author, info.subject, info.keywords, info.creator,
                        info.producer, info.creation_date, info.mod_date}) {
    if (s != nullptr) {
      for (const char* p = s; *p != 0; ++p) sink = sink + static_cast<float>(*p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (pdfOpen(fuzz_write_file("pdf_document", data, size).c_str()) == 0) {
    pdfDoc()->decoded_limit = 4 << 20;
    PdfDocInfo info{};
    if (pdfGetInfo(&info) == 0) {
      if (info.page_count < 0) abort();
      if (pdfGuarded(touch_pages, &info) != 0) abort();
    }
  }
  if (pdfClose() != 0) abort();
  return 0;
}
