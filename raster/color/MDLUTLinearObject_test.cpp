/*
 * Tests the table filter from the outside: a table and a line of pixels are turned into bytes, a
 * filter is created over a fake upstream, and one line is pulled and decoded back to samples. The
 * expected values come from a separate slow model in reduced 128-bit fractions, so an error in the
 * kernels' integer arithmetic is not mirrored in it. Creation tests look at the status, the stored
 * grid rule, the chosen kernel and the upstream's call counts. The fake upstream owns the stream
 * and the log, so it has to be declared before the filter and outlive it. Random inputs use fixed
 * seeds, so a failing pixel can be reproduced.
 */
#include "raster/color/MDLUTLinearObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/testing/FakeTamselObjects.h"
#include "raster/core/ByteArrayInputStorage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An upstream codec object that delivers `data` as lines of the given header
// and counts its calls: the fake decoder over a byte stream.
class Upstream {
 public:
  // The members are built in declaration order, which this list relies on: storage_ takes the
  // address of data_ after the move, and stream_ is opened over storage_. Reordering the fields
  // would hand out a pointer into a vector that does not exist yet.
  Upstream(uint32_t width, uint32_t height, uint32_t bits_per_pixel, Bytes data = {},
           uint32_t color_code = 0x08)
      : data_(std::move(data)),
        storage_(data_.data(), static_cast<int64_t>(data_.size())),
        stream_(rstCreateStreamByLiranoInputStorage(&storage_)) {
    config_.header = {width, height, rst_tamsel_format(bits_per_pixel, color_code),
                      kTamselChannelOrderNode, nullptr};
    // The log is a member here and not part of the decoder, so its counts can still be read after
    // the filter has destroyed the upstream object.
    config_.log = &log;
  }
  // The body runs before the members go, so the stream closes while its storage and bytes still
  // exist. Copying is deleted because a copy would close the same stream twice and keep a storage
  // that points into the other object's bytes.
  ~Upstream() { stream_->close(stream_); }
  Upstream(const Upstream&) = delete;
  Upstream& operator=(const Upstream&) = delete;

  // Takes effect only when called before make(), which passes the configuration on to the decoder.
  void set_colormap() { config_.colormap.assign(kTamselColormapBytes, 7); }
  TamselObject* make() { return fake_tamsel_decoder_create(stream_, config_); }

  FakeTamselLog log;

 private:
  Bytes data_;
  ByteArrayInputStorage storage_;
  LiranoStream* stream_;
  FakeDecoderConfig config_;
};

// Destroying the filter also destroys the upstream it consumed. The result of make() therefore
// goes straight into the creation call and never gets an Object of its own.
struct Destroy {
  void operator()(TamselObject* o) const { rst_tamsel_destroy(o); }
};
using Object = std::unique_ptr<TamselObject, Destroy>;

// Valid only for a filter that was created successfully: an error object is a plain TamselObject
// without the private fields. The tests assert the status before they call it.
MDLUTLinearObject* as_filter(const Object& o) { return static_cast<MDLUTLinearObject*>(o.get()); }

// A table of grid^in x out samples of `bits` as bytes in memory order.
struct Table {
  uint32_t bits, in, out, grid;
  std::vector<uint16_t> samples;

