/*
 * Checks the page colour set from single adds up to whole images. The first tests add, merge and
 * encode hand-picked colours, where the interesting points are the capacity limit and the
 * treatment of white. The later ones scan packed pixel rows, and a slow reader that decodes one
 * pixel at a time supplies the expected set for random images. Some scans are given buffers or
 * palettes shorter than the image would suggest, to show what the scan leaves unread. Sets come
 * from one helper, and a test changes fields directly where it needs an unusual state.
 */
#include "driver/job/ColorSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "driver/common/JobServices.h"

namespace {

// Gives an active, empty set. A failed init is reported here but does not stop the calling test,
// because EXPECT_EQ is not fatal.
PageColorSet NewSet(WORD capacity = 15, INT mode = 0) {
  PageColorSet set{};
  EXPECT_EQ(ColorSetInit(&set, 1, capacity, mode), 0);
  return set;
}

// Lists the kept colours in the order they were added. The count of an inactive set can be one
// above its capacity, so the smallest of the three limits decides how many slots are read.
std::vector<LONG> Held(const PageColorSet& set) {
  const int n = std::min<int>({set.count, set.capacity, kPageColorSlots});
  return std::vector<LONG>(set.colours, set.colours + n);
}

TEST(ColorSetAdd, KeepsDistinctColoursUntilTheCapacity) {
  PageColorSet set = NewSet(15, 0);
  // The multiples run from 0x010203 to 0x0F1E2D, all distinct and none of them white, so each
  // takes a slot even in mode 0.
  for (LONG c = 1; c <= 15; ++c) ASSERT_EQ(ColorSetAdd(&set, c * 0x010203), 0);
  EXPECT_EQ(set.active, 1);
  EXPECT_EQ(set.count, 15);
  // Colours held already change nothing.
  ASSERT_EQ(ColorSetAdd(&set, 0x010203), 0);
  ASSERT_EQ(ColorSetAdd(&set, 15 * 0x010203), 0);
  EXPECT_EQ(set.count, 15);
  EXPECT_EQ(set.active, 1);
  // The 16th distinct colour turns the set inactive and is not kept.
  ASSERT_EQ(ColorSetAdd(&set, 0x123456), 0);
  EXPECT_EQ(set.active, 0);
  EXPECT_EQ(set.count, 16);
  EXPECT_EQ(set.colours[15], kPageColorUnset);
  for (LONG c = 1; c <= 15; ++c) EXPECT_EQ(set.colours[c - 1], c * 0x010203);
  // An inactive set takes nothing more.
  ASSERT_EQ(ColorSetAdd(&set, 0x654321), 0);
  EXPECT_EQ(set.count, 16);
}

TEST(ColorSetAdd, CountsWhiteOnlyInModeOne) {
  struct Case {
    INT mode;
    int result;
    // White comes first, then black: mode 0 counts black alone, mode 1 counts both, and any other
    // mode fails on the first add with nothing counted.
    WORD count;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {2, -1, 0}, {-1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PageColorSet set = NewSet(15, 0);
    set.mode = c.mode;
    int result = ColorSetAdd(&set, 0xFFFFFF);
    // Runs only after a successful first add, so that an early -1 is not overwritten.
    if (result == 0) result = ColorSetAdd(&set, 0x000000);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(set.count, c.count);
  }
  EXPECT_EQ(ColorSetAdd(nullptr, 0), -1);
}

TEST(ColorSetAdd, SmallCapacitiesAndZero) {
  // Capacity 0 is valid: such a set starts active and the first colour turns it inactive.
  for (WORD capacity : {0, 1, 2, 7}) {
    SCOPED_TRACE(capacity);
    PageColorSet set = NewSet(capacity, 1);
    // The colours 0 to capacity - 1 fill the set exactly, so 0x777777 is sure to be one too many.
    for (LONG c = 0; c < capacity; ++c) ASSERT_EQ(ColorSetAdd(&set, c), 0);
    EXPECT_EQ(set.active, 1);
    ASSERT_EQ(ColorSetAdd(&set, 0x777777), 0);
    EXPECT_EQ(set.active, 0);
  }
  PageColorSet set{};
  // A capacity of 16 is refused; the count must fit the high nibble of the class byte, which ends
  // at 15.
  EXPECT_EQ(ColorSetInit(&set, 1, 16, 0), -1);
}

TEST(ColorSetMerge, JoinsTheColoursOfTwoPages) {
  PageColorSet a = NewSet(15, 0);
  PageColorSet b = NewSet(15, 0);
  // 0x30 is in both sets, so the merge ends with four colours and not five; 0x40 is the only new
  // one and goes last.
  for (LONG c : {0x10, 0x20, 0x30}) ColorSetAdd(&a, c);
  for (LONG c : {0x30, 0x40}) ColorSetAdd(&b, c);
  ASSERT_EQ(ColorSetMerge(&a, &b), 0);
  EXPECT_EQ(a.active, 1);
  EXPECT_EQ(Held(a), (std::vector<LONG>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(Held(b), (std::vector<LONG>{0x30, 0x40}));

  // Together more than the capacity: inactive.
  PageColorSet full = NewSet(4, 0);
  for (LONG c : {1, 2, 3}) ColorSetAdd(&full, c);
  PageColorSet more = NewSet(4, 0);
  // Colour 4 still fits as the fourth of four; colour 5 goes over the capacity.
  for (LONG c : {4, 5}) ColorSetAdd(&more, c);
  ASSERT_EQ(ColorSetMerge(&full, &more), 0);
  EXPECT_EQ(full.active, 0);

  // A page that saw too many colours makes the side's set inactive.
  PageColorSet few = NewSet(15, 0);
  ColorSetAdd(&few, 0x10);
  // With capacity 1 the second colour already turns the set inactive. The merge then passes that
  // state on, although few has plenty of room left.
  PageColorSet many = NewSet(1, 0);
  ColorSetAdd(&many, 1);
  ColorSetAdd(&many, 2);
  ASSERT_EQ(many.active, 0);
  ASSERT_EQ(ColorSetMerge(&few, &many), 0);
  EXPECT_EQ(few.active, 0);

  EXPECT_EQ(ColorSetMerge(nullptr, &b), -1);
  EXPECT_EQ(ColorSetMerge(&a, nullptr), -1);
}

TEST(ColorSetClassByte, CarriesTheCountOfAnActiveColourSet) {
  struct Case {
    INT active;
    WORD count;
    BYTE colourClass;
    // Five colours give 5 * 16 + 2 = 82, or 0x52, and fifteen give 242, the largest count that
    // fits the byte. An inactive set, or a class other than 2, leaves the class as it was.
    BYTE expected;
  } cases[] = {
      {1, 5, 2, 5 * 16 + 2}, {1, 15, 2, 15 * 16 + 2},
      {1, 0, 2, 2},          {0, 16, 2, 2},
      {0, 3, 2, 2},          {1, 5, 1, 1},
      {1, 5, 3, 3},          {1, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "active " << c.active << " count " << c.count << " class "
                                      << int{c.colourClass});
    PageColorSet set = NewSet(15, 0);
    // Setting the fields directly is enough here, because the class byte depends on active and
    // count and not on the colours.
    set.active = c.active;
    set.count = c.count;
    // 0xEE matches none of the expected bytes, so an output that was not written shows up.
    BYTE out = 0xEE;
    ASSERT_EQ(ColorSetClassByte(&set, c.colourClass, &out), 0);
    EXPECT_EQ(out, c.expected);
  }
  BYTE out = 0;
  ASSERT_EQ(ColorSetClassByte(nullptr, 2, &out), 0);
  EXPECT_EQ(out, 2);
  PageColorSet set = NewSet();
  EXPECT_EQ(ColorSetClassByte(&set, 2, nullptr), -1);
}

// ------------------------------------------------------------ row scanning

// The colour of every pixel, read plainly one at a time.
std::vector<LONG> PlainColours(const std::vector<BYTE>& pixels, int width, int height, int depth,
                               bool colourFlag, const std::vector<BYTE>& palette) {
  std::vector<LONG> colours;
  // Packed rows are rounded up to whole bytes: five 4-bit pixels are 20 bits and take 3 bytes. At
  // depth 24 without the colour flag a pixel is a single grey byte.
  const int rowBytes = depth == 24 ? (colourFlag ? width * 3 : width) : (width * depth + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      if (depth == 24) {
        colours.push_back(colourFlag ? row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]
                                     : row[x] * 0x010101);
        continue;
      }
      const int bit = x * depth;
      // The leftmost pixel sits in the highest bits. At depth 4, pixel 2 starts at bit 8 and is
      // byte 1 shifted by 4; pixel 3 starts at bit 12 and is the same byte shifted by 0.
      const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
      colours.push_back(colourFlag ? palette[3 * index] << 16 | palette[3 * index + 1] << 8 |
                                         palette[3 * index + 2]
                                   : palette[index] * 0x010101);
    }
  }
  return colours;
}

// What a set holds after seeing `colours` in order.
PageColorSet PlainSet(const std::vector<LONG>& colours, WORD capacity, INT mode) {
  PageColorSet set = NewSet(capacity, mode);
  std::vector<LONG> held;
  for (LONG c : colours) {
    if (mode == 0 && c == 0xFFFFFF) continue;
    if (std::find(held.begin(), held.end(), c) != held.end()) continue;
    held.push_back(c);
    // The colour that goes over the capacity is counted but not stored, so an inactive result has
    // a count of capacity + 1.
    if (held.size() > capacity) {
      set.active = 0;
      set.count = static_cast<WORD>(held.size());
      return set;
    }
    set.colours[held.size() - 1] = c;
  }
  set.count = static_cast<WORD>(held.size());
  return set;
}

TEST(ColorSetScanRows, AgreesWithAPlainScanOfRandomRows) {
  // The fixed seed gives the same images on each run, so a failing combination can be repeated.
  std::mt19937 random(11);
  int scans = 0;
  for (int depth : {1, 4, 8, 24}) {
    for (bool colourFlag : {true, false}) {
      for (int values : {2, 6, 40}) {  // distinct values the pixels take
        for (WORD capacity : {15, 4}) {
          for (INT mode : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "depth " << depth << " flag " << colourFlag << " values " << values
                         << " capacity " << capacity << " mode " << mode);
            const int width = 1 + static_cast<int>(random() % 37);
            const int height = 1 + static_cast<int>(random() % 9);
            // Depth 24 has no palette; the others get a full one, up to 256 entries of one or
            // three bytes.
            const int entries = depth == 24 ? 0 : 1 << depth;
            std::vector<BYTE> palette(static_cast<std::size_t>(entries) * (colourFlag ? 3 : 1));
            // At least about a quarter of the bytes are 255, so white entries turn up and the two
            // modes give different results.
            for (BYTE& b : palette) b = static_cast<BYTE>(random() % 4 == 0 ? 255 : random());
            const int rowBytes =
                depth == 24 ? (colourFlag ? width * 3 : width) : (width * depth + 7) / 8;
            std::vector<BYTE> pixels(static_cast<std::size_t>(rowBytes) * height);
            // Few distinct bytes make few distinct colours.
            std::vector<BYTE> choices(values);
            for (BYTE& b : choices) b = static_cast<BYTE>(random());
            // One choice is fixed at 255, which is white for direct grey pixels and the last entry
            // for indexed ones.
            choices[0] = 255;
            for (BYTE& b : pixels) b = choices[random() % choices.size()];
            const PageColorSet expected = PlainSet(
                PlainColours(pixels, width, height, depth, colourFlag, palette), capacity, mode);
            PageColorSet set = NewSet(capacity, mode);
            ASSERT_EQ(ColorSetScanRows(&set, pixels.data(), width, height, depth, colourFlag,
                                       depth == 24 ? nullptr : palette.data()),
                      0);
            EXPECT_EQ(set.active, expected.active);
            // Colours are compared only while the set is active. Their order matters too: both
            // sides must list them by first appearance.
            if (expected.active != 0) {
              EXPECT_EQ(set.count, expected.count);
              EXPECT_EQ(Held(set), Held(expected));
            }
            ++scans;
          }
        }
      }
    }
  }
  // 4 depths x 2 flags x 3 value counts x 2 capacities x 2 modes; this guards against a loop that
  // silently runs short.
  EXPECT_EQ(scans, 96);
}

TEST(ColorSetScanRows, AOneBitRowStopsOnceBothEntriesWereSeen) {
  const std::vector<BYTE> palette = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  // Only the first byte of a 1000-pixel row exists: its first two pixels
  // differ, so nothing beyond them may be read.
  std::vector<BYTE> row = {0x40};
  // Mode 1 is needed to see both entries, as mode 0 would drop the white one.
  PageColorSet set = NewSet(15, 1);
  ASSERT_EQ(ColorSetScanRows(&set, row.data(), 1000, 1, 1, 1, palette.data()), 0);
  EXPECT_EQ(Held(set), (std::vector<LONG>{0xFFFFFF, 0x000000}));
  // Each row starts again: a second row of one colour is read to its end.
  std::vector<BYTE> rows = {0x80, 0x00, 0xFF, 0xFF};
  PageColorSet grey = NewSet(15, 1);
  const std::vector<BYTE> greys = {0x20, 0xC0};
  // Sixteen 1-bit pixels make a 2-byte row. Row 0 starts with bits 1 and 0, giving 0xC0C0C0 before
  // 0x202020, and is left after two pixels; row 1 must still start at byte 2.
  ASSERT_EQ(ColorSetScanRows(&grey, rows.data(), 16, 2, 1, 0, greys.data()), 0);
  EXPECT_EQ(Held(grey), (std::vector<LONG>{0xC0C0C0, 0x202020}));
}

TEST(ColorSetScanRows, ReadsOnlyThePaletteEntriesThePixelsIndex) {
  // Two entries of an 8-bit palette are all the caller has; the pixels use
  // nothing else.
  const std::vector<BYTE> palette = {1, 2, 3, 4, 5, 6};
  const std::vector<BYTE> pixels = {0, 1, 1, 0, 1};
  PageColorSet set = NewSet(15, 0);
  ASSERT_EQ(ColorSetScanRows(&set, pixels.data(), 5, 1, 8, 1, palette.data()), 0);
  EXPECT_EQ(Held(set), (std::vector<LONG>{0x010203, 0x040506}));
  // The last of sixteen 4-bit entries.
  std::vector<BYTE> sixteen(16 * 3, 0);
  // Entry 15 starts at byte 15 * 3 = 45.
  sixteen[45] = 0xAA;
  sixteen[46] = 0xBB;
  sixteen[47] = 0xCC;
  // One byte holds two 4-bit pixels, both with index 15.
  const std::vector<BYTE> nibbles = {0xFF};
  PageColorSet four = NewSet(15, 0);
  ASSERT_EQ(ColorSetScanRows(&four, nibbles.data(), 2, 1, 4, 1, sixteen.data()), 0);
  EXPECT_EQ(Held(four), (std::vector<LONG>{0xAABBCC}));
}

TEST(ColorSetScanRows, StopsWhenTheSetTurnsInactive) {
  // Sixteen distinct greys, then more: the scan ends with the set inactive.
  std::vector<BYTE> pixels(64);
  // Greys 0 to 14 fill the set and grey 15 makes the count 16. Too many colours is not a failure,
  // so the scan still returns 0.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i);
  PageColorSet set = NewSet(15, 1);
  ASSERT_EQ(ColorSetScanRows(&set, pixels.data(), 64, 1, 24, 0, nullptr), 0);
  EXPECT_EQ(set.active, 0);
  EXPECT_EQ(set.count, 16);
}

TEST(ColorSetScanRows, RefusesWhatItCannotScan) {
  const std::vector<BYTE> pixels(64, 0);
  const std::vector<BYTE> palette(256 * 3, 0);
  // One set serves all the refused calls, so the count check after the loop shows that none of
  // them added a colour.
  PageColorSet set = NewSet();
  struct Case {
    const char* name;
    const BYTE* pixels;
    LONG width, height;
    int depth;
    const BYTE* palette;
  } cases[] = {
      {"depth 2", pixels.data(), 4, 1, 2, palette.data()},
      {"depth 16", pixels.data(), 4, 1, 16, palette.data()},
      {"depth 32", pixels.data(), 4, 1, 32, palette.data()},
      {"no pixels", nullptr, 4, 1, 24, nullptr},
      {"no palette", pixels.data(), 4, 1, 8, nullptr},
      {"negative width", pixels.data(), -4, 1, 24, nullptr},
      {"negative height", pixels.data(), 4, -1, 24, nullptr},
      // 3 x (2^31 - 1) bytes a row, 2^31 - 1 rows: beyond any buffer.
      {"size beyond memory", pixels.data(), 0x7FFFFFFF, 0x7FFFFFFF, 24, nullptr},
  };
  // The buffer has only 64 bytes, so the oversized image has to be refused before a row is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorSetScanRows(&set, c.pixels, c.width, c.height, c.depth, 1, c.palette), -1);
  }
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(ColorSetScanRows(nullptr, pixels.data(), 4, 1, 24, 1, nullptr), -1);
  ColorSetReset(&set);
  EXPECT_EQ(set.active, 0);
  // Scanning into an inactive set is an error, unlike ColorSetAdd, which ignores the colour and
  // returns 0.
  EXPECT_EQ(ColorSetScanRows(&set, pixels.data(), 4, 1, 24, 1, nullptr), -1);
  // An empty image adds nothing.
  PageColorSet empty = NewSet();
  // Zero width and zero height are valid and return 0; only negative sizes are refused.
  EXPECT_EQ(ColorSetScanRows(&empty, pixels.data(), 0, 5, 8, 1, palette.data()), 0);
  EXPECT_EQ(ColorSetScanRows(&empty, pixels.data(), 5, 0, 8, 1, palette.data()), 0);
  EXPECT_EQ(empty.count, 0);
}

TEST(ColorSetScanRows, ReportsAFailedAdd) {
  const std::vector<BYTE> pixels(12, 0x10);
  PageColorSet set = NewSet();
  // Init does not check the mode, and neither does the scan: the -1 comes from the first
  // ColorSetAdd and is handed back as the result.
  set.mode = 5;
  EXPECT_EQ(ColorSetScanRows(&set, pixels.data(), 4, 1, 24, 1, nullptr), -1);
}

}  // namespace
