// Per-label histograms against counts made the plain way: over the pixels of
// each label, and over each label's ring of outside 8-neighbours, on random
// label images of connected components; the pass-through of the image; the
// rows the run-length stages leave unread; refusals and labels beyond the
// count.
#include "raster/segment/RstLabelHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

using Lines = std::vector<std::vector<uint8_t>>;
// counts[v][c][value]
using Counts = std::vector<std::vector<std::vector<uint32_t>>>;

// Fills every byte from a generator seeded by the caller, so the same arguments give the same
// image and a failing case can be run again. Samples are interleaved: a row is width x samples
// bytes, and the product is widened to 64 bits before it sizes the row.
Lines random_image(uint32_t width, uint32_t height, uint32_t samples, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(height, std::vector<uint8_t>(uint64_t{width} * samples));
  for (auto& line : lines) {
    for (auto& b : line) b = static_cast<uint8_t>(rng());
  }
  return lines;
}

// Takes the height from the number of lines. One sample is declared gray and any other count RGB,
// so callers pass 1 or 3. The log is optional; without one, a test that looks at deleted nodes
// does not see this source.
RstTestSource* image_source(uint32_t width, const Lines& lines, uint32_t samples,
                            RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header =
      RstHeader(width, static_cast<uint32_t>(lines.size()), 8, samples, RstEncodeType::kRaw,
                samples == 1 ? RstColorType::gray() : RstColorType::rgb());
  config.lines = lines;
  config.log = log;
  config.name = "image";
  return RstTestSource::create(std::move(config));
}

// Visits each pixel once and adds its samples to the label found there. The labels index the
// result directly, so labels.count must be the largest label in the image. Entry 0 exists only to
// keep that indexing simple and stays at zero.
Counts inside_counts(const Labels& labels, uint32_t width, const Lines& image, uint32_t samples) {
  Counts counts(labels.count + 1,
                std::vector<std::vector<uint32_t>>(samples, std::vector<uint32_t>(256)));
  for (size_t y = 0; y < image.size(); ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = labels.image[y * width + x];
      if (v == 0) continue;
      // Sample c of pixel x is at byte x x samples + c: with three samples, sample 1 of pixel 2 is
      // byte 7.
      for (uint32_t c = 0; c < samples; ++c) ++counts[v][c][image[y][x * samples + c]];
    }
  }
  return counts;
}

// The pixels of each label's ring, as counts by value: every pixel that is
// not the label's own and has one of its pixels among its eight neighbours.
std::vector<std::vector<uint32_t>> ring_counts(const std::vector<uint32_t>& labels, uint32_t count,
                                               uint32_t width, const Lines& image) {
  // Works from the pixel outwards instead of from the label: it asks which labels touch a pixel
  // and counts the pixel for each of them. That needs no runs or row window, which keeps it
  // independent of the way the stage measures.
  std::vector<std::vector<uint32_t>> counts(count + 1, std::vector<uint32_t>(256));
  const auto height = static_cast<int64_t>(image.size());
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      std::vector<uint32_t> near;
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
          const int64_t nx = x + dx;
          const int64_t ny = y + dy;
          // The coordinates are signed so that the neighbour left of column 0 or above row 0
          // becomes -1 and is dropped here instead of wrapping to a large index.
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const uint32_t v = labels[static_cast<uint64_t>(ny * width + nx)];
          // Comparing with the pixel's own label drops its own region and also the centre of the 3
          // x 3 block, which needs no separate test. A pixel of another label still counts for the
          // neighbour.
          if (v != 0 && v != labels[static_cast<uint64_t>(y * width + x)]) near.push_back(v);
        }
      }
      // A pixel counts once per label however many of that label's pixels it touches. std::unique
      // drops only adjacent duplicates, hence the sort: neighbours 1, 2, 1 become 1, 1, 2 and then
      // 1, 2, so labels 1 and 2 get one count each.
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
      for (uint32_t v : near) ++counts[v][image[static_cast<size_t>(y)][static_cast<size_t>(x)]];
    }
  }
  return counts;
}

