#include "raster/mrc/pdf/PdfContent.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "raster/mrc/pdf/PdfColour.h"
#include "raster/mrc/pdf/PdfFilters.h"
#include "raster/mrc/pdf/PdfObject.h"
#include "raster/mrc/pdf/PdfPageTable.h"

namespace {

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

// Points to pixels at 600 dpi.
constexpr float kPixelsPerPoint = 600.0f / 72.0f;

// A size in points as pixels, truncated toward zero; the page box must give
// a size that a 32-bit count holds (raise 3).
int32_t page_pixels(float points) {
  const float pixels = points * 600.0f / 72.0f;
  if (!pdfFitsInt32(pixels)) pdfRaise(kPdfEmptyPage);
  return static_cast<int32_t>(pixels);
}

// The operator scope holds one operator's operands and what its handler
// makes; when the operator is done its blocks go back to the pool and the
// same scope serves the next one (its record, in the page scope, is made
// once per page).
void next_operator_scope() {
  pdfClearOperands();
  doc().content_nesting = 0;
  pdfScopeRelease(pdfCurrentScope());
}

// Resolves in scope (the page scope for the elements of a Contents array, so
// that their readers outlive the operator scopes).
PdfObject* resolve_in(PdfScope* scope, PdfObject* raw) {
  PdfScope* current = pdfCurrentScope();
  pdfSetCurrentScope(scope);
  PdfObject* o = pdfResolve(raw);
  pdfSetCurrentScope(current);
  return o;
}

}  // namespace

bool pdfFitsInt32(float x) {
  // The largest float below 2^31: values beyond it do not fit.
  constexpr float kLimit = 2147483520.0f;
  return std::isfinite(x) && x >= -kLimit && x <= kLimit;
}

// ---- Graphics state -----------------------------------------------------------

PdfGState* pdfCurrentGState() {
  PdfDocument& d = doc();
  return &d.gstate[d.gstate_level];
}

void pdfResetGState() {
  PdfDocument& d = doc();
  d.gstate_level = 0;
  PdfGState& g = d.gstate[0];
  g = PdfGState{};
  g.colour.kind = kPdfDeviceRGB;
  g.a = kPixelsPerPoint;
  g.d = kPixelsPerPoint;
  g.f = static_cast<float>(double{d.page_height} * 600.0 / 72.0);
}

// The matrix is kept in single precision; products are summed in double and
// rounded once, so that a point of the page box lands on its whole pixel.
void pdfPageTranslate(float scale, float tx, float ty) {
  PdfGState& g = *pdfCurrentGState();
  g.a = scale * g.a;
  g.b = scale * g.b;
  g.c = -(scale * g.c);
  g.d = -(scale * g.d);
  g.e = static_cast<float>(double{tx} * g.a + double{ty} * g.c + g.e);
  g.f = static_cast<float>(double{tx} * g.b + double{ty} * g.d + g.f);
}

void pdfConcatCtm(float a, float b, float c, float d, float e, float f) {
  PdfGState& g = *pdfCurrentGState();
  const double m[6] = {
      double{a} * g.a + double{b} * g.c,       double{a} * g.b + double{b} * g.d,
      double{c} * g.a + double{d} * g.c,       double{c} * g.b + double{d} * g.d,
      double{e} * g.a + double{f} * g.c + g.e, double{e} * g.b + double{f} * g.d + g.f};
  float result[6];
  for (int i = 0; i < 6; ++i) {
    // A value beyond the float range is no place on any page.
    if (!std::isfinite(m[i]) || std::fabs(m[i]) > 3.0e38) pdfRaise(kPdfMalformed);
    result[i] = static_cast<float>(m[i]);
  }
  g.a = result[0];
  g.b = result[1];
  g.c = result[2];
  g.d = result[3];
  g.e = result[4];
  g.f = result[5];
}

void pdfGSave() {
  PdfDocument& d = doc();
  if (d.gstate_level + 1 >= kPdfGStateDepth) pdfRaise(kPdfStackOverflow);
  d.gstate[d.gstate_level + 1] = d.gstate[d.gstate_level];
  ++d.gstate_level;
}

void pdfGRestore() {
  PdfDocument& d = doc();
  if (d.gstate_level > 0) --d.gstate_level;
}

