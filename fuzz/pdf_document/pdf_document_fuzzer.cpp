// The PDF core over outside bytes: each input is written to a file, opened,
// read for its information and page list, and each page (up to a bound) is
// run through the content interpreter into its page object table, whose
// nodes are read back. Every call that fails must leave pdfClose returning 0.
// Then the front end over the same file: the page header of page 0 (which
// chains the headers of every page) and the canvas of each page, painted
// when it is small. Every failure must end as a reported code, with the core
// closed.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstReadPDFHeader.h"
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfDocument.h"
#include "raster/mrc/pdf/PdfPageTable.h"

namespace {

// Pages run per input; later pages of a long page list add nothing new.
constexpr int32_t kMaxPages = 8;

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

// Walks a page table as the front end does: a header, records, and an end
// node whose count matches.
void touch_table(const PdfTableNode* head) {
  if (head == nullptr || head->header.x_resolution != kPdfTableResolution) abort();
  if (head->header.width <= 0 || head->header.height <= 0) abort();
  int32_t records = 0;
  volatile int64_t sink = 0;
  for (const PdfTableNode* node = head->next; node != nullptr; node = node->next) {
    if (node->next == nullptr) {
      if (node->end.marker != kPdfTableEndMarker || node->end.count != records + 1) abort();
      return;
    }
    const PdfImageRecord& r = node->record;
    if (r.data_width <= 0 || r.data_height <= 0 || r.data_offset < 0 || r.data_size < 0) abort();
    sink = sink + r.type + r.compression + r.colour + r.e + r.f;
    ++records;
  }
  abort();  // no end node
}

// Canvases larger than this are made but not painted: a record may declare
// any size for a few bytes of data, and painting reads every line.
constexpr uint64_t kMaxPaintedPixels = uint64_t{1} << 20;

void paint(RstMRCCanvas* made) {
  // The canvas stays with the caller until the painting takes it, also
  // when the painting's create raises.
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(made);
  if (uint64_t{canvas->width()} * canvas->height() > kMaxPaintedPixels) return;
  RstScale::Linear linear;
  std::unique_ptr<RstRead, RstEnd> page(RstComposeMRCCanvas::create(canvas.get(), 1.0, linear));
  if (!page) return;
  const uint32_t height = canvas->height();
  canvas.release();  // the page owns it now
  std::vector<uint8_t> line(page->line_bytes());
  for (uint32_t y = 0; y < height && page->read(line.data()) != 0; ++y) {
  }
}

// The page header of page 0 (of page 1 when the document is long: each
// further header runs the core once more) and the canvas of every page.
void front_end(const std::string& path, int32_t page_count) {
  FileInputStorage storage;
  if (!storage.open(path)) abort();
  uint32_t pages = 0;
  try {
    RstReadPDFHeader header(&storage, page_count <= kMaxPages ? 0 : 1);
    if (header.initialize() && header.document_info() != nullptr) {
      pages = static_cast<uint32_t>(header.document_info()->page_count);
      for (const RstReadPDFHeader* h = &header; h != nullptr; h = h->next_header()) {
        if (h->layers() < 0) abort();
      }
    }
  } catch (const RstStatus&) {
    // A reported failure: all that bad input may cause.
  }
  if (pdfDoc() != nullptr) abort();
  for (uint32_t n = 1; n <= pages && n <= kMaxPages; ++n) {
    try {
      std::unique_ptr<RstReadPDFToMRCCanvasImpl, RstEnd> reader(
          RstReadPDFToMRCCanvasImpl::create(&storage, n));
      if (pdfDoc() != nullptr) abort();
      RstMRCCanvas* canvas = reader ? reader->make() : nullptr;
      if (canvas != nullptr) paint(canvas);
    } catch (const RstStatus&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz_write_file("pdf_document", data, size);
  int32_t page_count = 0;
  if (pdfOpen(path.c_str()) == 0) {
    pdfDoc()->decoded_limit = 4 << 20;
    pdfDoc()->page_token_limit = 1 << 16;
    PdfDocInfo info{};
    if (pdfGetInfo(&info) == 0) {
      if (info.page_count < 0) abort();
      page_count = info.page_count;
      if (pdfGuarded(touch_pages, &info) != 0) abort();
      for (int32_t n = 1; n <= info.page_count && n <= kMaxPages; ++n) {
        void* table = nullptr;
        if (pdfGetPage(n, &table) != 0) break;  // only pdfClose may follow
        touch_table(static_cast<const PdfTableNode*>(table));
      }
    }
  }
  if (pdfClose() != 0) abort();
  front_end(path, page_count);
  return 0;
}
