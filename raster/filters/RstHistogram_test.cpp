// Histograms: the data record (bins, checks, mean and variance), the stage
// that counts an image and passes it on (against pgmhist), and the
// histogram threshold.
#include "raster/filters/RstHistogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;

// Serves `lines` as an 8-bit image. The height is the number of lines, so header and rows agree; w
// counts pixels, so each line must hold w * samples bytes, 39 for 13 pixels of 3 samples. A sample
// count other than 1 gets the rgb colour type.
RstTestSource* source(uint32_t w, const Lines& lines, uint32_t samples = 1,
                      RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = RstHeader(w, static_cast<uint32_t>(lines.size()), 8, samples, 0,
                            samples == 1 ? RstColorType::gray() : RstColorType::rgb());
  config.lines = lines;
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// Both refused sizes, 0 and 40 bits, still construct an object, one without bins that takes
// nothing. The refused add at index 256 must leave bin 255 and the total at 3, since the index is
// checked before either is written.
TEST(RstHistogramData, BinsAndChecks) {
  RstTestReportScope reports;
  const RstHistogramData none(0);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstHistogramData"));
  EXPECT_EQ(none.bin_count(), 0u);
  const RstHistogramData too_many(40);
  EXPECT_EQ(too_many.bin_count(), 0u);
  EXPECT_EQ(reports.errors().size(), 2u);

  RstHistogramData h(8);
  EXPECT_EQ(h.bin_count(), 256u);
  EXPECT_EQ(h.total(), 0u);
  EXPECT_EQ(h.bin(255), 0u);
  EXPECT_TRUE(h.add(255, 3));
  EXPECT_FALSE(h.add(256, 1)) << "an index outside the bins is refused";
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstHistogramData::add()"));
  EXPECT_EQ(h.bin(255), 3u);
  EXPECT_EQ(h.bin(256), 0u);
  EXPECT_EQ(h.total(), 3u);
  RstHistogramData none_add(0);
  EXPECT_FALSE(none_add.add(0, 1)) << "a histogram without bins takes nothing";
}

TEST(RstHistogramData, MeanAndVariance) {
  struct Case {
    std::vector<std::pair<unsigned, int>> counts;
    double mean, variance;
  };
  // The variance is the mean square less the squared mean: levels 1 to 4 once each give 30 / 4 -
  // 2.5 * 2.5 = 1.25. For 100000 counts at 255 the sum of squares is 6502500000, so this case
  // fails if the sums are ever kept in 32-bit integers.
  for (const Case& c :
       {Case{{{0, 1}, {2, 1}}, 1.0, 1.0}, Case{{{7, 5}}, 7.0, 0.0},
        Case{{{255, 100000}}, 255.0, 0.0}, Case{{{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 2.5, 1.25}}) {
    RstHistogramData h(8);
    for (const auto& [i, n] : c.counts) h.add(i, n);
    EXPECT_DOUBLE_EQ(h.mean(), c.mean);
    EXPECT_DOUBLE_EQ(h.variance(), c.variance);
  }
  const RstHistogramData empty(8);
  // The record itself divides without a check; the guard for an empty histogram is in
  // RstHistogramDataArray::mean().
  EXPECT_TRUE(std::isnan(empty.mean())) << "0 / 0";
}

TEST(RstHistogramDataArray, HoldsOneHistogramPerLabel) {
  RstHistogramDataArray labels(5, 8);
  ASSERT_EQ(labels.histograms().size(), 5u);
  // operator[] counts from 0 and checks nothing, unlike at(), so 3 is the fourth histogram; its
  // neighbour 2 must stay empty, which shows that the entries do not share bins.
  labels[3].add(9, 2);
  EXPECT_EQ(labels[3].bin(9), 2u);
  EXPECT_EQ(labels[2].total(), 0u);
  const RstHistogramDataArray copy = labels;
  EXPECT_EQ(copy.label_count(), 5);
  RstHistogramDataArray none(-1, 8);
  EXPECT_TRUE(none.histograms().empty());
}

// Label 1 is entry 0 and label 3 the last entry, so an index that is off by one shows in the
// totals. Levels 10 and 20 under label 1 give the mean 30 / 2 = 15.
TEST(RstHistogramDataArray, OperationsByLabelCountFromOne) {
  RstHistogramDataArray labels(3, 8);
  EXPECT_TRUE(labels.add(1, 10));
  EXPECT_TRUE(labels.add(1, 20));
  EXPECT_TRUE(labels.add(3, 255));
  EXPECT_EQ(labels.total(1), 2u);
  EXPECT_EQ(labels.total(2), 0u);
  EXPECT_EQ(labels.total(3), 1u);
  EXPECT_DOUBLE_EQ(labels.mean(1), 15.0);
  EXPECT_DOUBLE_EQ(labels.mean(3), 255.0);
  // An empty histogram has the mean 0, not the quotient 0 / 0.
  EXPECT_EQ(labels.mean(2), 0.0);
  ASSERT_EQ(labels.at(1), &labels[0]);
  EXPECT_EQ(labels.at(1)->bin(10), 1u);
  EXPECT_EQ(labels.at(3), &labels[2]);
}

TEST(RstHistogramDataArray, LabelsOutsideTheArrayAreRefused) {
  const struct {
    const char* name;
    uint32_t k;
  } cases[] = {{"label 0", 0}, {"one beyond the count", 4}, {"the largest label", 0xFFFFFFFFu}};
  // With 3 labels, 0 and 4 are the nearest refused values on either side; the largest label
  // catches arithmetic on k that wraps before the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstHistogramDataArray labels(3, 8);
    RstTestReportScope scope;
    EXPECT_FALSE(labels.add(c.k, 1));
    EXPECT_EQ(labels.total(c.k), 0u);
    EXPECT_EQ(labels.mean(c.k), 0.0);
    EXPECT_EQ(labels.at(c.k), nullptr);
    for (const char* text : {"RstHistogramDataArray::add()", "RstHistogramDataArray::total()",
                             "RstHistogramDataArray::mean()", "RstHistogramDataArray::at()"}) {
      EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, text)) << text;
    }
    for (uint32_t k = 1; k <= 3; ++k) EXPECT_EQ(labels.total(k), 0u);
  }
  // A value beyond the bins is the histogram's own refusal.
  RstHistogramDataArray labels(1, 8);
  RstTestReportScope scope;
  // Label 1 passes the label check and 256 fails at the bins, so the reported text is that of the
  // inner add() and the total stays 0.
  EXPECT_FALSE(labels.add(1, 256));
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, "RstHistogramData::add()"));
  EXPECT_EQ(labels.total(1), 0u);
}

