/*
 * Scales the height by averaging the source lines under each target line's span.
 * RstScaleHeightPP::create chooses between the enlarging node, the reducing node and the plain
 * integer mean. In both nodes position_ is the start of the span in 1/4096 of a source line, and
 * lines_read_ tells which source line the input delivers next. What a span leaves unused of its
 * last source line is kept, as the line itself in PPE and as weighted sums in PPR, since the input
 * is only read forwards.
 */
#include "raster/geometry/RstScaleHeightPP.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeightIAR.h"

namespace {

// The create of one direction of change: `enlarge` for PPE, else PPR.
template <class Make>
RstRead* create_variant(RstRead* node, uint32_t height, bool enlarge, const char* text, Make make) {
  return rst_scale_create(
      node, height, text, [&](const RstHeader& h) { return h.height == height; },
      [&](const RstHeader& h) {
        if (enlarge ? h.height > height : h.height < height) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (h.colormap || h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
            !rst_scale_rows_fit(node, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height) ||
            !rst_scale_projection_step_ok(h.height, height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleHeightPP::create(RstRead* input, uint32_t height) {
  static const char* const kText = "RstScaleHeightPP::create()";
  return rst_scale_create(
      input, height, kText, [&](const RstHeader& h) { return h.height == height; },
      [&](const RstHeader& h) {
        if (h.height < height) return RstScaleHeightPPE::create(input, height);
        // From height 100, a target of 25 divides exactly and takes the mean of 4 lines; a target
        // of 30 needs partial lines.
        if (h.height % height != 0) return RstScaleHeightPPR::create(input, height);
        return RstScaleHeightIAR::create(input, h.height / height);
      });
}

RstRead* RstScaleHeightPPE::create(RstRead* input, uint32_t height) {
  return create_variant(input, height, true, "RstScaleHeightPPE::create()",
                        [&] { return new (std::nothrow) RstScaleHeightPPE(input, height); });
}

RstRead* RstScaleHeightPPR::create(RstRead* input, uint32_t height) {
  return create_variant(input, height, false, "RstScaleHeightPPR::create()",
                        [&] { return new (std::nothrow) RstScaleHeightPPR(input, height); });
}

RstScaleHeightPP::RstScaleHeightPP(RstRead* input, uint32_t height)
    : RstScaleHeight(input, height) {
  RstScaleHeightPP::prime_window();
  // The mean divides by the step, so prime_window has to run first.
  mean_ = RstScaleMean(step_);
}

void RstScaleHeightPP::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = 0;
}

bool RstScaleHeightPPE::initiate() {
  held_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!held_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightPPE::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleHeightPPE::read(void* line) {
  if (!deliver()) return 0;
  const uint32_t n = line_bytes_;
  const auto p = static_cast<uint32_t>(position_);
  const uint32_t e = p + step_;
  const uint32_t first = p >> 12;
  auto* out = static_cast<uint8_t*>(line);
  uint8_t* held = held_.get();
  // The held line is source line lines_read - 1; fetch line `first` when the
  // span has moved past it.
  if (first >= lines_read_) {
    if (first > lines_read_) lines_read_ += link()->skip(first - lines_read_);
    if (first != lines_read_ || link()->read(held) != n) return 0;
    ++lines_read_;
  }
  // When the span ends exactly on a line boundary the next line has no share. Reading it anyway
  // could ask for a line past the bottom: H = 1 and h = 2 give e = 4096 for the second target
  // line.
  if (first < (e >> 12) && (e & 4095) != 0) {
    // The span crosses into the next source line: read it, blend, and keep
    // it as the line the next target line starts on.
    if (link()->read(out) != n) return 0;
    ++lines_read_;
    const uint32_t upper = ((first + 1) << 12) - p;
    const uint32_t lower = step_ - upper;
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t next = out[k];
      out[k] = static_cast<uint8_t>(mean_(upper * held[k] + lower * next));
      held[k] = next;
    }
  } else {
    std::memcpy(out, held, n);
  }
  position_ += static_cast<int32_t>(step_);
  return n;
}

bool RstScaleHeightPPR::initiate() {
  sums_.reset(new (std::nothrow) uint32_t[line_bytes_]);
  if (!sums_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightPPR::initiate()");
    return false;
  }
  return true;
}

void RstScaleHeightPPR::prime_window() {
  RstScaleHeightPP::prime_window();
  // A share left from an earlier pass must not enter the first target line.
  carried_ = false;
}

unsigned RstScaleHeightPPR::read(void* line) {
  if (!deliver()) return 0;
  const uint32_t n = line_bytes_;
  const auto p = static_cast<uint32_t>(position_);
  const uint32_t e = p + step_;
  const uint32_t last = e >> 12;
  const uint32_t tail = e & 4095;
  auto* out = static_cast<uint8_t*>(line);
  uint32_t* sums = sums_.get();
  // A carried share is source line p >> 12, already read; the whole lines
  // follow it. A reduction covers at least one source line, so the sums are
  // started before the last partial line is added.
  uint32_t next = (p >> 12) + (carried_ ? 1 : 0);
  if (next > lines_read_) lines_read_ += link()->skip(next - lines_read_);
  if (next != lines_read_) return 0;
  // Without a carried share the first whole line overwrites the sums instead of adding to stale
  // ones.
  bool started = carried_;
  for (; next < last; ++next) {
    if (link()->read(out) != n) return 0;
    ++lines_read_;
    if (started) {
      for (uint32_t k = 0; k < n; ++k) sums[k] += uint32_t{out[k]} << 12;
    } else {
      for (uint32_t k = 0; k < n; ++k) sums[k] = uint32_t{out[k]} << 12;
      started = true;
    }
  }
  if (tail != 0) {
    if (link()->read(out) != n) return 0;
    ++lines_read_;
    const uint32_t rest = 4096 - tail;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t b = out[k];
      // The mean must be taken before sums[k] is replaced by the share of the next target line.
      out[k] = static_cast<uint8_t>(mean_(sums[k] + tail * b));
      sums[k] = rest * b;
    }
    carried_ = true;
  } else {
    for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(mean_(sums[k]));
    carried_ = false;
  }
  position_ += static_cast<int32_t>(step_);
  return n;
}
