/*
 * Images made from a fixed seed are coded row by row, read back by a separate test decoder and
 * compared byte for byte with what the stream is meant to carry. The helpers form one path:
 * MakeImage fills the pixels, ExpectRoundTrip passes them to Encode and then to the decoder, and
 * Carried gives the expected result. Where the choice of codes matters, the tests also inspect the
 * decoder's event list, or compare the stream with bits worked out by hand. A coder is created,
 * given its rows from the top down and finished exactly once, since finishing is what frees it.
 */
#include "driver/render/LosslessCoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/render/testing/LosslessTestDecoder.h"
#include "driver/settings/base/PsMem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lossless_test::Event;

// Codes an image row by row with room to spare; empty when any call fails.
Bytes Encode(const Bytes& image, int width, int height, int bits) {
  const int bpp = bits / 8;
  LosslessCoder* coder = LosslessCoderCreate(width, height, bits);
  if (coder == nullptr) return {};
  Bytes out;
  // A literal needs at most a 2-bit command and three 11-bit differences, 35 bits a pixel, so 8
  // bytes a pixel cannot run out. The extra 64 bytes leave space for what earlier rows left
  // pending and for the end codes.
  Bytes room(static_cast<std::size_t>(width) * 8 + 64);
  for (int y = 0; y < height; ++y) {
    const int n =
        LosslessCoderEncodeRow(coder, image.data() + static_cast<std::size_t>(y) * width * bpp,
                               room.data(), static_cast<DWORD>(room.size()));
    if (n < 0) {
      // A failed coder must still be finished, because that call releases it; its answer is of no
      // interest here.
      LosslessCoderFinish(coder, room.data(), static_cast<DWORD>(room.size()));
      return {};
    }
    // Only the n bytes just written count, as the buffer is reused for each row. n may be 0 when
    // the whole row went into a run or bits still pending.
    out.insert(out.end(), room.begin(), room.begin() + n);
  }
  const int n = LosslessCoderFinish(coder, room.data(), static_cast<DWORD>(room.size()));
  if (n < 0) return {};
  out.insert(out.end(), room.begin(), room.begin() + n);
  return out;
}

// The pixels the stream carries: 32-bit pixels lose their fourth byte.
Bytes Carried(const Bytes& image, int bits) {
  if (bits != 32) return image;
  Bytes out;
  for (std::size_t i = 0; i < image.size(); i += 4) out.insert(out.end(), &image[i], &image[i + 3]);
  return out;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, so
// the caller goes on with `events` still empty.
void ExpectRoundTrip(const Bytes& image, int width, int height, int bits,
                     std::vector<Event>* events = nullptr) {
  const Bytes coded = Encode(image, width, height, bits);
  ASSERT_FALSE(coded.empty());
  // 32-bit images are decoded with three bytes a pixel, matching Carried, as the fourth byte never
  // enters the stream.
  lossless_test::Decoder decoder(width, height, bits == 8 ? 1 : 3);
  ASSERT_TRUE(decoder.decode(coded.data(), coded.size())) << decoder.error();
  EXPECT_EQ(decoder.pixels(), Carried(image, bits));
  if (events != nullptr) *events = decoder.events();
}

// RandomImagesRoundTrip casts a number from 0 to 5 to this type, so a value added here is drawn
// there only once that range grows.
enum class Content { kRandom, kFewValues, kRepeatedRows, kSmooth, kWhite, kStripes };

// Equal arguments give an equal image, so a failure can be repeated. The loops must go from the
// top row down, as kRepeatedRows reads the row above.
Bytes MakeImage(Content content, int width, int height, int bpp, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes image(static_cast<std::size_t>(width) * height * bpp);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) {
        std::uint8_t& v = image[(static_cast<std::size_t>(y) * width + x) * bpp + c];
        switch (content) {
          case Content::kRandom:
            v = static_cast<std::uint8_t>(rng());
            break;
          case Content::kFewValues:
            v = static_cast<std::uint8_t>((rng() % 3) * 100);
            break;
          case Content::kRepeatedRows:
            // Every third row is new and the next two copy it: rows 0, 1 and 2 are equal, then row
            // 3 starts afresh.
            v = static_cast<std::uint8_t>(
                y % 3 == 0 ? rng() : image[(y > 0 ? (y - 1) : 0) * width * bpp + x * bpp + c]);
            break;
          case Content::kSmooth:
            // Neighbours differ by small steps plus noise of 0 to 2, which exercises the short
            // difference codes. Values wrap at 256, which brings in large raw differences too.
            v = static_cast<std::uint8_t>(x * 3 + y * 5 + c * 40 + rng() % 3);
            break;
          case Content::kWhite:
            // White is 0 at 8 bits and 255 in the other depths. These are also the values the
            // coder assumes to the left of the first pixel, so a white image starts with a run and
            // not a literal.
            v = bpp == 1 ? 0 : 255;
            break;
          case Content::kStripes:
            v = static_cast<std::uint8_t>(((x / 5) % 2) * 200 + ((y / 7) % 2) * 30);
            break;
        }
      }
  return image;
}

