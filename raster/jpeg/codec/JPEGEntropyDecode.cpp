#include "raster/jpeg/codec/JPEGEntropyDecode.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "raster/codec/LiranoStream.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGCodecTables.h"
#include "raster/jpeg/codec/JPEGMarkerParse.h"

namespace {

// The bit reader's state held in locals while a block decodes: the next bit
// is bit 63 of `buf`. The input position is held too, as a pointer, with
// the end of the bytes the fast refill may read (the buffer's start once the
// data has ended), so that a refill neither loads nor stores the context.
struct Bits {
  uint64_t buf;
  int count;
  int filler;
  const uint8_t* next;
  const uint8_t* end;
};

inline void load_input(const JPEGCodecContext* c, Bits& b) {
  b.next = c->input_buffer + c->buffer_position;
  b.end = c->data_state == 1 ? c->input_buffer + c->buffer_bytes : c->input_buffer;
}
inline Bits load(const JPEGCodecContext* c) {
  Bits b{c->bit_buffer, c->bit_count, c->filler_bits, nullptr, nullptr};
  load_input(c, b);
  return b;
}
inline void save(JPEGCodecContext* c, const Bits& b) {
  c->bit_buffer = b.buf;
  c->bit_count = b.count;
  c->filler_bits = b.filler;
  c->buffer_position = static_cast<uint64_t>(b.next - c->input_buffer);
}

// The next entropy-coded byte, or -1 when the data has ended or a marker has
// been met (which becomes the pending marker). 0xFF 0x00 is the data byte
// 0xFF; fill bytes before a marker are skipped.
inline int next_data_byte(JPEGCodecContext* c) {
  if (c->data_state != 1) return -1;
  if (c->buffer_position >= c->buffer_bytes && !jpeg_fill_input(c)) {
    c->data_state = kJPEGMarkerMet;
    return -1;
  }
  const int b = c->input_buffer[c->buffer_position++];
  if (b != 0xFF) return b;
  int n;
  do {
    if (c->buffer_position >= c->buffer_bytes && !jpeg_fill_input(c)) {
      c->data_state = kJPEGMarkerMet;
      return -1;
    }
    n = c->input_buffer[c->buffer_position++];
  } while (n == 0xFF);
  if (n == 0) return 0xFF;
  c->pending_marker = n;
  c->last_marker = static_cast<uint8_t>(n);
  c->data_state = kJPEGMarkerMet;
  return -1;
}

// The bit reader's registers without the input position.
struct BitRegisters {
  uint64_t buf;
  int count;
  int filler;
};

// The byte-wise refill: 0xFF bytes, markers and the end of the data.
// Takes and gives the state by value, so that callers keep it in registers.
__attribute__((noinline)) BitRegisters fill_bytewise(JPEGCodecContext* c, BitRegisters b) {
  while (b.count <= 56) {
    const int byte = next_data_byte(c);
    if (byte < 0) {
      b.filler += 8;
    } else {
      b.buf |= uint64_t(byte) << (56 - b.count);
    }
    b.count += 8;
  }
  return b;
}

// Fills the bit buffer (holding fewer than 57 bits) to at least 57 bits;
// past the data, zero bits are added and counted as filler.
inline void fill(JPEGCodecContext* c, Bits& b) {
  // Fast path: the next eight bytes, none of them 0xFF, straight from the
  // buffer; as many whole bytes taken as fit. The test covers all eight
  // bytes, not only those taken, so that it does not wait for the count: a
  // 0xFF among the others merely sends this refill the byte-wise way.
  if (b.end - b.next >= 8) {
    uint64_t w;
    std::memcpy(&w, b.next, 8);
    w = __builtin_bswap64(w);  // the first byte in the top bits
    // A byte of w that is 0xFF is a zero byte of its complement.
    if (((~w - 0x0101010101010101ull) & w & 0x8080808080808080ull) == 0) {
      const int partial = -b.count & 7;  // bits of a byte that does not fit
      b.buf |= (w >> b.count) & (~uint64_t{0} << partial);
      b.next += (64 - b.count) >> 3;
      b.count = 64 - partial;
      return;
    }
  }
  c->buffer_position = static_cast<uint64_t>(b.next - c->input_buffer);
  const BitRegisters r = fill_bytewise(c, {b.buf, b.count, b.filler});
  b.buf = r.buf;
  b.count = r.count;
  b.filler = r.filler;
  load_input(c, b);
}

inline uint32_t take(Bits& b, int n) {
  const uint32_t v = static_cast<uint32_t>(b.buf >> (64 - n));
  b.buf <<= n;
  b.count -= n;
  return v;
}

// True when the bits consumed so far reach into the filler.
inline bool overrun(const Bits& b) { return b.count < b.filler; }

// T.81 F.2.2.1: s bits as a signed value (s from 1 to 15). Without a
// branch: the sign of a coefficient is as good as random, and a mispredicted
// branch per coefficient costs more than the arithmetic.
inline int32_t extend(uint32_t v, int s) {
  const auto x = static_cast<int32_t>(v);
  // All ones when v is below 2^(s - 1), that is when the value is negative.
  const int32_t negative = (x - (int32_t{1} << (s - 1))) >> 31;
  return x + (negative & (1 - (int32_t{1} << s)));
}

// Decodes one symbol (at least 16 bits must be held); -1 for a code longer
// than 16 bits.
inline int decode(const JPEGHuffmanTable& t, int width, Bits& b) {
  int l = 1;
  if (t.lookahead) {
    const uint16_t e = t.lookahead[b.buf >> (64 - width)];
    if (e >> 8) {
      b.buf <<= e >> 8;
      b.count -= e >> 8;
      return e & 0xFF;
    }
    l = width + 1;
  }
  for (; l <= 16; ++l) {
    const int32_t code = static_cast<int32_t>(b.buf >> (64 - l));
    if (code <= t.maxcode[l - 1]) {
      const int32_t index = t.cumulative[l - 1] + code - t.mincode[l - 1];
      if (index < 0 || index >= t.value_count) return -1;
      b.buf <<= l;
      b.count -= l;
      return t.huffval[index];
    }
  }
  return -1;
}

// The entropy status when the bits ran out.
inline int32_t ended(JPEGCodecContext* c, Bits& b) {
  b.filler = b.count;  // nothing left counts as data
  save(c, b);
  c->entropy_status = kJPEGMarkerMet;
  return kJPEGMarkerMet;
}

inline int32_t bad(JPEGCodecContext* c, const Bits& b) {
  save(c, b);
  c->entropy_status = kJPEGBadData;
  return kJPEGBadData;
}

inline int32_t add_prediction(int32_t prediction, int32_t diff) {
  return static_cast<int32_t>(static_cast<uint32_t>(prediction) + static_cast<uint32_t>(diff));
}

inline int16_t to_coef(int32_t v) { return static_cast<int16_t>(v); }

// Zeroes the 64 coefficients in eight 16-byte stores (SSE2) rather than a
// call for every block.
inline void clear_block(int16_t* coef) {
#if defined(__x86_64__)
  // Written out: as a loop, the compiler makes a string store of it, which
  // starts slowly.
  const __m128i zero = _mm_setzero_si128();
  auto* p = reinterpret_cast<__m128i*>(coef);
  _mm_storeu_si128(p, zero);
  _mm_storeu_si128(p + 1, zero);
  _mm_storeu_si128(p + 2, zero);
  _mm_storeu_si128(p + 3, zero);
  _mm_storeu_si128(p + 4, zero);
  _mm_storeu_si128(p + 5, zero);
  _mm_storeu_si128(p + 6, zero);
  _mm_storeu_si128(p + 7, zero);
#else
  std::memset(coef, 0, 64 * sizeof *coef);
#endif
}

inline int16_t shifted(int32_t v, int al) {
  return static_cast<int16_t>(static_cast<uint32_t>(v) << al);
}

}  // namespace

