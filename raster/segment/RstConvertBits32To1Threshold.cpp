/*
 * Converts a line of 32-bit labels to one bit per pixel by an unsigned "greater than" test, as
 * packed bytes or as run pairs. Both nodes are built through the shared make(), which checks the
 * input's header before constructing one. initiate() then takes the sizes and allocates the line
 * buffer, and each read() pulls one input line into that buffer and converts it into the caller's
 * line. read() relies on initiate() having succeeded, because the buffer and the size fields are
 * set there.
 */
#include "raster/segment/RstConvertBits32To1Threshold.h"

#include <algorithm>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstConvertBits32To1ThresholdCommon::RstConvertBits32To1ThresholdCommon(
    RstRead* input, uint32_t threshold, const RstColorType* color_type, int32_t encode_type)
    : RstProcess(input),
      threshold_(threshold),
      color_type_(color_type),
      encode_type_(encode_type) {}

RstConvertBits32To1ThresholdCommon::~RstConvertBits32To1ThresholdCommon() = default;

void RstConvertBits32To1ThresholdCommon::header(RstHeader& header) {
  // The input fills in the header first; done last, it would overwrite the three fields set here.
  link()->header(header);
  header.bits_per_sample = 1;
  header.color_type = color_type_;
  header.encode_type = encode_type_;
}