  // Samples start at zero. With i = 0 the power is 1 and the size is just o, so a Table without
  // channels is empty and can serve as a mere carrier of samples.
  Table(uint32_t b, uint32_t i, uint32_t o, uint32_t g) : bits(b), in(i), out(o), grid(g) {
    samples.resize(static_cast<std::size_t>(rstIntPow(g, i)) * o);
  }
  // Horner's scheme over the channels, then scaled by the outputs. For 17 points and 3 outputs,
  // node (1, 1, 0) is ((1 x 17 + 1) x 17 + 0) x 3 = 918.
  std::size_t node(const std::vector<uint32_t>& index) const {
    std::size_t n = 0;
    for (uint32_t c = 0; c < in; ++c) n = n * grid + index[c];  // first channel slowest
    return n * out;
  }
  uint16_t& at(const std::vector<uint32_t>& index, uint32_t o) { return samples[node(index) + o]; }
  Bytes bytes() const {
    Bytes b;
    for (uint16_t s : samples) {
      if (bits == 8) {
        b.push_back(static_cast<uint8_t>(s));
      } else {
        b.resize(b.size() + 2);
        // Copied as raw bytes in the host's own order, the counterpart of the memcpy in
        // bytes_to_samples, so no byte swap takes place in either direction.
        std::memcpy(b.data() + b.size() - 2, &s, 2);
      }
    }
    return b;
  }
};

Bytes pixels_to_bytes(const std::vector<uint16_t>& samples, uint32_t bits) {
  // Borrows only the serialisation of Table: the zero channel counts give no samples, and the
  // assignment below then replaces them. The grid value plays no part in bytes().
  Table t(bits, 0, 0, 2);
  t.samples = samples;
  return t.bytes();
}

std::vector<uint16_t> bytes_to_samples(const Bytes& b, uint32_t bits) {
  std::vector<uint16_t> s;
  if (bits == 8) return std::vector<uint16_t>(b.begin(), b.end());
  // The test is written i + 1 < size and not i < size - 1, because the unsigned subtraction would
  // wrap on an empty vector. An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    uint16_t v;
    std::memcpy(&v, b.data() + i, 2);
    s.push_back(v);
  }
  return s;
}

// Runs `pixels` (in samples each) through a filter over `table` as one line
// and returns the output samples.
std::vector<uint16_t> run_filter(const Table& table, const std::vector<uint16_t>& pixels,
                                 int32_t* status = nullptr) {
  const uint32_t width = static_cast<uint32_t>(pixels.size() / table.in);
  Upstream up(width, 1, table.bits * table.in, pixels_to_bytes(pixels, table.bits));
  const Bytes bytes = table.bytes();
  const MDLUTLinearArg_ arg{static_cast<uint8_t>(table.bits), static_cast<uint8_t>(table.in),
                            static_cast<uint8_t>(table.out), static_cast<uint8_t>(table.grid),
                            bytes.data()};
  Object f(rstCreateMDLUTLinear(up.make(), &arg, 0x08));
  EXPECT_GT(f->status, 0);
  // A failed creation yields an empty vector after the recorded failure, so that the line callback
  // of an error object is not run. Callers that compare many pixels assert the size first.
  if (f->status <= 0) return {};
  Bytes out(std::size_t{width} * table.out * table.bits / 8);
  const int32_t s = f->line(f.get(), out.data());
  if (status) *status = s;
  return bytes_to_samples(out, table.bits);
}

// Exact reference, written independently of the kernels: the grid node
// positions are listed and searched, the fractions are reduced fractions,
// and the interpolation is the walk T(V0) + sum x(r(j)) (T(V(j)) - T(V(j-1)))
// with the mean truncated.
struct Fraction {
  __int128 num;
  __int128 den;
};