// ---- Resource stack -----------------------------------------------------------

void pdfResourceStackCreate() { doc().resource_count = 0; }

void pdfPushResources(PdfObject* dictionary) {
  PdfDocument& d = doc();
  if (d.resource_count >= kPdfResourceDepth) pdfRaise(kPdfStackOverflow);
  d.resource_stack[d.resource_count++] = dictionary;
}

void pdfPopResources() {
  PdfDocument& d = doc();
  if (d.resource_count <= 0) pdfRaise(kPdfStackEmpty);
  d.resource_stack[--d.resource_count] = nullptr;
}

PdfObject* pdf_current_resources() {
  PdfDocument& d = doc();
  return d.resource_count > 0 ? static_cast<PdfObject*>(d.resource_stack[d.resource_count - 1])
                              : nullptr;
}

// ---- Page ---------------------------------------------------------------------

void pdfStartPageTable(float width, float height, int32_t rotate) {
  PdfDocument& d = doc();
  const int32_t width_pixels = page_pixels(width);
  const int32_t height_pixels = page_pixels(height);
  d.page_width = width;
  d.page_height = height;
  pdfResetGState();
  pdfBeginPageTable(width_pixels, height_pixels, rotate);
}

void pdfSetupPage(const PdfPage* page) {
  if (page->media_box == nullptr) pdfRaise(kPdfMissing);
  const float* media = page->media_box->v;
  float x0 = media[0], y0 = media[1], x1 = media[2], y1 = media[3];
  if (page->crop_box != nullptr) {
    const float* crop = page->crop_box->v;
    x0 = std::fmax(x0, crop[0]);
    y0 = std::fmax(y0, crop[1]);
    x1 = std::fmin(x1, crop[2]);
    y1 = std::fmin(y1, crop[3]);
  }
  for (float v : {x0, y0, x1, y1}) {
    if (!std::isfinite(v)) pdfRaise(kPdfEmptyPage);
  }
  if (x0 >= x1 || y0 >= y1) pdfRaise(kPdfEmptyPage);
  // The page's translation must fit the records' 32-bit e and f.
  if (!pdfFitsInt32(x0 * kPixelsPerPoint) || !pdfFitsInt32(y1 * kPixelsPerPoint)) {
    pdfRaise(kPdfEmptyPage);
  }
  if (page->rotate != -1 && page->rotate % 90 != 0) pdfRaise(kPdfBadRotation);
  pdfStartPageTable(x1 - x0, y1 - y0, page->rotate);
  pdfPageTranslate(1.0f, -x0, -y0);
  if (page->annots != nullptr) pdfGSave();
}

void pdfRunPage(int32_t n) {
  PdfDocument& d = doc();
  d.text_object = false;
  d.compatibility = false;
  d.page_tokens = 0;
  pdfClearOperands();
  pdfScopeEnter();  // the page scope
  const PdfPage* page = pdfPageAt(n);
  if (page == nullptr) pdfRaise(kPdfMissing);
  pdfSetupPage(page);
  if (page->resources == nullptr) pdfRaise(kPdfMissing);
  pdfResourceStackCreate();
  pdfPushResources(page->resources);
  pdfThumbnail(page->thumb);
  pdfRunContents(page->contents);
  pdfPopResources();
  pdfEndPageTable();
  pdfScopeLeave();
  d.text_object = false;
}

// ---- Contents -----------------------------------------------------------------

void pdfRunContents(PdfObject* contents) {
  PdfDocument& d = doc();
  d.compatibility = false;
  d.content_nesting = 0;
  if (contents == nullptr) return;
  PdfScope* page_scope = pdfCurrentScope();
  PdfObject* resolved = pdfResolve(contents);
  if (resolved->kind == kPdfNull) return;
  if (resolved->kind != kPdfStream && resolved->kind != kPdfArray) pdfRaise(kPdfWrongKind);
  pdfScopeEnter();  // the operator scope
  if (resolved->kind == kPdfStream) {
    if (resolved->stream != nullptr) {
      pdfRunContentStream(resolved->stream);
      pdfReaderClose(resolved->stream);
    }
  } else {
    // Operands that end one stream stay, in the scope kept open for them,
    // for an operator at the start of the next.
    for (const PdfListNode* node = resolved->data.list->head; node != nullptr; node = node->next) {
      PdfObject* element = resolve_in(page_scope, static_cast<PdfObject*>(node->element));
      if (element == nullptr || element->kind != kPdfStream || element->stream == nullptr) {
        continue;
      }
      pdfRunContentStream(element->stream);
      pdfReaderClose(element->stream);
    }
  }
  pdfClearOperands();
  d.content_nesting = 0;
  pdfScopeLeave();
}

