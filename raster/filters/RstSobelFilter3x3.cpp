/*
 * Computes a 3x3 Sobel gradient in one direction over raw single-sample images and writes one byte
 * per pixel. The creates check the format, widen 1-bit input to bytes and build the filter on the
 * result. Each read then advances the three-row window and passes its rows to gradient_row, which
 * takes the absolute weighted difference of two opposite sides and caps it at 255.
 */
#include "raster/filters/RstSobelFilter3x3.h"

#include <new>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr RstFilterWindow kWindow{3, 3, 1, 1};

bool format_ok(const RstHeader& h) {
  // Colour-mapped input is refused because its samples are indexes, whose differences say nothing
  // about brightness.
  return (h.bits_per_sample == 1 || h.bits_per_sample == 8) && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.line_fits();
}

inline int magnitude(int v) { return v < 0 ? -v : v; }
// The weights 1, 2, 1 add up to 4, so a gradient can reach 4 * 255 = 1020 and needs the cap. The
// lower end needs none, as magnitude has removed the sign.
inline uint8_t saturate(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

}  // namespace

RstSobelFilter3x3::RstSobelFilter3x3(RstRead* input) : RstFilter<1>(input, kWindow, nullptr) {}

template <class Filter>
RstRead* RstSobelFilter3x3::create_direction(RstRead* input, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (!format_ok(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // Input that already has 8 bits comes back as the same pointer, which the test below uses to
  // avoid ending the caller's own node on failure.
  RstRead* bytes = RstConvertBits1To8::create(input, 0, 255);
  if (!bytes) return nullptr;
  // The widening stage made here is ended again when the filter fails.
  RstNodeHolder<RstRead> widened(bytes != input ? bytes : nullptr);
  RstRead* node = rst_create_end(new (std::nothrow) Filter(bytes), guard);
  // From here the filter holds the widening stage as its input, so the holder must not end it.
  if (node) widened.release();
  return node;
}

RstRead* RstSobelFilter3x3::create(RstRead* input, char direction) {
  constexpr const char* kText = "RstSobelFilter3x3::create()";
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!format_ok(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // The number 1 selects horizontal, not the character '1'; any other value gives vertical.
  RstRead* node = direction == 1 ? RstSobelFilter3x3Horizontal::create(input)
                                 : RstSobelFilter3x3Vertical::create(input);
  return rst_create_end_inner(node, guard);
}

unsigned RstSobelFilter3x3::read(void* line) {
  // The rows may be used only after advance has succeeded; at the end of the image the caller's
  // line is left untouched.
  if (!advance()) return 0;
  gradient_row(row(0), row(1), row(2), static_cast<uint8_t*>(line), width_);
  return width_;
}

RstRead* RstSobelFilter3x3Horizontal::create(RstRead* input) {
  return create_direction<RstSobelFilter3x3Horizontal>(input,
                                                       "RstSobelFilter3x3Horizontal::create()");
}

// The middle row has weight 0 and is not used. The result is not capped: rows of 255 above 0 give
// 1020.
int RstSobelFilter3x3Horizontal::gradient(const uint8_t* t, const uint8_t*, const uint8_t* b) {
  return magnitude((t[0] + 2 * t[1] + t[2]) - (b[0] + 2 * b[1] + b[2]));
}

void RstSobelFilter3x3Horizontal::gradient_row(const uint8_t* t, const uint8_t*, const uint8_t* b,
                                               uint8_t* out, uint32_t width) {
  // Same formula as gradient, capped, and the two must be kept in step. It reads up to column x +
  // 2, so each row must hold width + 2 bytes.
  for (uint32_t x = 0; x < width; ++x) {
    out[x] =
        saturate(magnitude((t[x] + 2 * t[x + 1] + t[x + 2]) - (b[x] + 2 * b[x + 1] + b[x + 2])));
  }
}

RstRead* RstSobelFilter3x3Vertical::create(RstRead* input) {
  return create_direction<RstSobelFilter3x3Vertical>(input, "RstSobelFilter3x3Vertical::create()");
}

int RstSobelFilter3x3Vertical::gradient(const uint8_t* t, const uint8_t* m, const uint8_t* b) {
  return magnitude((t[0] + 2 * m[0] + b[0]) - (t[2] + 2 * m[2] + b[2]));
}

void RstSobelFilter3x3Vertical::gradient_row(const uint8_t* t, const uint8_t* m, const uint8_t* b,
                                             uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    // Left column minus right column: 0 on the left and 100 on the right gives -400, so 400, which
    // is stored as 255.
    out[x] = saturate(magnitude((t[x] + 2 * m[x] + b[x]) - (t[x + 2] + 2 * m[x + 2] + b[x + 2])));
  }
}
