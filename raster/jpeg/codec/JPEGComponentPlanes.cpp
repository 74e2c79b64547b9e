/*
 * Turns decoded JPEG component samples into output lines, holding one MCU row per component in
 * equally sized planes. jpeg_setup_planes must run first, since it allocates the planes and picks
 * the line output; jpeg_choose_upsamplers then sets the resamplers, and jpeg_join_420_upsampling
 * may replace both choices. For each MCU row the samples land in the compact layout of
 * jpeg_plane_descriptor, jpeg_upsample_row expands or averages them inside the same buffers, and
 * the line output is called once per line. The line outputs share the plane cursors and move them
 * down by a stride, so jpeg_reset_cursors has to precede the lines of each MCU row.
 */
#include "raster/jpeg/codec/JPEGComponentPlanes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGInverseDCT.h"
#include "raster/jpeg/codec/JPEGLanes.h"

namespace {

// Serves one-channel output: only plane 0 is read and only its cursor moves, even when the frame
// has more components.
void plane_copy(JPEGCodecContext* c, uint8_t* line) {
  JPEGComponentPlane& p = c->planes[0];
  std::memcpy(line, p.cursor, c->width);
  p.cursor += p.stride;
}

// Writes plane 0 alone but steps the cursors of all looped components, so that they stay on the
// same line.
void luminance_copy(JPEGCodecContext* c, uint8_t* line) {
  std::memcpy(line, c->planes[0].cursor, c->width);
  for (int k = 0; k < c->loop_component_count; ++k) c->planes[k].cursor += c->planes[k].stride;
}

#if defined(__x86_64__)
// Byte shuffles that place 16 samples of each of three planes into 48 bytes
// of interleaved output: kInterleave[3 * chunk + plane] picks the plane's
// bytes of output chunk 0, 1 or 2; other bytes are zeroed (0x80).
constexpr auto kInterleave = [] {
  struct Masks {
    uint8_t m[9][16];
  } t{};
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (int plane = 0; plane < 3; ++plane) {
      for (int i = 0; i < 16; ++i) {
        // `at` is the byte's place in the 48 output bytes; its remainder by 3 names the plane and
        // its quotient the sample. Chunk 1, byte 0 is at 16: plane 1, sample 5, so m[4][0] is 5
        // while m[3][0] and m[5][0] are 0x80.
        const int at = 16 * chunk + i;
        t.m[3 * chunk + plane][i] = at % 3 == plane ? static_cast<uint8_t>(at / 3) : 0x80;
      }
    }
  }
  return t;
}();

// The shuffles of kInterleave in both 128-bit halves.
KRT_JPEG_AVX2 void interleave_masks(__m256i* m) {
  for (int i = 0; i < 9; ++i) {
    // _mm256_shuffle_epi8 picks bytes within each 128-bit half separately, so both halves need the
    // same mask.
    m[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave.m[i])));
  }
}

// Interleaves 32 samples of three planes held 16 to a 128-bit half (samples
// 0-15 low, 16-31 high) into 96 bytes at `line`.
KRT_JPEG_AVX2 void interleave_32(__m256i va, __m256i vb, __m256i vd, const __m256i* m,
                                 uint8_t* line) {
  for (int chunk = 0; chunk < 3; ++chunk) {
    // Each output byte is nonzero in at most one of the three shuffles, so OR merges them without
    // a blend.
    const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(va, m[3 * chunk]),
                                                        _mm256_shuffle_epi8(vb, m[3 * chunk + 1])),
                                        _mm256_shuffle_epi8(vd, m[3 * chunk + 2]));
    // The low half holds this chunk for samples 0-15 and the high half the same chunk for samples
    // 16-31, whose output starts 48 bytes later.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 16 * chunk), _mm256_castsi256_si128(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 48 + 16 * chunk),
                     _mm256_extracti128_si256(out, 1));
  }
}

// Interleaves 32 samples at a time with byte shuffles; returns the samples
// done (a multiple of 32 not above w).
__attribute__((target("avx2"))) uint32_t interleave_avx2(const uint8_t* a, const uint8_t* b,
                                                         const uint8_t* d, uint32_t w,
                                                         uint8_t* line) {
  __m256i m[9];
  interleave_masks(m);
  uint32_t x = 0;
  // Stops before a load could pass w: with w = 100 it ends at x = 96 and leaves 4 samples to the
  // caller. `line` is a by-value copy, so the caller works out its own position from the returned
  // count.
  for (; x + 32 <= w; x += 32, line += 96) {
    interleave_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x)), m, line);
  }
  return x;
}