// Copies the bins into a vector so that one comparison covers all 256 values. The histogram must
// be one of 8 bits.
std::vector<uint32_t> bins_of(const RstHistogramData& h) {
  std::vector<uint32_t> bins(256);
  for (unsigned i = 0; i < 256; ++i) bins[i] = h.bin(i);
  return bins;
}

// A random bitmap with empty bands, so that whole stretches of rows carry no
// runs, at the top, inside and at the bottom.
Bitmap banded_bitmap(uint32_t width, uint32_t height, uint32_t seed) {
  Bitmap b = Bitmap::random(width, height, 30, seed);
  for (uint32_t y = 0; y < height; ++y) {
    // For 29 rows this clears 0, 1, 7 to 11, 15 and 26 to 28. Rows 8 to 10 then have no label in
    // reach even of the contour stage, while row 15 is a single gap whose neighbours may hold
    // labels. Adding 3 to y, not subtracting it from height, avoids unsigned wrap on small images.
    if (y < 2 || (y >= 7 && y < 12) || y + 3 >= height || y == 15) {
      std::fill(b.pixels[y].begin(), b.pixels[y].end(), 0);
    }
  }
  return b;
}

// Image rows that hold a label, and those within one row of a label.
uint32_t rows_with_runs(const std::vector<RunLine>& runs, int reach) {
  // With reach 0 a row counts for its own runs, with reach 1 also for those of the row above or
  // below. If only row 2 of 5 has runs, the results are 1 and 3. The flag makes a row count once
  // even when several rows in reach have runs.
  uint32_t n = 0;
  for (int64_t y = 0; y < static_cast<int64_t>(runs.size()); ++y) {
    bool any = false;
    for (int64_t d = -reach; d <= reach; ++d) {
      const int64_t r = y + d;
      if (r >= 0 && r < static_cast<int64_t>(runs.size()) && !runs[r].empty()) any = true;
    }
    n += any;
  }
  return n;
}

// Both stages are held against the same plain counts. Each gets new sources, because a successful
// create uses up the label node and the image then belongs to the returned stage.
TEST(RstLabelHistogram, StagesEqualPlainCountsAndPassTheImageOn) {
  const uint32_t width = 37, height = 29;
  for (uint32_t samples : {1u, 3u}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("samples " + std::to_string(samples) + " seed " + std::to_string(seed));
      const Labels labels = flood_fill(banded_bitmap(width, height, seed));
      // Makes sure that the loops over labels below have something to compare.
      ASSERT_GT(labels.count, 3u);
      const Lines image = random_image(width, height, samples, seed + 10);
      const Counts want = inside_counts(labels, width, image, samples);
      const auto count = static_cast<int32_t>(labels.count);

      // Raw label lines: the list holds count + 1 entries, entry 0 null.
      RstTestLog log;
      RstLabelHistogramList list;
      // A leftover entry from before the create. The size of count + 1 and the null entry 0
      // checked below show that it is gone and was not appended to.
      list.emplace_back(std::make_unique<RstLabelChannelHistograms>());  // replaced
      std::unique_ptr<RstRead, RstEnd> raw(RstLabelHistogramForAllLabel::create(
          image_source(width, image, samples), label_image_source(width, labels.image, &log), &list,
          count));
      ASSERT_TRUE(raw);
      // Checked while the stage is still alive, so the label node was ended by the create and not
      // together with the stage. The image source has no log here, which is why the labels are the
      // only name listed.
      EXPECT_EQ(log.count("labels", "end"), 1);
      EXPECT_EQ(log.deleted(), std::vector<std::string>{"labels"});
      ASSERT_EQ(list.size(), labels.count + 1);
      EXPECT_EQ(list[0], nullptr);
      for (uint32_t v = 1; v <= labels.count; ++v) {
        ASSERT_TRUE(list[v]);
        ASSERT_EQ(list[v]->size(), samples);
        for (uint32_t c = 0; c < samples; ++c) {
          EXPECT_EQ(bins_of(*(*list[v])[c]), want[v][c]) << "label " << v << " sample " << c;
          // Each pixel of a label adds one count per sample, so the total of every channel is the
          // label's area.
          EXPECT_EQ((*list[v])[c]->total(), labels.rects[v].area);
        }
      }
      // The create has already read the image, so getting all rows from row 0 depends on the
      // rewind at the first read.
      EXPECT_EQ(rst_test_read_all(raw.get()), image);

      // Run-length label lines: one array per sample; the image rows without
      // runs are never read.
      const std::vector<RunLine> runs = run_coding(labels.image, width);
      RstTestLog image_log;
      // The plain pointer is kept to ask for the read count later. It stays valid as long as the
      // stage that has taken the source over is alive.
      RstTestSource* source = image_source(width, image, samples, &image_log);
      std::vector<RstHistogramDataArray> arrays;
      std::unique_ptr<RstRead, RstEnd> rle(RstLabelHistogramForAllLabelRLE::create(
          source, runs_source(width, runs), &arrays, count));
      ASSERT_TRUE(rle);
      // Has to come before the image is read through the stage, since that would add to the count.
      EXPECT_EQ(source->reads(), rows_with_runs(runs, 0));
      // Keeps the check above from holding trivially: the cleared bands leave at most 18 of the 29
      // rows to read.
      EXPECT_LT(source->reads(), height);
      ASSERT_EQ(arrays.size(), samples);
      for (uint32_t c = 0; c < samples; ++c) {
        // Unlike the list of the raw stage, the array has no entry for the background: it holds
        // count histograms, and at() takes labels from 1.
        ASSERT_EQ(arrays[c].histograms().size(), labels.count);
        for (uint32_t v = 1; v <= labels.count; ++v) {
          EXPECT_EQ(bins_of(*arrays[c].at(v)), want[v][c]) << "label " << v << " sample " << c;
        }
      }
      EXPECT_EQ(rst_test_read_all(rle.get()), image);
    }
  }
}