bool jpeg_fill_input(JPEGCodecContext* c) {
  c->buffer_position = 0;
  c->buffer_bytes = 0;
  if (c->bytes_left == 0) return false;
  LiranoStream* s = c->stream;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kJPEGInputBufferBytes, c->bytes_left));
  const int64_t at = s->tell(s->storage);
  uint64_t got = n;
  if (s->read(c->input_buffer, 1, n, s->storage) != n) {
    const int64_t after = s->tell(s->storage);
    got = after > at ? std::min<uint64_t>(static_cast<uint64_t>(after - at), n) : 0;
  }
  if (got == 0) {
    c->bytes_left = 0;
    return false;
  }
  c->bytes_left = got < n ? 0 : c->bytes_left - got;
  c->buffer_bytes = got;
  return true;
}

int32_t jpeg_scan_reset(JPEGCodecContext* c) {
  c->bit_buffer = 0;
  c->bit_count = 0;
  c->filler_bits = 0;
  c->data_state = 1;
  for (int32_t& p : c->dc_prediction) p = 0;
  c->entropy_status = 1;
  c->eob_run = 0;
  if (!c->progressive) {
    c->block_decoder = &jpeg_decode_block_baseline;
  } else if (c->ss == 0) {
    c->block_decoder = c->ah == 0 ? &jpeg_decode_block_dc_first : &jpeg_decode_block_dc_refine;
  } else {
    c->block_decoder = c->ah == 0 ? &jpeg_decode_block_ac_first : &jpeg_decode_block_ac_refine;
  }
  if (c->huffman_changed) {
    c->huffman_changed = 0;
    bool ok = true;
    for (int i = 0; i < c->dc_table_count && ok; ++i) {
      ok = rstBuildJPEGLookahead(&c->dc_tables[i], c->lookahead_bits) == 1;
    }
    for (int i = c->ac_table_count - 1; i >= 0 && ok; --i) {
      ok = rstBuildJPEGLookahead(&c->ac_tables[i], c->lookahead_bits) == 1;
    }
  }
  return 1;
}