__int128 gcd128(__int128 a, __int128 b) {
  if (a < 0) a = -a;
  while (b != 0) {
    const __int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Denominators stay positive and the sign stays in the numerator, since gcd128 works on the
// absolute value. A zero numerator gives g = den, so 0/16 becomes 0/1.
Fraction reduce(Fraction f) {
  const __int128 g = gcd128(f.num, f.den);
  return g > 1 ? Fraction{f.num / g, f.den / g} : f;
}

// Divides by the common divisor before multiplying, which keeps the 128-bit intermediates small:
// for 1/4 + 1/6, g = 2 and the sum is (1 x 3 + 1 x 2) / (2 x 6) = 5/12.
Fraction add(Fraction a, Fraction b) {
  const __int128 g = gcd128(a.den, b.den);
  return reduce({a.num * (b.den / g) + b.num * (a.den / g), a.den / g * b.den});
}

std::vector<uint16_t> reference(const Table& table, const std::vector<uint16_t>& pixel) {
  int k = 0;
  while ((1u << k) + 1 < table.grid) ++k;
  std::vector<uint32_t> position(table.grid);
  for (uint32_t i = 0; i < table.grid; ++i) position[i] = i << (table.bits - k);
  // The shift would put the last node at 2^bits, one past the largest sample. With 17 points and 8
  // bits the nodes are 0, 16, ..., 240 and then 255 instead of 256, so the last cell is 15 wide.
  position[table.grid - 1] = (1u << table.bits) - 1;

  std::vector<uint32_t> cell(table.in);
  std::vector<Fraction> x(table.in);
  for (uint32_t c = 0; c < table.in; ++c) {
    // Stopping at i = grid - 2 keeps position[i + 1] inside the list. The largest value thus falls
    // in the last cell with fraction 1 (255: 15/15) and not in a cell of its own. A value on an
    // inner node starts the next cell with fraction 0.
    uint32_t i = 0;
    while (i + 2 < table.grid && position[i + 1] <= pixel[c]) ++i;
    cell[c] = i;
    x[c] = reduce({pixel[c] - position[i], position[i + 1] - position[i]});
  }
  std::vector<uint32_t> order(table.in);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    // Compares the fractions by cross multiplication, largest first, which is exact because both
    // denominators are positive. The order among equal fractions cannot change the result: the
    // corner between two equal steps is added and subtracted with the same factor.
    return x[a].num * x[b].den > x[b].num * x[a].den;
  });
  std::vector<uint16_t> result(table.out);
  for (uint32_t o = 0; o < table.out; ++o) {
    std::vector<uint32_t> vertex = cell;
    Fraction value{table.samples[table.node(vertex) + o], 1};
    for (uint32_t a : order) {
      // Signed 128-bit values, because a step along the walk may go down and after - before is
      // then negative.
      const __int128 before = table.samples[table.node(vertex) + o];
      ++vertex[a];
      const __int128 after = table.samples[table.node(vertex) + o];
      value = add(value, reduce({x[a].num * (after - before), x[a].den}));
    }
    // The result is a weighted mean of samples that are not negative, so it cannot fall below 0,
    // and the integer division that follows rounds down. A negative value would mean a mistake in
    // the model itself.
    EXPECT_GE(value.num, 0);
    result[o] = static_cast<uint16_t>(value.num / value.den);
  }
  return result;
}

// An answer of 0 has two meanings: 2 points is a valid grid with k = 0, while 4, 16, 18 or 255
// points are not of the form. Code that uses the answer has to tell these apart by the point
// count.
TEST(MDLUTLinearObject, GridShiftAnswersKForGridsOfTwoToTheKPlusOne) {
  const struct {
    int64_t grid, k;
  } cases[] = {{0, 0},  {1, 0},  {2, 0},  {3, 1},  {4, 0},   {5, 2},   {9, 3},
               {16, 0}, {17, 4}, {18, 0}, {33, 5}, {129, 7}, {255, 0}, {257, 8}};
  for (const auto& c : cases) EXPECT_EQ(rstMDLUTGridShift(c.grid), c.k) << c.grid;
}

TEST(MDLUTLinearObject, IntPowAndTableSizesAreCheckedIn64Bits) {
  EXPECT_EQ(rstIntPow(17, 3), 4913);
  EXPECT_EQ(rstIntPow(5, 0), 1);
  EXPECT_EQ(rstIntPow(129, 4), 276922881);
  EXPECT_EQ(rstIntPow(129, 9), -1);  // past 2^62
  EXPECT_EQ(rstIntPow(-2, 3), -1);
  EXPECT_EQ(rst_mdlut_table_bytes(17, 3, 3, 8), 14739);
  EXPECT_EQ(rst_mdlut_table_bytes(17, 4, 4, 16), 17 * 17 * 17 * 17 * 4 * 2);
  // 129^4 x 4 x 2 bytes is past the limit, and so are counts whose product
  // would wrap.
  EXPECT_EQ(rst_mdlut_table_bytes(129, 4, 4, 16), -1);
  EXPECT_EQ(rst_mdlut_table_bytes(129, 255, 255, 16), -1);
  // 2^3 x 2^62 x 2 bytes is 2^66, which wraps to 0 in 64 bits and would slip under the limit if
  // the product were formed before the check.
  EXPECT_EQ(rst_mdlut_table_bytes(2, 3, uint64_t{1} << 62, 16), -1);
}