// Compares the stage with the pixel by pixel rings on images where components lie close together,
// so that many outside pixels may touch more than one label or belong to another one.
TEST(RstLabelHistogram, OuterContoursEqualTheRingsOfRandomComponents) {
  const uint32_t width = 41, height = 31;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Labels labels = flood_fill(banded_bitmap(width, height, seed * 7));
    const Lines image = random_image(width, height, 1, seed);
    const auto want = ring_counts(labels.image, labels.count, width, image);
    const std::vector<RunLine> runs = run_coding(labels.image, width);
    RstTestLog log;
    RstTestSource* source = image_source(width, image, 1, &log);
    // The stage adds to the array it is given and does not clear it, so each seed needs a new one.
    RstHistogramDataArray ring(static_cast<int>(labels.count), 8);
    std::unique_ptr<RstRead, RstEnd> node(RstLabelHistogramForAllLabelOuterContourRLE::create(
        source, runs_source(width, runs), &ring, static_cast<int32_t>(labels.count)));
    ASSERT_TRUE(node);
    // Rows away from every label by more than one row are not read.
    EXPECT_EQ(source->reads(), rows_with_runs(runs, 1));
    // Of the 31 rows, 0, 8 to 10, 29 and 30 have no label in reach whatever the seed, so at most
    // 25 are read.
    EXPECT_LT(source->reads(), height);
    for (uint32_t v = 1; v <= labels.count; ++v) {
      EXPECT_EQ(bins_of(*ring.at(v)), want[v]) << "label " << v;
    }
    EXPECT_EQ(rst_test_read_all(node.get()), image);
  }
}