int32_t jpeg_entropy_setup(JPEGCodecContext* c, int lookahead_bits) {
  if (lookahead_bits < 1 || lookahead_bits > 16) return kJPEGBadArgument;
  c->lookahead_bits = lookahead_bits;
  c->scan_reset = &jpeg_scan_reset;
  c->input_buffer = new (std::nothrow) uint8_t[kJPEGInputBufferBytes];
  if (!c->input_buffer) return kJPEGNoMemory;
  c->buffer_bytes = 0;
  c->buffer_position = 0;
  // Lookahead tables are built into own copies of lent tables.
  const int32_t owned = jpeg_own_huffman_tables(c);
  if (owned != 1) return owned;
  return jpeg_scan_reset(c);
}

void jpeg_strip_reset(JPEGCodecContext* c) {
  const int drop = c->bit_count & 7;
  c->bit_buffer <<= drop;
  c->bit_count -= drop;
  if (c->filler_bits > c->bit_count) c->filler_bits = c->bit_count;
  for (int i = 0; i < 3; ++i) c->dc_prediction[i] = 0;
}

int32_t jpeg_read_restart_marker(JPEGCodecContext* c) {
  const int32_t m = jpeg_read_marker(c);
  if (m < 0) return m;
  if (m == 0xDC) return jpeg_read_dnl(c);
  if ((m >= 0xD0 && m <= 0xD7) || m == 0xD9) {
    // EOI stays visible to whoever looks for the end.
    if (m == 0xD9) c->pending_marker = m;
    return 1;
  }
  return kJPEGBadData;
}

