#include "raster/codec/RstLZWDecoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/core/RstStatedSizeBound.h"

namespace {

constexpr uint32_t kTableSize = 4096;  // 12-bit codes
constexpr uint32_t kMaxWidth = 12;
constexpr uint32_t kNoCode = 0xFFFF;
constexpr uint32_t kNoGrowth = 0xFFFFFFFF;
// Bytes asked of a TIFF stream at a time; GIF sub-blocks hold at most 255.
constexpr uint32_t kBlockBytes = 4096;
// Decoded bytes kept behind the newest one: a table string whose last
// occurrence lies within them is copied from there instead of walked back
// through the table a byte at a time. At least the longest string, so the
// previous code's string is always there.
constexpr uint32_t kWindow = 32768;
// Decoded bytes made ahead of the reader at most.
constexpr uint32_t kAhead = 32768;
// Room for one more string past the bytes made ahead, and slack for the
// 16-byte copies of short strings.
constexpr uint32_t kCopySlack = 16;
constexpr uint32_t kHistoryBytes = kWindow + kAhead + kTableSize + 2 * kCopySlack;
constexpr uint32_t kLiteralRoom = 256 + kCopySlack;

// A table entry: its string is the prefix entry's string and the suffix
// byte; `at` is the output position where the string last started.
struct Entry {
  uint64_t at;
  uint16_t prefix;
  uint16_t length;
  uint8_t suffix;
};

// The decoder's state. Scalars start set here; the tables and buffers are
// left unset (they are large and made per strip) and are only read where
// they have been written.
struct LZWDecoder {
  TamselObject head{};  // upstream: the LiranoStream, not owned
  TamselImageHeader header{};
  int32_t variant = 0;
  uint32_t bytes_per_line = 0;
  // Byte source.
  uint32_t block_count = 0;
  uint32_t block_pos = 0;
  bool sub_blocks = false;   // GIF data sub-blocks
  bool source_done = false;  // no further bytes will come
  // Bit reader.
  bool lsb_first = false;
  uint32_t bit_count = 0;
  uint64_t bits = 0;
  // Code state.
  uint32_t initial_width = 0;
  uint32_t width = 0;
  uint32_t clear_code = 0;
  uint32_t previous = kNoCode;
  uint64_t previous_at = 0;  // where the previous code's string starts
  uint32_t next_free = 0;
  uint32_t growth_point = 0;  // kNoGrowth once the width is 12
  bool finished = false;      // the data has ended: nothing more is decoded
  // Decoded bytes: history[0, made) is the output from position `base` on;
  // history[handed, made) is not yet handed out.
  uint64_t base = 0;
  uint32_t made = 0;
  uint32_t handed = 0;
  uint8_t block[kBlockBytes];
  Entry table[kTableSize];
  // The literal row (byte i at i, then slack for 16-byte reads), and the
  // history from kLiteralRoom on.
  uint8_t bytes[kLiteralRoom + kHistoryBytes];
};

uint8_t* history_of(LZWDecoder* d) { return d->bytes + kLiteralRoom; }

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

// The next free code at which the code width grows past `width`; never
// past 12 bits.
uint32_t growth_for(const LZWDecoder* d, uint32_t width) {
  if (width >= kMaxWidth) return kNoGrowth;
  return (1u << width) - (d->variant == kLZWVariantTIFF ? 1u : 0u);
}

void reset_table(LZWDecoder* d) {
  d->previous = kNoCode;
  d->width = d->initial_width;
  d->next_free = d->clear_code + 2;
  d->growth_point = growth_for(d, d->width);
}

// Moves the window and the bytes not yet handed out to the front of the
// history when one more string might not fit behind them.
void make_room(LZWDecoder* d) {
  if (d->made + kTableSize + kCopySlack <= kHistoryBytes) return;
  const uint32_t keep_from = std::min(d->handed, d->made - kWindow);
  std::memmove(history_of(d), history_of(d) + keep_from, d->made - keep_from);
  d->base += keep_from;
  d->made -= keep_from;
  d->handed -= keep_from;
}

// Copies `n` bytes from `from` to `to`, which starts at or after from + n
// (an earlier occurrence of the string): short strings in 16-byte steps,
// each read before it is written, which may run up to 15 bytes past both.
inline void copy_string(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n > 64) {
    std::memcpy(to, from, n);
    return;
  }
  for (uint32_t i = 0; i < n; i += 16) {
    uint8_t step[16];
    std::memcpy(step, from + i, 16);
    std::memcpy(to + i, step, 16);
  }
}

