/*
 * Picks one source line for each target line by stepping a 12-bit fixed-point position down the
 * source. The creates check the request and choose the enlarging or the reducing node. A read
 * counts the target line, brings the input up to the wanted line, reads it and then moves the
 * position by one step. Enlargement also keeps a copy of a line that is wanted again, because the
 * input can only move forward.
 */
#include "raster/geometry/RstScaleHeight0D.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// The create of one direction: `enlarge` takes heights above the source's,
// else below.
template <class Make>
RstRead* create_direction(RstRead* node, uint32_t height, bool enlarge, const char* text,
                          Make make) {
  // The identity test is fixed to false, so an equal height goes on to the comparison below and is
  // refused in both directions.
  return rst_scale_create(
      node, height, text, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        if (enlarge ? h.height >= height : h.height <= height) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (!rst_scale_line_blocks(h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (node->line_bytes() == 0) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleHeight0D::create(RstRead* input, uint32_t height, int anchor_top) {
  static const char* const kText = "RstScaleHeight0D::create()";
  // The identity test includes the encode type. Without it, coded input of the same height would
  // be handed back instead of refused with -3.
  return rst_scale_create(
      input, height, kText,
      [&](const RstHeader& h) { return rst_scale_line_blocks(h) && h.height == height; },
      [&](const RstHeader& h) {
        if (!rst_scale_line_blocks(h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
        }
        // Equal heights cannot get here: they were returned as the input or refused for their
        // encode type.
        return h.height < height ? RstScaleHeight0DE::create(input, height, anchor_top)
                                 : RstScaleHeight0DR::create(input, height, anchor_top);
      });
}

RstRead* RstScaleHeight0DE::create(RstRead* input, uint32_t height, int anchor_top) {
  return create_direction(input, height, true, "RstScaleHeight0DE::create()", [&] {
    return new (std::nothrow) RstScaleHeight0DE(input, height, anchor_top);
  });
}

RstRead* RstScaleHeight0DR::create(RstRead* input, uint32_t height, int anchor_top) {
  return create_direction(input, height, false, "RstScaleHeight0DR::create()", [&] {
    return new (std::nothrow) RstScaleHeight0DR(input, height, anchor_top);
  });
}

RstRead* rst_scale_height_nn(RstRead* input, uint32_t height) {
  return RstScaleHeight0D::create(input, height, 0);
}

RstScaleHeight0D::RstScaleHeight0D(RstRead* input, uint32_t height, int anchor_top)
    : RstScaleHeight(input, height), anchor_top_(anchor_top) {
  // Runs after anchor_top_ is set, which prime_window reads.
  prime_window();
}

void RstScaleHeight0D::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = anchor_top_ != 0 ? 0 : static_cast<int32_t>(step_ / 2);
}

unsigned RstScaleHeight0D::skip(unsigned n) {
  // Only the position moves. A held line stays usable: if a later target line still falls in it,
  // so did the next one, and the copy was made.
  for (unsigned k = 0; k < n; ++k) {
    if (!deliver()) return k;
    position_ += static_cast<int32_t>(step_);
  }
  return n;
}

bool RstScaleHeight0D::skip_to_position() {
  const auto want = static_cast<uint32_t>(position_ >> 12);
  if (want <= lines_read_) return true;
  const uint32_t passed = link()->skip(want - lines_read_);
  lines_read_ += passed;
  // A shorter skip means that the input ended early. The lines passed are counted all the same.
  return lines_read_ == want;
}

bool RstScaleHeight0DE::initiate() {
  // The buffer starts out unfilled. That does no harm, as lines_read_ is 0 at the start and after
  // a reset, so the first read takes the input branch.
  held_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!held_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeight0DE::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleHeight0DE::read(void* line) {
  if (!deliver()) return 0;
  if (static_cast<uint32_t>(position_ >> 12) < lines_read_) {
    // The line was read before, and kept since this target line repeats it.
    std::memcpy(line, held_.get(), held_length_);
  } else {
    if (!skip_to_position()) return 0;
    const unsigned n = link()->read(line);
    if (n == 0) return 0;
    // Bounds the copy below to the size of the held buffer.
    held_length_ = n < line_bytes_ ? n : line_bytes_;
    ++lines_read_;
    const int64_t next = int64_t{position_} + step_;
    // Looks one target line ahead, so a source line used once is not copied.
    if (static_cast<uint32_t>(next >> 12) < lines_read_) {
      std::memcpy(held_.get(), line, held_length_);
    }
  }
  position_ += static_cast<int32_t>(step_);
  return held_length_;
}

// Needs no held line: the source is taller than the target, so the step is at least 4096 and each
// target line wants a later source line than the one before.
unsigned RstScaleHeight0DR::read(void* line) {
  if (!deliver()) return 0;
  if (!skip_to_position()) return 0;
  const unsigned n = link()->read(line);
  if (n == 0) return 0;
  ++lines_read_;
  position_ += static_cast<int32_t>(step_);
  return n;
}
