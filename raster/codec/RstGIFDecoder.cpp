/*
 * Parses the blocks at the head of a GIF, sets an LZW decoder on the codes that follow and hands
 * out its lines from the top of the image down. rstCreateGIFDecoder runs rstParseGIFHeader, which
 * on success with an image leaves the stream at the minimum code size byte, then clamps the window
 * and makes the inner decoder over the same stream. Callers work through the function pointers in
 * head. Plain images pass line calls straight to the inner decoder; interlaced ones buffer the
 * even rows on the first call and decode odd rows as they are asked for, so lines come strictly in
 * order.
 */
#include "raster/codec/RstGIFDecoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstLZWDecoder.h"

namespace {

constexpr int kTrailer = 0x3B;
constexpr int kExtension = 0x21;
constexpr int kImageDescriptor = 0x2C;
constexpr uint32_t kMapEntries = 256;

// head has to stay the first member: self() turns a TamselObject pointer into a GIFDecoder pointer
// by a plain cast.
struct GIFDecoder {
  TamselObject head;  // upstream: the LZW decoder, owned
  LiranoStream* stream;
  RstGIFHeaderFields fields;  // the colour table is owned
  int32_t bytes_per_line;
  int32_t window_lines;
  // Interlaced images: the even rows, (height / 2 + 1) slots of a line, then
  // one byte per slot, non-zero when its row decoded whole.
  uint8_t* even_rows;
  // Counted from the top of the image, not of the window; only gif_interlaced_line uses it.
  uint32_t next_row;
};

GIFDecoder* self(TamselObject* object) { return reinterpret_cast<GIFDecoder*>(object); }
TamselObject* lzw_of(GIFDecoder* d) { return static_cast<TamselObject*>(d->head.upstream); }

// Puts the stream back at `position`, in steps a 32-bit offset can take.
void seek_back(LiranoStream* s, int64_t position) {
  // Each round measures the remaining distance afresh and moves relative to the current position.
  // Going back 3 GiB takes two rounds, -2^31 and then -2^30. A failed seek ends the attempt
  // without a report.
  for (int i = 0; i < 4; ++i) {
    const int64_t d = position - s->tell(s->storage);
    if (d == 0) return;
    const int64_t step = d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : d);
    if (s->seek(s->storage, static_cast<int32_t>(step), 1) != 0) return;
  }
}

uint64_t deinterlace_bytes(const RstGIFHeaderFields& f) {
  // Height 11 has even rows 0 to 10, exactly 11 / 2 + 1 = 6 slots; height 10 needs 5 and leaves
  // one spare. 64-bit arithmetic is needed: 65535 x 65535 comes to 2^31 bytes.
  const uint64_t slots = uint64_t(f.height) / 2 + 1;
  return slots * uint64_t(f.width) + slots;
}

// Skips the data sub-blocks of an extension; false when the data ended.
bool skip_sub_blocks(LiranoStream* s) {
  for (;;) {
    const int size = s->getc(s->storage);
    if (size < 0) return false;
    if (size == 0) return true;
    if (s->seek(s->storage, size, 1) != 0) return false;
  }
}

int32_t gif_header(TamselObject* object, void* record) {
  if (!object || !record) return kTamselBadArgument;
  GIFDecoder* d = self(object);
  TamselObject* lzw = lzw_of(d);
  const int32_t r = lzw->header(lzw, record);
  // Set after the inner call so that the window's count stands: the inner decoder of an interlaced
  // image is made for the full height.
  static_cast<TamselImageHeader*>(record)->height = static_cast<uint32_t>(d->window_lines);
  return r;
}

int32_t gif_plain_line(TamselObject* object, void* line) {
  if (!object || !line) return kTamselBadArgument;
  TamselObject* lzw = lzw_of(self(object));
  return lzw->line(lzw, line);
}