template <class Node>
RstRead* RstConvertBits32To1ThresholdCommon::make(RstRead* input, uint32_t threshold,
                                                  const RstColorType* color_type,
                                                  int32_t input_encode_type, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  // Computed in 64 bits: in 32 bits a width of 1073741824 times 4 would wrap to 0 and pass the
  // limit below.
  const uint64_t in_line =
      input_encode_type == RstEncodeType::kRaw ? uint64_t{h.width} * 4 : rle_line_n_bytes(h.width);
  if (h.bits_per_sample != 32 || h.samples_per_pixel != 1 || h.colormap ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != input_encode_type ||
      h.width == 0 || in_line > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The nodes' constructors are protected; this base class is a friend of both so that it can
  // construct them here.
  return rst_create_end(new (std::nothrow) Node(input, threshold, color_type), guard);
}

void RstConvertBits32To1ThresholdCommon::take_input_sizes() {
  width_ = RstHeader(*link()).width;
  input_line_bytes_ = link()->line_bytes();
}

// Raw lines.

RstConvertBits32To1Threshold::RstConvertBits32To1Threshold(RstRead* input, uint32_t threshold,
                                                           const RstColorType* color_type)
    : RstConvertBits32To1ThresholdCommon(input, threshold, color_type, RstEncodeType::kRaw) {}

RstConvertBits32To1Threshold::~RstConvertBits32To1Threshold() = default;

RstRead* RstConvertBits32To1Threshold::create(RstRead* input, uint32_t threshold,
                                              const RstColorType* color_type) {
  return make<RstConvertBits32To1Threshold>(input, threshold, color_type, RstEncodeType::kRaw,
                                            "RstConvertBits32To1Threshold::create()");
}

bool RstConvertBits32To1Threshold::initiate() {
  take_input_sizes();
  line_bytes_ = (width_ + 7) / 8;
  const uint64_t padded = uint64_t{line_bytes_} * 8;
  // The buffer must hold the whole input line and also the padding that read() clears. Width 10
  // needs 10 values for the 40 input bytes but 16 for two full output bytes, so 16 are allocated.
  const uint64_t values = std::max<uint64_t>(padded, (uint64_t{input_line_bytes_} + 3) / 4);
  labels_.reset(new (std::nothrow) uint32_t[values]());
  if (!labels_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits32To1Threshold::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits32To1Threshold::read(void* line) {
  const unsigned n = link()->read(labels_.get());
  // Only a line that has both the announced length and four bytes per pixel is converted; anything
  // else ends the image before stale values are used.
  if (n != input_line_bytes_ || n != uint64_t{width_} * 4) return 0;
  // The values past the width give clear bits in the last byte.
  std::fill(labels_.get() + width_, labels_.get() + uint64_t{line_bytes_} * 8, 0u);
  const uint32_t t = threshold_;
  const uint32_t* v = labels_.get();
  uint8_t* out = static_cast<uint8_t*>(line);
  // Eight labels make one byte, the leftmost in bit 7. At threshold 0 the labels 0 1 0 2 3 0 0 9
  // give 01011001, or 0x59.
  for (uint32_t i = 0; i < line_bytes_; ++i, v += 8) {
    out[i] =
        static_cast<uint8_t>((v[0] > t) << 7 | (v[1] > t) << 6 | (v[2] > t) << 5 | (v[3] > t) << 4 |
                             (v[4] > t) << 3 | (v[5] > t) << 2 | (v[6] > t) << 1 | (v[7] > t));
  }
  return line_bytes_;
}

// Run-length lines.

RstConvertBits32To1ThresholdRLE::RstConvertBits32To1ThresholdRLE(RstRead* input, uint32_t threshold,
                                                                 const RstColorType* color_type)
    : RstConvertBits32To1ThresholdCommon(input, threshold, color_type, RstEncodeType::kRunLength) {}

RstConvertBits32To1ThresholdRLE::~RstConvertBits32To1ThresholdRLE() = default;

RstRead* RstConvertBits32To1ThresholdRLE::create(RstRead* input, uint32_t threshold,
                                                 const RstColorType* color_type) {
  // The input type checked here is kRunLengthN, with labels, while the constructor sets
  // kRunLength, without them, for the output.
  return make<RstConvertBits32To1ThresholdRLE>(input, threshold, color_type,
                                               RstEncodeType::kRunLengthN,
                                               "RstConvertBits32To1ThresholdRLE::create()");
}

bool RstConvertBits32To1ThresholdRLE::initiate() {
  take_input_sizes();
  line_bytes_ = static_cast<uint32_t>(rle_line_bytes(width_));
  // Rounds up to whole records of 12 bytes, so 25 bytes get room for 3, and keeps at least one.
  const uint64_t records = std::max<uint64_t>((uint64_t{input_line_bytes_} + 11) / 12, 1);
  runs_.reset(new (std::nothrow) RstRLERunN[records]);
  if (!runs_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits32To1ThresholdRLE::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits32To1ThresholdRLE::read(void* line) {
  const unsigned n = link()->read(runs_.get());
  if (n == 0) return 0;
  // The input's records read checked, so that a malformed line never makes
  // more pairs than a line of the width holds: runs left inside the line,
  // ascending and apart, and those that touch joined.
  const uint32_t records = std::min(n, input_line_bytes_) / sizeof(RstRLERunN);
  RstRLELineN in(runs_.get(), records, records);
  int32_t* out = static_cast<int32_t*>(line);
  int32_t* pairs = out;
  RstRLERunN run;
  while (in.next_checked(run, width_)) {
    if (run.get<uint32_t>() <= threshold_) continue;
    // Labels are not compared, since runs of different labels look the same in one bit. Runs 0-4,
    // 5-7 and 9-9 become 0-7 and 9-9: 5 follows 4 directly, 9 does not follow 7. Joining leaves a
    // gap between pairs, so 16 pixels make at most 8 pairs and the output stays within
    // line_bytes_.
    if (pairs != out && run.first == pairs[-1] + 1) {
      pairs[-1] = run.last;
      continue;
    }
    *pairs++ = run.first;
    *pairs++ = run.last;
  }
  *pairs++ = kRLEEnd;
  *pairs++ = kRLEEnd;
  // The end pair is counted, so a line without kept runs still returns 8 bytes and differs from
  // the 0 that ends the image.
  return static_cast<unsigned>((pairs - out) * sizeof(int32_t));
}
