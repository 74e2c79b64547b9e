#include "raster/mrc/pdf/PdfPageTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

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
  auto* node = new (std::nothrow) PdfTableNode{};
  if (node == nullptr) pdfRaise(kPdfNoMemory);
  // Every word of the largest payload starts at 0.
  std::memset(static_cast<void*>(&node->record), 0, sizeof(PdfImageRecord));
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

// ---- Decoded samples ----------------------------------------------------------

struct FreeBytes {
  void operator()(unsigned char* p) const { std::free(p); }
};
using Samples = std::unique_ptr<unsigned char, FreeBytes>;

// The colour table of an Indexed image: up to 256 entries of one or three
// bytes in its base space.
struct Palette {
  int32_t components = 0;
  int32_t high = 0;  // the largest index; larger ones are taken as it
  unsigned char table[256 * 3] = {};
};

int32_t components_of(int32_t kind) {
  switch (kind) {
    case kPdfDeviceGray:
    case kPdfCalGray:
      return 1;
    case kPdfDeviceRGB:
    case kPdfCalRGB:
    case kPdfLab:
      return 3;
    default:
      pdfRaise(kPdfUnsupported);
  }
}

// [/Indexed base hival lookup]: the base (grey or RGB, as its own space or
// through ICCBased) becomes the current colour space; the lookup is a string
// or a stream of at least (hival + 1) x components bytes.
void read_palette(PdfObject* indexed, Palette* palette) {
  if (pdfListLength(indexed->data.list) != 4) pdfRaise(kPdfWrongKind);
  PdfObject* base = pdfArrayGet(indexed, 1);
  const PdfObject* high = pdfArrayGet(indexed, 2);
  PdfObject* lookup = pdfArrayGet(indexed, 3);
  if (base == nullptr || high == nullptr || lookup == nullptr) pdfRaise(kPdfMissing);
  if (high->kind != kPdfInteger || high->data.integer < 0 || high->data.integer > 255) {
    pdfRaise(kPdfWrongKind);
  }
  constexpr int32_t kBases =
      kPdfDeviceGray | kPdfDeviceRGB | kPdfCalGray | kPdfCalRGB | kPdfICCBased;
  if (base->kind == kPdfName) {
    // A family name other than the two device spaces names no base read here.
    const int32_t named = pdfFindColourSpace(base->data.bytes);
    if (named != kPdfUnknownSpace && named != kPdfDeviceGray && named != kPdfDeviceRGB) {
      pdfRaise(kPdfUnsupported);
    }
  }
  if (pdfSetColourSpace(false, base, kBases) != 0) pdfRaise(kPdfUnsupported);
  const int32_t kind = pdfColourState()->kind;
  if (kind != kPdfDeviceGray && kind != kPdfDeviceRGB && kind != kPdfCalGray &&
      kind != kPdfCalRGB) {
    pdfRaise(kPdfUnsupported);
  }
  palette->components = components_of(kind);
  palette->high = high->data.integer;
  const int64_t needed = int64_t{palette->high + 1} * palette->components;
  if (lookup->kind == kPdfString) {
    if (lookup->length < needed) pdfRaise(kPdfMalformed);
    std::memcpy(palette->table, lookup->data.bytes, static_cast<size_t>(needed));
  } else if (lookup->kind == kPdfStream && lookup->stream != nullptr) {
    if (pdfReaderRead(lookup->stream, palette->table, needed) != needed) pdfRaise(kPdfMalformed);
    pdfReaderClose(lookup->stream);
  } else {
    pdfRaise(kPdfWrongKind);
  }
}

// Lets the stream's decoders deliver the image's whole size while it is read,
// however the document's limit on one stream stands.
class ImageLimit {
 public:
  explicit ImageLimit(int64_t size) : saved_(doc().decoded_limit) {
    doc().decoded_limit = std::max(saved_, size);
  }
  ~ImageLimit() {
    if (PdfDocument* d = pdfDoc()) d->decoded_limit = saved_;
  }
  ImageLimit(const ImageLimit&) = delete;
  ImageLimit& operator=(const ImageLimit&) = delete;

 private:
  int64_t saved_;
};

// Reads exactly n bytes from the reader; data ending earlier raises 14.
void read_exactly(PdfStreamReader* reader, unsigned char* buffer, int64_t n) {
  while (n > 0) {
    const int64_t got = pdfReaderRead(reader, buffer, n);
    if (got <= 0) pdfRaise(kPdfBadData);
    buffer += got;
    n -= got;
  }
}

