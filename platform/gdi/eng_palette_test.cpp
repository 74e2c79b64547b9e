/*
 * Tests palettes and translations through the public calls. The fixture makes one palette of each
 * kind plus a second bit-fields layout, and deletes all five after each test. One test runs a
 * table of single colours through XLATEOBJ_iXlate, one looks at the record's own fields, and the
 * last covers refused arguments, deleted handles and records the engine did not make.
 */
#include "platform/gdi/eng_palette.h"

#include <gtest/gtest.h>

namespace {

// Colours are named 0x00BBGGRR (red in the low byte) throughout.
class Palettes : public testing::Test {
 protected:
  void SetUp() override {
    ULONG entries[4] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};  // black white red green
    indexed_ = EngCreatePalette(PAL_INDEXED, 4, entries, 0, 0, 0);
    rgb_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    bgr_ = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    f565_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    f888_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
    // A fatal assertion, so that no test body runs with a null handle, which create would take as
    // a request for the trivial translation.
    ASSERT_TRUE(indexed_ && rgb_ && bgr_ && f565_ && f888_);
  }
  void TearDown() override {
    for (HPALETTE p : {indexed_, rgb_, bgr_, f565_, f888_}) EXPECT_TRUE(EngDeletePalette(p));
  }

 public:  // named by the case table
  HPALETTE indexed_{}, rgb_{}, bgr_{}, f565_{}, f888_{};
};

TEST_F(Palettes, TranslateBetweenEachKind) {
  struct Case {
    const char* what;
    // Pointers to members, resolved against the running fixture by this->* in the loop below.
    HPALETTE Palettes::*from;
    HPALETTE Palettes::*to;
    ULONG in;
    ULONG out;
  };
  // Some results worth tracing: 0x8410 splits into 16, 32 and 16, which widen to 0x84, 0x82 and
  // 0x84. Grey 0xC0C0C0 is 3 * 63 * 63 = 11907 from white, nearer than any other entry. The 888
  // masks lay the channels out as PAL_BGR does, so that case returns its input.
  const Case cases[] = {
      {"indexed to rgb", &Palettes::indexed_, &Palettes::rgb_, 2, 0x0000FF},
      {"indexed to bgr", &Palettes::indexed_, &Palettes::bgr_, 2, 0xFF0000},
      {"indexed to 565", &Palettes::indexed_, &Palettes::f565_, 3, 0x07E0},
      {"indexed beyond its entries", &Palettes::indexed_, &Palettes::rgb_, 9, 0},
      {"rgb to bgr", &Palettes::rgb_, &Palettes::bgr_, 0x123456, 0x563412},
      {"bgr to rgb", &Palettes::bgr_, &Palettes::rgb_, 0x123456, 0x563412},
      {"rgb to indexed, exact", &Palettes::rgb_, &Palettes::indexed_, 0x00FF00, 3},
      {"rgb to indexed, nearest", &Palettes::rgb_, &Palettes::indexed_, 0x1010E0, 2},
      {"rgb to indexed, grey to white", &Palettes::rgb_, &Palettes::indexed_, 0xC0C0C0, 1},
      {"rgb to 565", &Palettes::rgb_, &Palettes::f565_, 0xFF0000, 0x001F},  // blue
      {"rgb to 565, rounded", &Palettes::rgb_, &Palettes::f565_, 0x000084, 0x8000},
      {"565 to rgb", &Palettes::f565_, &Palettes::rgb_, 0x8410, 0x848284},
      {"888 fields to rgb", &Palettes::f888_, &Palettes::rgb_, 0x123456, 0x563412},
      {"888 fields to bgr", &Palettes::f888_, &Palettes::bgr_, 0x123456, 0x123456},
      {"bgr to 565", &Palettes::bgr_, &Palettes::f565_, 0xFFFFFF, 0xFFFF},
      {"same palette", &Palettes::bgr_, &Palettes::bgr_, 0xABCDEF, 0xABCDEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = platform::gdi::EngXlate::create(this->*c.from, this->*c.to);
    ASSERT_TRUE(x);
    EXPECT_EQ(XLATEOBJ_iXlate(x.get(), c.in), c.out);
  }
}

TEST_F(Palettes, AnIndexedSourceIsATable) {
  auto x = platform::gdi::EngXlate::create(indexed_, bgr_);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->flXlate & XO_TABLE, XO_TABLE);
  ASSERT_EQ(x->cEntries, 4u);
  // Entry 2, red, moves to the high byte in PAL_BGR; the other three read the same with red and
  // blue swapped.
  const ULONG want[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(x->pulXlate[i], want[i]) << i;
  auto trivial = platform::gdi::EngXlate::create(nullptr, bgr_);
  EXPECT_EQ(trivial->flXlate, XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(trivial.get(), 77), 77u);
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 78), 78u);
}

TEST_F(Palettes, BadPalettesAndStaleHandlesAreRefused) {
  ULONG one = 0;
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, &one, 0, 0, 0), nullptr);
  // The count is refused before any entry is read, so the single element behind the pointer is
  // enough.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 70000, &one, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 1, nullptr, 0, 0, 0), nullptr);
  // 0xF0F0 has a gap in it. In the next line each mask is one run, but 0xFF00 and 0x0FF0 share
  // 0x0F00.
  EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF0F0, 0x0F00, 0x000F), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF00, 0x0FF0, 0x000F), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  HPALETTE p = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  // Made while p still exists, so that its use after the deletion shows that it holds the palette
  // and not the handle.
  auto x = platform::gdi::EngXlate::create(p, bgr_);
  EXPECT_TRUE(EngDeletePalette(p));
  EXPECT_FALSE(EngDeletePalette(p));
  EXPECT_FALSE(platform::gdi::EngXlate::create(p, bgr_));
  // A translation keeps what it was made from.
  EXPECT_EQ(XLATEOBJ_iXlate(x.get(), 0x0000FF), 0xFF0000u);
  // Never registered as a translation, so the lookup fails and the error value comes back instead
  // of a colour.
  XLATEOBJ foreign{};
  EXPECT_EQ(XLATEOBJ_iXlate(&foreign, 1), 0xFFFFFFFFu);
}

}  // namespace