TEST(LosslessCoderTest, EveryWidthFrom1To40RoundTripsAtEveryDepth) {
  for (int bits : {8, 24, 32})
    for (Content content : {Content::kRandom, Content::kFewValues, Content::kRepeatedRows,
                            Content::kSmooth, Content::kWhite, Content::kStripes})
      for (int width = 1; width <= 40; ++width) {
        SCOPED_TRACE("bits " + std::to_string(bits) + " content " +
                     std::to_string(static_cast<int>(content)) + " width " + std::to_string(width));
        // Heights go from 1 to 7 and change with the width, so single-row images are covered as
        // well: width 7 gives 1 row, width 13 gives 7.
        const int height = 1 + width % 7;
        ExpectRoundTrip(MakeImage(content, width, height, bits / 8, width * 31 + bits), width,
                        height, bits);
      }
}

TEST(LosslessCoderTest, WidestRowsRoundTripAndOneMoreIsRefused) {
  struct Case {
    int bits, widest;
  };
  // The limit is 65535 for the working size: 16378 x 4 + 20 = 65532 fits while 16379 x 4 + 20 =
  // 65536 does not, and at 8 bits 65515 + 20 is exactly 65535.
  for (Case c : {Case{24, 16378}, Case{8, 65515}, Case{32, 16378}}) {
    SCOPED_TRACE(c.bits);
    for (Content content : {Content::kRandom, Content::kFewValues, Content::kRepeatedRows})
      ExpectRoundTrip(MakeImage(content, c.widest, 3, c.bits / 8, 7), c.widest, 3, c.bits);
    EXPECT_EQ(LosslessCoderCreate(c.widest + 1, 3, c.bits), nullptr);
  }
  // 16378 pixels at 8 bits is well inside the limit.
  ExpectRoundTrip(MakeImage(Content::kRandom, 16378, 2, 1, 3), 16378, 2, 8);
}

TEST(LosslessCoderTest, RefusesOtherDepthsAndEmptyRows) {
  for (int bits : {0, 1, 4, 16, 48}) EXPECT_EQ(LosslessCoderCreate(10, 1, bits), nullptr) << bits;
  EXPECT_EQ(LosslessCoderCreate(0, 1, 8), nullptr);
  EXPECT_EQ(LosslessCoderCreate(-5, 1, 24), nullptr);
  // A negative row limit is refused, unlike 0, which means no limit.
  EXPECT_EQ(LosslessCoderCreate(10, -1, 24), nullptr);
}

