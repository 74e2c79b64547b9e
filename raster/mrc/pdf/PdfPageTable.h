// The page object table: the result of running one page. A chain of heap
// nodes (they outlive the page's pool scope): a header, one 96-byte record per
// image drawn, in drawing order with the thumbnail first, and an end node.
// Every word is 32-bit in the machine's byte order; the payloads are laid out
// as the object records of IMT files. A record points at the image's bytes
// in the PDF file as stored when they can be read so (no filter, or DCT and
// CCITT data that the front end decodes); any other image is decoded through
// its filter chain into a heap buffer of its samples, once per page however
// often the page draws it, which the nodes of its records share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct PdfObject;

inline constexpr uint32_t kPdfTableVersion = 0x00010000;
inline constexpr uint32_t kPdfTableEndMarker = 0xDEADFEED;
inline constexpr int32_t kPdfTableResolution = 600;

// Record kinds.
enum : int32_t {
  kPdfRecordImage = 1,           // an image in its colour space
  kPdfRecordStencil = 3,         // an image mask painted in the fill colour
  kPdfRecordThumbnail8 = 6,      // the page's thumbnail, 8 bits per component
  kPdfRecordOneBit = 7,          // a one-bit DeviceGray image, samples as stored
  kPdfRecordThumbnail1 = 8,      // the page's thumbnail, 1 bit per component
  kPdfRecordOneBitInverted = 9,  // as 7 with the samples' meaning inverted
};

// The mask polarity word of a stencil record: how the mask's bits, as the
// front end reads them (raw bits as stored, CCITT data decoded to 1 for
// black), show where the fill colour paints.
enum : int32_t {
  kPdfMaskPaintsSetBits = 0,    // where a bit is 1
  kPdfMaskPaintsClearBits = 1,  // where a bit is 0
};

// Compression codes of a record.
enum : int32_t {
  kPdfCompressionNone = 1,
  kPdfCompressionG3 = 16,
  kPdfCompressionG4 = 17,
  kPdfCompressionJpeg = 32,
};

// Header payload: the 28-byte IMT file header and the page's Rotate.
struct PdfTableHeader {
  char magic[4];  // ".imt"
  uint32_t version;
  int32_t width;  // pixels at 600 dpi
  int32_t height;
  int32_t x_resolution;
  int32_t y_resolution;
  int32_t kind;    // 1
  int32_t rotate;  // as written in the PDF, -1 when no node has one
};

struct PdfImageRecord {
  int32_t type;
  int32_t placement[4];  // words of object files; written as 0
  int32_t data_width;
  int32_t data_height;
  int32_t bytes_per_row;  // (width + 7) / 8 for every kind
  int32_t compression;
  int32_t colour;
  int32_t mask_polarity;  // of stencil records; 0 for every other kind
  int32_t reserved[2];
  int32_t components[3];  // the fill colour: red, green, blue
  int32_t data_size;
  int32_t data_offset;
  float a, b, c, d;  // image space to page pixels; 0 for thumbnails
  int32_t e, f;
};

struct PdfTableEnd {
  uint32_t marker;  // kPdfTableEndMarker
  int32_t count;    // records plus 1
};

struct PdfTableNode {
  PdfTableNode* next;
  union {
    PdfTableHeader header;
    PdfImageRecord record;
    PdfTableEnd end;
  };
  // The decoded samples of a record (data_size bytes, rows of bytes_per_row
  // bytes; data_offset 0), or null when the record points into the file.
  const unsigned char* samples;
  // Keeps them alive: every record of the page that draws the same image
  // shares one decoded copy, freed with the last node (or reader of the
  // table) that holds it.
  std::shared_ptr<const unsigned char> shared_samples;
};

static_assert(sizeof(PdfTableHeader) == 32);
static_assert(sizeof(PdfImageRecord) == 96);
static_assert(offsetof(PdfImageRecord, data_width) == 20);
static_assert(offsetof(PdfImageRecord, compression) == 32);
static_assert(offsetof(PdfImageRecord, mask_polarity) == 40);
static_assert(offsetof(PdfImageRecord, components) == 52);
static_assert(offsetof(PdfImageRecord, data_size) == 64);
static_assert(offsetof(PdfImageRecord, a) == 72);
static_assert(offsetof(PdfImageRecord, e) == 88);
static_assert(sizeof(PdfTableEnd) == 8);
static_assert(offsetof(PdfTableNode, header) == sizeof(void*));

// Frees the previous table, makes the header node and counts no record.
void pdfBeginPageTable(int32_t width, int32_t height, int32_t rotate);
// Fills a record from the current graphics state and appends it. depth_class
// is 24 for images in colour, 8 for 8-bit grey, 1 for one-bit images and
// masks, 0 for an 8-bit thumbnail and -1 for a one-bit one. `invert` makes a
// one-bit image a kind 9 record, and a stencil's mask paint where its bits
// are 0.
void pdfAddImageRecord(int32_t colour_kind, int32_t width, int32_t height, int32_t depth_class,
                       int32_t coding, int64_t data_offset, int64_t data_size, bool invert,
                       bool stencil);
void pdfEndPageTable();
void pdfFreePageTable(PdfTableNode* head);

// The page's Thumb (raw, or null): a record when it is one the front end
// can read, otherwise nothing.
void pdfThumbnail(PdfObject* thumb);
// The record of an image XObject (its stream open), or none when the image is
// left out. An image behind filters the core decodes, and an Indexed image,
// is decoded into its samples (see below).
void pdfImageXObject(PdfObject* stream);

// The largest image the core decodes into samples: the record's data size is
// a 32-bit word.
inline constexpr int64_t kPdfMaxImageSamples = 0x7FFFFFFF;