// Ring sizes worked out by hand. A 3 x 3 square has 5 x 5 - 9 = 16 ring pixels, and another label
// inside the ring changes nothing. A corner pixel keeps 2 x 2 - 1 = 3 after clipping. With the
// one-pixel gap, all 28 pixels but the label's 9 are in the ring, giving 19; the gap pixel touches
// runs on both sides and still counts once.
TEST(RstLabelHistogram, OuterContourCases) {
  // Label images drawn as text ('1', '2', '.'); the image value of pixel
  // (x, y) is y x width + x, so each bin is one pixel.
  const struct {
    const char* name;
    std::vector<const char*> rows;
    uint32_t ring;                                    // pixels in the ring of label 1
    std::vector<std::pair<uint32_t, uint32_t>> once;  // (x, y) counted exactly once
    std::vector<std::pair<uint32_t, uint32_t>> never;
  } cases[] = {
      {"a single pixel",
       {".....", ".....", "..1..", ".....", "....."},
       8,
       {{1, 1}, {3, 3}},
       {{2, 2}}},
      {"a single pixel in a corner", {"1...", "....", "...."}, 3, {{1, 1}}, {{0, 0}, {2, 0}}},
      {"a 3 x 3 square",
       {".......", ".......", "..111..", "..111..", "..111..", ".......", "......."},
       16,
       {{1, 1}, {5, 5}, {1, 3}},
       {{3, 3}, {0, 0}}},
      {"a 3 x 3 square with another label in its ring",
       {".......", ".....2.", "..1112.", "..1112.", "..111..", ".......", "......."},
       16,
       {{5, 1}, {5, 2}, {5, 3}},
       {{3, 3}}},
      {"a one-pixel gap between runs of one label",
       {".......", ".11111.", ".11.11.", "......."},
       19,
       {{3, 2}},
       {{2, 2}}},
      {"the run [1, 2] under [0, 1]",
       {"11..", ".11.", "...."},
       8,
       {{0, 1}, {3, 1}},
       {{1, 1}, {2, 1}}},
      {"one label over the whole image", {"111", "111"}, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row sets the width for the whole drawing, so all rows of a case must have the same
    // length.
    const auto width = static_cast<uint32_t>(std::strlen(c.rows[0]));
    const auto height = static_cast<uint32_t>(c.rows.size());
    std::vector<uint32_t> labels;
    Lines image(height, std::vector<uint8_t>(width));
    uint32_t count = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t v = c.rows[y][x] == '.' ? 0 : static_cast<uint32_t>(c.rows[y][x] - '0');
        labels.push_back(v);
        // The largest digit drawn becomes the count: 2 for the case with another label, 1 for the
        // others. The array below must hold that many labels or the create refuses it.
        count = std::max(count, v);
        // The cast loses nothing, as the largest drawing has 49 pixels and so values 0 to 48. In
        // the 5 x 5 drawing, pixel (3, 3) has value 18 and is looked up in bin 18.
        image[y][x] = static_cast<uint8_t>(y * width + x);
      }
    }
    RstHistogramDataArray ring(static_cast<int>(count), 8);
    std::unique_ptr<RstRead, RstEnd> node(RstLabelHistogramForAllLabelOuterContourRLE::create(
        image_source(width, image, 1), runs_source(width, run_coding(labels, width)), &ring,
        static_cast<int32_t>(count)));
    ASSERT_TRUE(node);
    // The total catches surplus pixels that the lists below do not name. Being written by hand, it
    // also checks ring_counts, which the next comparison relies on.
    EXPECT_EQ(ring.total(1), c.ring);
    EXPECT_EQ(bins_of(*ring.at(1)), ring_counts(labels, count, width, image)[1]);
    for (const auto& [x, y] : c.once)
      EXPECT_EQ(ring.at(1)->bin(y * width + x), 1u) << x << "," << y;
    // These are pixels of the label itself, such as (2, 2) in the first case, or outside pixels
    // too far away, such as (0, 0) around the 3 x 3 square.
    for (const auto& [x, y] : c.never)
      EXPECT_EQ(ring.at(1)->bin(y * width + x), 0u) << x << "," << y;
  }
}

