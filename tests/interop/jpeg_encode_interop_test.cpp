// Our JPEG encoder against libjpeg: a grey page and an RGB page (converted
// to YCbCr by the encoder, chrominance averaged to 4:2:0) are encoded at
// three qualities, and every block's quantised coefficients, as libjpeg's
// jpeg_read_coefficients() reads them back from the stream, equal what the
// written steps give for that block, computed apart from the library: the
// colour conversion, edge replication and 2 x 2 average here, then the level
// shift, the integer forward DCT (rows, then columns, rounded after each
// pass) and the division by the stream's quantisation table with rounding
// to the nearest, halves away from zero, as the test kit writes them out.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "raster/jpeg/codec/testing/JPEGWrittenSteps.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A page with smooth gradients, noise and sharp-edged boxes, so that the
// blocks hold small and large coefficients of every frequency.
Bytes page_samples(uint32_t width, uint32_t height, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size_t{width} * height * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int k = 0; k < channels; ++k) {
        int v = static_cast<int>((x * (3 + k) + y * (5 - k)) % 256);
        v += static_cast<int>(rng() % 41) - 20;
        if ((x / 37 + y / 23 + static_cast<uint32_t>(k)) % 5 == 0) v = (x + y) % 2 ? 255 : 0;
        if ((x / 61) % 4 == 1 && (y / 45) % 3 == 2) v = 40 * k + 30;
        out[(size_t{y} * width + x) * channels + k] = static_cast<uint8_t>(v < 0     ? 0
                                                                           : v > 255 ? 255
                                                                                     : v);
      }
    }
  }
  return out;
}

// Encodes the page with our encoder: grey (one component) or RGB converted
// by the encoder to YCbCr at 4:2:0 with averaged chrominance.
Bytes encode(const Bytes& pixels, uint32_t width, uint32_t height, bool rgb, int quality) {
  Bytes out(pixels.size() * 2 + 65536);
  ByteArrayOutputStorage storage(out.data(), static_cast<int64_t>(out.size()));
  LiranoStream* s = rstCreateStreamByLiranoOutputStorage(&storage);
  TamselObject* e = rstCreateJPEGEncoder(s, nullptr, kJPEGKindJFIF, 0, 1, 0, rgb ? 1 : 0);
  JPEGEncoderHeader h;
  h.width = width;
  h.height = height;
  const uint32_t channels = rgb ? 3 : 1;
  h.format = (channels * 8) << 16 | (rgb ? 0x08 : 0x48);
  h.x_resolution = h.y_resolution = 300;
  h.quality = -quality;
  if (rgb) h.h_ratio[1] = h.h_ratio[2] = h.v_ratio[1] = h.v_ratio[2] = 2;
  EXPECT_EQ(e->header(e, &h), 1);
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_GT(e->line(e, const_cast<uint8_t*>(&pixels[size_t{y} * width * channels])), 0) << y;
  }
  EXPECT_GT(rst_tamsel_destroy(e), 0);
  s->close(s);
  out.resize(static_cast<size_t>(storage.size()));
  return out;
}

// One component's samples as the encoder codes them: `width` x `height`,
// already extended to whole MCUs.
struct Plane {
  uint32_t width = 0, height = 0;
  Bytes samples;
  uint8_t at(uint32_t x, uint32_t y) const { return samples[size_t{y} * width + x]; }
};

// The page's component k (grey: the samples; RGB: JFIF's YCbCr in 16-bit
// fixed point, each output rounded, Cb and Cr with half less one), extended
// to `padded_width` x `padded_height` by repeating the last sample of each
// line and then the last line.
Plane component_plane(const Bytes& pixels, uint32_t width, uint32_t height, bool rgb, int k,
                      uint32_t padded_width, uint32_t padded_height) {
  Plane p{padded_width, padded_height, Bytes(size_t{padded_width} * padded_height)};
  for (uint32_t y = 0; y < padded_height; ++y) {
    for (uint32_t x = 0; x < padded_width; ++x) {
      const uint32_t sx = std::min(x, width - 1), sy = std::min(y, height - 1);
      uint8_t v;
      if (!rgb) {
        v = pixels[size_t{sy} * width + sx];
      } else {
        const uint8_t* px = &pixels[(size_t{sy} * width + sx) * 3];
        const int32_t r = px[0], g = px[1], b = px[2];
        int32_t sum;
        if (k == 0) {
          sum = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
        } else if (k == 1) {
          sum = (-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16;
        } else {
          sum = (32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16;
        }
        v = static_cast<uint8_t>(sum);
      }
      p.samples[size_t{y} * padded_width + x] = v;
    }
  }
  return p;
}

// The average of each 2 x 2 block of samples, the sum shifted right by 2.
Plane average_2x2(const Plane& in) {
  Plane p{in.width / 2, in.height / 2, Bytes(size_t{in.width / 2} * (in.height / 2))};
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const int sum = in.at(2 * x, 2 * y) + in.at(2 * x + 1, 2 * y) + in.at(2 * x, 2 * y + 1) +
                      in.at(2 * x + 1, 2 * y + 1);
      p.samples[size_t{y} * p.width + x] = static_cast<uint8_t>(sum >> 2);
    }
  }
  return p;
}