// Decodes passes 1 to 3 (every even row) into their slots.
int32_t buffer_even_rows(GIFDecoder* d) {
  const uint64_t bytes = deinterlace_bytes(d->fields);
  if (bytes > kGIFMaxDeinterlaceBytes) return kTamselNoMemory;
  d->even_rows = new (std::nothrow) uint8_t[bytes];
  if (!d->even_rows) return kTamselNoMemory;
  const auto width = uint64_t(d->fields.width);
  const auto height = uint32_t(d->fields.height);
  uint8_t* status = d->even_rows + (uint64_t(height) / 2 + 1) * width;
  TamselObject* lzw = lzw_of(d);
  struct Pass {
    uint32_t start, step;
  };
  // Rows are decoded in the order the file stores them. Height 11 gives rows 0, 8, then 4, then 2,
  // 6, 10, which land in slots 0, 4, 2, 1, 3, 5.
  static constexpr Pass kEvenPasses[] = {{0, 8}, {4, 8}, {2, 4}};
  for (const Pass& pass : kEvenPasses) {
    for (uint32_t row = pass.start; row < height; row += pass.step) {
      const uint32_t slot = row / 2;
      // A failed row does not stop the passes. Its failure is kept here and reported as
      // kTamselBadData, whatever the inner code was, when the row is handed out.
      status[slot] = lzw->line(lzw, d->even_rows + slot * width) > 0 ? 1 : 0;
    }
  }
  return kTamselReady;
}

// Even rows from the buffer, odd rows (pass 4) straight from the data.
int32_t gif_interlaced_line(TamselObject* object, void* line) {
  if (!object || !line) return kTamselBadArgument;
  GIFDecoder* d = self(object);
  const auto width = uint64_t(d->fields.width);
  // The data holds every even row before the first odd one, so all of them must be decoded before
  // row 1 can be.
  if (!d->even_rows) {
    const int32_t r = buffer_even_rows(d);
    if (r <= 0) return r;
  }
  const uint32_t row = d->next_row;
  if (row >= uint32_t(d->fields.height)) {
    std::memset(line, 0, width);
    return kTamselBadData;
  }
  ++d->next_row;
  if (row % 2 == 0) {
    const uint32_t slot = row / 2;
    std::memcpy(line, d->even_rows + slot * width, width);
    const uint8_t* status = d->even_rows + (uint64_t(d->fields.height) / 2 + 1) * width;
    return status[slot] ? kTamselReady : kTamselBadData;
  }
  TamselObject* lzw = lzw_of(d);
  // Pass 4 stores rows 1, 3, 5 and so on in sequence, so the next line of the data is the row
  // wanted.
  return lzw->line(lzw, line);
}

int32_t gif_destroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  GIFDecoder* d = self(object);
  rstFreeGIFColorTable(d->fields.colormap);
  delete[] d->even_rows;
  const int32_t r = rst_tamsel_destroy(lzw_of(d));
  delete d;
  return r;
}

}  // namespace

uint8_t* rstReadGIFColorTable(LiranoStream* stream, int32_t entries) {
  auto* table = static_cast<uint8_t*>(std::calloc(kTamselColormapBytes, 1));
  if (!table || !stream) return table;
  // Keeps the read below within rgb.
  if (entries > int32_t(kMapEntries)) entries = kMapEntries;
  uint8_t rgb[3 * kMapEntries];
  const uint32_t want = 3 * uint32_t(entries > 0 ? entries : 0);
  const uint32_t got = static_cast<uint32_t>(rst_lirano_read_some(stream, rgb, want));
  // Only whole triples are stored: 7 bytes read fill entries 0 and 1, and the odd byte is dropped.
  for (uint32_t i = 0; i * 3 + 2 < got; ++i) {
    table[i] = rgb[3 * i];
    table[kMapEntries + i] = rgb[3 * i + 1];
    table[2 * kMapEntries + i] = rgb[3 * i + 2];
  }
  return table;
}

void rstFreeGIFColorTable(uint8_t* table) { std::free(table); }