namespace {

// Decodes one baseline block into `coef` (cleared here) with the reader in
// `b`; `count` receives the coefficients up to the end of block (64 when the
// block runs to its last coefficient). On failure the state is saved and the
// status (-3 or kJPEGMarkerMet) given; on success the caller saves it. With
// `kStoreAc` false only the DC coefficient is stored (for transforms that
// read nothing else); the AC codes are passed over all the same.
// What a run of blocks of one component decodes with.
struct BaselineTables {
  const JPEGHuffmanTable& dc;
  const JPEGHuffmanTable& ac;
  const int32_t* fast_dc;  // null without fast tables
  const int32_t* fast_ac;  // an all-miss table without fast tables
  const uint8_t* zigzag;
  int width;
};

inline BaselineTables baseline_tables(const JPEGCodecContext* c, int component) {
  const JPEGHuffmanTable& dc = c->dc_tables[c->dc_selector[component]];
  const JPEGHuffmanTable& ac = c->ac_tables[c->ac_selector[component]];
  // Without fast tables every look-up misses.
  static const int32_t kNoFastEntries[size_t{1} << kJPEGFastBits] = {};
  return {dc, ac, dc.fast, ac.fast ? ac.fast : kNoFastEntries, c->zigzag, c->lookahead_bits};
}

template <bool kStoreAc>
__attribute__((always_inline)) inline int32_t baseline_block(JPEGCodecContext* c, Bits& b,
                                                             int16_t* coef, const BaselineTables& t,
                                                             int component, int& count) {
  if (kStoreAc) clear_block(coef);
  c->entropy_status = 1;
  count = 64;
  const JPEGHuffmanTable& dc = t.dc;
  const JPEGHuffmanTable& ac = t.ac;
  const int width = t.width;
  if (b.count < 32) fill(c, b);
  int32_t diff;
  const int32_t fd = t.fast_dc ? t.fast_dc[b.buf >> (64 - kJPEGFastBits)] : 0;
  if (__builtin_expect(fd != 0, 1)) {
    // The difference with its code from one look-up.
    const int len = fd & 0xFF;
    b.buf <<= len;
    b.count -= len;
    diff = fd >> 16;
  } else {
    const int s = decode(dc, width, b);
    if (s < 0) return overrun(b) ? ended(c, b) : bad(c, b);
    if (s > 15) return bad(c, b);
    diff = s ? extend(take(b, s), s) : 0;
  }
  if (overrun(b)) return ended(c, b);
  c->dc_prediction[component] = add_prediction(c->dc_prediction[component], diff);
  coef[0] = to_coef(c->dc_prediction[component]);
  const uint8_t* zz = t.zigzag;
  const int32_t* fast = t.fast_ac;
  for (int k = 1; k < 64;) {
    if (b.count < 32) fill(c, b);
    const int32_t f = fast[b.buf >> (64 - kJPEGFastBits)];
    if (__builtin_expect((f & 0xF00) != 0, 1)) {
      // A short code with its magnitude bits: the coefficient at once.
      k += f >> 12 & 15;
      if (__builtin_expect(k > 63, 0)) {
        // As code by code: the code taken, its magnitude bits not.
        const int len = (f & 0xFF) - (f >> 8 & 15);
        b.buf <<= len;
        b.count -= len;
        return overrun(b) ? ended(c, b) : bad(c, b);
      }
      // The length is below 64: masked to the six bits a shift count
      // takes, the entry itself serves as the count.
      const int len = f & 0x3F;
      b.buf <<= len;
      b.count -= len;
      if (kStoreAc) coef[zz[k]] = to_coef(f >> 16);
      ++k;
      continue;
    }
    int r;
    int s;
    if (f != 0) {
      // The end of the block.
      const int len = f & 0xFF;
      b.buf <<= len;
      b.count -= len;
      r = 0;
      s = 0;
    } else {
      const int rs = decode(ac, width, b);
      if (rs < 0) return overrun(b) ? ended(c, b) : bad(c, b);
      r = rs >> 4;
      s = rs & 15;
    }
    if (s == 0) {
      if (r != 15) {
        if (overrun(b)) return ended(c, b);
        count = k;
        break;
      }
      k += 16;
      continue;
    }
    k += r;
    if (k > 63) return overrun(b) ? ended(c, b) : bad(c, b);
    const int16_t v = to_coef(extend(take(b, s), s));
    if (kStoreAc) coef[zz[k]] = v;
    ++k;
  }
  if (overrun(b)) return ended(c, b);
  return 1;
}

template <bool kStoreAc>
__attribute__((always_inline)) inline int decode_blocks(JPEGCodecContext* c, JPEGBlock* blocks,
                                                        int32_t* counts, int n, int component) {
  const BaselineTables t = baseline_tables(c, component);
  Bits b = load(c);
  for (int i = 0; i < n; ++i) {
    int count;
    if (kStoreAc) {
      if (baseline_block<true>(c, b, blocks[i].coef, t, component, count) != 1) return i;
    } else {
      blocks[i].coef[0] = 0;
      if (baseline_block<false>(c, b, blocks[i].coef, t, component, count) != 1) return i;
    }
    counts[i] = count;
    c->last_block_count = count;
  }
  save(c, b);
  return n;
}

}  // namespace