TEST(LosslessCoderTest, AllWhiteImageIsOneRunOfTheLeftPixelSplitAt17057) {
  struct Case {
    int width, height, bits;
    std::vector<int> pieces;
  };
  // Runs go on across row ends, so only the pixel total matters: 100 x 200 = 20000 = 17057 + 2943,
  // and 5000 x 7 = 35000 = 2 x 17057 + 886. A total of exactly 17057 must not leave an empty piece
  // behind.
  const Case cases[] = {
      {100, 200, 24, {17057, 2943}},     {17057, 1, 8, {17057}}, {17057, 2, 8, {17057, 17057}},
      {5000, 7, 8, {17057, 17057, 886}}, {3, 1, 24, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<Event> events;
    ExpectRoundTrip(MakeImage(Content::kWhite, c.width, c.height, c.bits / 8, 0), c.width, c.height,
                    c.bits, &events);
    // The one extra event is the end of the image; a mode switch anywhere would break this count.
    ASSERT_EQ(events.size(), c.pieces.size() + 1);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(events[i].type, Event::kRun);
      EXPECT_EQ(events[i].kind, 0);
      EXPECT_EQ(events[i].command, 1);
      EXPECT_EQ(events[i].length, c.pieces[i]);
    }
    EXPECT_EQ(events.back().type, Event::kEnd);
  }
  // The whole stream of a small white image: command 1 "0", length 3 "011",
  // control "11111", end "111", padded with 1 bits: 0011 1111 1111 1111.
  EXPECT_EQ(Encode(MakeImage(Content::kWhite, 3, 1, 3, 0), 3, 1, 24), (Bytes{0x3F, 0xFF}));
}

TEST(LosslessCoderTest, RowEqualToTheRowAboveIsOneRunOfTheAbovePixel) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const int width = 30, bpp = bits / 8;
    Bytes image(static_cast<std::size_t>(width) * 3 * bpp);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) {
        const auto v = static_cast<std::uint8_t>(17 + 7 * x + 50 * c);  // no two neighbours equal
        image[x * bpp + c] = v;
        image[(width + x) * bpp + c] = v;
        // Flipping bits makes each byte of row 2 differ from the one above, so the run must stop
        // exactly at the end of row 1.
        image[(2 * width + x) * bpp + c] = static_cast<std::uint8_t>(v ^ 0x55);
      }
    std::vector<Event> events;
    ExpectRoundTrip(image, width, 3, bits, &events);
    // Row 0 is all literals; row 1 one run of kind 2 over the whole row.
    std::size_t i = 0;
    // Events that start before pixel `width` belong to row 0. Switches are passed over here and
    // again before row 1, since a mode change may stand between the rows.
    while (i < events.size() && events[i].pixel < static_cast<std::size_t>(width)) {
      if (events[i].type != Event::kSwitch) {
        EXPECT_EQ(events[i].type, Event::kLiteral);
      }
      ++i;
    }
    while (i < events.size() && events[i].type == Event::kSwitch) ++i;
    ASSERT_LT(i, events.size());
    EXPECT_EQ(events[i].type, Event::kRun);
    EXPECT_EQ(events[i].kind, 2);
    EXPECT_EQ(events[i].length, width);
  }
}