TEST(MDLUTLinearObject, GridRuleSetsCellShiftAndFractionMask) {
  const struct {
    uint32_t grid, bits;
    int64_t shift;
    uint32_t mask;
  } cases[] = {{17, 8, 4, 15}, {2, 8, 8, 255},     {3, 8, 7, 127},
               {129, 8, 1, 1}, {2, 16, 16, 65535}, {33, 16, 11, 2047}};
  // Only creation is exercised, so the upstream carries no line data and the table may stay all
  // zero. For 33 points and 16 bits, k = 5 gives shift 11 and mask 2^11 - 1 = 2047.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.grid) + " points, " + std::to_string(c.bits) + " bits");
    const Table table(c.bits, 3, 3, c.grid);
    const Bytes bytes = table.bytes();
    Upstream up(4, 1, 3 * c.bits);
    const MDLUTLinearArg_ arg{static_cast<uint8_t>(c.bits), 3, 3, static_cast<uint8_t>(c.grid),
                              bytes.data()};
    Object f(rstCreateMDLUTLinear(up.make(), &arg, 0x08));
    ASSERT_EQ(f->status, 1);
    EXPECT_EQ(as_filter(f)->cell_shift, c.shift);
    EXPECT_EQ(as_filter(f)->fraction_mask, c.mask);
  }
}

// Has one row for each of the eight kernels, so a wrong entry in the choice by channel counts and
// width shows up as a different callback, even where the output would happen to agree.
TEST(MDLUTLinearObject, CopiesTheWholeTableSoTheCallerMayFreeIt) {
  const struct {
    uint32_t bits, in, out, grid;
    std::size_t bytes;
    TamselLineCallback kernel;
  } cases[] = {
      {8, 3, 3, 17, 14739, &rstMDLUTLinear3To3Bits8},
      {8, 3, 4, 9, 9 * 9 * 9 * 4, &rstMDLUTLinear3To4Bits8},
      {8, 4, 3, 5, 5 * 5 * 5 * 5 * 3, &rstMDLUTLinear4To3Bits8},
      {8, 4, 4, 3, 3 * 3 * 3 * 3 * 4, &rstMDLUTLinear4To4Bits8},
      {16, 3, 3, 17, 14739 * 2, &rstMDLUTLinear3To3Bits16},
      {16, 3, 4, 5, 5 * 5 * 5 * 4 * 2, &rstMDLUTLinear3To4Bits16},
      {16, 4, 3, 9, 9 * 9 * 9 * 9 * 3 * 2, &rstMDLUTLinear4To3Bits16},
      {16, 4, 4, 2, 16 * 4 * 2, &rstMDLUTLinear4To4Bits16},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " to " + std::to_string(c.out) + ", " +
                 std::to_string(c.bits) + " bits");
    Table table(c.bits, c.in, c.out, c.grid);
    for (uint16_t& s : table.samples) s = static_cast<uint16_t>(rng() & ((1u << c.bits) - 1));
    std::vector<uint16_t> pixels;
    for (int i = 0; i < 64; ++i) {
      for (uint32_t ch = 0; ch < c.in; ++ch)
        pixels.push_back(static_cast<uint16_t>(rng() & ((1u << c.bits) - 1)));
    }
    // Held by pointer so that the table can be really freed before the line runs. A filter that
    // kept the caller's address would pass the memcmp but then read released memory.
    auto bytes = std::make_unique<Bytes>(table.bytes());
    ASSERT_EQ(bytes->size(), c.bytes);
    Upstream up(64, 1, c.bits * c.in, pixels_to_bytes(pixels, c.bits));
    const MDLUTLinearArg_ arg{static_cast<uint8_t>(c.bits), static_cast<uint8_t>(c.in),
                              static_cast<uint8_t>(c.out), static_cast<uint8_t>(c.grid),
                              bytes->data()};
    Object f(rstCreateMDLUTLinear(up.make(), &arg, 0x08));
    ASSERT_EQ(f->status, 1);
    EXPECT_EQ(f->line, c.kernel);
    EXPECT_EQ(std::memcmp(as_filter(f)->table, bytes->data(), c.bytes), 0);
    bytes.reset();  // the caller's table is gone
    Bytes out(64u * c.out * c.bits / 8);
    ASSERT_EQ(f->line(f.get(), out.data()), 1);
    const std::vector<uint16_t> got = bytes_to_samples(out, c.bits);
    for (int i = 0; i < 64; ++i) {
      const std::vector<uint16_t> pixel(pixels.begin() + i * c.in, pixels.begin() + (i + 1) * c.in);
      const std::vector<uint16_t> want = reference(table, pixel);
      ASSERT_EQ(std::vector<uint16_t>(got.begin() + i * c.out, got.begin() + (i + 1) * c.out), want)
          << "pixel " << i;
    }
  }
}

