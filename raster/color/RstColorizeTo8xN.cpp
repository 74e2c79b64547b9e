/*
 * Expands packed 1-bit lines to one byte per pixel. initiate() settles the two output values,
 * sizes the line buffer and loads the table, so it has to succeed before read() is called. read()
 * then pulls one packed line from the linked input into the buffer and expands it into the
 * caller's line.
 */
#include "raster/color/RstColorizeTo8xN.h"

#include <algorithm>
#include <new>

#include "raster/color/RstPixelColorUInt.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

std::vector<std::uint8_t> RstColorizeTo8xN<1>::black_pixel(const RstColorType* type) {
  return RstPixelColorUInt::black(type);
}

std::vector<std::uint8_t> RstColorizeTo8xN<1>::white_pixel(const RstColorType* type) {
  return RstPixelColorUInt::white(type);
}

bool RstColorizeTo8xN<1>::accepts(const RstHeader& input) {
  // The width limit is on the output: a pixel grows from one bit to one byte, so the width becomes
  // the line size.
  return input.encode_type == RstEncodeType::kRaw && input.bits_per_sample == 1 &&
         input.samples_per_pixel == 1 && input.sample_format == RstSampleFormat::kUnsigned &&
         input.width <= RstHeader::kMaxLineBytes;
}

// An input without a colour type counts as not gray.
bool RstColorizeTo8xN<1>::input_is_gray() {
  const RstColorType* type = RstHeader(*link()).color_type;
  return type && type->is_gray();
}

void RstColorizeTo8xN<1>::header(RstHeader& header) {
  // The input fills the header first; the lines below then replace what the expansion changes.
  link()->header(header);
  header.bits_per_sample = 8;
  header.samples_per_pixel = 1;
  header.colormap.reset();
  header.color_type = color_type_;
}

bool RstColorizeTo8xN<1>::initiate() {
  const bool gray = input_is_gray();
  const auto channels = static_cast<std::size_t>(color_type_->channels());
  // Given values are kept as they are, so a derived class can pass a single index byte; the length
  // check covers defaults only.
  if (zero_value_.empty()) {
    zero_value_ = gray ? black_pixel(color_type_) : white_pixel(color_type_);
    if (zero_value_.size() != channels) {
      rst_report(RST_STATUS_BAD_ARGUMENT, "RstColorizeTo8xN::initiate()");
      return false;
    }
  }
  if (one_value_.empty()) {
    one_value_ = gray ? white_pixel(color_type_) : black_pixel(color_type_);
    if (one_value_.size() != channels) {
      rst_report(RST_STATUS_BAD_ARGUMENT, "RstColorizeTo8xN::initiate()");
      return false;
    }
  }
  width_ = RstHeader(*link()).width;  // fits: checked by accepts()
  input_line_bytes_ = link()->line_bytes();
  // The expansion reads (width + 7) / 8 bytes whatever the input's line size.
  const std::size_t bytes =
      std::max<std::size_t>({input_line_bytes_, (std::size_t{width_} + 7) / 8, 1});
  // Zeroed, and at least one byte long even for an empty line. Width 10 needs (10 + 7) / 8 = 2
  // bytes.
  line_buffer_.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!line_buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstColorizeTo8xN::initiate()");
    return false;
  }
  table_.assign(zero_value_.front(), one_value_.front());
  return true;
}

unsigned RstColorizeTo8xN<1>::read(void* line) {
  // A short line counts as the end of the image and leaves the caller's buffer untouched.
  if (link()->read(line_buffer_.get()) != input_line_bytes_) return 0;
  table_.expand(line_buffer_.get(), static_cast<std::uint8_t*>(line), width_);
  return width_;
}