// The image's samples: height rows of in_row decoded bytes, expanded through
// the palette (when there is one) into rows of out_row bytes. The buffer
// grows with the data, never beyond out_row x height (which the caller has
// checked), so neither a stream that ends early nor one that would inflate
// without end costs more than the image's own size; the decoders are never
// asked for a byte past the last row. Data that ends before the last row
// raises 14.
Samples read_samples(PdfStreamReader* reader, int64_t in_row, int64_t out_row, int32_t height,
                     int32_t bits, const Palette* palette) {
  constexpr int64_t kFirstGrant = int64_t{1} << 20;
  const int64_t size = out_row * height;
  ImageLimit limit(size);
  Samples buffer;
  int64_t capacity = 0;
  std::vector<unsigned char> indices(palette != nullptr ? static_cast<size_t>(in_row) : 0);
  for (int64_t row = 0, have = 0; row < height; ++row, have += out_row) {
    if (have + out_row > capacity) {
      int64_t grant = std::max(capacity * 2, std::max(kFirstGrant, have + out_row));
      grant = std::min(grant, size);
      auto* grown =
          static_cast<unsigned char*>(std::realloc(buffer.get(), static_cast<size_t>(grant)));
      if (grown == nullptr) pdfRaise(kPdfNoMemory);
      (void)buffer.release();
      buffer.reset(grown);
      capacity = grant;
    }
    unsigned char* out = buffer.get() + have;
    if (palette == nullptr) {
      read_exactly(reader, out, out_row);
      continue;
    }
    read_exactly(reader, indices.data(), in_row);
    const int32_t n = palette->components;
    const int32_t per_byte = 8 / bits;
    const int32_t index_mask = (1 << bits) - 1;
    for (int64_t x = 0, columns = out_row / n; x < columns; ++x) {
      const int32_t shift = 8 - bits * (1 + static_cast<int32_t>(x % per_byte));
      const int32_t index = std::min(
          (indices[static_cast<size_t>(x / per_byte)] >> shift) & index_mask, palette->high);
      std::memcpy(out + x * n, palette->table + index * n, static_cast<size_t>(n));
    }
  }
  return buffer;
}

// The samples of an image the page draws: decoded by `decode` the first
// time, found again at every later draw of the same stream. The page's
// decoded bytes are checked against its limit before any is decoded; a page
// that asks for more is refused, inside a text object too.
template <typename Decode>
std::shared_ptr<const unsigned char> page_image(const PdfStreamReader* reader, int64_t data_offset,
                                                int64_t size, Decode decode) {
  PdfDocument& d = doc();
  const PdfImageKey key{reader->object_number, data_offset, size};
  if (const auto found = d.page_images.find(key); found != d.page_images.end()) {
    return found->second;
  }
  if (size > d.page_samples_limit - d.page_samples) {
    d.page_samples_refused = true;
    throw PdfRaised{kPdfUnsupported, true};
  }
  std::shared_ptr<const unsigned char> samples(decode().release(), FreeBytes());
  d.page_images.emplace(key, samples);
  d.page_samples += size;
  return samples;
}

}  // namespace

void pdfFreePageTable(PdfTableNode* head) {
  while (head != nullptr) {
    PdfTableNode* next = head->next;
    delete head;  // and its share of the samples
    head = next;
  }
}