// The upstream has 24 bits per pixel and the filter 4 outputs of 8 bits, so passing the upstream's
// format word through unchanged would fail here. Width, height and channel order must come through
// as they are.
TEST(MDLUTLinearObject, HeaderCarriesTheOutputBitsAndColourCode) {
  Upstream up(40, 7, 24);
  const Table table(8, 3, 4, 3);
  const Bytes bytes = table.bytes();
  const MDLUTLinearArg_ arg{8, 3, 4, 3, bytes.data()};
  Object f(rstCreateMDLUTLinear(up.make(), &arg, 0x60));
  ASSERT_EQ(f->status, 1);
  TamselImageHeader h{};
  EXPECT_EQ(f->header(f.get(), &h), 1);
  EXPECT_EQ(h.format, (32u << 16) | 0x60);
  EXPECT_EQ(h.width, 40u);
  EXPECT_EQ(h.height, 7u);
  EXPECT_EQ(h.channel_order, kTamselChannelOrderNode);
  EXPECT_EQ(up.log.header_calls, 2);  // at creation and now
}

TEST(MDLUTLinearObject, FailuresDestroyTheUpstreamOnceAndAnswerAnErrorObject) {
  const Table t3(8, 3, 3, 17);
  const Bytes table = t3.bytes();
  // The last column tells how far creation got: 0 means the argument was refused before the
  // upstream's header was asked for, 1 that the refusal came after. Rows that fail late match the
  // upstream in all but one respect, such as the 8-bit colour map with 1 input. The shared
  // 14739-byte table is larger than what the late rows with 2 inputs or 5 outputs describe (867
  // and 135 bytes).
  const struct {
    const char* name;
    uint32_t bits_per_pixel;
    bool colormap;
    MDLUTLinearArg_ arg;
    int32_t status;
    int header_calls;
  } cases[] = {
      {"32 bits per pixel for 3 inputs", 32, false, {8, 3, 3, 17, table.data()}, -13, 1},
      {"a colour map", 8, true, {8, 1, 3, 17, table.data()}, -13, 1},
      {"1 bit", 1, false, {8, 3, 3, 17, table.data()}, -13, 1},
      {"2 inputs", 16, false, {8, 2, 3, 17, table.data()}, -2, 1},
      {"5 outputs", 24, false, {8, 3, 5, 3, table.data()}, -2, 1},
      {"0 outputs", 24, false, {8, 3, 0, 17, table.data()}, -2, 0},
      {"0 inputs", 24, false, {8, 0, 3, 17, table.data()}, -2, 0},
      {"0 grid points", 24, false, {8, 3, 3, 0, table.data()}, -2, 0},
      {"no table", 24, false, {8, 3, 3, 17, nullptr}, -2, 0},
      {"12 bits", 36, false, {12, 3, 3, 17, table.data()}, -2, 0},
      {"a 16-point grid", 24, false, {8, 3, 3, 16, table.data()}, -2, 0},
      {"a table past the limit", 255 * 16, false, {16, 255, 3, 3, table.data()}, -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Upstream up(16, 2, c.bits_per_pixel);
    if (c.colormap) up.set_colormap();
    Object f(rstCreateMDLUTLinear(up.make(), &c.arg, 0x08));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, c.status);
    // Counted while the error object is still alive, so the upstream must have been destroyed
    // during creation and not along with the object returned.
    EXPECT_EQ(up.log.destroy_calls, 1);
    EXPECT_EQ(up.log.header_calls, c.header_calls);
    TamselImageHeader h{};
    EXPECT_EQ(f->header(f.get(), &h), c.status);  // an error object's answer
  }
}