// interleave_avx2() for 4:2:0 rows as decoded: 32 luminance samples with 16
// of each chrominance row, each repeated for two samples.
__attribute__((target("avx2"))) uint32_t interleave_420_avx2(const uint8_t* a, const uint8_t* b,
                                                             const uint8_t* d, uint32_t w,
                                                             uint8_t* line) {
  __m256i m[9];
  interleave_masks(m);
  auto doubled = [](const uint8_t* p) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unpacking a register with itself repeats each byte: p0 p0 p1 p1 and so on, with samples 0-7
    // in the first result and 8-15 in the second.
    return std::pair{_mm_unpacklo_epi8(h, h), _mm_unpackhi_epi8(h, h)};
  };
  uint32_t x = 0;
  for (; x + 32 <= w; x += 32, line += 96) {
    const auto [b0, b1] = doubled(b + x / 2);
    const auto [d0, d1] = doubled(d + x / 2);
    // The cast leaves the upper half undefined; the insert fills it with samples 16-31, giving the
    // half-by-half layout interleave_32 expects.
    interleave_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                  _mm256_inserti128_si256(_mm256_castsi128_si256(b0), b1, 1),
                  _mm256_inserti128_si256(_mm256_castsi128_si256(d0), d1, 1), m, line);
  }
  return x;
}

// interleave_avx2() in SSE2, by unpacking.
uint32_t interleave_sse2(const uint8_t* a, const uint8_t* b, const uint8_t* d, uint32_t w,
                         uint8_t* line) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16, line += 48) {
    jpeg_interleave3_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)), line);
  }
  return x;
}

// Tested once during static initialisation. The AVX2 functions are compiled for that target
// regardless of the build's baseline, so they may run only where this is true.
const bool kHaveAvx2 = jpeg_have_avx2();
#endif

void interleave(JPEGCodecContext* c, uint8_t* line) {
  JPEGComponentPlane* p = c->planes;
  const uint8_t* a = p[0].cursor;
  const uint8_t* b = p[1].cursor;
  const uint8_t* d = p[2].cursor;
  const uint32_t w = c->width;
  uint32_t x = 0;
#if defined(__x86_64__)
  x = kHaveAvx2 ? interleave_avx2(a, b, d, w, line) : interleave_sse2(a, b, d, w, line);
#endif
  // Finishes the samples the vector loop left, or the whole line where there is none.
  for (line += 3 * size_t{x}; x < w; ++x) {
    line[0] = a[x];
    line[1] = b[x];
    line[2] = d[x];
    line += 3;
  }
  // Steps by the stride rather than the width, because rows are padded to whole MCUs.
  for (int k = 0; k < 3; ++k) p[k].cursor += p[k].stride;
}

// interleave() for 4:2:0 data whose chrominance was not upsampled: line y of
// the MCU row takes chrominance row y / 2 as decoded (half the plane's
// stride apart), each sample for two luminance samples: the samples that
// replication would have given.
void interleave_420(JPEGCodecContext* c, uint8_t* line) {
  JPEGComponentPlane* p = c->planes;
  // The line number comes from plane 0's cursor, so this works only if the cursor was reset to the
  // buffer start for this MCU row. With stride 64 and the cursor 320 bytes in, y is 5, the
  // chrominance row is 2 and `at` is 2 * 32 = 64.
  const size_t y = static_cast<size_t>(p[0].cursor - p[0].buffer) / p[0].stride;
  const size_t at = y / 2 * (p[0].padded_width / 2);
  const uint8_t* a = p[0].cursor;
  const uint8_t* b = p[1].buffer + at;
  const uint8_t* d = p[2].buffer + at;
  const uint32_t w = c->width;
  uint32_t x = 0;
#if defined(__x86_64__)
  if (kHaveAvx2) x = interleave_420_avx2(a, b, d, w, line);
#endif
  // x / 2 also covers an odd width: for w = 35 the tail x = 32, 33, 34 takes chrominance samples
  // 16, 16, 17.
  for (line += 3 * size_t{x}; x < w; ++x) {
    line[0] = a[x];
    line[1] = b[x / 2];
    line[2] = d[x / 2];
    line += 3;
  }
  // The chrominance cursors are not read here, but they advance with plane 0 as in interleave().
  for (int k = 0; k < 3; ++k) p[k].cursor += p[k].stride;
}

