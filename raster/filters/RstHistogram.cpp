/*
 * Counts the levels of 8-bit images into histograms and derives a two-tone threshold from them. A
 * counting stage runs through its whole input while it is being created, which leaves the input at
 * its end, so the first read or skip afterwards sends the input back to its first row. The
 * threshold builder sets such a stage over its input, picks the threshold from the finished counts
 * and puts the thresholding stage on top. Refused labels, indexes and inputs are reported and
 * answered with false, 0 or null.
 */
#include "raster/filters/RstHistogram.h"

#include <cmath>
#include <new>

#include "raster/color/RstReduceTone256To2Threshold.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstHistogramData::RstHistogramData(unsigned bits) {
  // The count is set last, so a refusal or a failed allocation leaves bin_count_ 0 and bins_
  // empty. With 31 bits it is 2^31, the largest power of two a uint32_t holds.
  if (bits == 0 || bits > 31) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstHistogramData");
    return;
  }
  try {
    bins_.assign(size_t{1} << bits, 0);
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstHistogramData");
    return;
  }
  bin_count_ = uint32_t{1} << bits;
}

bool RstHistogramData::add(unsigned index, int n) {
  if (index >= bins_.size()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstHistogramData::add()");
    return false;
  }
  bins_[index] += static_cast<uint32_t>(n);
  total_ += static_cast<uint32_t>(n);
  return true;
}

// Checks for 256 bins once, since every 8-bit sample then has its bin and the loop needs no test;
// with fewer bins nothing is counted or reported. For channel 1 of 3, samples starts at byte 1 and
// a stride of 3 reads bytes 1, 4, 7.
void RstHistogramData::count(const uint8_t* samples, uint32_t count, uint32_t stride) {
  if (bins_.size() < 256) return;
  uint32_t* bins = bins_.data();
  for (uint32_t i = 0; i < count; ++i) ++bins[samples[size_t{i} * stride]];
  total_ += count;
}

double RstHistogramData::mean() const {
  double s1 = 0;
  for (size_t i = 0; i < bins_.size(); ++i) s1 += static_cast<double>(uint64_t{i} * bins_[i]);
  return s1 / total_;
}

// Mean of the squares less the square of the mean: one count each at 0 and 2 gives 4 / 2 - 1 * 1 =
// 1. Without counts it is 0 / 0, not a number.
double RstHistogramData::variance() const {
  double s1 = 0;
  double s2 = 0;
  for (size_t i = 0; i < bins_.size(); ++i) {
    if (bins_[i] == 0) continue;
    s1 += static_cast<double>(uint64_t{i} * bins_[i]);
    s2 += static_cast<double>(uint64_t{i} * i) * bins_[i];
  }
  const double m = s1 / total_;
  return s2 / total_ - m * m;
}

RstHistogramDataArray::RstHistogramDataArray(int label_count, int bits)
    : label_count_(label_count < 0 ? 0 : label_count), bits_(bits) {
  resize();
}