TEST(MDLUTLinearObject, UpstreamFailureOrAbsenceIsPassedOn) {
  const Bytes table = Table(8, 3, 3, 17).bytes();
  const MDLUTLinearArg_ arg{8, 3, 3, 17, table.data()};
  Object none(rstCreateMDLUTLinear(nullptr, &arg, 0x08));
  EXPECT_EQ(none->status, -2);
  Object failed(rstCreateMDLUTLinear(rstNewErrorObject(-7), &arg, 0x08));
  EXPECT_EQ(failed->status, -7);
}

// The worked example: 17 points, 8 bits, 3 in; T(a, b, c) is output sample 0
// of grid point (a, b, c).
class Example : public ::testing::Test {
 protected:
  // The random fill comes first and the three fixed nodes overwrite it. They lie on the walk from
  // (0, 0, 0) through (1, 0, 0) to (1, 1, 0); the random neighbours make a read of a wrong corner
  // likely to show.
  Example() : table(8, 3, 3, 17) {
    std::mt19937 rng(3);
    for (uint16_t& s : table.samples) s = static_cast<uint16_t>(rng() & 0xFF);
    table.at({0, 0, 0}, 0) = 0;
    table.at({1, 0, 0}, 0) = 101;
    table.at({1, 1, 0}, 0) = 202;
  }
  uint16_t first(const std::vector<uint16_t>& pixel) { return run_filter(table, pixel)[0]; }
  Table table;
};

// The fractions are 8/16, 4/16 and 0, so of 16^3 = 4096 parts the walk gives 2048 to the value 0,
// 1024 to 101 and 1024 to 202. The fourth corner gets none.
TEST_F(Example, WeightsTheTetrahedronExactlyAndTruncates) {
  EXPECT_EQ(first({8, 4, 0}), 75);  // 310,272 / 4096 = 75.75
}

TEST_F(Example, EqualFractionsIgnoreTheMiddleCorners) {
  // Each call builds a new filter that copies the table afresh, so the changes made between the
  // two calls do reach the second one.
  const uint16_t before = first({8, 8, 0});
  table.at({1, 0, 0}, 0) = 255;
  table.at({0, 1, 0}, 0) = 255;
  EXPECT_EQ(first({8, 8, 0}), before);
  EXPECT_EQ(before, (2048 * 0 + 2048 * 202) / 4096);
}

