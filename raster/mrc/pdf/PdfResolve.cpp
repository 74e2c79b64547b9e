// Resolution of indirect references through the cross-reference table: an
// object in use is parsed again at its offset at every use; an object stored
// in an object stream is found by reading that stream from its start.
#include <cstring>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfDocument.h"
#include "raster/mrc/pdf/PdfObject.h"

namespace {

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

// Resolutions met while resolving (a stream's Length, the entries of an
// object stream) nest only so deep, so that self-referring objects end.
class DepthGuard {
 public:
  DepthGuard() : d_(doc()) {
    if (d_.resolve_depth >= kPdfMaxResolveDepth) pdfRaise(kPdfMalformed);
    ++d_.resolve_depth;
  }
  ~DepthGuard() { --d_.resolve_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  PdfDocument& d_;
};

int32_t integer_entry(const PdfObject* o) {
  if (o == nullptr) pdfRaise(kPdfMissing);
  if (o->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  return o->data.integer;
}

bool next_is_integer(PdfStreamReader* r) {
  PdfTokenBuffer token;
  if (pdfNextToken(r, &token) != kPdfTokenInteger) return false;
  return true;
}

// "number generation obj" at offset, then the object.
PdfObject* read_indirect(int32_t offset, const PdfReference& reference) {
  PdfDocument& d = doc();
  PdfStreamReader* r = d.document_reader;
  if (r == nullptr || offset < 0) pdfRaise(kPdfMalformed);
  pdfReaderSeek(r, offset);
  if (!next_is_integer(r)) pdfRaise(kPdfMalformed);
  d.object_number = reference.number;
  if (!next_is_integer(r)) pdfRaise(kPdfMalformed);
  d.generation = reference.generation;
  PdfTokenBuffer token;
  if (pdfNextToken(r, &token) != kPdfTokenKeyword || pdfKeywordId(token.text) != kPdfKeywordObj) {
    pdfRaise(kPdfMalformed);
  }
  PdfObject* o = pdfReadObject(r);
  if (o->kind == kPdfEndOfData) pdfRaise(kPdfMalformed);
  return o;
}

// The position in the decoded data of the next byte the reader delivers,
// counted while the object-stream skip is on.
int64_t skip_position(const PdfStreamReader* r) {
  return doc().skip_count - (r->has_pushback ? 1 : 0);
}

// Object index of the object stream stm: its header pairs are passed over up
// to the index's pair, whose offset (from First) leads to the object.
PdfObject* read_from_object_stream(PdfObject* stm, int32_t index) {
  PdfDocument& d = doc();
  if (stm->kind != kPdfStream || stm->stream == nullptr) pdfRaise(kPdfWrongKind);
  const PdfObject* type = pdfDictGet(stm, "Type");
  if (type == nullptr) pdfRaise(kPdfMissing);
  if (type->kind != kPdfName || std::strcmp(type->data.bytes, "ObjStm") != 0) {
    pdfRaise(kPdfWrongKind);
  }
  integer_entry(pdfDictGet(stm, "N"));
  const int32_t first = integer_entry(pdfDictGet(stm, "First"));
  pdfDictGetRaw(stm, "Extends");  // looked up, not followed
  if (index < 0 || first < 0) pdfRaise(kPdfMalformed);

  PdfStreamReader* data = stm->stream;
  d.skip_active = true;
  d.skip_count = 0;
  for (int64_t k = 0; k < int64_t{2} * index; ++k) {
    if (pdfReadObject(data)->kind == kPdfEndOfData) pdfRaise(kPdfMalformed);
  }
  integer_entry(pdfReadObject(data));  // the object's number, not compared
  const PdfObject* offset = pdfReadObject(data);
  if (offset->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  if (offset->data.integer < 0) pdfRaise(kPdfMalformed);
  const int64_t target = int64_t{first} + offset->data.integer;
  if (skip_position(data) > target) pdfRaise(kPdfMalformed);
  while (skip_position(data) < target) {
    if (pdfReaderGetByte(data) < 0) pdfRaise(kPdfMalformed);
  }
  PdfObject* o = pdfReadObject(data);
  if (o->kind == kPdfEndOfData) pdfRaise(kPdfMalformed);
  pdfReaderClose(data);
  d.skip_active = false;
  d.skip_count = 0;
  return o;
}

}  // namespace

PdfObject* pdfResolve(PdfObject* object) {
  if (object == nullptr || object->kind != kPdfReference) return object;
  if (object->data.reference == nullptr) pdfRaise(kPdfWrongKind);
  const PdfReference reference = *object->data.reference;
  DepthGuard depth;
  const PdfXrefEntry* entry = pdfXrefFind(reference.number);
  if (entry == nullptr) pdfRaise(kPdfMissing);
  // A free entry names no object: its first field is the next free number,
  // no offset, and a reference to it stands for null.
  if (entry->type == kPdfXrefFree) return pdfNewObject(kPdfNull);
  if (entry->type != kPdfXrefCompressed) return read_indirect(entry->field1, reference);

  // The object stream itself must be an object in use.
  const int32_t index = entry->field2;
  const PdfXrefEntry* stream_entry = pdfXrefFind(entry->field1);
  if (stream_entry == nullptr) pdfRaise(kPdfMissing);
  if (stream_entry->type != kPdfXrefInUse) pdfRaise(kPdfMalformed);
  const int32_t stream_offset = stream_entry->field1;

  // The stream's reader and decoder are made in a scope of their own, which
  // goes as soon as the object is copied out: every resolution reads the
  // stream afresh, and would otherwise leave its decoder in the caller's scope.
  PdfScope* caller = pdfCurrentScope();
  pdfScopeEnter();
  PdfObject* found = read_from_object_stream(read_indirect(stream_offset, reference), index);
  pdfSetCurrentScope(caller);
  PdfObject* copy = pdfCopyObject(found);
  pdfScopeLeave();
  pdfSetCurrentScope(caller);
  return copy;
}
