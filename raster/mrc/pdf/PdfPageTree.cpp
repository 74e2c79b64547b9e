// The page tree: a walk from the catalog's Pages node that hands each node's
// inheritable values down to its kids and records every leaf as a page, in
// document order. The walk keeps the nodes on its path and is bounded in
// depth, so a tree that refers back to an ancestor is refused, not followed.
#include <initializer_list>

#include "raster/mrc/pdf/PdfDocument.h"

namespace {

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

// The node's own Resources, MediaBox, CropBox, Rotate and Annots replace the
// inherited ones.
void read_values(const PdfObject* node, PdfPageValues* values) {
  if (PdfObject* resources = pdfDictGet(node, "Resources")) {
    if (resources->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
    values->resources = resources;
  }
  for (const char* key : {"MediaBox", "CropBox"}) {
    const PdfObject* box = pdfDictGet(node, key);
    if (box == nullptr) continue;
    auto* rect = static_cast<PdfRect*>(pdfAlloc(sizeof(PdfRect)));
    *rect = pdfReadRect(box);  // an array of exactly four elements, else 2
    (key[0] == 'M' ? values->media_box : values->crop_box) = rect;
  }
  if (const PdfObject* rotate = pdfDictGet(node, "Rotate")) {
    if (rotate->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
    values->rotate = rotate->data.integer;
  }
  if (const PdfObject* annots = pdfDictGet(node, "Annots")) {
    if (annots->kind != kPdfArray) pdfRaise(kPdfWrongKind);
    values->annots = annots->data.list;
  }
}

// Reads each element of a Kids array as a node below the current one.
void read_kids(const PdfObject* kids, const PdfPageValues& values, int32_t* counter,
               PdfPageTreePath* path) {
  for (const PdfListNode* n = kids->data.list->head; n != nullptr; n = n->next) {
    auto* raw = static_cast<PdfObject*>(n->element);
    const bool indirect = raw->kind == kPdfReference && raw->data.reference != nullptr;
    if (path->depth >= kPdfMaxPageTreeDepth) pdfRaise(kPdfMalformed);
    if (indirect) {
      // A node that is its own ancestor would be read without end.
      for (int32_t i = 0; i < path->depth; ++i) {
        if (path->numbers[i] == raw->data.reference->number) pdfRaise(kPdfMalformed);
      }
    }
    PdfObject* node = pdfResolve(raw);
    if (node == nullptr || node->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
    path->numbers[path->depth++] = indirect ? raw->data.reference->number : -1;
    pdfReadPageNode(node, values, counter, path);
    --path->depth;
  }
}

}  // namespace

PdfPage* pdfPageCreate(PdfObject* contents, PdfObject* thumb, const PdfPageValues& values) {
  auto* page = static_cast<PdfPage*>(pdfAlloc(sizeof(PdfPage)));
  page->contents = contents;
  page->thumb = thumb;
  page->resources = values.resources;
  page->annots = values.annots;
  page->media_box = values.media_box;
  page->crop_box = values.crop_box;
  page->rotate = values.rotate;
  return page;
}

void pdfReadPageNode(PdfObject* node, PdfPageValues inherited, int32_t* counter,
                     PdfPageTreePath* path) {
  read_values(node, &inherited);
  const PdfObject* kids = pdfDictGet(node, "Kids");
  if (kids == nullptr) {
    PdfPage* page =
        pdfPageCreate(pdfDictGetRaw(node, "Contents"), pdfDictGetRaw(node, "Thumb"), inherited);
    pdfListPushKeyed(doc().pages, page, *counter + 1);
    ++*counter;
    return;
  }
  if (kids->kind == kPdfArray) read_kids(kids, inherited, counter, path);
}

int32_t pdfReadPageTree() {
  PdfDocument& d = doc();
  d.pages = pdfListCreate();
  const PdfObject* root = pdfResolve(d.root);
  if (root == nullptr || root->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
  PdfObject* pages_raw = pdfDictGetRaw(root, "Pages");
  if (pages_raw == nullptr) pdfRaise(kPdfMissing);
  PdfObject* pages = pdfResolve(pages_raw);
  if (pages == nullptr || pages->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);

  PdfPageValues values{nullptr, nullptr, nullptr, nullptr, -1};
  read_values(pages, &values);
  const PdfObject* kids = pdfDictGet(pages, "Kids");
  if (kids == nullptr) pdfRaise(kPdfMissing);
  int32_t counter = 0;
  if (kids->kind != kPdfArray) return 0;  // no pages
  PdfPageTreePath path{};
  const bool indirect = pages_raw->kind == kPdfReference && pages_raw->data.reference != nullptr;
  path.numbers[path.depth++] = indirect ? pages_raw->data.reference->number : -1;
  read_kids(kids, values, &counter, &path);
  return counter;
}

PdfPage* pdfPageAt(int32_t n) { return static_cast<PdfPage*>(pdfListFindKey(doc().pages, n)); }
