// Histograms of 8-bit images: RstHistogramData (2^bits bins, their total,
// mean and variance of the bin index), RstHistogramDataArray (one histogram
// per label), the stage RstHistogram that counts every channel of its input
// when it is created and then passes the image on unchanged, and
// RstReduceTone256To2ThresholdByHist, which makes a grey image two-tone at a
// threshold found in its smoothed histogram.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstProcess.h"

class RstHistogramData {
 public:
  // 2^bits zero bins. Bits of 0 or above 31: -2 "RstHistogramData"; bins
  // that cannot be allocated: -1 "RstHistogramData". Either leaves no bins.
  explicit RstHistogramData(unsigned bits);
  RstHistogramData(const RstHistogramData&) = default;
  RstHistogramData& operator=(const RstHistogramData&) = default;
  virtual ~RstHistogramData() = default;

  // bin [index] += n and total += n. An index outside the bins: -2
  // "RstHistogramData::add()", nothing written, false.
  bool add(unsigned index, int n);
  // Counts `count` 8-bit samples `stride` bytes apart (needs 256 bins).
  void count(const uint8_t* samples, uint32_t count, uint32_t stride);

  // The count of a bin; 0 outside the bins.
  unsigned bin(unsigned index) const { return index < bins_.size() ? bins_[index] : 0; }
  unsigned bin_count() const { return bin_count_; }
  unsigned total() const { return total_; }
  // Mean and variance of the bin index over the counts (division by the
  // total), from sums formed exactly in 64 bits and accumulated in double.
  double mean() const;
  double variance() const;

 private:
  uint32_t bin_count_ = 0;
  std::vector<uint32_t> bins_;
  uint32_t total_ = 0;
};

class RstHistogramDataArray {
 public:
  // `label_count` histograms of `bits` bits; a negative count holds none.
  RstHistogramDataArray(int label_count, int bits);

  // Brings the array to label count histograms; whether it holds them.
  bool resize();

  int label_count() const { return label_count_; }
  int bits() const { return bits_; }
  std::vector<RstHistogramData>& histograms() { return histograms_; }
  RstHistogramData& operator[](size_t label) { return histograms_[label]; }

  // The operations by label k, counted from 1 (histogram k is entry k - 1).
  // A k of 0 or beyond the histograms held reports -2 with the operation's
  // text ("RstHistogramDataArray::mean()" ...) and answers 0 (null, false).
  //
  // The mean bin index of histogram k; 0 for a histogram without counts.
  double mean(uint32_t k) const;
  // The counts of histogram k.
  uint32_t total(uint32_t k) const;
  // Histogram k itself.
  RstHistogramData* at(uint32_t k);
  // One more pixel of `value` in histogram k: its bin and its total. A value
  // beyond the bins is refused by RstHistogramData::add.
  bool add(uint32_t k, unsigned value);

 private:
  int label_count_;
  int bits_;
  std::vector<RstHistogramData> histograms_;

  // Whether histogram k is held; false after reporting -2 with `text`.
  bool holds(uint32_t k, const char* text) const;
};

// Counts its whole input into the caller's histograms when it is initiated
// (inside its create), then delivers the input's image from the first row:
// the input must be able to start over (reset).
class RstHistogramCore : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstHistogramCore(RstRead* input, std::vector<RstHistogramData>* histograms);
  ~RstHistogramCore() override = default;
  // Counts every row; -1 / -3 "RstHistogram::initiate()", the vector then
  // empty.
  bool initiate() override;
  // Counts the line buffer into the histograms.
  virtual void count_line() = 0;
  void rewind();

  uint32_t bits_;
  uint32_t channels_;
  uint32_t width_;
  uint32_t height_;
  bool rewind_pending_ = true;
  std::vector<RstHistogramData>* histograms_;
  std::unique_ptr<uint8_t[]> line_;
  uint32_t line_bytes_;
};

class RstHistogram : public RstHistogramCore {
 public:
  // Null input or histograms: -2 "RstHistogram::create()"; other than raw
  // 8-bit unsigned samples: -3. Any number of channels; one histogram each.
  // When the create returns, `histograms` holds the finished counts.
  static RstRead* create(RstRead* input, std::vector<RstHistogramData>* histograms);

 protected:
  using RstHistogramCore::RstHistogramCore;
  void count_line() override;
};

class RstReduceTone256To2ThresholdByHist {
 public:
  // Null input: -2 "RstReduceTone256To2ThresholdByHist::create()"; other
  // than raw 8-bit one-sample lines without a colour map: -3. The image
  // becomes 255 above the threshold (find_threshold of its histogram), else
  // 0. The input is read twice: it must be able to start over.
  static RstRead* create(RstRead* input);

  // The threshold of a 256-bin histogram of `pixels` pixels: the first
  // local minimum of the smoothed counts from the peak of levels 0 .. 40 on
  // that lies below 1% of the pixels and a fifth of the peak; else the first
  // level that lies below both; else 40. Never above 40.
  static uint8_t find_threshold(const RstHistogramData& histogram, uint64_t pixels);

  RstReduceTone256To2ThresholdByHist() = delete;
};
