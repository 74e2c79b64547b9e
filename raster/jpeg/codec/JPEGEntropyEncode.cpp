#include "raster/jpeg/codec/JPEGEntropyEncode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstJPEGQTable.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoderTables.h"
#include "raster/jpeg/codec/JPEGForwardPath.h"

namespace {

// The bit writer's state held in registers while a block is coded.
struct BitSink {
  uint64_t buffer;
  int32_t bits;
  uint8_t* out;

  // Emits one byte, a 0xFF followed by a stuffed 0x00.
  inline void emit_byte(uint8_t b) {
    *out++ = b;
    if (b == 0xFF) *out++ = 0;
  }
  // Emits every whole byte.
  inline void emit_bytes() {
    while (bits >= 8) {
      bits -= 8;
      emit_byte(static_cast<uint8_t>(buffer >> bits));
    }
  }
  // Emits 64 bits: in one store when none of their bytes is 0xFF (no zero
  // byte in their complement), else byte by byte.
  inline void emit_word(uint64_t w) {
    if (((~w - 0x0101010101010101ull) & w & 0x8080808080808080ull) == 0) {
      const uint64_t big_endian = __builtin_bswap64(w);
      std::memcpy(out, &big_endian, sizeof big_endian);
      out += 8;
    } else {
      for (int shift = 56; shift >= 0; shift -= 8) emit_byte(static_cast<uint8_t>(w >> shift));
    }
  }
  // Up to 63 bits wait, the low `bits` bits of `buffer` (the bits above them
  // are stale). `value` (below 2^n, n at most 32) joins them; when they
  // would reach 64, the first 64 leave and the rest of `value` waits.
  inline void put(uint32_t value, int n) {
    const int room = 64 - bits;
    if (n < room) {
      buffer = (buffer << n) | value;
      bits += n;
      return;
    }
    const int rest = n - room;  // room is 1 to 32 here
    emit_word((buffer << room) | (uint64_t{value} >> rest));
    buffer = value;
    bits = rest;
  }
  // The code of `symbol` followed by `size` extra bits.
  inline void put_code(const int32_t* code, int symbol, uint32_t extra, int size) {
    const int len = code[2 * symbol];
    put((static_cast<uint32_t>(code[2 * symbol + 1]) << size) | extra, len + size);
  }
};

inline BitSink sink_of(JPEGCodecContext* c) {
  return {c->put_buffer, c->put_bits, c->output_buffer + c->output_fill};
}

inline void store(JPEGCodecContext* c, const BitSink& s) {
  c->put_buffer = s.buffer;
  c->put_bits = s.bits;
  c->output_fill = static_cast<size_t>(s.out - c->output_buffer);
}

// Extra bits of a value of category s: its low s bits, or those of value - 1
// when it is negative.
inline uint32_t extra_bits(int32_t v, int s) {
  const int32_t e = v + (v >> 31);
  return static_cast<uint32_t>(e) & ((uint32_t{1} << s) - 1);
}

// kZigzagBits[j][b]: the zigzag positions, as bits, of the natural positions
// 8 j + i for the bits i set in b. Eight look-ups turn a mask in natural
// order into one in zigzag order.
using ZigzagBits = std::array<std::array<uint64_t, 256>, 8>;
constexpr ZigzagBits kZigzagBits = [] {
  std::array<int, 64> zigzag_of{};
  for (int i = 0; i < 64; ++i) zigzag_of[kZigzag[i]] = i;
  ZigzagBits t{};
  for (int j = 0; j < 8; ++j) {
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < 8; ++i) {
        if (b >> i & 1) t[j][b] |= uint64_t{1} << zigzag_of[8 * j + i];
      }
    }
  }
  return t;
}();

inline uint64_t zigzag_mask(uint64_t natural) {
  uint64_t mask = 0;
  for (int j = 0; j < 8; ++j) mask |= kZigzagBits[j][natural >> (8 * j) & 0xFF];
  return mask;
}

}  // namespace

int32_t jpeg_entropy_encode_setup(JPEGCodecContext* c) {
  c->put_buffer = 0;
  c->put_bits = 0;
  c->output_fill = 0;
  c->dc_tables = new (std::nothrow) JPEGHuffmanTable[2]();
  c->ac_tables = new (std::nothrow) JPEGHuffmanTable[2]();
  c->output_buffer = new (std::nothrow) uint8_t[kJPEGOutputBufferBytes];
  if (!c->dc_tables || !c->ac_tables || !c->output_buffer) {
    // The counts stay 0: only the arrays are freed.
    rstFreeJPEGHuffmanTables(c);
    return kJPEGNoMemory;
  }
  c->dc_table_count = 2;
  c->ac_table_count = 2;
  int32_t r = rstBuildJPEGHuffmanTable(&c->dc_tables[0], kJPEGDCLuminanceBits.data(),
                                       kJPEGDCLuminanceValues.data(), 16);
  if (r > 0) {
    r = rstBuildJPEGHuffmanTable(&c->dc_tables[1], kJPEGDCChrominanceBits.data(),
                                 kJPEGDCChrominanceValues.data(), 16);
  }
  if (r > 0) {
    r = rstBuildJPEGHuffmanTable(&c->ac_tables[0], kJPEGACLuminanceBits.data(),
                                 kJPEGACLuminanceValues.data(), 256);
  }
  if (r > 0) {
    r = rstBuildJPEGHuffmanTable(&c->ac_tables[1], kJPEGACChrominanceBits.data(),
                                 kJPEGACChrominanceValues.data(), 256);
  }
  if (r < 0) {
    rstFreeJPEGHuffmanTables(c);
    return r;
  }
  for (int i = 0; i < 2; ++i) {
    c->dc_code[i] = c->dc_tables[i].code_table;
    c->ac_code[i] = c->ac_tables[i].code_table;
  }
  for (int k = 0; k < kJPEGMaxComponents; ++k) {
    c->dc_selector[k] = k == 0 ? 0 : 1;
    c->ac_selector[k] = k == 0 ? 0 : 1;
    c->dc_prediction[k] = 0;
  }
  c->entropy_status = 1;
  return 1;
}

