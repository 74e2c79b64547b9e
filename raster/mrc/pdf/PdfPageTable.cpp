#include "raster/mrc/pdf/PdfPageTable.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "raster/mrc/pdf/PdfColour.h"
#include "raster/mrc/pdf/PdfContent.h"
#include "raster/mrc/pdf/PdfFilters.h"
#include "raster/mrc/pdf/PdfObject.h"

namespace {

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

// A zeroed heap node (raise 13 when there is none).
PdfTableNode* new_node() {
  auto* node = new (std::nothrow) PdfTableNode;
  if (node == nullptr) pdfRaise(kPdfNoMemory);
  std::memset(static_cast<void*>(node), 0, sizeof(PdfTableNode));
  return node;
}

void append(PdfTableNode* node) {
  PdfDocument& d = doc();
  if (d.table_tail == nullptr) {
    delete node;
    pdfRaise(kPdfMissing);  // no header: no page was started
  }
  d.table_tail->next = node;
  d.table_tail = node;
}

int32_t compression_of(int32_t coding) {
  switch (coding) {
    case kPdfCodingNone:
      return kPdfCompressionNone;
    case kPdfCodingJpeg:
      return kPdfCompressionJpeg;
    case kPdfCodingG3:
      return kPdfCompressionG3;
    case kPdfCodingG4:
      return kPdfCompressionG4;
    default:
      pdfRaise(kPdfUnsupported);
  }
}

int32_t colour_code_of(int32_t kind) {
  switch (kind) {
    case kPdfDeviceGray:
      return 16;
    case kPdfDeviceRGB:
      return 32;
    case kPdfCalGray:
      return 18;
    case kPdfCalRGB:
      return 33;
    case kPdfLab:
      return 36;
    default:
      pdfRaise(kPdfUnsupported);
  }
}

// An integer entry that must be present (raise 7) and an integer (raise 2).
int32_t integer_entry(const PdfObject* dict, const char* key) {
  const PdfObject* o = pdfDictGet(dict, key);
  if (o == nullptr) pdfRaise(kPdfMissing);
  if (o->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  return o->data.integer;
}

// The stream's stored data: its offset in the file and its Length.
void data_range(const PdfObject* stream, int64_t* offset, int64_t* size) {
  if (stream->stream == nullptr || stream->stream->window == nullptr) pdfRaise(kPdfWrongKind);
  const PdfFileWindow* w = stream->stream->window;
  *offset = w->begin;
  *size = w->end - w->begin;
}

// The mask kinds of an image.
enum : int32_t { kNoMask = 0, kColourKey = 1, kStencilMask = 2, kSoftMask = 3 };

// The invert flag of a Decode array: [0 1] clear, [1 0] set, absent clear;
// read only for masks and one-bit images.
bool image_decode(int32_t depth, const PdfObject* decode, bool is_mask) {
  if (decode == nullptr || (!is_mask && depth != 1)) return false;
  if (decode->kind != kPdfArray || pdfListLength(decode->data.list) != 2) pdfRaise(kPdfWrongKind);
  const PdfObject* first = pdfArrayGet(decode, 0);
  const PdfObject* second = pdfArrayGet(decode, 1);
  for (const PdfObject* o : {first, second}) {
    if (o == nullptr || o->kind != kPdfInteger || (o->data.integer != 0 && o->data.integer != 1)) {
      pdfRaise(kPdfWrongKind);
    }
  }
  if (first->data.integer == second->data.integer) pdfRaise(kPdfWrongKind);
  return first->data.integer == 1;
}

}  // namespace

void pdfFreePageTable(PdfTableNode* head) {
  while (head != nullptr) {
    PdfTableNode* next = head->next;
    delete head;
    head = next;
  }
}

void pdfBeginPageTable(int32_t width, int32_t height, int32_t rotate) {
  PdfDocument& d = doc();
  pdfFreePageTable(d.table_head);
  d.table_head = d.table_tail = nullptr;
  d.table_records = 0;
  PdfTableNode* node = new_node();
  PdfTableHeader& h = node->header;
  std::memcpy(h.magic, ".imt", 4);
  h.version = kPdfTableVersion;
  h.width = width;
  h.height = height;
  h.x_resolution = kPdfTableResolution;
  h.y_resolution = kPdfTableResolution;
  h.kind = 1;
  h.rotate = rotate;
  d.table_head = d.table_tail = node;
}

void pdfAddImageRecord(int32_t colour_kind, int32_t width, int32_t height, int32_t depth_class,
                       int32_t coding, int64_t data_offset, int64_t data_size, bool invert,
                       bool stencil) {
  PdfDocument& d = doc();
  if (d.table_records >= kPdfMaxPageRecords) pdfRaise(kPdfNoMemory);
  if (width <= 0 || height <= 0) pdfRaise(kPdfMalformed);
  int32_t type = kPdfRecordImage;
  if (depth_class == 1) {
    type = stencil ? kPdfRecordStencil : invert ? kPdfRecordOneBitInverted : kPdfRecordOneBit;
  } else if (depth_class == 0) {
    type = kPdfRecordThumbnail8;
  } else if (depth_class < 0) {
    type = kPdfRecordThumbnail1;
  }
  const PdfGState& g = *pdfCurrentGState();
  float m[4] = {};
  int32_t e = 0, f = 0;
  if (depth_class > 0) {
    // An image placed where a 32-bit page cannot reach is refused.
    for (float v : {g.a, g.b, g.c, g.d}) {
      if (!std::isfinite(v)) pdfRaise(kPdfMalformed);
    }
    if (!pdfFitsInt32(g.e) || !pdfFitsInt32(g.f)) pdfRaise(kPdfMalformed);
    m[0] = g.a;
    m[1] = g.b;
    m[2] = g.c;
    m[3] = g.d;
    e = static_cast<int32_t>(g.e);
    f = static_cast<int32_t>(g.f);
  }
  const int32_t compression = compression_of(coding);
  const int32_t colour = colour_code_of(colour_kind);
  PdfTableNode* node = new_node();
  PdfImageRecord& r = node->record;
  r.type = type;
  r.data_width = width;
  r.data_height = height;
  r.bytes_per_row = static_cast<int32_t>((int64_t{width} + 7) / 8);
  r.compression = compression;
  r.colour = colour;
  if (stencil) r.mask_polarity = invert ? kPdfMaskPaintsClearBits : kPdfMaskPaintsSetBits;
  for (int i = 0; i < 3; ++i) r.components[i] = g.fill[i];
  r.data_size = static_cast<int32_t>(data_size);
  r.data_offset = static_cast<int32_t>(data_offset);
  r.a = m[0];
  r.b = m[1];
  r.c = m[2];
  r.d = m[3];
  r.e = e;
  r.f = f;
  append(node);
  ++d.table_records;
}

void pdfEndPageTable() {
  PdfDocument& d = doc();
  PdfTableNode* node = new_node();
  node->end.marker = kPdfTableEndMarker;
  node->end.count = d.table_records + 1;
  append(node);
}

void pdfThumbnail(PdfObject* thumb) {
  PdfDocument& d = doc();
  if (thumb == nullptr) return;
  if (thumb->kind != kPdfReference || thumb->data.reference == nullptr) pdfRaise(kPdfWrongKind);
  pdfSetImageCoding(kPdfCodingNone, -1);
  PdfObject* stream = pdfResolve(thumb);
  if (stream == nullptr || stream->kind != kPdfStream) pdfRaise(kPdfWrongKind);
  const int32_t coding = d.image_coding;
  pdfSetImageCoding(kPdfCodingNone, -1);
  const int32_t width = integer_entry(stream, "Width");
  const int32_t height = integer_entry(stream, "Height");
  const int32_t bits = integer_entry(stream, "BitsPerComponent");
  if (bits != 1 && bits != 8) return;
  PdfObject* space = pdfDictGet(stream, "ColorSpace");
  if (space == nullptr) pdfRaise(kPdfMissing);
  if (pdfSetColourSpace(false, space, kPdfAllowedSpaces) != 0) pdfRaise(kPdfMalformed);
  const int32_t kind = pdfColourState()->kind;
  if (kind != kPdfDeviceGray && kind != kPdfDeviceRGB) return;
  // The front end reads a thumbnail's samples as stored: one that a filter
  // of the core would have to decode, or one bit in colour, is not recorded.
  int64_t offset = 0, size = 0;
  data_range(stream, &offset, &size);
  if (!pdfReaderIsPlain(stream->stream)) return;
  if (bits == 1 && kind != kPdfDeviceGray) return;
  pdfAddImageRecord(kind, width, height, bits == 8 ? 0 : -1, coding, offset, size, false, false);
  pdfReaderClose(stream->stream);
}

void pdfImageXObject(PdfObject* stream) {
  PdfDocument& d = doc();
  const int32_t coding = d.image_coding;
  const int32_t black_is_one = d.black_is_one;
  pdfSetImageCoding(kPdfCodingNone, -1);
  const int32_t width = integer_entry(stream, "Width");
  const int32_t height = integer_entry(stream, "Height");
  const int32_t bits = integer_entry(stream, "BitsPerComponent");
  if (bits != 1 && bits != 8) pdfRaise(kPdfUnsupported);
  if (width <= 0 || height <= 0) pdfRaise(kPdfMalformed);
  const PdfObject* image_mask = pdfDictGet(stream, "ImageMask");
  const bool is_mask =
      image_mask != nullptr && image_mask->kind == kPdfBoolean && image_mask->data.integer != 0;
  PdfObject* space = pdfDictGet(stream, "ColorSpace");
  const PdfObject* mask = pdfDictGet(stream, "Mask");
  const PdfObject* soft_mask = pdfDictGet(stream, "SMask");
  const PdfObject* decode = pdfDictGet(stream, "Decode");
  pdfDictGet(stream, "DecodeParms");  // looked up, not used
  if (!is_mask) {
    if (space == nullptr) pdfRaise(kPdfMissing);
    if (pdfSetColourSpace(false, space, kPdfAllowedSpaces) != 0) pdfRaise(kPdfMalformed);
  } else if (bits != 1 || space != nullptr || mask != nullptr) {
    pdfRaise(kPdfWrongKind);
  }
  const bool invert = image_decode(bits, decode, is_mask);
  int32_t mask_kind = kNoMask;
  if (mask != nullptr) mask_kind = mask->kind == kPdfArray ? kColourKey : kStencilMask;
  if (soft_mask != nullptr) mask_kind = kSoftMask;
  int64_t offset = 0, size = 0;
  data_range(stream, &offset, &size);
  const int32_t kind = pdfColourState()->kind;
  if (!is_mask && mask_kind == kSoftMask) pdfRaise(kPdfUnsupported);
  if (!is_mask && mask_kind != kNoMask) return;  // left out
  // The front end reads the data as stored, or through its own JPEG and
  // CCITT decoders: data behind a filter that only the core decodes, and one
  // bit per sample in a space other than grey, would be misread.
  if (!pdfReaderIsPlain(stream->stream)) pdfRaise(kPdfUnsupported);
  if (is_mask) {
    // A mask paints where Decode maps its sample to 0: with [0 1] (the
    // default) a 0 sample, with [1 0] a 1 sample. The front end paints where
    // the bit it reads is 1, and reads a raw sample as it is but CCITT data
    // as 1 for black, which is the sample only with BlackIs1 true.
    const bool bit_is_sample = coding == kPdfCodingNone || black_is_one == 1;
    pdfAddImageRecord(kind, width, height, 1, coding, offset, size, bit_is_sample != invert, true);
  } else if (bits == 1) {
    if (kind != kPdfDeviceGray) pdfRaise(kPdfUnsupported);
    pdfAddImageRecord(kind, width, height, 1, coding, offset, size, invert != (black_is_one == 1),
                      false);
  } else {
    pdfAddImageRecord(kind, width, height, kind == kPdfDeviceGray ? 8 : 24, coding, offset, size,
                      false, false);
  }
}