void pdfRunContentStream(PdfStreamReader* stream) {
  PdfDocument& d = doc();
  for (;;) {
    PdfObject* o = pdfReadContentToken(stream);
    if (o->kind == kPdfEndOfData) return;
    // Past the bound this is no image-only page.
    if (++d.page_tokens > d.page_token_limit) pdfRaise(kPdfUnsupported);
    switch (o->kind) {
      case kPdfOperator:
        pdfRunOperator(o->data.op);
        next_operator_scope();
        break;
      case kPdfMark:
        if (d.content_nesting >= kPdfMaxNesting) pdfRaise(kPdfMalformed);
        ++d.content_nesting;
        pdfPush(o);
        break;
      case kPdfArray:
      case kPdfDictionary:
        if (d.content_nesting > 0) --d.content_nesting;
        pdfPush(o);
        break;
      default:
        if (pdfOperandCount() >= kPdfMaxOperands) pdfRaise(kPdfMalformed);
        pdfPush(o);
        break;
    }
  }
}

void pdfRunOperator(const PdfOperator* op) {
  PdfDocument& d = doc();
  if (op->handler == nullptr) pdfRaise(kPdfUnsupported);
  if (!d.text_object) {
    op->handler();
    return;
  }
  PdfScope* scope = pdfCurrentScope();
  const int32_t scopes = pdfStackCount(d.scope_stack);
  try {
    op->handler();
  } catch (const PdfRaised& e) {
    // These end the page wherever they happen: the pool, the file or a
    // stream's data cannot be trusted any more.
    if (e.ends_page || e.code == kPdfNoMemory || e.code == kPdfFileAccess ||
        e.code == kPdfBadData) {
      throw;
    }
    // The handler's own work ends here: the scopes a resolution had entered
    // are left, and an object-stream skip in progress ends.
    while (pdfStackCount(d.scope_stack) > scopes) pdfScopeLeave();
    pdfSetCurrentScope(scope);
    d.skip_active = false;
    d.skip_count = 0;
    pdfSetImageCoding(kPdfCodingNone, -1);
  }
}

// ---- XObjects -----------------------------------------------------------------

void pdfDoXObject(const PdfObject* name) {
  PdfDocument& d = doc();
  const PdfObject* xobjects = pdfDictGet(pdf_current_resources(), "XObject");
  if (xobjects == nullptr) pdfRaise(kPdfMissing);
  if (xobjects->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
  // Only the image's own filters may set the coding its record takes.
  pdfSetImageCoding(kPdfCodingNone, -1);
  PdfObject* xobject = pdfDictGet(xobjects, name->data.bytes);
  if (xobject == nullptr) pdfRaise(kPdfMissing);
  if (xobject->kind != kPdfStream) pdfRaise(kPdfWrongKind);
  const int32_t coding = d.image_coding;
  const int32_t black_is_one = d.black_is_one;
  pdfSetImageCoding(kPdfCodingNone, -1);
  const PdfObject* type = pdfDictGet(xobject, "Type");
  if (type != nullptr &&
      (type->kind != kPdfName || std::strcmp(type->data.bytes, "XObject") != 0)) {
    pdfRaise(kPdfWrongKind);
  }
  const PdfObject* subtype = pdfDictGet(xobject, "Subtype");
  if (subtype == nullptr) pdfRaise(kPdfMissing);
  if (subtype->kind != kPdfName) pdfRaise(kPdfWrongKind);
  if (std::strcmp(subtype->data.bytes, "Image") == 0) {
    pdfSetImageCoding(coding, black_is_one);
    pdfImageXObject(xobject);
    pdfSetImageCoding(kPdfCodingNone, -1);
  } else if (std::strcmp(subtype->data.bytes, "Form") == 0) {
    pdfRaise(kPdfUnsupported);
  }
  if (xobject->stream != nullptr) pdfReaderClose(xobject->stream);
}