// Decodes codes into the history until `want` bytes wait to be handed out,
// kAhead at most, or the data ends (finished is set then). The bit buffer
// and the code state stay in locals; bytes come from the current block, and
// the stream is asked for the next one only when it runs out.
template <bool LsbFirst>
void decode(LZWDecoder* d, uint32_t want) {
  uint64_t bits = d->bits;
  uint32_t count = d->bit_count;
  uint32_t width = d->width;
  uint32_t previous = d->previous;
  uint64_t previous_at = d->previous_at;
  uint32_t next_free = d->next_free;
  uint32_t growth = d->growth_point;
  uint32_t made = d->made;
  uint64_t base = d->base;
  uint32_t stop = d->handed + std::min(want, kAhead);
  const uint32_t clear_code = d->clear_code;
  Entry* const table = d->table;
  uint8_t* const history = history_of(d);
  while (made < stop) {
    if (made + kTableSize + kCopySlack > kHistoryBytes) {
      d->made = made;
      const uint32_t handed = d->handed;
      make_room(d);
      made = d->made;
      base = d->base;
      // The stop moves with the bytes not yet handed out.
      stop = d->handed + (stop - handed);
    }
    // The next code: whole bytes of the block into the bit buffer, a new
    // block when this one is used up.
    if (count < width) {
      // Six or seven bytes at once while the block has eight left.
      if (d->block_count - d->block_pos >= 8 && std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, d->block + d->block_pos, 8);
        const uint32_t k = (63 - count) >> 3;
        if constexpr (LsbFirst) {
          bits |= (word & ((uint64_t{1} << (8 * k)) - 1)) << count;
        } else {
          bits = (bits << (8 * k)) | (__builtin_bswap64(word) >> (64 - 8 * k));
        }
        count += 8 * k;
        d->block_pos += k;
      }
      while (count < width) {
        if (d->block_pos == d->block_count && !refill(d)) break;
        const uint8_t* in = d->block + d->block_pos;
        const uint32_t k = std::min((63 - count) >> 3, d->block_count - d->block_pos);
        for (uint32_t i = 0; i < k; ++i) {
          if constexpr (LsbFirst) {
            bits |= uint64_t(in[i]) << count;
          } else {
            bits = (bits << 8) | in[i];
          }
          count += 8;
        }
        d->block_pos += k;
      }
      if (count < width) {
        d->finished = true;
        break;
      }
    }
    uint32_t code;
    if constexpr (LsbFirst) {
      code = static_cast<uint32_t>(bits) & ((1u << width) - 1);
      bits >>= width;
    } else {
      code = static_cast<uint32_t>(bits >> (count - width)) & ((1u << width) - 1);
    }
    count -= width;
    uint8_t* const out = history + made;
    const uint64_t here = base + made;
    uint32_t length;
    uint8_t first;
    if (code < next_free && code - clear_code >= 2 && previous != kNoCode) {
      // A literal or a table string, one path for both so that their mix
      // costs no mispredicted branch: a literal's byte is read from the
      // literal row ahead of the history, a string from its last occurrence
      // in the history. Literal entries have `at` at its largest, so they
      // never count as older than the window.
      const Entry& e = table[code];
      length = e.length;
      if (e.at >= base) {
        const uint64_t in_history = kLiteralRoom + (e.at - base);
        const uint64_t literal = uint64_t{code} < clear_code ? ~uint64_t{0} : 0;
        const uint64_t offset = (literal & code) | (~literal & in_history);
        copy_string(out, d->bytes + offset, length);
        first = out[0];
      } else {
        // Older than the window: walk the table. Every entry's prefix is
        // below the entry, so the walk ends within it.
        uint8_t* top = out + length;
        uint32_t walk = code;
        while (walk > clear_code) {
          *--top = table[walk].suffix;
          walk = table[walk].prefix;
        }
        first = table[walk].suffix;
        *--top = first;
      }
    } else if (code == clear_code) {
      reset_table(d);
      width = d->width;
      previous = kNoCode;
      next_free = d->next_free;
      growth = d->growth_point;
      continue;
    } else if (previous == kNoCode) {
      // The first code after a clear must be a literal: nothing else is in
      // the table yet. It adds no entry.
      if (code >= clear_code) {
        d->finished = true;
        break;
      }
      out[0] = static_cast<uint8_t>(code);
      previous = code;
      previous_at = here;
      made += 1;
      continue;
    } else if (code == next_free) {
      // The next free code: the previous string plus its own first byte.
      // The previous string always lies within the window.
      const uint32_t previous_length = table[previous].length;
      length = previous_length + 1;
      const uint8_t* from = history + (previous_at - base);
      first = from[0];
      copy_string(out, from, previous_length);
      out[previous_length] = first;
    } else {
      // The end code, or a code past the table.
      d->finished = true;
      break;
    }
    if (next_free < kTableSize) {
      Entry& e = table[next_free];
      e.at = previous_at;
      e.prefix = static_cast<uint16_t>(previous);
      e.length = static_cast<uint16_t>(table[previous].length + 1);
      e.suffix = first;
      if (++next_free == growth) growth = growth_for(d, ++width);
    } else if (d->variant == kLZWVariantTIFF) {
      // A TIFF encoder clears before the table fills: the code's string is
      // not taken. GIF: a full table stays frozen until a clear code comes.
      d->finished = true;
      break;
    }
    previous = code;
    previous_at = here;
    made += length;
  }
  d->bits = bits;
  d->bit_count = count;
  d->width = width;
  d->previous = previous;
  d->previous_at = previous_at;
  d->next_free = next_free;
  d->growth_point = growth;
  d->made = made;
}

