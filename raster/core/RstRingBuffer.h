// The window of input lines a neighbourhood filter works on: for each output
// line, `height` complete lines around the current input line, each widened
// by margins left and right, with lines synthesised above the first and
// below the last input line, so the filter never tests for image edges.
// The window slides down one line per advance() by rotating line pointers.
//
// Line layout: (image width + window width - 1) x channels bytes; the input
// line stands at centre_x x channels. Window line centre_y holds the input
// line of the current output line. The input is not owned and never ended.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstRead.h"

struct RstRingBufferSpec {
  uint32_t width;     // window width in pixels
  uint32_t height;    // window height in lines
  uint32_t centre_x;  // column of the output pixel in the window
  uint32_t centre_y;  // line of the output pixel in the window
};

class RstRingBuffer {
 public:
  virtual ~RstRingBuffer() = default;
  RstRingBuffer(const RstRingBuffer&) = delete;
  RstRingBuffer& operator=(const RstRingBuffer&) = delete;

  // The first call fills the window for the first output line, every later
  // call slides it down one line. False when an input line could not be read
  // or the buffer has no lines (its construction failed).
  virtual bool advance() = 0;
  // Forgets the lines read: the next advance() fills the window from the
  // input's next line, which the caller has set back to the first (reset).
  void restart() { lines_read_ = 0; }

  // False when construction failed; such a buffer has no lines.
  bool valid() const { return lines_ != nullptr; }
  // The window, top line first (spec().height lines).
  uint8_t* const* lines() const { return lines_.get(); }
  uint8_t* line(uint32_t k) const { return lines_[k]; }
  uint32_t line_length() const { return line_length_; }
  uint32_t lines_read() const { return lines_read_; }
  uint32_t image_width() const { return image_width_; }
  uint32_t image_height() const { return image_height_; }
  uint32_t channels() const { return channels_; }
  const RstRingBufferSpec& spec() const { return spec_; }

 protected:
  // Input of other than 8 bits per sample, of no samples, or whose lines are not
  // width x samples bytes: -3. A window of no pixels, or a centre outside
  // it: -2. Storage that cannot be had: -1. Each leaves the buffer without
  // lines.
  RstRingBuffer(RstRead* input, const RstRingBufferSpec& spec);

  // Gives up the lines, for a derived buffer whose own construction failed:
  // the buffer is then not valid, like one whose lines could not be had.
  void release_lines() {
    lines_.reset();
    line_store_.reset();
  }
  // Reads the next input line into window line k; false when the read fails.
  bool read_into(uint32_t k);
  // Moves line 0 to the bottom and every other line up one place.
  void rotate();
  // Copies line `from` over line `to`.
  void copy_line(uint32_t from, uint32_t to) const;
  // Writes `count` copies of the pixel at `pixel` from `to` on.
  void repeat_pixel(uint8_t* to, const uint8_t* pixel, uint64_t count) const;
  bool more_input() const { return lines_read_ < image_height_; }
  uint32_t input_offset() const { return spec_.centre_x * channels_; }

 private:
  uint32_t lines_read_ = 0;
  std::unique_ptr<uint8_t*[]> lines_;
  uint32_t image_width_ = 0;
  uint32_t image_height_ = 0;
  uint32_t channels_ = 0;
  std::unique_ptr<uint8_t[]> line_store_;
  RstRead* input_;
  RstRingBufferSpec spec_;
  uint32_t line_length_ = 0;
  uint32_t input_bytes_ = 0;
};

// Margins and lines beyond the image hold one constant pixel.
class RstRingBufferConstantFill : public RstRingBuffer {
 public:
  // `fill` is one pixel: `channels` bytes, copied. A null `fill` (-2) or a
  // copy that cannot be had (-1) leaves the buffer not valid.
  RstRingBufferConstantFill(RstRead* input, const RstRingBufferSpec& spec, const void* fill);
  bool advance() override;

 private:
  void fill_line(uint32_t k) const;

  std::unique_ptr<uint8_t[]> fill_pixel_;
};

// Margins and lines beyond the image repeat the outermost image pixels.
class RstRingBufferOutlineCopy : public RstRingBuffer {
 public:
  RstRingBufferOutlineCopy(RstRead* input, const RstRingBufferSpec& spec)
      : RstRingBuffer(input, spec) {}
  bool advance() override;

 private:
  // Reads the next input line into line k and extends its edge pixels.
  bool read_extended(uint32_t k);
};
