/*
 * Slides a window of widened lines over a reader's output. The base class checks the input,
 * allocates one block for the lines and a table of pointers into it, and moves the window by
 * rotating pointers; the subclasses choose what stands in the margins and beyond the image. The
 * count of lines read steers both advance() methods: at 0 they fill the whole window, and from the
 * image height on they synthesise lines instead of reading.
 */
#include "raster/core/RstRingBuffer.h"

#include <cstring>
#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr const char* kText = "RstRingBuffer::RstRingBuffer()";
}  // namespace

RstRingBuffer::RstRingBuffer(RstRead* input, const RstRingBufferSpec& spec)
    : input_(input), spec_(spec) {
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return;
  }
  const RstHeader h(*input);
  const uint64_t row = uint64_t{h.width} * h.samples_per_pixel;
  if (h.bits_per_sample != 8 || h.samples_per_pixel == 0 || h.encode_type != RstEncodeType::kRaw ||
      input->line_bytes() != row) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return;
  }
  if (spec.width == 0 || spec.height == 0 || spec.centre_x >= spec.width ||
      spec.centre_y >= spec.height) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return;
  }
  image_width_ = h.width;
  image_height_ = h.height;
  channels_ = h.samples_per_pixel;
  input_bytes_ = static_cast<uint32_t>(row);
  // An image 100 pixels wide with 3 channels and a window width of 5 gives (100 + 4) x 3 = 312
  // bytes.
  const uint64_t length = (uint64_t{h.width} + spec.width - 1) * channels_;
  const uint64_t store = length * spec.height;
  // Sizes that no allocation can meet are refused like a failed allocation.
  if (length > RstHeader::kMaxLineBytes || store > (uint64_t{1} << 40)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return;
  }
  line_length_ = static_cast<uint32_t>(length);
  std::unique_ptr<uint8_t*[]> lines(new (std::nothrow) uint8_t*[spec.height]);
  // Not tried when the pointer table failed, so the one test below covers both allocations.
  line_store_.reset(lines ? new (std::nothrow) uint8_t[store] : nullptr);
  if (!line_store_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return;
  }
  for (uint32_t k = 0; k < spec.height; ++k) lines[k] = line_store_.get() + uint64_t{k} * length;
  // Handed over last: valid() looks at this table alone, so it must not be set before every
  // pointer is.
  lines_ = std::move(lines);
}

bool RstRingBuffer::read_into(uint32_t k) {
  // A short line counts as a failure and leaves the count of lines read as it was. The margins are
  // not touched.
  if (input_->read(lines_[k] + input_offset()) != input_bytes_) return false;
  ++lines_read_;
  return true;
}

// No pixels move: the new bottom line still holds the bytes of the old top line until advance()
// overwrites them.
void RstRingBuffer::rotate() {
  const uint32_t h = spec_.height;
  if (h < 2) return;
  uint8_t* top = lines_[0];
  std::memmove(&lines_[0], &lines_[1], sizeof(uint8_t*) * (h - 1));
  lines_[h - 1] = top;
}

void RstRingBuffer::copy_line(uint32_t from, uint32_t to) const {
  if (from != to) std::memcpy(lines_[to], lines_[from], line_length_);
}

void RstRingBuffer::repeat_pixel(uint8_t* to, const uint8_t* pixel, uint64_t count) const {
  switch (channels_) {
    case 1:
      std::memset(to, *pixel, count);
      return;
    case 3:
      for (uint64_t i = 0; i < count; ++i, to += 3) std::memcpy(to, pixel, 3);
      return;
    case 4:
      for (uint64_t i = 0; i < count; ++i, to += 4) std::memcpy(to, pixel, 4);
      return;
    default:
      for (uint64_t i = 0; i < count; ++i) {
        for (uint32_t c = 0; c < channels_; ++c) *to++ = pixel[c];
      }
  }
}

RstRingBufferConstantFill::RstRingBufferConstantFill(RstRead* input, const RstRingBufferSpec& spec,
                                                     const void* fill)
    : RstRingBuffer(input, spec) {
  if (!valid()) return;
  fill_pixel_.reset(new (std::nothrow) uint8_t[channels() == 0 ? 1 : channels()]);
  if (!fill_pixel_ || !fill) {
    rst_report(fill ? RST_STATUS_NO_MEMORY : RST_STATUS_BAD_ARGUMENT,
               "RstRingBufferConstantFill::RstRingBufferConstantFill()");
    fill_pixel_.reset();
    release_lines();
    return;
  }
  std::memcpy(fill_pixel_.get(), fill, channels());
}

void RstRingBufferConstantFill::fill_line(uint32_t k) const {
  if (channels() == 0) return;
  repeat_pixel(line(k), fill_pixel_.get(), line_length() / channels());
}

bool RstRingBufferConstantFill::advance() {
  if (!valid()) return false;
  const RstRingBufferSpec& s = spec();
  if (lines_read() == 0) {
    fill_line(0);
    for (uint32_t k = 1; k < s.height; ++k) copy_line(0, k);
    // Margins already hold the fill pixel; reads write the middle only.
    for (uint32_t k = s.centre_y; k < s.height && more_input(); ++k) {
      if (!read_into(k)) return false;
    }
    return true;
  }
  rotate();
  const uint32_t bottom = s.height - 1;
  // The recycled line was either read into or filled, so its margins still hold the fill pixel and
  // only the middle needs reading.
  if (more_input()) return read_into(bottom);
  fill_line(bottom);
  return true;
}

bool RstRingBufferOutlineCopy::read_extended(uint32_t k) {
  if (!read_into(k)) return false;
  // Without pixels there is no edge to repeat, and image_width() - 1 below would wrap.
  if (image_width() == 0) return true;
  const uint32_t n = channels();
  uint8_t* l = line(k);
  const uint32_t first = input_offset();
  // For width 100, 3 channels, window width 5 and centre_x 2, `first` is 6 and `last` is 6 + 99 x
  // 3 = 303; the right margin starts at 306 and takes 5 - 1 - 2 = 2 pixels, up to 312.
  const uint64_t last = first + uint64_t{image_width() - 1} * n;
  repeat_pixel(l, l + first, spec().centre_x);
  repeat_pixel(l + last + n, l + last, spec().width - 1 - spec().centre_x);
  return true;
}

bool RstRingBufferOutlineCopy::advance() {
  if (!valid()) return false;
  const RstRingBufferSpec& s = spec();
  if (lines_read() == 0) {
    // An image without lines fails here, as there is nothing to repeat.
    if (!more_input() || !read_extended(0)) return false;
    // The first image line must also stand at centre_y. With height 5, centre_y 2 and image lines
    // A and B, the window becomes A A A B B, and the next advance() makes it A A B B B.
    for (uint32_t k = 1; k <= s.centre_y; ++k) copy_line(0, k);
    for (uint32_t k = s.centre_y + 1; k < s.height; ++k) {
      if (more_input()) {
        if (!read_extended(k)) return false;
      } else {
        copy_line(k - 1, k);
      }
    }
    return true;
  }
  rotate();
  const uint32_t bottom = s.height - 1;
  if (more_input()) return read_extended(bottom);
  // Below the image the last line repeats; a window of one line keeps it.
  if (bottom > 0) copy_line(bottom - 1, bottom);
  return true;
}