// Moves up to n decoded bytes to `out` (dropped when null); the count moved.
uint64_t take(LZWDecoder* d, uint8_t* out, uint64_t n) {
  uint64_t moved = 0;
  while (moved < n) {
    if (d->made == d->handed) {
      if (d->finished) break;
      const uint64_t left = n - moved;
      if (d->lsb_first) {
        decode<true>(d, static_cast<uint32_t>(std::min<uint64_t>(left, kAhead)));
      } else {
        decode<false>(d, static_cast<uint32_t>(std::min<uint64_t>(left, kAhead)));
      }
      if (d->made == d->handed) break;
    }
    const auto k = static_cast<uint32_t>(std::min<uint64_t>(d->made - d->handed, n - moved));
    if (out) std::memcpy(out + moved, history_of(d) + d->handed, k);
    d->handed += k;
    moved += k;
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

constexpr int32_t kStreamFailed = -11;

uint32_t initial_width(int32_t min_code_size) {
  return min_code_size == 1 ? 3 : uint32_t(min_code_size) + 1;
}

// The bytes from the stream's position to its end, the stream left where it
// was: -1 when they cannot be told (a position beyond what the stream's seek
// takes, or a stream that cannot seek to its end), -2 when the stream could
// not be put back.
int64_t bytes_to_end(LiranoStream* stream) {
  const int64_t at = stream->tell(stream->storage);
  if (at < 0 || at > INT32_MAX) return -1;
  if (stream->seek(stream->storage, 0, 2) != 0) {
    return stream->seek(stream->storage, static_cast<int32_t>(at), 0) == 0 ? -1 : -2;
  }
  const int64_t end = stream->tell(stream->storage);
  if (stream->seek(stream->storage, static_cast<int32_t>(at), 0) != 0) return -2;
  return end >= at ? end - at : -1;
}

}  // namespace

uint64_t rst_lzw_most_output(uint64_t coded_bytes, uint32_t initial_width) {
  // Beyond 2^40 coded bytes the product below could overflow; so many bytes
  // can stand for any image a header states.
  if (coded_bytes > (uint64_t{1} << 40) || initial_width == 0) return UINT64_MAX;
  const uint64_t codes = coded_bytes * 8 / initial_width;
  // n (n + 1) / 2 is the smaller of the two while n + 1 <= 2 x 4096.
  return codes < 2 * kTableSize ? codes * (codes + 1) / 2 : codes * kTableSize;
}

int32_t rst_lzw_check_fill(LiranoStream* stream, uint64_t bytes, int32_t min_code_size) {
  const int64_t coded = bytes_to_end(stream);
  if (coded == -2) return kStreamFailed;
  if (coded >= 0 &&
      rst_stated_size_refused(bytes,
                              rst_lzw_most_output(uint64_t(coded), initial_width(min_code_size)))) {
    return kTamselBadData;
  }
  return 1;
}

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

  LZWDecoder* d = new (std::nothrow) LZWDecoder;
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
  d->initial_width = initial_width(min_code_size);
  reset_table(d);
  for (uint32_t code = 0; code < d->clear_code; ++code) {
    d->table[code].at = ~uint64_t{0};
    d->table[code].prefix = 0;
    d->table[code].length = 1;
    d->table[code].suffix = static_cast<uint8_t>(code);
    d->bytes[code] = static_cast<uint8_t>(code);
  }
  std::memset(d->bytes + d->clear_code, 0, kLiteralRoom - d->clear_code);
  d->head.status = kTamselReady;
  d->head.header = &lzw_header;
  d->head.line = &lzw_line;
  d->head.destroy = &lzw_destroy;
  // The lines before the window; data that ends early just ends here too,
  // and the window's lines then report it.
  take(d, nullptr, skip);
  return &d->head;
}