// Each create reads the image through the stages below it, which spends their one rewind. When the
// outermost stage is first read, its reset is passed down from link to link to the source, so the
// whole chain starts again at row 0.
TEST(RstLabelHistogram, ChainedStagesDeliverTheImageFromRowZero) {
  const uint32_t width = 23, height = 17;
  const Labels labels = flood_fill(Bitmap::random(width, height, 40, 9));
  const Lines image = random_image(width, height, 1, 5);
  const std::vector<RunLine> runs = run_coding(labels.image, width);
  const auto count = static_cast<int32_t>(labels.count);
  RstTestLog log;
  std::vector<RstHistogramDataArray> inside;
  // Plain pointers are enough for the inner stages: once the next create succeeds, the stage
  // belongs to the one above it, and the guard on the third releases the chain.
  RstRead* first = RstLabelHistogramForAllLabelRLE::create(
      image_source(width, image, 1, &log), runs_source(width, runs), &inside, count);
  ASSERT_NE(first, nullptr);
  RstHistogramDataArray ring(count, 8);
  RstRead* second = RstLabelHistogramForAllLabelOuterContourRLE::create(
      first, runs_source(width, runs), &ring, count);
  ASSERT_NE(second, nullptr);
  RstLabelHistogramList list;
  std::unique_ptr<RstRead, RstEnd> third(RstLabelHistogramForAllLabel::create(
      second, label_image_source(width, labels.image), &list, count));
  ASSERT_TRUE(third);
  // Each stage measured the same image.
  const Counts want = inside_counts(labels, width, image, 1);
  const auto rings = ring_counts(labels.image, labels.count, width, image);
  for (uint32_t v = 1; v <= labels.count; ++v) {
    EXPECT_EQ(bins_of(*inside[0].at(v)), want[v][0]);
    EXPECT_EQ(bins_of(*(*list[v])[0]), want[v][0]);
    EXPECT_EQ(bins_of(*ring.at(v)), rings[v]);
  }
  const RstHeader h(*third);
  EXPECT_EQ(h.width, width);
  EXPECT_EQ(h.bits_per_sample, 8u);
  EXPECT_EQ(third->line_bytes(), width);
  EXPECT_EQ(rst_test_read_all(third.get()), image);
  // Skip and reset go to the image.
  third->reset();
  // The reset comes first because the image has just been read to its end. Skipping 0 rows must
  // not move the position, so that skipping 5 leaves row 5 as the next one.
  EXPECT_EQ(third->skip(0), 0u);
  EXPECT_EQ(third->skip(5), 5u);
  std::vector<uint8_t> line(width);
  ASSERT_EQ(third->read(line.data()), width);
  EXPECT_EQ(line, image[5]);
  // A skip as the first call rewinds as well.
  std::vector<RstHistogramDataArray> arrays;
  // The chain above was first used through read, so a new stage is needed to start with skip. The
  // create has already moved the source on; without the rewind, the 3 rows would be counted from
  // there and not from row 0.
  std::unique_ptr<RstRead, RstEnd> skipped(RstLabelHistogramForAllLabelRLE::create(
      image_source(width, image, 1), runs_source(width, runs), &arrays, count));
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->skip(3), 3u);
  ASSERT_EQ(skipped->read(line.data()), width);
  EXPECT_EQ(line, image[3]);
}

TEST(RstLabelHistogram, RunsAreReadChecked) {
  // Width 8: a run that ends before it starts is ignored, one past the width
  // is cut at it, one starting beyond it is ignored, overlaps count once,
  // label 0 runs are background.
  const uint32_t width = 8;
  // Each value is 10 plus its column, so a bin tells which column was counted.
  const Lines image = {{10, 11, 12, 13, 14, 15, 16, 17}};
  std::vector<RstHistogramDataArray> arrays;
  // Runs are label, first and last column, both included, and are taken in order. The run 5 to 3
  // is dropped, 0 to 1 is background, label 1 takes 2 to 4, label 2 is cut from 3 to 100 down to 3
  // to 7, and the run from 9 starts past the width. Where runs overlap, the earlier one keeps the
  // pixels.
  std::unique_ptr<RstRead, RstEnd> node(RstLabelHistogramForAllLabelRLE::create(
      image_source(width, image, 1),
      runs_source(width,
                  {{run(1, 5, 3), run(0, 0, 1), run(1, 2, 4), run(2, 3, 100), run(2, 9, 12)}}),
      &arrays, 2));
  ASSERT_TRUE(node);
  // Comparing all bins, not just the three expected ones, also shows that the background values 10
  // and 11 and the dropped runs left no counts.
  EXPECT_EQ(bins_of(*arrays[0].at(1)), bins_of([] {
              RstHistogramData h(8);
              for (unsigned v : {12u, 13u, 14u}) h.add(v, 1);
              return h;
            }()));
  // Label 2 keeps 5 .. 7 of 3 .. 7: 3 and 4 were label 1's already.
  EXPECT_EQ(arrays[0].total(2), 3u);
  EXPECT_EQ(arrays[0].at(2)->bin(15), 1u);
  // Value 17 is column 7, the last of the row, so the cut run still includes it.
  EXPECT_EQ(arrays[0].at(2)->bin(17), 1u);
}