int32_t jpeg_encode_block(JPEGCodecContext* c, const int32_t* block, int k) {
  alignas(32) int16_t natural[64];
  const int32_t* division = c->quant_record[c->quant_selector[k]]->division;
  const uint64_t nonzero = jpeg_quantise_block(block, division, natural);
  return jpeg_code_block(c, natural, nonzero, k);
}

namespace {

// Codes one quantised block of component k into the bit writer s.
inline void code_block(JPEGCodecContext* c, BitSink& s, const int16_t* natural, uint64_t nonzero,
                       int k) {
  const int32_t* dc = c->dc_code[c->dc_selector[k]];
  const int32_t* ac = c->ac_code[c->ac_selector[k]];

  // DC: the difference from the prediction, limited to what category 11
  // holds; the prediction follows what is coded, as a decoder's does.
  const int32_t diff =
      std::clamp(natural[0] - c->dc_prediction[k], -kJPEGMaxDCDiff, kJPEGMaxDCDiff);
  c->dc_prediction[k] += diff;
  const int s0 = jpeg_magnitude_category(diff);
  s.put_code(dc, s0, extra_bits(diff, s0), s0);

  // AC: the non-zero positions in zigzag order as a bit mask, so that runs
  // of zeros cost nothing.
  uint64_t mask = zigzag_mask(nonzero) & ~uint64_t{1};
  int last = 0;
  while (mask != 0) {
    const int i = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = i - last - 1;
    while (run > 15) {
      s.put_code(ac, 0xF0, 0, 0);
      run -= 16;
    }
    const int32_t v = natural[kZigzag[i]];
    // The mask marks v as non-zero: its category needs no test for 0.
    const int size = 32 - __builtin_clz(static_cast<uint32_t>(v < 0 ? -v : v));
    s.put_code(ac, (run << 4) | size, extra_bits(v, size), size);
    last = i;
  }
  if (last != 63) s.put_code(ac, 0x00, 0, 0);
}

}  // namespace

int32_t jpeg_code_block(JPEGCodecContext* c, const int16_t* natural, uint64_t nonzero, int k) {
  BitSink s = sink_of(c);
  code_block(c, s, natural, nonzero, k);
  store(c, s);
  c->entropy_status = c->write_failed ? kJPEGEndOfStream : 1;
  return c->entropy_status;
}

int32_t jpeg_code_blocks(JPEGCodecContext* c, const int16_t (*natural)[64], const uint64_t* nonzero,
                         const uint8_t* component, int count) {
  BitSink s = sink_of(c);
  for (int i = 0; i < count; ++i) code_block(c, s, natural[i], nonzero[i], component[i]);
  store(c, s);
  c->entropy_status = c->write_failed ? kJPEGEndOfStream : 1;
  return c->entropy_status;
}

void jpeg_put_bits(JPEGCodecContext* c, uint32_t value, int n) {
  BitSink s = sink_of(c);
  s.put(value & ((uint32_t{1} << n) - 1), n);
  store(c, s);
}

int32_t jpeg_flush_bits(JPEGCodecContext* c) {
  BitSink s = sink_of(c);
  s.emit_bytes();
  if (s.bits > 0) {
    const int fill = 8 - s.bits;
    s.put((uint32_t{1} << fill) - 1, fill);
    s.emit_bytes();
  }
  s.buffer = 0;
  store(c, s);
  for (int32_t& p : c->dc_prediction) p = 0;
  c->entropy_status = c->write_failed ? kJPEGEndOfStream : 1;
  return c->entropy_status;
}

void jpeg_put_marker(JPEGCodecContext* c, uint8_t code) {
  c->output_buffer[c->output_fill++] = 0xFF;
  c->output_buffer[c->output_fill++] = code;
}

int32_t jpeg_write_output(JPEGCodecContext* c) {
  if (c->output_fill > 0 && !c->write_failed) {
    LiranoStream* s = c->stream;
    if (s->write(c->output_buffer, 1, c->output_fill, s->storage) != c->output_fill) {
      c->write_failed = 1;
    }
  }
  c->output_fill = 0;
  return c->write_failed ? kJPEGEndOfStream : 1;
}

int32_t jpeg_reserve_output(JPEGCodecContext* c) {
  if (c->output_fill + kJPEGOutputMCUBytes <= kJPEGOutputBufferBytes) return 1;
  return jpeg_write_output(c);
}