TEST_F(Example, LastCellsSpreadOverFifteenSteps) {
  // 239 lies in the cell from 224 to 240 at 15/16, hence the weights 256 and 3840. 240 opens the
  // last cell with fraction 0, and 255 is 15/15 of it; dividing by 16 there would miss the top
  // node.
  const uint32_t a = table.at({14, 0, 0}, 0);
  const uint32_t b = table.at({15, 0, 0}, 0);
  EXPECT_EQ(first({239, 0, 0}), (256 * a + 3840 * b) / 4096);
  EXPECT_EQ(first({240, 0, 0}), b);
  EXPECT_EQ(first({255, 0, 0}), table.at({16, 0, 0}, 0));
}

TEST_F(Example, CornersGiveTheCornerNodes) {
  const std::vector<uint16_t> top = run_filter(table, {255, 255, 255});
  const std::vector<uint16_t> bottom = run_filter(table, {0, 0, 0});
  for (uint32_t o = 0; o < 3; ++o) {
    EXPECT_EQ(top[o], table.at({16, 16, 16}, o));
    EXPECT_EQ(bottom[o], table.at({0, 0, 0}, o));
  }
}

TEST(MDLUTLinearObject, UpstreamLineFailureLeavesTheOutputUntouched) {
  const Bytes table = Table(8, 3, 3, 17).bytes();
  const MDLUTLinearArg_ arg{8, 3, 3, 17, table.data()};
  // One line of data for a header of two lines: the second line fails.
  Upstream up(4, 2, 24, Bytes(12, 0x40));
  Object f(rstCreateMDLUTLinear(up.make(), &arg, 0x08));
  ASSERT_EQ(f->status, 1);
  Bytes out(12, 0xAB);
  EXPECT_EQ(f->line(f.get(), out.data()), 1);
  // The first line wrote zeros from the all-zero table, so the pattern is restored before the
  // failing call; otherwise untouched output could not be told from the earlier result.
  out.assign(12, 0xAB);
  EXPECT_EQ(f->line(f.get(), out.data()), kTamselBadData);
  EXPECT_EQ(f->status, kTamselBadData);
  EXPECT_EQ(out, Bytes(12, 0xAB));

  // A width of 0 is accepted at creation, and its line succeeds without writing a byte.
  Upstream empty(0, 1, 24);
  Object g(rstCreateMDLUTLinear(empty.make(), &arg, 0x08));
  ASSERT_EQ(g->status, 1);
  Bytes untouched(4, 0xCD);
  EXPECT_EQ(g->line(g.get(), untouched.data()), 1);
  EXPECT_EQ(untouched, Bytes(4, 0xCD));
}

// Every kernel against the exact reference on random tables.
TEST(MDLUTLinearKernels, MatchTheExactReferenceOnRandomTables) {
  std::mt19937 rng(20261214);
  for (uint32_t bits : {8u, 16u}) {
    const uint32_t max = (1u << bits) - 1;
    for (uint32_t in : {3u, 4u}) {
      for (uint32_t out : {3u, 4u}) {
        for (uint32_t grid : {2u, 3u, 17u, 33u}) {
          SCOPED_TRACE(std::to_string(in) + " to " + std::to_string(out) + ", " +
                       std::to_string(bits) + " bits, " + std::to_string(grid) + " points");
          Table table(bits, in, out, grid);
          for (uint16_t& s : table.samples) s = static_cast<uint16_t>(rng() & max);
          std::vector<uint16_t> pixels;
          // Picks the spots where an off-by-one would show: both ends of the range, the value just
          // below the middle node, and for 8 bits with 17 points the values 239 and 240 on either
          // side of the last cell's start.
          const uint32_t edge[] = {0, 1, max / 2, max - 16, max - 15, max - 1, max};
          for (int i = 0; i < 300; ++i) {
            for (uint32_t c = 0; c < in; ++c) {
              const uint32_t v = (i % 3 == 0) ? edge[rng() % 7] : (rng() & max);
              pixels.push_back(static_cast<uint16_t>(v));
            }
          }
          const std::vector<uint16_t> got = run_filter(table, pixels);
          ASSERT_EQ(got.size(), 300u * out);
          for (int i = 0; i < 300; ++i) {
            const std::vector<uint16_t> pixel(pixels.begin() + i * in,
                                              pixels.begin() + (i + 1) * in);
            ASSERT_EQ(std::vector<uint16_t>(got.begin() + i * out, got.begin() + (i + 1) * out),
                      reference(table, pixel))
                << "pixel " << i;
          }
        }
      }
    }
  }
}