// Creating the stage has already read the source to its end. The first read-through is made
// without a reset, so it yields the image only if the stage rewinds its input by itself; the
// second follows an explicit reset.
TEST(RstHistogram, CountsEveryChannelAndPassesTheImageOn) {
  const uint32_t w = 13, h = 7;
  Lines in(h, std::vector<uint8_t>(w * 3));
  std::mt19937 rng(2);
  for (auto& l : in) {
    // Only 16 levels for 91 pixels a channel, nearly 6 counts a bin on average, so bins that fail
    // to accumulate would show.
    for (uint8_t& b : l) b = static_cast<uint8_t>(rng() % 16);
  }
  std::vector<RstHistogramData> hist;
  RstRead* node = RstHistogram::create(source(w, in, 3), &hist);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(hist.size(), 3u) << "counted when the create returns";
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(hist[c].total(), w * h);
    std::vector<unsigned> counts(256);
    for (const auto& l : in) {
      for (uint32_t x = 0; x < w; ++x) ++counts[l[x * 3 + c]];
    }
    for (unsigned v = 0; v < 256; ++v) EXPECT_EQ(hist[c].bin(v), counts[v]) << c << " " << v;
  }
  EXPECT_EQ(rst_test_read_all(node), in) << "the output is the input";
  node->reset();
  EXPECT_EQ(rst_test_read_all(node), in);
  node->end();
}