int32_t jpeg_decode_block_baseline(JPEGCodecContext* c, JPEGBlock* block, int component) {
  const BaselineTables t = baseline_tables(c, component);
  Bits b = load(c);
  int count;
  const int32_t r = baseline_block<true>(c, b, block->coef, t, component, count);
  c->last_block_count = count;
  if (r == 1) save(c, b);
  return r;
}

namespace {

int decode_blocks_plain(JPEGCodecContext* c, JPEGBlock* blocks, int32_t* counts, int n,
                        int component, bool dc_only) {
  return dc_only ? decode_blocks<false>(c, blocks, counts, n, component)
                 : decode_blocks<true>(c, blocks, counts, n, component);
}

#if defined(__x86_64__)
// The same, built for processors with BMI2, whose shifts by a variable count
// take one step: the bit reader's shifts are on the critical path of every
// code.
__attribute__((target("bmi2"))) int decode_blocks_bmi2(JPEGCodecContext* c, JPEGBlock* blocks,
                                                       int32_t* counts, int n, int component,
                                                       bool dc_only) {
  return dc_only ? decode_blocks<false>(c, blocks, counts, n, component)
                 : decode_blocks<true>(c, blocks, counts, n, component);
}

const bool kHaveBmi2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") != 0;
}();
#endif

}  // namespace

int jpeg_decode_blocks_baseline(JPEGCodecContext* c, JPEGBlock* blocks, int32_t* counts, int n,
                                int component, bool dc_only) {
#if defined(__x86_64__)
  if (kHaveBmi2) return decode_blocks_bmi2(c, blocks, counts, n, component, dc_only);
#endif
  return decode_blocks_plain(c, blocks, counts, n, component, dc_only);
}

int32_t jpeg_decode_block_dc_first(JPEGCodecContext* c, JPEGBlock* block, int component) {
  c->entropy_status = 1;
  const JPEGHuffmanTable& dc = c->dc_tables[c->dc_selector[component]];
  Bits b = load(c);
  if (b.count < 32) fill(c, b);
  const int s = decode(dc, c->lookahead_bits, b);
  if (s < 0) return overrun(b) ? ended(c, b) : bad(c, b);
  if (s > 15) return bad(c, b);
  const int32_t diff = s ? extend(take(b, s), s) : 0;
  if (overrun(b)) return ended(c, b);
  c->dc_prediction[component] = add_prediction(c->dc_prediction[component], diff);
  block->coef[0] = shifted(c->dc_prediction[component], c->al);
  save(c, b);
  return 1;
}

int32_t jpeg_decode_block_dc_refine(JPEGCodecContext* c, JPEGBlock* block, int) {
  c->entropy_status = 1;
  Bits b = load(c);
  if (b.count < 32) fill(c, b);
  const uint32_t bit = take(b, 1);
  if (overrun(b)) return ended(c, b);
  if (bit) block->coef[0] = static_cast<int16_t>(block->coef[0] | (1 << c->al));
  save(c, b);
  return 1;
}