TEST(RstLabelHistogram, ALabelBeyondTheCountIsABadLink) {
  const uint32_t width = 6;
  // Two rows of 6: label 1 in the first, label 3 in the second. With a count of 2 the first row is
  // valid, so the failure comes in the middle of the measuring and not from the checks on the
  // arguments.
  const std::vector<uint32_t> labels = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0};
  const Lines image = random_image(width, 2, 1, 1);
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* source = image_source(width, image, 1, &log);
    RstTestSource* label_node = stage == 0 ? label_image_source(width, labels, &log)
                                           : runs_source(width, run_coding(labels, width), &log);
    RstLabelHistogramList list;
    std::vector<RstHistogramDataArray> arrays;
    RstHistogramDataArray ring(2, 8);
    RstRead* node = nullptr;
    const char* text = nullptr;
    if (stage == 0) {
      node = RstLabelHistogramForAllLabel::create(source, label_node, &list, 2);
      text = "RstLabelHistogramForAllLabel::create_histogram()";
    } else if (stage == 1) {
      node = RstLabelHistogramForAllLabelRLE::create(source, label_node, &arrays, 2);
      text = "RstLabelHistogramForAllLabelRLE::create_histogram()";
    } else {
      node = RstLabelHistogramForAllLabelOuterContourRLE::create(source, label_node, &ring, 2);
      // The contour stage reports its measuring under a name without the RLE that its class and
      // its create text carry. The string has to match the report, not the class.
      text = "RstLabelHistogramForAllLabelOuterContour::create_histogram_rle()";
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, text));
    // The failure is reported by the measuring alone; the create that fails because of it adds no
    // second error.
    EXPECT_EQ(reports.errors().size(), 1u);
    // Both inputs stay with the caller.
    EXPECT_TRUE(log.deleted().empty());
    EXPECT_EQ(log.count("labels", "end"), 0);
    // The test has to end both inputs itself, and does so after the checks: the log goes from no
    // deleted node to two, which shows that the failed create had kept neither.
    source->end();
    label_node->end();
    EXPECT_EQ(log.deleted().size(), 2u);
  }
}

