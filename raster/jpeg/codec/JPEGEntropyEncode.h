// Baseline Huffman coding in the JPEG encoder (ITU-T T.81 F.1.2): the
// Annex K tables, quantisation of each coefficient through the division
// tables, DC difference and AC run-length coding, the bit writer with byte
// stuffing and the flush at the end of each restart interval. Coded bytes
// gather in the context's output buffer and go to the stream in whole runs.
#pragma once

#include <cstdint>

struct JPEGCodecContext;

// Largest quantised AC value and DC difference the Annex K tables code
// (categories 10 and 11).
inline constexpr int32_t kJPEGMaxAC = 1023;
inline constexpr int32_t kJPEGMaxDCDiff = 2047;

// Clears the bit writer, builds the four Annex K tables (DC luminance and
// chrominance, AC luminance and chrominance) as two-entry DC and AC arrays,
// sets the selectors (0, 1, 1), clears the DC predictions and allocates the
// output buffer. -1 when memory runs out (no table is kept).
int32_t jpeg_entropy_encode_setup(JPEGCodecContext* c);

// Magnitude category of a value: 0 for 0, 1 for 1, 2 for 2..3, ... 15.
constexpr int jpeg_magnitude_category(int32_t v) {
  const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  return a == 0 ? 0 : 32 - __builtin_clz(a);
}

// Quantises and codes one block of forward-DCT coefficients (natural order)
// of component k. The output buffer must have room for kJPEGOutputMCUBytes.
// Returns 1, or -11 once a write to the stream has failed.
int32_t jpeg_encode_block(JPEGCodecContext* c, const int32_t* block, int k);
// Codes one quantised block of component k: `natural` in natural order, AC
// values within kJPEGMaxAC, `nonzero` the mask of its non-zero positions
// (bit k for natural position k; position 0 is not read from it).
// The same output conditions and result as jpeg_encode_block().
int32_t jpeg_code_block(JPEGCodecContext* c, const int16_t* natural, uint64_t nonzero, int k);
// jpeg_code_block() on `count` blocks in turn (an MCU: block i of component
// component[i]), with the bit writer held in registers between them.
int32_t jpeg_code_blocks(JPEGCodecContext* c, const int16_t (*natural)[64], const uint64_t* nonzero,
                         const uint8_t* component, int count);
// The builds jpeg_code_blocks() chooses from: plain code and one for
// processors with BMI1 and BMI2, taken with the AVX2 paths. Tests hold both
// to the same bits.
enum class JPEGCoderBuild { kPlain, kBmi2 };
// Whether this processor runs `build` (whatever KRT_JPEG_NO_AVX2 says).
bool jpeg_coder_build_available(JPEGCoderBuild build);
// jpeg_code_blocks() with the given build, which must be available.
int32_t jpeg_code_blocks_with(JPEGCoderBuild build, JPEGCodecContext* c,
                              const int16_t (*natural)[64], const uint64_t* nonzero,
                              const uint8_t* component, int count);
// Writes `n` bits (1 to 27) of `value`, most significant first.
void jpeg_put_bits(JPEGCodecContext* c, uint32_t value, int n);
// Completes the partly filled byte with 1 bits and clears the DC
// predictions. Returns 1, or -11.
int32_t jpeg_flush_bits(JPEGCodecContext* c);
// Puts a marker 0xFF, code into the output buffer (no stuffing).
void jpeg_put_marker(JPEGCodecContext* c, uint8_t code);
// Makes room for one MCU, writing the buffer out when needed. 1 or -11.
int32_t jpeg_reserve_output(JPEGCodecContext* c);
// Writes the output buffer to the stream. 1, or -11 when this or an earlier
// write failed.
int32_t jpeg_write_output(JPEGCodecContext* c);