int32_t rstParseGIFHeader(LiranoStream* s, RstGIFHeaderFields* f, int32_t keep_color_table) {
  if (!s || !f) return kTamselBadArgument;
  *f = RstGIFHeaderFields{};
  void* h = s->storage;
  // GIF stores 16-bit values low byte first. The caller's order is put back on both ways out.
  const int32_t old_order = s->set_byte_order(s, 1);
  uint8_t signature[6];
  if (rst_lirano_read_some(s, signature, 6) != 6 ||
      (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)) {
    s->set_byte_order(s, old_order);
    return kTamselNotAccepted;
  }
  int32_t result = 1;
  s->get16(h);  // logical screen width and height
  s->get16(h);
  const int flags = s->getc(h);
  s->getc(h);  // background colour index, pixel aspect ratio
  s->getc(h);
  uint8_t* table = nullptr;
  int table_bits = 0;
  if (flags >= 0 && (flags & 0x80)) {
    // Flags of 0x84 give 4 + 1 = 5 bits, a table of 32 entries.
    table_bits = (flags & 7) + 1;
    table = rstReadGIFColorTable(s, 1 << table_bits);
    if (!table) result = kTamselNoMemory;
  }
  while (result != kTamselNoMemory) {
    const int b = s->getc(h);
    // Ending here leaves the result as it was and the size 0 x 0; rstCreateGIFDecoder then refuses
    // the height of 0.
    if (b < 0 || b == kTrailer) break;
    if (b == 0) continue;
    if (b == kExtension) {
      if (s->getc(h) < 0 || !skip_sub_blocks(s)) break;
      continue;
    }
    if (b != kImageDescriptor) {
      // The scan goes on so that the size can still be filled in, but the result stays an error.
      result = kTamselBadData;
      continue;
    }
    s->get16(h);  // left and top
    s->get16(h);
    const uint32_t width = s->get16(h);
    const uint32_t height = s->get16(h);
    const int image_flags = s->getc(h);
    if (image_flags < 0) {  // the descriptor is cut short
      result = kTamselBadData;
      break;
    }
    f->width = static_cast<int32_t>(width);
    f->height = static_cast<int32_t>(height);
    if (image_flags & 0x80) {
      // A local table replaces the global one, which must be freed before the pointer is
      // overwritten.
      rstFreeGIFColorTable(table);
      table_bits = (image_flags & 7) + 1;
      table = rstReadGIFColorTable(s, 1 << table_bits);
      if (!table) result = kTamselNoMemory;
    } else if (!table) {
      result = kTamselBadData;
    }
    f->interlace = static_cast<int16_t>(table ? (image_flags & 0x40) : 0);
    break;
  }
  // Only the first of the two entries is looked at: black gives the gray format, anything else the
  // reverse.
  if (table && table_bits == 1) {
    const bool black_first =
        table[0] == 0 && table[kMapEntries] == 0 && table[2 * kMapEntries] == 0;
    f->format = black_first ? kGIFFormatTwoColorGray : kGIFFormatTwoColorGrayReverse;
  } else {
    f->format = kGIFFormatIndexed;
  }
  if (keep_color_table) {
    f->colormap = table;
  } else {
    rstFreeGIFColorTable(table);
  }
  s->set_byte_order(s, old_order);
  return result;
}

RstGIFInfo* rstGetGIFInfo(LiranoStream* stream) {
  if (!stream) return nullptr;
  const int64_t start = stream->tell(stream->storage);
  RstGIFHeaderFields fields{};
  const int32_t status = rstParseGIFHeader(stream, &fields, 0);
  // Done before the allocation, so the stream is also back in place when null is returned.
  seek_back(stream, start);
  auto* info = static_cast<RstGIFInfo*>(std::calloc(1, sizeof(RstGIFInfo)));
  if (!info) return nullptr;
  info->status = status;
  info->width = fields.width;
  info->height = fields.height;
  info->format = fields.format;
  info->input_coding = 0x800;
  info->lzw_variant = kLZWVariantGIF;
  return info;
}