TEST(RstLabelHistogram, CreatesRefuseUnsuitableArguments) {
  const uint32_t width = 4, height = 2;
  const std::vector<uint32_t> labels(width * height, 1);
  const Lines gray = random_image(width, height, 1, 1);
  // Inside this test the enum hides the Labels type of the label helpers, so the label image here
  // is a plain vector.
  enum Labels { kRaw, kRuns, kRuns16Bit, kRawWider };
  const struct {
    const char* name;
    int stage;  // 0 raw, 1 run-length, 2 outer contour
    uint32_t samples;
    int labels;
    int32_t count;
    bool null_container;
    // 1 stands for a create that succeeds. Any other value is the status that must be reported
    // under the create text of the stage.
    int code;
  } cases[] = {
      {"raw: fine", 0, 3, kRaw, 1, false, 1},
      {"raw: negative count", 0, 1, kRaw, -1, false, RST_STATUS_BAD_ARGUMENT},
      {"raw: count beyond the pixels", 0, 1, kRaw, 9, false, RST_STATUS_BAD_ARGUMENT},
      {"raw: no container", 0, 1, kRaw, 1, true, RST_STATUS_BAD_ARGUMENT},
      {"raw: run-length labels", 0, 1, kRuns, 1, false, RST_STATUS_BAD_LINK},
      {"raw: labels of another width", 0, 1, kRawWider, 1, false, RST_STATUS_BAD_LINK},
      {"run-length: fine", 1, 3, kRuns, 1, false, 1},
      {"run-length: raw labels", 1, 1, kRaw, 1, false, RST_STATUS_BAD_LINK},
      {"run-length: 16-bit labels", 1, 1, kRuns16Bit, 1, false, RST_STATUS_BAD_LINK},
      {"run-length: no container", 1, 1, kRuns, 1, true, RST_STATUS_BAD_ARGUMENT},
      {"contour: fine", 2, 1, kRuns, 1, false, 1},
      {"contour: count 0", 2, 1, kRuns, 0, false, RST_STATUS_BAD_ARGUMENT},
      {"contour: three samples", 2, 3, kRuns, 1, false, RST_STATUS_BAD_LINK},
      {"contour: an array of fewer labels", 2, 1, kRuns, 2, false, RST_STATUS_BAD_ARGUMENT},
      {"contour: no array", 2, 1, kRuns, 1, true, RST_STATUS_BAD_ARGUMENT},
  };
  const char* texts[] = {"RstLabelHistogramForAllLabel::create()",
                         "RstLabelHistogramForAllLabelRLE::create()",
                         "RstLabelHistogramForAllLabelOuterContourRLE::create()"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestLog log;
    RstTestSource* image =
        image_source(width, random_image(width, height, c.samples, 2), c.samples, &log);
    RstTestSource* label_node = nullptr;
    if (c.labels == kRaw) label_node = label_image_source(width, labels, &log);
    if (c.labels == kRawWider) {
      // One column more than the image and the same number of rows, so only the width is at odds.
      label_node =
          label_image_source(width + 1, std::vector<uint32_t>((width + 1) * height, 1), &log);
    }
    if (c.labels == kRuns) label_node = runs_source(width, run_coding(labels, width), &log);
    if (c.labels == kRuns16Bit) {
      // A header is all this source needs, because the create refuses 16-bit labels before it
      // reads a line.
      label_node = bare_source(
          RstHeader(width, height, 16, 1, RstEncodeType::kRunLengthN, RstColorType::unknown()),
          &log);
    }
    RstLabelHistogramList list;
    std::vector<RstHistogramDataArray> arrays;
    // Room for one label, which makes a count of 2 the case of an array that is too small.
    RstHistogramDataArray ring(1, 8);
    RstRead* node =
        c.stage == 0 ? RstLabelHistogramForAllLabel::create(
                           image, label_node, c.null_container ? nullptr : &list, c.count)
        : c.stage == 1 ? RstLabelHistogramForAllLabelRLE::create(
                             image, label_node, c.null_container ? nullptr : &arrays, c.count)
                       : RstLabelHistogramForAllLabelOuterContourRLE::create(
                             image, label_node, c.null_container ? nullptr : &ring, c.count);
    if (c.code == 1) {
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(reports.errors().empty());
      EXPECT_EQ(log.deleted(), std::vector<std::string>{"labels"});
      node->end();
      // Ending the stage has also ended the image, and the create had ended the labels, so the two
      // end calls below must not be reached.
      continue;
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(c.code, texts[c.stage]));
    EXPECT_TRUE(log.deleted().empty());
    image->end();
    label_node->end();
  }
  // Null image or labels.
  RstTestReportScope reports;
  RstLabelHistogramList list;
  RstTestSource* label_node = label_image_source(width, labels);
  // Whichever input is null, the other one stays with the caller, so the test ends it by hand
  // after each refusal.
  EXPECT_EQ(RstLabelHistogramForAllLabel::create(nullptr, label_node, &list, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, texts[0]));
  label_node->end();
  RstTestSource* image = image_source(width, gray, 1);
  EXPECT_EQ(RstLabelHistogramForAllLabel::create(image, nullptr, &list, 1), nullptr);
  image->end();
}

}  // namespace