// The quantised coefficients of block (bx, by) of a plane, natural order.
std::array<int32_t, 64> quantised_block(const Plane& plane, uint32_t bx, uint32_t by,
                                        const uint16_t* table) {
  std::array<int32_t, 64> x, out;
  for (int i = 0; i < 64; ++i) x[i] = plane.at(8 * bx + i % 8, 8 * by + i / 8) - 128;
  const std::array<int32_t, 64> coefficients = jpeg_written_steps::fdct(x);
  for (int i = 0; i < 64; ++i) out[i] = jpeg_written_steps::quantise(coefficients[i], table[i]);
  return out;
}

// libjpeg's errors end the read through a jump back into read_and_compare().
struct JumpingErrors {
  jpeg_error_mgr pub;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jump_back(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JumpingErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->back, 1);
}

// What a read found: blocks compared, non-zero coefficients among them, the
// coefficients that differ and the first of them.
struct Comparison {
  std::string error;
  size_t blocks = 0;
  size_t nonzero = 0;
  size_t differing = 0;
  std::string difference;
};

// Reads the stream's coefficients with libjpeg and compares every block of
// every component with quantised_block() of `planes`.
void read_and_compare(const Bytes& stream, const std::vector<Plane>& planes, Comparison* out) {
  jpeg_decompress_struct cinfo{};
  JumpingErrors errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jump_back;
  if (setjmp(errors.back) != 0) {
    out->error = errors.message;
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  if (cinfo.num_components != static_cast<int>(planes.size())) {
    out->error = "component count " + std::to_string(cinfo.num_components);
  }
  for (int k = 0; k < cinfo.num_components && out->error.empty(); ++k) {
    const jpeg_component_info& comp = cinfo.comp_info[k];
    const uint16_t* table = comp.quant_table->quantval;
    for (JDIMENSION by = 0; by < comp.height_in_blocks; ++by) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                         arrays[k], by, 1, FALSE);
      for (JDIMENSION bx = 0; bx < comp.width_in_blocks; ++bx) {
        const std::array<int32_t, 64> want = quantised_block(planes[k], bx, by, table);
        ++out->blocks;
        for (int i = 0; i < 64; ++i) {
          out->nonzero += row[0][bx][i] != 0;
          if (row[0][bx][i] == want[i]) continue;
          if (out->differing++ == 0) {
            out->difference = "component " + std::to_string(k) + ", block (" + std::to_string(bx) +
                              ", " + std::to_string(by) + "), position " + std::to_string(i) +
                              ": read " + std::to_string(row[0][bx][i]) + ", written steps " +
                              std::to_string(want[i]);
          }
        }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

struct PageCase {
  const char* name;
  uint32_t width, height;
  bool rgb;
};

TEST(JPEGEncodeInterop, CoefficientsEqualWrittenSteps) {
  // The grey page fills whole blocks; the RGB page's width and height need
  // the edge replication and the last MCU row's completion.
  const PageCase pages[] = {
      {"grey 512 x 512", 512, 512, false},
      {"RGB 4:2:0 500 x 301", 500, 301, true},
  };
  for (const PageCase& page : pages) {
    const Bytes pixels = page_samples(page.width, page.height, page.rgb ? 3 : 1, 7);
    const uint32_t mcu = page.rgb ? 16 : 8;
    const uint32_t padded_width = (page.width + mcu - 1) / mcu * mcu;
    const uint32_t padded_height = (page.height + mcu - 1) / mcu * mcu;
    std::vector<Plane> planes;
    for (int k = 0; k < (page.rgb ? 3 : 1); ++k) {
      const Plane full = component_plane(pixels, page.width, page.height, page.rgb, k, padded_width,
                                         padded_height);
      planes.push_back(k == 0 ? full : average_2x2(full));
    }
    for (int quality : {50, 75, 95}) {
      SCOPED_TRACE(std::string(page.name) + ", quality " + std::to_string(quality));
      const Bytes stream = encode(pixels, page.width, page.height, page.rgb, quality);
      ASSERT_GT(stream.size(), 1000u);
      Comparison found;
      read_and_compare(stream, planes, &found);
      ASSERT_EQ(found.error, "");
      EXPECT_EQ(found.differing, 0u)
          << "of " << found.blocks * 64 << "; first: " << found.difference;
      // Every block of the image was read, and they hold real content.
      const size_t luma_blocks = size_t{(page.width + 7) / 8} * ((page.height + 7) / 8);
      const size_t chroma_blocks =
          page.rgb ? 2 * size_t{(page.width + 15) / 16} * ((page.height + 15) / 16) : 0;
      EXPECT_EQ(found.blocks, luma_blocks + chroma_blocks);
      EXPECT_GT(found.nonzero, found.blocks * 2);
    }
  }
}

}  // namespace