// Needs the pgmhist program: without it the command fails, and the test with it.
TEST(RstHistogram, CountsEqualPgmhist) {
  RstTestTempDir dir;
  const uint32_t w = 57, h = 33;
  Lines in(h, std::vector<uint8_t>(w));
  std::mt19937 rng(5);
  for (auto& l : in) {
    for (uint8_t& b : l)
      b = static_cast<uint8_t>(std::min<unsigned>(255, rng() % 200 + rng() % 90));
  }
  ASSERT_TRUE(RstTestPnm::pgm(w, in).save(dir.path("in.pgm")));
  const std::string cmd =
      "pgmhist -machine '" + dir.path("in.pgm") + "' > '" + dir.path("hist.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto text = RstTestTempDir::read_file(dir.path("hist.txt"));
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::vector<RstHistogramData> hist;
  RstRead* node = RstHistogram::create(source(w, in), &hist);
  ASSERT_NE(node, nullptr);
  unsigned value = 0, count = 0, rows = 0;
  // Takes pairs of level and count until an extraction fails. Broken or empty output would end the
  // loop early without a failed comparison, hence the check for 256 rows below.
  while (lines >> value >> count) {
    EXPECT_EQ(hist[0].bin(value), count) << value;
    ++rows;
  }
  EXPECT_EQ(rows, 256u);
  node->end();
}

TEST(RstHistogram, RefusalsAndShortInput) {
  RstTestReportScope reports;
  std::vector<RstHistogramData> hist;
  EXPECT_EQ(RstHistogram::create(nullptr, &hist), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstHistogram::create()"));
  // Each header breaks one rule: 4 bits, then coded lines. A refused input still belongs to the
  // caller, which is why the test ends it.
  for (const RstHeader& h :
       {RstHeader(4, 2, 4, 1, 0, RstColorType::gray()),
        RstHeader(4, 2, 8, 1, RstEncodeType::kPackBits, RstColorType::gray())}) {
    RstRead* in = RstTestSource::create(h);
    EXPECT_EQ(RstHistogram::create(in, &hist), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstHistogram::create()"));
    in->end();
  }
  // Fewer rows than the header says: the vector is left empty.
  RstTestSource::Config config;
  config.header = RstHeader(3, 4, 8, 1, 0, RstColorType::gray());
  config.lines = {{1, 2, 3}, {4, 5, 6}};
  RstTestLog log;
  config.log = &log;
  // Two of the four announced rows exist, so the third read made while counting comes up short,
  // after two rows have been counted. The vector must lose those partial counts, and the source
  // must survive the failed create.
  RstRead* short_source = RstTestSource::create(config);
  EXPECT_EQ(RstHistogram::create(short_source, &hist), nullptr);
  EXPECT_TRUE(hist.empty());
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstHistogram::initiate()"));
  EXPECT_TRUE(log.deleted().empty());
  short_source->end();
}

// A histogram from (level, count) pairs.
RstHistogramData histogram_of(const std::vector<std::pair<unsigned, int>>& counts) {
  RstHistogramData h(8);
  for (const auto& [v, n] : counts) h.add(v, n);
  return h;
}

TEST(RstReduceTone256To2ThresholdByHist, FindsTheThreshold) {
  // Fewer than 100 pixels: 1% of them is 0, no count lies below it.
  EXPECT_EQ(RstReduceTone256To2ThresholdByHist::find_threshold(histogram_of({{10, 99}}), 99), 40);
  // A peak at 10, a valley at 25: levels 9 .. 23 hold 400 (10 holds 5000),
  // 24 and 26 hold 150, 25 none, 27 .. 39 hold 300; 14800 pixels, so 1%
  // is 148 and the smoothed count at 25 is 100.
  std::vector<std::pair<unsigned, int>> counts{{9, 400}, {10, 5000}, {24, 150}, {26, 150}};
  // Around the valley the smoothed counts are 183 at 24, (150 + 0 + 150) / 3 = 100 at 25 and 150
  // at 26. The peak of 1933 at 10 makes the other limit 386, so 25 is the first valley below both.
  // The flat 400 from 12 on also passes as a valley but lies above 148.
  for (unsigned v = 11; v <= 23; ++v) counts.emplace_back(v, 400);
  for (unsigned v = 27; v <= 39; ++v) counts.emplace_back(v, 300);
  const RstHistogramData valley = histogram_of(counts);
  ASSERT_EQ(valley.total(), 14800u);
  EXPECT_EQ(RstReduceTone256To2ThresholdByHist::find_threshold(valley, 14800), 25);
  // Counts that never fall below both limits before 40.
  EXPECT_EQ(RstReduceTone256To2ThresholdByHist::find_threshold(
                histogram_of({{5, 1000}, {20, 1000}, {30, 1000}, {39, 1000}, {40, 1000}}), 5000),
            40);
  // Levels above 40 play no part: with 0 .. 40 empty the peak is 0 and
  // nothing lies below a fifth of it.
  EXPECT_EQ(RstReduceTone256To2ThresholdByHist::find_threshold(histogram_of({{200, 5000}}), 5000),
            40);
}

TEST(RstReduceTone256To2ThresholdByHist, MakesTheImageTwoTone) {
  // 148 x 100 pixels with the counts of the valley example.
  std::vector<uint8_t> levels;
  const auto put = [&](unsigned v, int n) {
    levels.insert(levels.end(), n, static_cast<uint8_t>(v));
  };
  put(9, 400);
  put(10, 5000);
  for (unsigned v = 11; v <= 23; ++v) put(v, 400);
  put(24, 150);
  put(26, 150);
  for (unsigned v = 27; v <= 39; ++v) put(v, 300);
  ASSERT_EQ(levels.size(), 14800u);
  std::shuffle(levels.begin(), levels.end(), std::mt19937(3));
  Lines in(100, std::vector<uint8_t>(148));
  // Row i / 148, column i % 148: the 14800 levels fill the 148 x 100 image exactly. Their shuffled
  // places do not matter to the histogram, so the threshold is again 25.
  for (size_t i = 0; i < levels.size(); ++i) in[i / 148][i % 148] = levels[i];
  RstRead* node = RstReduceTone256To2ThresholdByHist::create(source(148, in));
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  node->end();
  ASSERT_EQ(out.size(), 100u);
  for (size_t y = 0; y < 100; ++y) {
    // Level 24 turns 0 and level 26 turns 255; no pixel holds 25 itself.
    for (size_t x = 0; x < 148; ++x) ASSERT_EQ(out[y][x], in[y][x] > 25 ? 255 : 0);
  }
}

TEST(RstReduceTone256To2ThresholdByHist, Refusals) {
  RstTestReportScope reports;
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2));
  // Each header breaks one condition of the create: three samples, 4 bits, a colour map.
  for (const RstHeader& h : {RstHeader(4, 2, 8, 3, 0, RstColorType::rgb()),
                             RstHeader(4, 2, 4, 1, 0, RstColorType::gray()),
                             RstHeader(4, 2, 8, 1, 0, RstColorType::rgb(), map)}) {
    RstTestLog log;
    RstRead* in = RstTestSource::create(h, &log, "in");
    EXPECT_EQ(RstReduceTone256To2ThresholdByHist::create(in), nullptr);
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_BAD_LINK, "RstReduceTone256To2ThresholdByHist::create()"));
    EXPECT_TRUE(log.deleted().empty());
    in->end();
  }
}

}  // namespace