TamselObject* rstCreateGIFDecoder(LiranoStream* s, int32_t first_line, int32_t line_count) {
  if (!s) return rstNewErrorObject(kTamselBadArgument);
  const int64_t start = s->tell(s->storage);
  // The parentheses zero the record; a null even_rows tells gif_interlaced_line that nothing is
  // buffered yet.
  GIFDecoder* d = new (std::nothrow) GIFDecoder();
  if (!d) return rstNewErrorObject(kTamselNoMemory);
  d->head.status = kTamselReady;
  d->head.header = &gif_header;
  d->head.line = &gif_plain_line;
  d->head.destroy = &gif_destroy;
  d->stream = s;
  // Takes the code by value, so a status read from the inner decoder outlives its destruction.
  const auto fail = [&](int32_t code) {
    seek_back(s, start);
    gif_destroy(&d->head);
    return rstNewErrorObject(code);
  };
  const int32_t parsed = rstParseGIFHeader(s, &d->fields, 1);
  if (parsed <= 0) return fail(parsed);
  const RstGIFHeaderFields& f = d->fields;
  if (f.interlace) d->head.line = &gif_interlaced_line;
  const int64_t height = f.height;
  int64_t first = first_line;
  int64_t count = line_count;
  // With height 11, a request for 4 lines from 50 becomes 1 line from 10. 64-bit sums keep a count
  // of 0x7FFFFFFF from overflowing.
  if (first >= height) first = height - 1;
  if (first + count > height) count = height - first;
  if (height == 0 || first < 0 || count <= 0 || f.width == 0) return fail(kTamselBadArgument);
  d->bytes_per_line = f.width;
  d->window_lines = static_cast<int32_t>(count);
  if (f.interlace && deinterlace_bytes(f) > kGIFMaxDeinterlaceBytes) return fail(kTamselNoMemory);
  // Indices fill at most 8 bits; a negative getc at the end of the data is refused here too.
  const int min_code_size = s->getc(s->storage);
  if (min_code_size < 1 || min_code_size > 8) return fail(kTamselBadData);
  // The lines decoded (those up to the window's end, every line of an
  // interlaced image) are refused only when they are far more than the codes
  // left could stand for; a cut image reads with warnings.
  const uint64_t lines = f.interlace ? uint64_t(height) : uint64_t(first + count);
  const int32_t fill = rst_lzw_check_fill(s, lines * uint64_t(f.width), min_code_size);
  if (fill <= 0) return fail(fill);
  // The lines are 8-bit indices even for a two-entry table, so the parsed format word is not used.
  // The table still belongs to d->fields.
  const TamselImageHeader image{uint32_t(f.width), uint32_t(f.height), kGIFFormatIndexed, 0,
                                f.colormap};
  TamselObject* lzw =
      f.interlace
          ? rstCreateLZWDecoder(s, 0, f.height, image, f.width, min_code_size, kLZWVariantGIF, 1)
          : rstCreateLZWDecoder(s, static_cast<int32_t>(first), d->window_lines, image, f.width,
                                min_code_size, kLZWVariantGIF, 1);
  if (!lzw) return fail(kTamselNoMemory);
  // Stored before the status check so that fail() also destroys a decoder that came back with an
  // error.
  d->head.upstream = lzw;
  if (lzw->status <= 0) return fail(lzw->status);
  // Odd rows come straight from the data, so rows above the window must be decoded, not just
  // counted: with first = 3, rows 0 to 2 go to scratch.
  if (f.interlace && first > 0) {
    uint8_t* scratch = new (std::nothrow) uint8_t[static_cast<size_t>(f.width)];
    if (!scratch) return fail(kTamselNoMemory);
    for (int64_t i = 0; i < first; ++i) gif_interlaced_line(&d->head, scratch);
    delete[] scratch;
  }
  return &d->head;
}
