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
#include "raster/jpeg/codec/JPEGLanes.h"

namespace {

// The bit writer's state held in registers while a block is coded: up to
// 63 bits wait, the low 64 - `room` bits of `buffer` (the bits above them are
// stale). Counting the room rather than the bits spares the coder a
// subtraction on every code.
struct BitSink {
  uint64_t buffer;
  int32_t room;  // 1 to 64
  uint8_t* out;

  // Emits one byte, a 0xFF followed by a stuffed 0x00.
  inline void emit_byte(uint8_t b) {
    *out++ = b;
    if (b == 0xFF) *out++ = 0;
  }
  // Emits every whole byte.
  inline void emit_bytes() {
    while (room <= 56) {
      emit_byte(static_cast<uint8_t>(buffer >> (56 - room)));
      room += 8;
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
  // `value` (below 2^n, n at most 32) joins the waiting bits; when they would
  // reach 64, the first 64 leave and the rest of `value` waits.
  __attribute__((always_inline)) inline void put(uint32_t value, int n) {
    if (n < room) {
      buffer = (buffer << n) | value;
      room -= n;
      return;
    }
    const int rest = n - room;  // room is 1 to 32 here
    emit_word((buffer << room) | (uint64_t{value} >> rest));
    buffer = value;
    room = 64 - rest;
  }
};

inline BitSink sink_of(JPEGCodecContext* c) {
  return {c->put_buffer, 64 - c->put_bits, c->output_buffer + c->output_fill};
}

inline void store(JPEGCodecContext* c, const BitSink& s) {
  c->put_buffer = s.buffer;
  c->put_bits = 64 - s.room;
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

// The natural position of each zigzag position, as bytes.
constexpr std::array<uint8_t, 64> kZigzagBytes = [] {
  std::array<uint8_t, 64> t{};
  for (int i = 0; i < 64; ++i) t[i] = static_cast<uint8_t>(kZigzag[i]);
  return t;
}();

// Each symbol's code shifted left by the symbol's size (its low four bits,
// the count of extra bits that follow the code), and the length of code and
// extra bits together (at most 16 + 11), so that the coder neither shifts
// by the size nor adds it. The codes are assigned in order of length, as
// the tables' builder assigns them.
struct SymbolCodes {
  std::array<uint32_t, 256> code;
  std::array<uint8_t, 256> length;
};

template <size_t N>
constexpr SymbolCodes symbol_codes(const std::array<uint8_t, 16>& bits,
                                   const std::array<uint8_t, N>& values) {
  SymbolCodes t{};
  uint32_t code = 0;
  size_t k = 0;
  for (uint32_t length = 1; length <= 16; ++length, code <<= 1) {
    for (int i = 0; i < bits[length - 1]; ++i, ++k, ++code) {
      const uint32_t size = values[k] & 15u;
      t.code[values[k]] = code << size;
      t.length[values[k]] = static_cast<uint8_t>(length + size);
    }
  }
  return t;
}

// DC and AC codes of table 0 (luminance) and 1 (chrominance), as
// jpeg_entropy_encode_setup() builds the tables the selectors pick.
constexpr SymbolCodes kDCCodes[2] = {
    symbol_codes(kJPEGDCLuminanceBits, kJPEGDCLuminanceValues),
    symbol_codes(kJPEGDCChrominanceBits, kJPEGDCChrominanceValues)};
constexpr SymbolCodes kACCodes[2] = {
    symbol_codes(kJPEGACLuminanceBits, kJPEGACLuminanceValues),
    symbol_codes(kJPEGACChrominanceBits, kJPEGACChrominanceValues)};

// The size and the extra bits of each AC value v (-1023 to 1023) at
// v + kJPEGMaxAC: the count of bits of |v|, and the low `size` bits of v, or
// of v - 1 when v is negative.
struct ValueBits {
  std::array<uint8_t, 2 * kJPEGMaxAC + 1> size;
  std::array<uint16_t, 2 * kJPEGMaxAC + 1> extra;
};
constexpr ValueBits kValueBits = [] {
  ValueBits t{};
  for (int32_t v = -kJPEGMaxAC; v <= kJPEGMaxAC; ++v) {
    const int size = jpeg_magnitude_category(v);
    t.size[v + kJPEGMaxAC] = static_cast<uint8_t>(size);
    t.extra[v + kJPEGMaxAC] = static_cast<uint16_t>((v < 0 ? v - 1 : v) & ((1 << size) - 1));
  }
  return t;
}();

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
__attribute__((always_inline)) inline void code_block(JPEGCodecContext* c, BitSink& s,
                                                      const int16_t* natural, uint64_t nonzero,
                                                      int k) {
  const SymbolCodes& dc = kDCCodes[c->dc_selector[k]];
  const SymbolCodes& ac = kACCodes[c->ac_selector[k]];

  // DC: the difference from the prediction, limited to what category 11
  // holds; the prediction follows what is coded, as a decoder's does.
  const int32_t diff =
      std::clamp(natural[0] - c->dc_prediction[k], -kJPEGMaxDCDiff, kJPEGMaxDCDiff);
  c->dc_prediction[k] += diff;
  const int s0 = jpeg_magnitude_category(diff);
  s.put(dc.code[s0] | extra_bits(diff, s0), dc.length[s0]);

  // AC: the non-zero positions in zigzag order as a bit mask, so that runs
  // of zeros cost nothing. With d the distance from the last non-zero
  // position (the run plus one), the symbol is 16 (d - 1) + size (the
  // constant part of its address folds into the load).
  uint64_t mask = zigzag_mask(nonzero) & ~uint64_t{1};
  // The block ends with an end-of-block code unless position 63 is coded.
  const bool end_of_block = (mask >> 63) == 0;
  int64_t last = 0;
  while (mask != 0) {
    const int64_t i = __builtin_ctzll(mask);
    mask &= mask - 1;
    int64_t d = i - last;
    last = i;
    while (d > 16) {
      s.put(ac.code[0xF0], ac.length[0xF0]);
      d -= 16;
    }
    // The mask marks the value as non-zero, within kJPEGMaxAC.
    const int64_t v = int64_t{natural[kZigzagBytes[i]]} + kJPEGMaxAC;
    const int64_t symbol = 16 * (d - 1) + kValueBits.size[v];
    s.put(ac.code[symbol] | kValueBits.extra[v], ac.length[symbol]);
  }
  if (end_of_block) s.put(ac.code[0x00], ac.length[0x00]);
}

// code_block() on `count` blocks (one when `component` is null: of
// component k), with the bit writer in registers.
__attribute__((always_inline)) inline int32_t code_blocks(JPEGCodecContext* c,
                                                          const int16_t (*natural)[64],
                                                          const uint64_t* nonzero,
                                                          const uint8_t* component, int count) {
  BitSink s = sink_of(c);
  for (int i = 0; i < count; ++i) code_block(c, s, natural[i], nonzero[i], component[i]);
  store(c, s);
  c->entropy_status = c->write_failed ? kJPEGEndOfStream : 1;
  return c->entropy_status;
}

int32_t code_blocks_plain(JPEGCodecContext* c, const int16_t (*natural)[64],
                          const uint64_t* nonzero, const uint8_t* component, int count) {
  return code_blocks(c, natural, nonzero, component, count);
}

#if defined(__x86_64__)
// The same, built for processors with BMI1 and BMI2: the bit writer's
// shifts by a variable count and the lowest set bit's clearing take one
// step each.
__attribute__((target("bmi,bmi2"))) int32_t code_blocks_bmi2(JPEGCodecContext* c,
                                                             const int16_t (*natural)[64],
                                                             const uint64_t* nonzero,
                                                             const uint8_t* component, int count) {
  return code_blocks(c, natural, nonzero, component, count);
}

// Tied to the AVX2 paths' choice (processors with AVX2 have both), so that
// KRT_JPEG_NO_AVX2 also runs the plain build in the codec's tests.
const bool kHaveBmi2 = [] {
  __builtin_cpu_init();
  return jpeg_have_avx2() && __builtin_cpu_supports("bmi") != 0 &&
         __builtin_cpu_supports("bmi2") != 0;
}();
#endif

}  // namespace

int32_t jpeg_code_block(JPEGCodecContext* c, const int16_t* natural, uint64_t nonzero, int k) {
  const uint8_t component = static_cast<uint8_t>(k);
  return jpeg_code_blocks(c, reinterpret_cast<const int16_t(*)[64]>(natural), &nonzero, &component,
                          1);
}

int32_t jpeg_code_blocks(JPEGCodecContext* c, const int16_t (*natural)[64], const uint64_t* nonzero,
                         const uint8_t* component, int count) {
#if defined(__x86_64__)
  if (kHaveBmi2) return code_blocks_bmi2(c, natural, nonzero, component, count);
#endif
  return code_blocks_plain(c, natural, nonzero, component, count);
}

bool jpeg_coder_build_available(JPEGCoderBuild build) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return build == JPEGCoderBuild::kPlain ||
         (__builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0);
#else
  return build == JPEGCoderBuild::kPlain;
#endif
}

int32_t jpeg_code_blocks_with(JPEGCoderBuild build, JPEGCodecContext* c,
                              const int16_t (*natural)[64], const uint64_t* nonzero,
                              const uint8_t* component, int count) {
#if defined(__x86_64__)
  if (build == JPEGCoderBuild::kBmi2) {
    return code_blocks_bmi2(c, natural, nonzero, component, count);
  }
#endif
  return code_blocks_plain(c, natural, nonzero, component, count);
}

void jpeg_put_bits(JPEGCodecContext* c, uint32_t value, int n) {
  BitSink s = sink_of(c);
  s.put(value & ((uint32_t{1} << n) - 1), n);
  store(c, s);
}

int32_t jpeg_flush_bits(JPEGCodecContext* c) {
  BitSink s = sink_of(c);
  s.emit_bytes();
  if (s.room < 64) {
    const int fill = s.room - 56;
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
