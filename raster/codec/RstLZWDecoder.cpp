#include "raster/codec/RstLZWDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"

namespace {

constexpr uint32_t kTableSize = 4096;  // 12-bit codes
constexpr uint32_t kMaxWidth = 12;
constexpr uint32_t kNoCode = 0xFFFF;
// Bytes asked of a TIFF stream at a time; GIF sub-blocks hold at most 255.
constexpr uint32_t kBlockBytes = 4096;
// The longest string: every table entry chained, plus the first byte of the
// string-plus-first-byte case.
constexpr uint32_t kStackBytes = kTableSize + 1;

struct LZWDecoder {
  TamselObject head;  // upstream: the LiranoStream, not owned
  TamselImageHeader header;
  int32_t variant;
  uint32_t bytes_per_line;
  // Byte source.
  uint32_t block_count;
  uint32_t block_pos;
  bool sub_blocks;   // GIF data sub-blocks
  bool source_done;  // no further bytes will come
  // Bit reader.
  bool lsb_first;
  uint32_t bit_count;
  uint64_t bits;
  // Code state.
  uint32_t initial_width;
  uint32_t width;
  uint32_t clear_code;
  uint32_t end_code;
  uint32_t previous;
  uint32_t first_byte;
  uint32_t next_free;
  uint32_t growth_point;
  bool finished;  // the data has ended: every later step gives nothing
  // Pending output: stack[stack_top, kStackBytes), in output order.
  uint32_t stack_top;
  uint8_t stack[kStackBytes];
  uint8_t block[kBlockBytes];
  uint16_t prefix[kTableSize];
  uint16_t length[kTableSize];  // bytes of each entry's string
  uint8_t suffix[kTableSize];
};

LZWDecoder* self(TamselObject* object) { return reinterpret_cast<LZWDecoder*>(object); }
LiranoStream* stream_of(LZWDecoder* d) { return static_cast<LiranoStream*>(d->head.upstream); }

bool refill(LZWDecoder* d) {
  d->block_pos = 0;
  d->block_count = 0;
  if (d->source_done) return false;
  LiranoStream* s = stream_of(d);
  uint32_t want = kBlockBytes;
  if (d->sub_blocks) {
    const int size = s->getc(s->storage);
    if (size <= 0) {  // the block terminator, or the end of the data
      d->source_done = true;
      return false;
    }
    want = static_cast<uint32_t>(size);
  }
  d->block_count = static_cast<uint32_t>(rst_lirano_read_some(s, d->block, want));
  if (d->block_count < want) d->source_done = true;
  return d->block_count > 0;
}

inline int next_byte(LZWDecoder* d) {
  if (d->block_pos < d->block_count || refill(d)) return d->block[d->block_pos++];
  return -1;
}

// Takes whole bytes of the current block into the bit buffer while they fit.
inline void fill_bits(LZWDecoder* d) {
  if (d->lsb_first) {
    while (d->bit_count <= 56 && d->block_pos < d->block_count) {
      d->bits |= uint64_t(d->block[d->block_pos++]) << d->bit_count;
      d->bit_count += 8;
    }
  } else {
    while (d->bit_count <= 56 && d->block_pos < d->block_count) {
      d->bits = (d->bits << 8) | d->block[d->block_pos++];
      d->bit_count += 8;
    }
  }
}

// The next code of `width` bits, or -1 at the end of the data.
inline int32_t read_code(LZWDecoder* d) {
  const uint32_t n = d->width;
  const uint32_t mask = (1u << n) - 1;
  if (d->bit_count < n) fill_bits(d);
  if (d->lsb_first) {
    while (d->bit_count < n) {
      const int b = next_byte(d);
      if (b < 0) return -1;
      d->bits |= uint64_t(b) << d->bit_count;
      d->bit_count += 8;
    }
    const auto code = static_cast<int32_t>(d->bits & mask);
    d->bits >>= n;
    d->bit_count -= n;
    return code;
  }
  while (d->bit_count < n) {
    const int b = next_byte(d);
    if (b < 0) return -1;
    d->bits = (d->bits << 8) | uint32_t(b);
    d->bit_count += 8;
  }
  d->bit_count -= n;
  return static_cast<int32_t>((d->bits >> d->bit_count) & mask);
}

uint32_t growth_for(const LZWDecoder* d, uint32_t width) {
  return (1u << width) - (d->variant == kLZWVariantTIFF ? 1u : 0u);
}

void reset_table(LZWDecoder* d) {
  d->previous = kNoCode;
  d->width = d->initial_width;
  d->next_free = d->clear_code + 2;
  d->growth_point = growth_for(d, d->width);
}

int64_t finish(LZWDecoder* d) {
  d->finished = true;
  return -1;
}

// Decodes one code. Its string is written at `out` when it fits in `room`
// bytes (the length is returned); otherwise, or when `out` is null, it goes
// onto the stack, which is empty, and 0 is returned. -1 when the data has
// ended.
int64_t step(LZWDecoder* d, uint8_t* out, uint64_t room) {
  if (d->finished) return -1;
  int32_t code = read_code(d);
  while (code == static_cast<int32_t>(d->clear_code)) {
    reset_table(d);
    code = read_code(d);
  }
  if (code < 0 || code == static_cast<int32_t>(d->end_code)) return finish(d);
  const auto c = static_cast<uint32_t>(code);
  uint32_t walk = c;
  uint32_t length;
  if (d->previous == kNoCode) {
    // The first code after a clear must be a literal: nothing else is in
    // the table yet.
    if (c >= d->clear_code) return finish(d);
    length = 1;
  } else if (c < d->next_free) {
    length = d->length[c];
  } else if (c == d->next_free) {
    length = d->length[d->previous] + 1u;
  } else {
    return finish(d);
  }
  const bool direct = out && length <= room;
  uint8_t* top = direct ? out + length : d->stack + kStackBytes;
  if (c == d->next_free && d->previous != kNoCode) {
    // The string of the previous code plus its first byte.
    *--top = static_cast<uint8_t>(d->first_byte);
    walk = d->previous;
  }
  // Every entry's prefix is below the entry, so the walk ends within the table.
  while (walk > d->clear_code) {
    *--top = d->suffix[walk];
    walk = d->prefix[walk];
  }
  *--top = d->suffix[walk];
  d->first_byte = d->suffix[walk];
  if (d->previous == kNoCode) {
    // Nothing to add after a clear.
  } else if (d->next_free < kTableSize) {
    d->prefix[d->next_free] = static_cast<uint16_t>(d->previous);
    d->suffix[d->next_free] = static_cast<uint8_t>(d->first_byte);
    d->length[d->next_free] = static_cast<uint16_t>(d->length[d->previous] + 1u);
    ++d->next_free;
    if (d->next_free == d->growth_point && d->next_free != kTableSize && d->width < kMaxWidth) {
      ++d->width;
      d->growth_point = growth_for(d, d->width);
    }
  } else if (d->variant == kLZWVariantTIFF) {
    // A TIFF encoder clears before the table fills.
    return finish(d);
  }
  // GIF: a full table stays frozen until a clear code comes.
  d->previous = c;
  if (direct) return length;
  d->stack_top = kStackBytes - length;
  return 0;
}

// Moves up to n decoded bytes to `out` (dropped when null); the count moved.
uint64_t take(LZWDecoder* d, uint8_t* out, uint64_t n) {
  uint64_t moved = 0;
  while (moved < n) {
    const uint32_t pending = kStackBytes - d->stack_top;
    if (pending != 0) {
      const auto k = static_cast<uint32_t>(std::min<uint64_t>(pending, n - moved));
      if (out) std::memcpy(out + moved, d->stack + d->stack_top, k);
      d->stack_top += k;
      moved += k;
      continue;
    }
    const int64_t written = step(d, out ? out + moved : nullptr, n - moved);
    if (written < 0) break;
    moved += uint64_t(written);
  }
  return moved;
}

int32_t lzw_header(TamselObject* object, void* record) {
  if (!object || !record) return kTamselBadArgument;
  *static_cast<TamselImageHeader*>(record) = self(object)->header;
  return kTamselReady;
}

int32_t lzw_line(TamselObject* object, void* line) {
  if (!object || !line) return kTamselBadArgument;
  LZWDecoder* d = self(object);
  auto* out = static_cast<uint8_t*>(line);
  const uint64_t got = take(d, out, d->bytes_per_line);
  if (got == d->bytes_per_line) return kTamselReady;
  std::memset(out + got, 0, d->bytes_per_line - got);
  return kTamselBadData;
}

int32_t lzw_destroy(TamselObject* object) {
  delete self(object);
  return 1;
}

TamselObject* error_object(int32_t code) { return rstNewErrorObject(code); }

}  // namespace