bool RstHistogramDataArray::resize() {
  const RstHistogramData one(bits_ < 0 ? 0u : static_cast<unsigned>(bits_));
  try {
    histograms_.resize(static_cast<size_t>(label_count_), one);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return histograms_.size() == static_cast<size_t>(label_count_);
}

// Tests the histograms held, not label_count_: the constructor drops the answer of resize(), so
// after a failed allocation the vector is shorter. Refusing 0 keeps k - 1 from wrapping in the
// callers.
bool RstHistogramDataArray::holds(uint32_t k, const char* text) const {
  if (k == 0 || k > histograms_.size()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  return true;
}

double RstHistogramDataArray::mean(uint32_t k) const {
  if (!holds(k, "RstHistogramDataArray::mean()")) return 0.0;
  const RstHistogramData& h = histograms_[k - 1];
  return h.total() != 0 ? h.mean() : 0.0;
}

uint32_t RstHistogramDataArray::total(uint32_t k) const {
  return holds(k, "RstHistogramDataArray::total()") ? histograms_[k - 1].total() : 0;
}

RstHistogramData* RstHistogramDataArray::at(uint32_t k) {
  return holds(k, "RstHistogramDataArray::at()") ? &histograms_[k - 1] : nullptr;
}

bool RstHistogramDataArray::add(uint32_t k, unsigned value) {
  return holds(k, "RstHistogramDataArray::add()") && histograms_[k - 1].add(value, 1);
}

RstHistogramCore::RstHistogramCore(RstRead* input, std::vector<RstHistogramData>* histograms)
    : RstProcess(input), histograms_(histograms), line_bytes_(input->line_bytes()) {
  const RstHeader h(*input);
  bits_ = h.bits_per_sample;
  channels_ = h.samples_per_pixel;
  width_ = h.width;
  height_ = h.height;
}

bool RstHistogramCore::initiate() {
  constexpr const char* kText = "RstHistogram::initiate()";
  line_.reset(new (std::nothrow) uint8_t[std::max(line_bytes_, 1u)]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  histograms_->clear();
  try {
    histograms_->assign(channels_, RstHistogramData(bits_));
  } catch (const std::bad_alloc&) {
    histograms_->clear();
  }
  if (histograms_->size() != channels_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  for (uint32_t y = 0; y < height_; ++y) {
    if (link()->read(line_.get()) != line_bytes_) {
      histograms_->clear();
      rst_report(RST_STATUS_BAD_LINK, kText);
      return false;
    }
    count_line();
  }
  return true;
}

void RstHistogramCore::rewind() {
  if (!rewind_pending_) return;
  rewind_pending_ = false;
  link()->reset();
}

unsigned RstHistogramCore::read(void* line) {
  rewind();
  const unsigned n = link()->read(line);
  return n == line_bytes_ ? n : 0;
}

unsigned RstHistogramCore::skip(unsigned n) {
  rewind();
  return link()->skip(n);
}

RstRead* RstHistogram::create(RstRead* input, std::vector<RstHistogramData>* histograms) {
  constexpr const char* kText = "RstHistogram::create()";
  RstCreateGuard guard(input);
  if (!input || !histograms) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  // The line size must be exactly width times channels, as count_line() steps through tightly
  // packed samples; the 64-bit product cannot wrap to a size that matches by chance.
  if (h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
      h.sample_format != RstSampleFormat::kUnsigned || h.samples_per_pixel == 0 ||
      input->line_bytes() != uint64_t{h.width} * h.samples_per_pixel) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstHistogram(input, histograms), guard);
}

void RstHistogram::count_line() {
  for (uint32_t c = 0; c < channels_; ++c) {
    (*histograms_)[c].count(line_.get() + c, width_, channels_);
  }
}

uint8_t RstReduceTone256To2ThresholdByHist::find_threshold(const RstHistogramData& b,
                                                           uint64_t pixels) {
  constexpr int kLimit = 40;
  // Smoothed over each level and its neighbours that exist.
  uint32_t s[256];
  for (int i = 0; i < 256; ++i) {
    const int lo = i == 0 ? 0 : i - 1;
    const int hi = i == 255 ? 255 : i + 1;
    uint32_t sum = 0;
    for (int j = lo; j <= hi; ++j) sum += b.bin(static_cast<unsigned>(j));
    // Rounded mean over three levels, or two at 0 and 255: counts of 150, 0 and 150 give 100.
    s[i] = static_cast<uint32_t>(std::floor(static_cast<double>(sum) / (hi - lo + 1) + 0.5));
  }
  const auto a = static_cast<uint64_t>(std::floor(static_cast<double>(pixels) * 0.01));
  int p = 0;
  for (int i = 1; i <= kLimit; ++i) {
    if (s[i] > s[p]) p = i;
  }
  const auto peak_part = static_cast<uint32_t>(std::floor(s[p] * 0.2));
  // A valley must drop from the level before and not drop further after, so a flat floor yields
  // its first level. j stays below kLimit, so s[j + 1] is at most s[40]; a peak at 40 leaves
  // nothing to search.
  for (int j = p; j < kLimit; ++j) {
    if ((j == 0 || s[j] < s[j - 1]) && s[j + 1] >= s[j] && s[j] < a && s[j] < peak_part) {
      return static_cast<uint8_t>(j);
    }
  }
  // For counts without a low enough valley, such as a tail that keeps falling up to 40.
  for (int j = p; j < kLimit; ++j) {
    if (s[j] < a && s[j] < peak_part) return static_cast<uint8_t>(j);
  }
  return kLimit;
}

RstRead* RstReduceTone256To2ThresholdByHist::create(RstRead* input) {
  constexpr const char* kText = "RstReduceTone256To2ThresholdByHist::create()";
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // A local vector: the stage keeps its address after this function returns, so read() and skip()
  // must not touch histograms_.
  std::vector<RstHistogramData> histograms;
  RstRead* counted = RstHistogram::create(input, &histograms);
  if (!counted) return nullptr;
  RstNodeHolder<RstRead> held(counted);
  const uint8_t t = find_threshold(histograms[0], uint64_t{h.width} * h.height);
  RstRead* result = RstReduceTone256To2Threshold::create(counted, t, 0, 255);
  if (!result) return nullptr;
  held.release();
  return rst_create_end(result, guard);
}