// Horizontal replication of `rows` rows, bottom row first and right to left,
// so that the plane expands in place from stride `from` to stride `to`.
void replicate_h(uint8_t* base, uint32_t in_width, uint32_t rows, uint32_t from, uint32_t to,
                 int h) {
  // Needs `to` to be at least h * in_width. With from = 4 and to = 8, row 1 moves from bytes 4-7
  // to 8-15 before row 0 spreads over 0-7; top-down, row 0 would overwrite row 1 unread.
  for (uint32_t y = rows; y-- > 0;) {
    const uint8_t* src = base + size_t{y} * from;
    uint8_t* dst = base + size_t{y} * to;
    if (h == 2) {
      uint32_t x = in_width;
#if defined(__x86_64__)
      // Whole groups of 16 at the left run in lanes (SSE2), right to left:
      // each group is read before the 32 bytes it becomes are written, and
      // those lie at or beyond every byte still to be read.
      const uint32_t lanes = in_width & ~15u;
      // The samples right of the last whole group go first: for in_width = 40 these are 32-39,
      // which land at 64-79, clear of the groups still to be read.
      for (uint32_t i = in_width; i-- > lanes;) {
        const uint8_t v = src[i];
        dst[2 * i] = v;
        dst[2 * i + 1] = v;
      }
      for (x = lanes; x >= 16;) {
        x -= 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x + 16), _mm_unpackhi_epi8(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_unpacklo_epi8(v, v));
      }
#endif
      // Does the whole row where there are no lanes; after the lane loop x is 0 and nothing is
      // left.
      for (; x-- > 0;) {
        const uint8_t v = src[x];
        dst[2 * x] = v;
        dst[2 * x + 1] = v;
      }
    } else {
      for (uint32_t x = in_width; x-- > 0;) {
        const uint8_t v = src[x];
        for (int j = h; j-- > 0;) dst[x * h + j] = v;
      }
    }
  }
}

// Repeats each row v times in place, bottom row first. With v = 2 and two rows, row 1 fills rows 3
// and 2, then row 0 fills row 1, so no source row is overwritten before it is used. Row 0 already
// stands where its first copy belongs, which is the case the pointer test skips.
void replicate_v(uint8_t* base, uint32_t width, uint32_t rows, uint32_t stride, int v) {
  for (uint32_t y = rows; y-- > 0;) {
    const uint8_t* src = base + size_t{y} * stride;
    for (int j = v; j-- > 0;) {
      uint8_t* dst = base + (size_t{y} * v + j) * stride;
      if (dst != src) std::memmove(dst, src, width);
    }
  }
}

// Replaces each group of v rows by one row of their means, top-down: result row r never lies below
// its first source row r * v, so rows still needed stay intact.
void average_v(uint8_t* base, uint32_t width, uint32_t out_rows, uint32_t stride, int v) {
  // Half of v equals its base-2 logarithm for 2 and 4, which makes the shift a division by v,
  // rounding down: samples 10 and 13 with v = 2 give 23 >> 1 = 11.
  const int shift = v >> 1;
  for (uint32_t r = 0; r < out_rows; ++r) {
    uint8_t* dst = base + size_t{r} * stride;
    const uint8_t* src = base + size_t{r} * v * stride;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sum = 0;
      for (int j = 0; j < v; ++j) sum += src[static_cast<size_t>(j) * stride + x];
      dst[x] = static_cast<uint8_t>(sum >> shift);
    }
  }
}

}  // namespace

// Takes out->stride as an input, which the caller must set beforehand, and the row count from
// in.height rather than from the height argument.
void jpeg_upsample_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int,
                     uint32_t width, uint32_t) {
  replicate_h(in.position, width / h, in.height, in.stride, out->stride, h);
  out->position = in.position;
  out->width = width;
  out->height = in.height;
}

// The row length does not change, so the result keeps the input's stride; width and height
// describe the expanded result.
void jpeg_upsample_v(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int, int v,
                     uint32_t width, uint32_t height) {
  replicate_v(in.position, width, height / v, in.stride, v);
  out->position = in.position;
  out->width = width;
  out->height = height;
  out->stride = in.stride;
}

void jpeg_upsample_hv(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                      uint32_t width, uint32_t height) {
  // Widening first handles each decoded row once, before it is repeated. It also moves the rows to
  // out->stride, so the vertical step must use that stride and the full width.
  replicate_h(in.position, width / h, height / v, in.stride, out->stride, h);
  replicate_v(in.position, width, height / v, out->stride, v);
  out->position = in.position;
  out->width = width;
  out->height = height;
}

// `height` counts result rows, so height * v rows must be present in the plane.
void jpeg_average_v(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int, int v,
                    uint32_t width, uint32_t height) {
  average_v(in.position, width, height, in.stride, v);
  out->position = in.position;
  out->width = width;
  out->height = height;
  out->stride = in.stride;
}