int32_t jpeg_decode_block_ac_first(JPEGCodecContext* c, JPEGBlock* block, int component) {
  c->entropy_status = 1;
  if (c->eob_run > 0) {
    --c->eob_run;
    return 1;
  }
  const JPEGHuffmanTable& ac = c->ac_tables[c->ac_selector[component]];
  const uint8_t* zz = c->zigzag;
  Bits b = load(c);
  for (int k = c->ss; k <= c->se; ++k) {
    if (b.count < 32) fill(c, b);
    const int rs = decode(ac, c->lookahead_bits, b);
    if (rs < 0) return overrun(b) ? ended(c, b) : bad(c, b);
    const int r = rs >> 4;
    const int s = rs & 15;
    if (s != 0) {
      k += r;
      if (k > 63) return overrun(b) ? ended(c, b) : bad(c, b);
      block->coef[zz[k]] = shifted(extend(take(b, s), s), c->al);
    } else if (r == 15) {
      k += 15;
      if (k > 63) return overrun(b) ? ended(c, b) : bad(c, b);
    } else {
      int32_t run = (int32_t{1} << r) - 1;
      if (r) run += static_cast<int32_t>(take(b, r));
      c->eob_run = run;
      break;
    }
    if (overrun(b)) return ended(c, b);
  }
  if (overrun(b)) return ended(c, b);
  save(c, b);
  return 1;
}

int32_t jpeg_decode_block_ac_refine(JPEGCodecContext* c, JPEGBlock* block, int component) {
  c->entropy_status = 1;
  const JPEGHuffmanTable& ac = c->ac_tables[c->ac_selector[component]];
  const uint8_t* zz = c->zigzag;
  const int p1 = 1 << c->al;
  const int m1 = -1 * p1;
  int16_t* coef = block->coef;
  int newly[64];
  int made = 0;
  int k = c->ss;
  Bits b = load(c);
  // Undoes the coefficients this block made non-zero.
  auto fail = [&](int32_t status) {
    for (int i = 0; i < made; ++i) coef[newly[i]] = 0;
    return status == kJPEGMarkerMet ? ended(c, b) : bad(c, b);
  };
  auto refine = [&](int16_t* v) {
    if (take(b, 1) && (*v & p1) == 0) *v = static_cast<int16_t>(*v + (*v >= 0 ? p1 : m1));
  };
  if (c->eob_run == 0) {
    for (; k <= c->se; ++k) {
      if (b.count < 32) fill(c, b);
      const int rs = decode(ac, c->lookahead_bits, b);
      if (rs < 0) return fail(overrun(b) ? kJPEGMarkerMet : kJPEGBadData);
      int r = rs >> 4;
      int s = rs & 15;
      if (s != 0) {
        if (s != 1) return fail(kJPEGBadData);
        s = take(b, 1) ? p1 : m1;
      } else if (r != 15) {
        c->eob_run = int32_t{1} << r;
        if (r) c->eob_run += static_cast<int32_t>(take(b, r));
        break;
      }
      // Skip r zero coefficients, refining the non-zero ones passed over.
      while (k <= c->se) {
        if (b.count < 32) fill(c, b);
        int16_t* v = &coef[zz[k]];
        if (*v != 0) {
          refine(v);
        } else {
          if (--r < 0) break;
        }
        ++k;
      }
      if (s != 0) {
        if (k > c->se) return fail(kJPEGBadData);
        coef[zz[k]] = static_cast<int16_t>(s);
        newly[made++] = zz[k];
      }
      if (overrun(b)) return fail(kJPEGMarkerMet);
    }
  }
  if (c->eob_run > 0) {
    for (; k <= c->se; ++k) {
      if (b.count < 32) fill(c, b);
      int16_t* v = &coef[zz[k]];
      if (*v != 0) refine(v);
    }
    --c->eob_run;
  }
  if (overrun(b)) return fail(kJPEGMarkerMet);
  save(c, b);
  return 1;
}