TamselObject* rstCreateLZWDecoder(LiranoStream* stream, int32_t first_line, int32_t line_count,
                                  const TamselImageHeader& header, int32_t bytes_per_line,
                                  int32_t min_code_size, int32_t variant, int32_t lsb_first) {
  if (!stream || first_line < 0 || line_count <= 0 || header.height == 0 || bytes_per_line <= 0 ||
      min_code_size < 1 || min_code_size > 8 ||
      (variant != kLZWVariantTIFF && variant != kLZWVariantGIF)) {
    return error_object(kTamselBadArgument);
  }
  int64_t first = first_line;
  if (first >= int64_t{header.height}) first = int64_t{header.height} - 1;
  const uint64_t skip = uint64_t(first) * uint64_t(bytes_per_line);
  if (skip > kLZWMaxSkipBytes) return error_object(kTamselNoMemory);

  LZWDecoder* d = new (std::nothrow) LZWDecoder();
  if (!d) return error_object(kTamselNoMemory);
  d->head.upstream = stream;
  d->header = header;
  d->header.height =
      static_cast<uint32_t>(std::min<int64_t>(int64_t{header.height} - first, line_count));
  d->variant = variant;
  d->bytes_per_line = static_cast<uint32_t>(bytes_per_line);
  d->sub_blocks = variant == kLZWVariantGIF;
  d->lsb_first = lsb_first != 0 || variant == kLZWVariantGIF;
  d->clear_code = 1u << min_code_size;
  d->end_code = d->clear_code + 1;
  d->initial_width = min_code_size == 1 ? 3 : uint32_t(min_code_size) + 1;
  reset_table(d);
  d->stack_top = kStackBytes;
  for (uint32_t code = 0; code < d->clear_code; ++code) {
    d->prefix[code] = 0;
    d->length[code] = 1;
    d->suffix[code] = static_cast<uint8_t>(code);
  }
  d->head.status = kTamselReady;
  d->head.header = &lzw_header;
  d->head.line = &lzw_line;
  d->head.destroy = &lzw_destroy;
  // The lines before the window; data that ends early just ends here too,
  // and the window's lines then report it.
  take(d, nullptr, skip);
  return &d->head;
}