void pdfBeginPageTable(int32_t width, int32_t height, int32_t rotate) {
  PdfDocument& d = doc();
  pdfFreePageTable(d.table_head);
  d.table_head = d.table_tail = nullptr;
  d.table_records = 0;
  d.page_images.clear();
  d.page_samples = 0;
  d.page_samples_refused = false;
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
  d.page_images.clear();  // the records keep what they draw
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
  const PdfObject* image_mask = pdfDictGet(stream, "ImageMask");
  const bool is_mask =
      image_mask != nullptr && image_mask->kind == kPdfBoolean && image_mask->data.integer != 0;
  PdfObject* space = pdfDictGet(stream, "ColorSpace");
  PdfObject* indexed = is_mask ? nullptr : pdfIndexedSpace(space);
  if (bits != 1 && bits != 8 && (indexed == nullptr || (bits != 2 && bits != 4))) {
    pdfRaise(kPdfUnsupported);
  }
  if (width <= 0 || height <= 0) pdfRaise(kPdfMalformed);
  const PdfObject* mask = pdfDictGet(stream, "Mask");
  const PdfObject* soft_mask = pdfDictGet(stream, "SMask");
  const PdfObject* decode = pdfDictGet(stream, "Decode");
  pdfDictGet(stream, "DecodeParms");  // read by the filters, not here
  Palette palette;
  if (indexed != nullptr) {
    read_palette(indexed, &palette);
  } else if (!is_mask) {
    if (space == nullptr) pdfRaise(kPdfMissing);
    if (pdfSetColourSpace(false, space, kPdfAllowedSpaces) != 0) pdfRaise(kPdfMalformed);
  } else if (bits != 1 || space != nullptr || mask != nullptr) {
    pdfRaise(kPdfWrongKind);
  }
  // The Decode array of an Indexed image maps indices; it is not read.
  const bool invert = indexed == nullptr && image_decode(bits, decode, is_mask);
  int32_t mask_kind = kNoMask;
  if (mask != nullptr) mask_kind = mask->kind == kPdfArray ? kColourKey : kStencilMask;
  if (soft_mask != nullptr) mask_kind = kSoftMask;
  int64_t offset = 0, size = 0;
  data_range(stream, &offset, &size);
  const int32_t kind = pdfColourState()->kind;
  if (!is_mask && mask_kind == kSoftMask) pdfRaise(kPdfUnsupported);
  if (!is_mask && mask_kind != kNoMask) return;  // left out
  // One bit per sample is read as grey only.
  if (!is_mask && bits == 1 && indexed == nullptr && kind != kPdfDeviceGray) {
    pdfRaise(kPdfUnsupported);
  }
  // Data the front end reads as stored: no filter, or DCT and CCITT data it
  // decodes itself. Everything else (the filters the core decodes, and the
  // indices of an Indexed image) becomes samples here. DCT or CCITT data
  // behind a further filter, or with indices, is not read.
  const bool plain = pdfReaderIsPlain(stream->stream);
  if (coding != kPdfCodingNone && (!plain || indexed != nullptr)) pdfRaise(kPdfUnsupported);
  std::shared_ptr<const unsigned char> samples;
  if (!plain || indexed != nullptr) {
    const int32_t components = is_mask              ? 1
                               : indexed != nullptr ? palette.components
                                                    : components_of(kind);
    // In 64 bits: Width < 2^31 times at most 8 x 3 bits.
    const int64_t row_bits = int64_t{width} * bits * (indexed != nullptr ? 1 : components);
    const int64_t in_row = (row_bits + 7) / 8;
    const int64_t out_row = indexed != nullptr ? int64_t{width} * components : in_row;
    if (out_row > kPdfMaxImageSamples / height) pdfRaise(kPdfUnsupported);
    samples = page_image(stream->stream, offset, out_row * height, [&] {
      return read_samples(stream->stream, in_row, out_row, height, bits,
                          indexed != nullptr ? &palette : nullptr);
    });
    offset = 0;
    size = out_row * height;
  }
  const int32_t depth_class = indexed != nullptr
                                  ? (kind == kPdfDeviceGray || kind == kPdfCalGray ? 8 : 24)
                              : bits == 1              ? 1
                              : kind == kPdfDeviceGray ? 8
                                                       : 24;
  if (is_mask) {
    // A mask paints where Decode maps its sample to 0: with [0 1] (the
    // default) a 0 sample, with [1 0] a 1 sample. The front end paints where
    // the bit it reads is 1, and reads a raw sample as it is but CCITT data
    // as 1 for black, which is the sample only with BlackIs1 true.
    const bool bit_is_sample = coding == kPdfCodingNone || black_is_one == 1;
    pdfAddImageRecord(kind, width, height, 1, coding, offset, size, bit_is_sample != invert, true);
  } else if (depth_class == 1) {
    pdfAddImageRecord(kind, width, height, 1, coding, offset, size, invert != (black_is_one == 1),
                      false);
  } else {
    pdfAddImageRecord(kind, width, height, depth_class, coding, offset, size, false, false);
  }
  d.table_tail->samples = samples.get();
  d.table_tail->shared_samples = std::move(samples);
}