// The three-input 8-bit kernel has its own branch-free form: every grid it
// takes (its last cell 2^k - 1 wide, down to one step at 129 points), every
// order of the fractions, ties and last cells in one, two or three channels.
TEST(MDLUTLinearKernels, ThreeEightBitInputsMatchTheReferenceOnEveryGrid) {
  std::mt19937 rng(1214);
  // 129 is the largest grid a caller can ask for, since the next one, 257, does not fit the 8-bit
  // grid_points field.
  for (uint32_t grid : {2u, 3u, 5u, 9u, 17u, 33u, 65u, 129u}) {
    SCOPED_TRACE(std::to_string(grid) + " points");
    Table table(8, 3, 3, grid);
    for (uint16_t& s : table.samples) s = static_cast<uint16_t>(rng() & 0xFF);
    std::vector<uint16_t> pixels;
    const int count = 4000;
    for (int i = 0; i < count; ++i) {
      // Values near the cell edges and the top make ties and last cells.
      for (int c = 0; c < 3; ++c) {
        // Even pixels draw from 232 to 255. Clearing the low two bits of every fifth pixel leaves
        // just the offsets 0, 4, 8 and 12 in a 16-wide cell, so equal fractions come up often.
        const uint32_t v = i % 2 ? rng() & 0xFF : 0xFF - rng() % 24;
        pixels.push_back(static_cast<uint16_t>(i % 5 == 0 ? v & ~3u : v));
      }
    }
    const std::vector<uint16_t> got = run_filter(table, pixels);
    ASSERT_EQ(got.size(), std::size_t{count} * 3);
    for (int i = 0; i < count; ++i) {
      const std::vector<uint16_t> pixel(pixels.begin() + i * 3, pixels.begin() + (i + 1) * 3);
      ASSERT_EQ(std::vector<uint16_t>(got.begin() + i * 3, got.begin() + (i + 1) * 3),
                reference(table, pixel))
          << "pixel " << i;
    }
  }
}

// Four 16-bit inputs on a 2-point grid: the divisor is 65535^4 and with table
// samples near the top the weighted sums pass 2^64.
TEST(MDLUTLinearKernels, FourSixteenBitInputsSumPast64Bits) {
  std::mt19937 rng(11);
  Table table(16, 4, 3, 2);
  // Gives 65000 to 65535, the top of the 16-bit range without wrapping.
  for (uint16_t& s : table.samples) s = static_cast<uint16_t>(65000 + rng() % 536);
  std::vector<uint16_t> pixels;
  for (int i = 0; i < 200; ++i) {
    for (int c = 0; c < 4; ++c) pixels.push_back(static_cast<uint16_t>(rng() & 0xFFFF));
  }
  // The first product still fits 64 bits; the cast makes the later ones 128-bit. 65535^4 is itself
  // just below 2^64, so it is the multiplication by the samples that takes the sum to about 2^80.
  const unsigned __int128 area =
      static_cast<unsigned __int128>(65535ull * 65535ull) * 65535ull * 65535ull;
  EXPECT_GT(area * 65000, static_cast<unsigned __int128>(UINT64_MAX));
  const std::vector<uint16_t> got = run_filter(table, pixels);
  for (int i = 0; i < 200; ++i) {
    const std::vector<uint16_t> pixel(pixels.begin() + i * 4, pixels.begin() + (i + 1) * 4);
    ASSERT_EQ(std::vector<uint16_t>(got.begin() + i * 3, got.begin() + (i + 1) * 3),
              reference(table, pixel))
        << "pixel " << i;
  }
}

}  // namespace