namespace {

// One scan of a progressive frame into the coefficient store. Interleaved
// scans walk the MCUs; a scan of one component walks that component's blocks
// (T.81 A.2.2 counts), each block counting for the restart interval.
int32_t decode_scan(JPEGCodecContext* c) {
  c->restart_counter = 0;
  const int ri = c->restart_interval;
  uint64_t units_left = 0;
  // After each unit (an MCU, or a block of a one-component scan) of a
  // completed interval comes a restart marker, except after the scan's last
  // unit: what follows it belongs to the search for the next scan.
  auto restart = [&]() -> int32_t {
    --units_left;
    if (ri == 0 || ++c->restart_counter < ri || units_left == 0) return 1;
    c->restart_counter = 0;
    c->scan_reset(c);
    return jpeg_read_restart_marker(c);
  };
  const uint64_t store = static_cast<uint64_t>(c->block_count);
  if (c->scan_component_count == 1) {
    const int k = c->scan_components[0];
    const int hk = c->component_count == 1 ? 1 : c->h[k];
    const int vk = c->component_count == 1 ? 1 : c->v[k];
    const int hmax = c->h_ratio[k] * hk;
    const int vmax = c->v_ratio[k] * vk;
    const uint64_t xs = (uint64_t{c->frame_width} * hk + hmax - 1) / hmax;
    const uint64_t ys = (uint64_t{c->frame_height} * vk + vmax - 1) / vmax;
    const uint64_t cols = (xs + 7) / 8, rows = (ys + 7) / 8;
    units_left = cols * rows;
    for (uint64_t by = 0; by < rows; ++by) {
      for (uint64_t bx = 0; bx < cols; ++bx) {
        const uint64_t mcu = (by / vk) * c->mcus_per_row + bx / hk;
        const uint64_t slot =
            mcu * c->blocks_per_mcu + c->component_first_block[k] + (by % vk) * hk + bx % hk;
        if (slot >= store) return kJPEGBadData;
        const int32_t r = c->block_decoder(c, &c->block_buffer[slot], k);
        if (r < 0) return r;
        const int32_t m = restart();
        if (m < 0) return m;
      }
    }
    return 1;
  }
  units_left = uint64_t(c->mcu_rows) * c->mcus_per_row;
  for (int32_t my = 0; my < c->mcu_rows; ++my) {
    for (int32_t mx = 0; mx < c->mcus_per_row; ++mx) {
      JPEGBlock* mcu = &c->block_buffer[(uint64_t(my) * c->mcus_per_row + mx) * c->blocks_per_mcu];
      for (int i = 0; i < c->scan_component_count; ++i) {
        const int k = c->scan_components[i];
        JPEGBlock* first = mcu + c->component_first_block[k];
        for (int b = 0; b < c->component_blocks[k]; ++b) {
          const int32_t r = c->block_decoder(c, first + b, k);
          if (r < 0) return r;
        }
      }
      const int32_t m = restart();
      if (m < 0) return m;
    }
  }
  return 1;
}

}  // namespace

int32_t jpeg_decode_progressive_scans(JPEGCodecContext* c) {
  c->block_cursor = 0;
  for (;;) {
    c->scan_reset(c);
    // A scan that fails leaves its blocks as far as they came; the search for
    // the next marker resynchronises.
    decode_scan(c);
    for (bool next_scan = false; !next_scan;) {
      const int32_t m = jpeg_search_marker(c);
      if (m == kJPEGEndOfStream) return kJPEGRowEndedEarly;
      if (m < 0) return m;
      // Tables may change between scans; other markers are passed over.
      int32_t r = jpeg_read_segment(c, m);
      if (m == 0xDA) {
        r = jpeg_read_scan_header(c);
        next_scan = true;
      } else if (m == 0xD9) {
        return 1;
      } else if (r == 0) {
        continue;
      }
      if (r == kJPEGEndOfStream) return kJPEGRowEndedEarly;
      if (r < 1) return r;
    }
  }
}