TEST(LosslessCoderTest, ModeSwitchesToShortLiteralsAndBackToShortRuns) {
  // Row 0: distinct values, all literals (mode 0 -> 1). Row 1: stretches
  // copied alternately from above and from above-left, all command 1 after
  // the first two (mode 1 -> 0).
  // Rows 2 and 3: literals again, the last ones in mode 1.
  const int width = 120;
  Bytes image(static_cast<std::size_t>(width) * 4);
  for (int x = 0; x < width; ++x) image[x] = static_cast<std::uint8_t>(2 * x + 1);
  // Groups of four pixels alternate between the two sources. The above-left case first occurs at x
  // = 4, so x - 1 stays inside row 0.
  for (int x = 0; x < width; ++x) image[width + x] = (x / 4) % 2 == 0 ? image[x] : image[x - 1];
  std::mt19937 rng(5);
  for (std::size_t i = 2 * width; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(rng());
  std::vector<Event> events;
  ExpectRoundTrip(image, width, 4, 8, &events);
  // Pairs the pixel position of each switch with the mode it changes to.
  std::vector<std::pair<std::size_t, int>> switches;
  for (const Event& e : events)
    if (e.type == Event::kSwitch) switches.emplace_back(e.pixel, e.mode);
  ASSERT_GE(switches.size(), 2u);
  EXPECT_EQ(switches[0], (std::pair<std::size_t, int>{width, 1}));  // at the end of row 0
  EXPECT_EQ(switches[1].second, 0);
  EXPECT_GT(switches[1].first, static_cast<std::size_t>(width));
  // The switch back may come as late as the end of row 1, hence the inclusive upper bound.
  EXPECT_LE(switches[1].first, static_cast<std::size_t>(2 * width));
  // In mode 1 a literal is the one bit 0 and command 1 is 10.
  bool sawShortLiteral = false;
  for (const Event& e : events) sawShortLiteral |= e.type == Event::kLiteral && e.mode == 1;
  EXPECT_TRUE(sawShortLiteral);
}

TEST(LosslessCoderTest, DifferenceOf200IsCodedAsMinus56BitForBit) {
  // Two literals 10 (+10: 101 0 010) and 210 (+200 folded to -56:
  // 1110 1 01000), each after the mode-0 literal command 10, then control
  // 11111, end 111 and padding.
  const Bytes coded = Encode(Bytes{10, 210}, 2, 1, 8);
  const std::string bitsText =
      "10"
      "1010010"
      "10"
      "1110101000"
      "11111"
      "111"
      "111";
  Bytes expected;
  // The text must be a multiple of 8 bits long: 2 + 7 + 2 + 10 + 5 + 3 + 3 = 32, giving the bytes
  // A9 5D 47 FF.
  for (std::size_t i = 0; i < bitsText.size(); i += 8)
    expected.push_back(static_cast<std::uint8_t>(std::stoi(bitsText.substr(i, 8), nullptr, 2)));
  EXPECT_EQ(coded, expected);
  lossless_test::Decoder decoder(2, 1, 1);
  ASSERT_TRUE(decoder.decode(coded.data(), coded.size())) << decoder.error();
  EXPECT_EQ(decoder.events()[1].deltas, std::vector<int>{-56});

  // Folding keeps -128 and +128 apart and turns -200 into +56.
  struct Case {
    std::uint8_t left, pixel;
    int delta;
  };
  // Each delta is pixel minus left, folded by 256 when its magnitude exceeds 128: 10 - 210 = -200
  // becomes 56 and 255 - 0 becomes -1. 72 - 200 = -128 and 138 - 10 = 128 stay as they are.
  for (Case c : {Case{200, 72, -128}, Case{10, 138, 128}, Case{210, 10, 56}, Case{0, 255, -1}}) {
    SCOPED_TRACE(c.delta);
    const Bytes row{c.left, c.pixel};
    const Bytes stream = Encode(row, 2, 1, 8);
    lossless_test::Decoder d(2, 1, 1);
    ASSERT_TRUE(d.decode(stream.data(), stream.size())) << d.error();
    EXPECT_EQ(d.pixels(), row);
    EXPECT_EQ(d.events().back().type, Event::kEnd);
    // Counting from the end finds the second pixel's literal however the first pixel was coded. In
    // the case 0, 255 the first pixel equals the assumed left value and becomes a run, which has
    // no deltas to compare.
    EXPECT_EQ(d.events()[d.events().size() - 2].deltas, std::vector<int>{c.delta});
  }
}

TEST(LosslessCoderTest, EveryOutputByteIsCheckedAgainstTheCapacity) {
  const int width = 37, height = 5;
  for (int bits : {8, 24}) {
    const Bytes image = MakeImage(Content::kSmooth, width, height, bits / 8, 11);
    const Bytes whole = Encode(image, width, height, bits);
    ASSERT_FALSE(whole.empty());
    // Tries each size from nothing to the exact length, so that the output runs out once at every
    // byte of the stream.
    for (std::size_t capacity = 0; capacity <= whole.size(); ++capacity) {
      SCOPED_TRACE(std::to_string(bits) + " bits, capacity " + std::to_string(capacity));
      // An exactly sized heap block: a byte past it is an ASan report.
      Bytes room(capacity);
      // An empty vector may have no address, and a null output is refused for its own reason. The
      // one-byte scratch with capacity 0 makes sure that the capacity check is what fails.
      std::uint8_t* out = capacity == 0 ? nullptr : room.data();
      Bytes scratch(1);
      LosslessCoder* coder = LosslessCoderCreate(width, height, bits);
      ASSERT_NE(coder, nullptr);
      std::size_t used = 0;
      bool failed = false;
      for (int y = 0; y < height && !failed; ++y) {
        // Output continues behind the bytes already used and the coder is told only what remains,
        // so the blocks join into one stream.
        const int n = LosslessCoderEncodeRow(
            coder, image.data() + static_cast<std::size_t>(y) * width * (bits / 8),
            out == nullptr ? scratch.data() : out + used,
            static_cast<DWORD>(out == nullptr ? 0 : capacity - used));
        if (n < 0)
          failed = true;
        else
          used += static_cast<std::size_t>(n);
      }
      if (failed) {
        // A failed coder stays failed and its finish answers -1.
        EXPECT_EQ(LosslessCoderEncodeRow(coder, image.data(), scratch.data(), 1), -1);
        EXPECT_EQ(LosslessCoderFinish(coder, scratch.data(), 1), -1);
        // A row may fail only when the buffer is shorter than the whole stream.
        EXPECT_LT(capacity, whole.size());
        continue;
      }
      const int n = LosslessCoderFinish(coder, out == nullptr ? scratch.data() : out + used,
                                        static_cast<DWORD>(out == nullptr ? 0 : capacity - used));
      // All rows can fit while the end does not, as the pending run and the end codes are written
      // last; then the finish has to report the failure.
      if (capacity < whole.size()) {
        EXPECT_EQ(n, -1);
      } else {
        ASSERT_EQ(n, static_cast<int>(capacity - used));
        EXPECT_EQ(room, whole);
      }
    }
  }
}

TEST(LosslessCoderTest, RowsBeyondTheLimitAndNullArgumentsAreRefused) {
  // Compared again at the end: the count must return to this value, so each finish has to free its
  // coder, even after a failure or with a null output.
  const LONG before = PsMemLiveCount();
  Bytes room(64);
  const Bytes row(4, 9);
  LosslessCoder* coder = LosslessCoderCreate(4, 2, 8);
  ASSERT_NE(coder, nullptr);
  EXPECT_GE(LosslessCoderEncodeRow(coder, row.data(), room.data(), 64), 0);
  EXPECT_GE(LosslessCoderEncodeRow(coder, row.data(), room.data(), 64), 0);
  EXPECT_EQ(LosslessCoderEncodeRow(coder, row.data(), room.data(), 64), -1);
  // All rows were coded: the image still finishes.
  EXPECT_GT(LosslessCoderFinish(coder, room.data(), 64), 0);

  coder = LosslessCoderCreate(4, 0, 24);
  ASSERT_NE(coder, nullptr);
  EXPECT_EQ(LosslessCoderEncodeRow(coder, nullptr, room.data(), 64), -1);
  EXPECT_EQ(LosslessCoderFinish(coder, room.data(), 64), -1);
  coder = LosslessCoderCreate(4, 0, 24);
  EXPECT_EQ(LosslessCoderFinish(coder, nullptr, 64), -1);  // freed all the same
  EXPECT_EQ(LosslessCoderEncodeRow(nullptr, row.data(), room.data(), 64), -1);
  EXPECT_EQ(LosslessCoderFinish(nullptr, room.data(), 64), -1);
  EXPECT_EQ(PsMemLiveCount(), before);
}

TEST(LosslessCoderTest, RandomImagesRoundTrip) {
  std::mt19937 rng(2024);
  // The seed is fixed and one generator feeds all rounds, so round i is the same on each run but
  // depends on the draws of the rounds before it.
  for (int i = 0; i < 200; ++i) {
    const int bits = (i % 3 == 0) ? 8 : (i % 3 == 1) ? 24 : 32;
    const int width = 1 + static_cast<int>(rng() % 90), height = 1 + static_cast<int>(rng() % 9);
    const auto content = static_cast<Content>(rng() % 6);
    SCOPED_TRACE(i);
    ExpectRoundTrip(MakeImage(content, width, height, bits / 8, rng()), width, height, bits);
  }
}

}  // namespace
