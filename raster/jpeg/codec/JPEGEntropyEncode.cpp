#include "raster/jpeg/codec/JPEGEntropyEncode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstJPEGQTable.h"
#include "raster/core/RstCpuClones.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoderTables.h"
#include "raster/jpeg/codec/JPEGForwardPath.h"

namespace {

// The bit writer's state held in registers while a block is coded.
struct BitSink {
  uint64_t buffer;
  int32_t bits;
  uint8_t* out;

  // Emits every whole byte, each 0xFF followed by a stuffed 0x00.
  inline void emit_bytes() {
    while (bits >= 8) {
      bits -= 8;
      const auto b = static_cast<uint8_t>(buffer >> bits);
      *out++ = b;
      if (b == 0xFF) *out++ = 0;
    }
  }
  // n is at most 27, so 31 waiting bits and n fit in 64.
  inline void put(uint32_t value, int n) {
    buffer = (buffer << n) | value;
    bits += n;
    if (bits >= 32) emit_bytes();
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
  const int32_t e = v < 0 ? v - 1 : v;
  return static_cast<uint32_t>(e) & ((uint32_t{1} << s) - 1);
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

// Built also for AVX2, picked when the processor has it: the quantisation
// loop then multiplies and limits 32-bit lanes in single instructions.
RST_AVX2_CLONES int32_t jpeg_encode_block(JPEGCodecContext* c, const int32_t* block, int k) {
  const int32_t* division = c->quant_record[c->quant_selector[k]]->division;
  const int32_t* dc = c->dc_code[c->dc_selector[k]];
  const int32_t* ac = c->ac_code[c->ac_selector[k]];
  BitSink s = sink_of(c);

  // DC: the difference from the prediction, limited to what category 11
  // holds; the prediction follows what is coded, as a decoder's does.
  const int32_t q0 = jpeg_quantise(division, 0, block[0]);
  const int32_t diff = std::clamp(q0 - c->dc_prediction[k], -kJPEGMaxDCDiff, kJPEGMaxDCDiff);
  c->dc_prediction[k] += diff;
  const int s0 = jpeg_magnitude_category(diff);
  s.put_code(dc, s0, extra_bits(diff, s0), s0);

  // AC: quantised in natural order (a loop the compiler vectorises), then
  // put in zigzag order, the non-zero positions as a bit mask so that runs of
  // zeros cost nothing.
  alignas(16) int16_t natural[64];
  for (int i = 0; i < 64; ++i) {
    const int32_t v = block[i];
    const int32_t sign = v >> 31;
    int32_t a = (v ^ sign) - sign;
    a = a < kJPEGDivisionLimit - 256 ? a : kJPEGDivisionLimit - 256;
    int32_t q = ((a + division[64 + i]) * division[i]) >> kJPEGDivisionShift;
    q = q < kJPEGMaxAC ? q : kJPEGMaxAC;
    natural[i] = static_cast<int16_t>((q ^ sign) - sign);
  }
  alignas(16) int16_t zz[64];
  zz[0] = 0;
#pragma GCC unroll 64
  for (int i = 1; i < 64; ++i) zz[i] = natural[kZigzag[i]];
  uint64_t mask = 0;
  for (int w = 0; w < 16; ++w) {
    // Four 16-bit lanes at a time: the top bit of each lane marks a non-zero
    // lane; one multiplication gathers the four marks.
    uint64_t x;
    std::memcpy(&x, zz + 4 * w, sizeof x);
    const uint64_t top =
        (((x & 0x7FFF7FFF7FFF7FFFull) + 0x7FFF7FFF7FFF7FFFull) | x) & 0x8000800080008000ull;
    mask |= (((top >> 15) * 0x0000200040008001ull) >> 45 & 0xF) << (4 * w);
  }
  int last = 0;
  while (mask != 0) {
    const int i = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = i - last - 1;
    while (run > 15) {
      s.put_code(ac, 0xF0, 0, 0);
      run -= 16;
    }
    const int32_t v = zz[i];
    const int size = jpeg_magnitude_category(v);
    s.put_code(ac, (run << 4) | size, extra_bits(v, size), size);
    last = i;
  }
  if (last != 63) s.put_code(ac, 0x00, 0, 0);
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