void jpeg_average_v_upsample_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h,
                               int v, uint32_t width, uint32_t height) {
  // Averaging runs at the compact stride and leaves `height` rows, so the widening that follows
  // touches only rows that are kept.
  average_v(in.position, width / h, height, in.stride, v);
  replicate_h(in.position, width / h, height, in.stride, out->stride, h);
  out->position = in.position;
  out->width = width;
  out->height = height;
}

int32_t jpeg_setup_planes(JPEGCodecContext* c) {
  const int n = c->component_count;
  int hmax = 1, vmax = 1;
  for (int k = 0; k < n; ++k) {
    if (n == 1) {
      // A lone component's sampling factors are overwritten in the context: factors of 2x2 would
      // otherwise give a 16x16 MCU of four blocks instead of one 8x8 block.
      c->h[k] = c->v[k] = 1;
      c->h_ratio[k] = c->v_ratio[k] = 1;
    }
    hmax = std::max(hmax, c->h[k]);
    vmax = std::max(vmax, c->v[k]);
  }
  c->blocks_per_mcu = 0;
  for (int k = 0; k < n; ++k) {
    c->mcu_width[k] = 8 * c->h[k];
    c->mcu_height[k] = 8 * c->v[k];
    c->component_blocks[k] = c->h[k] * c->v[k];
    // A running sum places each component's blocks within the MCU: factors 2x2, 1x1, 1x1 give
    // first blocks 0, 4, 5 and a total of 6.
    c->component_first_block[k] = c->blocks_per_mcu;
    c->blocks_per_mcu += c->component_blocks[k];
  }
  const uint32_t mcu_w = 8 * hmax, mcu_h = 8 * vmax;
  // Rounds up so that a partial MCU at the edge counts: a 100-pixel width with 16-pixel MCUs gives
  // 115 / 16 = 7 MCUs and a padded width of 112.
  c->mcus_per_row = static_cast<int32_t>((uint32_t{c->frame_width} + mcu_w - 1) / mcu_w);
  c->mcu_rows = static_cast<int32_t>((uint32_t{c->frame_height} + mcu_h - 1) / mcu_h);
  const uint32_t padded = static_cast<uint32_t>(c->mcus_per_row) * mcu_w;
  c->loop_component_count = static_cast<int16_t>(n);
  c->planes = new (std::nothrow) JPEGComponentPlane[n]();
  if (!c->planes) return kJPEGNoMemory;
  for (int k = 0; k < n; ++k) {
    JPEGComponentPlane& p = c->planes[k];
    p.padded_width = padded;
    p.rows = mcu_h;
    p.stride = padded;
    p.mcu_width = static_cast<uint32_t>(c->mcu_width[k]);
    // A subsampled component gets the full padded size as well, because its upsampler expands the
    // samples within this buffer.
    p.buffer = new (std::nothrow) uint8_t[size_t{padded} * mcu_h]();
    if (!p.buffer) return kJPEGNoMemory;  // the context frees what was made
    p.cursor = p.buffer;
  }
  uint64_t blocks = static_cast<uint64_t>(c->blocks_per_mcu);
  if (c->progressive) {
    // The product is formed in 64 bits and checked against the limit before anything of that size
    // is allocated.
    blocks *= uint64_t(c->mcu_rows) * uint64_t(c->mcus_per_row);
    if (blocks * sizeof(JPEGBlock) > kJPEGMaxCoefficientBytes) return kJPEGNoMemory;
  }
  c->block_buffer = new (std::nothrow) JPEGBlock[blocks + 1]();
  c->block_counts = new (std::nothrow) int32_t[c->blocks_per_mcu]();
  if (!c->block_buffer || !c->block_counts) return kJPEGNoMemory;
  c->block_count = static_cast<int32_t>(blocks);
  c->setup_format = c->format;
  const uint32_t code = c->format & 0xFFFF;
  // This test comes before luminance_only, so a one-channel format or a lone component gets
  // plane_copy whatever that flag says.
  if (jpeg_one_channel_code(code) || n == 1) {
    c->line_output = &plane_copy;
  } else if (c->luminance_only) {
    c->line_output = &luminance_copy;
  } else {
    c->line_output = &interleave;
  }
  if (c->scale != 1) {
    auto reduce = [&](uint32_t v) {
      // Rounds to nearest with a minimum of 1: at scale 2, 101 becomes 51; at scale 8, 3 gives
      // 0.875, which truncates to 0 and is raised to 1. The MCU geometry above stays that of the
      // full frame.
      const auto r = static_cast<uint32_t>(static_cast<double>(v) / c->scale + 0.5);
      return static_cast<uint16_t>(r == 0 ? 1 : r);
    };
    c->width = reduce(c->width);
    c->height = reduce(c->height);
  }
  return 1;
}

