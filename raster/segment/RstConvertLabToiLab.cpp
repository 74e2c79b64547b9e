/*
 * Flips the first of every three bytes in a line, in place. create() accepts only a suitable page
 * and stores its line size; read() lets the input write into the caller's line and then inverts
 * lightness there, so no buffer is needed.
 */
#include "raster/segment/RstConvertLabToiLab.h"

#include <array>
#include <cstring>
#include <new>

#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/segment/RstLayerStages.h"

namespace {
constexpr const char* kText = "RstConvertLabToiLab::create()";
}  // namespace

bool rst_lab_page(const RstHeader& h) {
  return rst_plain_8bit(h, 3) && h.color_type && h.color_type->is_lab();
}

RstRead* RstConvertLabToiLab::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!rst_lab_page(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertLabToiLab(input, input->line_bytes()), guard);
}

unsigned RstConvertLabToiLab::read(void* line) {
  if (link()->read(line) != line_bytes_) return 0;
  uint8_t* p = static_cast<uint8_t*>(line);
  // Eight pixels (24 bytes, three words) at a time: each word XORed with
  // the bytes of its third of the L pattern.
  static const std::array<uint64_t, 3> kLightness = [] {
    uint8_t pattern[24] = {};
    // Built as bytes and copied into words, so the mask fits either byte order. 24 bytes are whole
    // pixels and whole words, so every block starts at an L byte.
    for (uint32_t i = 0; i < 24; i += 3) pattern[i] = 0xFF;
    std::array<uint64_t, 3> words{};
    std::memcpy(words.data(), pattern, sizeof pattern);
    return words;
  }();
  uint32_t i = 0;
  for (; line_bytes_ - i >= 24; i += 24) {
    for (uint32_t k = 0; k < 3; ++k) {
      uint64_t word;
      std::memcpy(&word, p + i + 8 * k, 8);
      word ^= kLightness[k];
      std::memcpy(p + i + 8 * k, &word, 8);
    }
  }
  // The rest, under eight pixels: a 30-byte line has bytes 24 and 27 left.
  for (; i < line_bytes_; i += 3) p[i] = static_cast<uint8_t>(~p[i]);
  return line_bytes_;
}