void jpeg_choose_upsamplers(JPEGCodecContext* c) {
  const JPEGSampling sampling = jpeg_sampling(c);
  const uint32_t padded = c->planes[0].padded_width;
  for (int k = 0; k < std::min<int>(c->component_count, 3); ++k) {
    // Null means the plane is used as it was decoded; jpeg_upsample_row skips it.
    JPEGResampler r = nullptr;
    if (c->scale == 1) {
      const int h = c->h_ratio[k], v = c->v_ratio[k];
      if (h > 1 && v > 1) {
        r = &jpeg_upsample_hv;
      } else if (h > 1) {
        r = &jpeg_upsample_h;
      } else if (v > 1) {
        r = &jpeg_upsample_v;
      }
    } else if (k > 0 && sampling == JPEGSampling::k411) {
      // At half size a 32x8 MCU becomes 16x4, so an 8x8 chrominance block needs its rows averaged
      // and its columns doubled.
      r = c->scale == 2 ? &jpeg_average_v_upsample_h : &jpeg_average_v;
    } else if (k > 0 && sampling == JPEGSampling::k422) {
      r = &jpeg_average_v;
    }
    c->resampler[k] = r;
    // The size is that of the result, not the input; the resamplers divide it by their factors
    // where they need the input size. A plane of 112 by 16 at scale 2 gives 56 by 8.
    c->resampler_width[k] = padded / c->scale;
    c->resampler_height[k] = c->planes[0].rows / c->scale;
  }
}

// Compares the line output and resamplers already chosen, so it must run after both choices; when
// a condition fails it changes nothing.
void jpeg_join_420_upsampling(JPEGCodecContext* c) {
  if (c->scale != 1 || c->component_count != 3 || c->line_output != &interleave) return;
#if defined(__x86_64__)
  // Without AVX2 the replication and the SSE2 interleaving stay.
  if (!kHaveAvx2) return;
#endif
  if (c->h_ratio[0] != 1 || c->v_ratio[0] != 1) return;
  for (int k = 1; k < 3; ++k) {
    if (c->h_ratio[k] != 2 || c->v_ratio[k] != 2 || c->resampler[k] != &jpeg_upsample_hv) return;
  }
  // These two changes belong together: null resamplers leave the chrominance at half stride, which
  // interleave_420 relies on. If the planes were expanded as well, it would read the wrong
  // samples.
  c->resampler[1] = c->resampler[2] = nullptr;
  c->line_output = &interleave_420;
}

void jpeg_reset_cursors(JPEGCodecContext* c) {
  for (int k = 0; k < c->loop_component_count; ++k) c->planes[k].cursor = c->planes[k].buffer;
}

JPEGPlaneDescriptor jpeg_plane_descriptor(const JPEGCodecContext* c, int k) {
  const JPEGComponentPlane& p = c->planes[k];
  // Samples along one side of a decoded block: a divider of 2 gives 4.
  const int b = 8 / c->output_divider[k];
  const int up = c->scale == 1 ? c->h_ratio[k] : c->reduced_h_ratio[k];
  JPEGPlaneDescriptor d;
  // Width and height cover a single MCU, while the stride spans the whole row.
  d.width = static_cast<uint32_t>(c->h[k] * b);
  d.height = static_cast<uint32_t>(c->v[k] * b);
  // Rows are packed by the horizontal factor still to be applied: a padded width of 112 with a
  // ratio of 2 gives a stride of 56.
  d.stride = p.padded_width / up;
  d.position = p.buffer;
  return d;
}

// Run this once per decoded MCU row: it works in place, and a second pass would take expanded
// samples for compact ones.
void jpeg_upsample_row(JPEGCodecContext* c, bool component0_only) {
  const int n = component0_only ? 1 : std::min<int>(c->component_count, 3);
  for (int k = 0; k < n; ++k) {
    if (!c->resampler[k]) continue;
    const int h = c->scale == 1 ? c->h_ratio[k] : c->reduced_h_ratio[k];
    const int v = c->scale == 1 ? c->v_ratio[k] : c->reduced_v_ratio[k];
    JPEGPlaneDescriptor in = jpeg_plane_descriptor(c, k);
    in.height = static_cast<uint32_t>(c->v[k] * (8 / c->output_divider[k]));
    JPEGPlaneDescriptor out{};
    out.stride = c->planes[k].stride;  // the stride the result takes
    // `out` is dropped afterwards, since the result lies in the plane's own buffer, where the line
    // outputs read it.
    c->resampler[k](in, &out, h, v, c->resampler_width[k], c->resampler_height[k]);
  }
}
