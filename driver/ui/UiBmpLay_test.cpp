/*
 * Compares the planned layout picture with fixed lists of bitmap ids and places, in draw order.
 * The first tests fill the settings by hand and call the planning and key functions directly, with
 * no sheet involved. The later ones read settings from a model's sheet, where an item such as 295
 * counts once the page keeps a constraint result for it. Both groups go through Plan, whose result
 * is compared whole, as a set of ids or entry by entry. The last test also builds real bitmaps and
 * counts GDI objects to show that a failed build leaves none behind.
 */
#include "driver/ui/UiBmpLay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

namespace {

// A comparable copy of UiBmpLayPlacement. The defaulted equality lets whole vectors be compared,
// so an expected list fixes the draw order as well as ids and places.
struct Placed {
  DWORD id;
  INT x;
  INT y;
  bool operator==(const Placed&) const = default;
};
// The test framework prints values through this operator, so a failed comparison shows entries
// such as "350 (66, 36)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << p.id << " (" << p.x << ", " << p.y << ")";
}

// Takes the settings by value because planning may write shifts into them; the caller's copy stays
// unshifted and can be planned again.
std::vector<Placed> Plan(LayoutPictureSettings s) {
  UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
  // A failed expectation does not leave the function, so if planning fails without setting the
  // count, -1 keeps the loop from reading unset placements.
  int count = -1;
  EXPECT_EQ(UiBmpLayPlan(&s, placed, &count), kUiBmpOk);
  std::vector<Placed> out;
  for (int i = 0; i < count; ++i) out.push_back({placed[i].id, placed[i].x, placed[i].y});
  return out;
}

// Drops order and repeats: the outline 350, placed twice in many plans, counts once here.
std::set<DWORD> Ids(const std::vector<Placed>& list) {
  std::set<DWORD> ids;
  for (const Placed& p : list) ids.insert(p.id);
  return ids;
}

// Settings as the sheet reads them, with the derived sheet orientation.
LayoutPictureSettings Settings(void (*change)(LayoutPictureSettings&)) {
  LayoutPictureSettings s;
  // The change runs before the derivation, so a case that sets the orientation or the page count
  // gets the matching sheet orientation. Portrait with 2 pages gives 2, landscape with 2 pages
  // gives 1, and 1 or 4 pages keep the orientation.
  change(s);
  const bool oneOrFour = s.pagesPerSheet == 1 || s.pagesPerSheet == 4;
  s.sheetOrientation =
      (s.orientation == 2 && oneOrFour) || (s.orientation == 1 && !oneOrFour) ? 2 : 1;
  return s;
}

// The settings hold just a pointer to the name, so the text needs static storage to outlive the
// planning.
const WCHAR kName[] = u"Draft";
const WCHAR kEmpty[] = u"";

// One row of the table test. The change is a plain function pointer, so the lambdas that fill it
// must not capture anything.
struct LayoutCase {
  const char* name;
  void (*change)(LayoutPictureSettings&);
  std::vector<Placed> expected;
};

TEST(UiBmpLayPlan, DrawListsOfSettings) {
  const std::vector<LayoutCase> cases = {
      {"simplex one page portrait",
       [](LayoutPictureSettings&) {},
       {{350, 66, 36}, {347, 83, 57}, {350, 35, 17}, {306, 44, 37}, {376, 35, 17}}},
      {"monochrome has no colour mark",
       [](LayoutPictureSettings& s) { s.colorMode = 1; },
       {{350, 66, 36}, {347, 83, 57}, {350, 35, 17}, {306, 44, 37}}},
      {"landscape one page",
       [](LayoutPictureSettings& s) { s.orientation = 2; },
       {{351, 52, 52}, {346, 76, 63}, {351, 25, 27}, {306, 44, 38}, {375, 24, 27}}},
      {"four pages, other order",
       [](LayoutPictureSettings& s) {
         // Four pages keep the sheet portrait, so the 350 outline stays where the one-page case
         // has it.
         s.pagesPerSheet = 4;
         s.colorMode = 1;
       },
       {{350, 66, 36}, {405, 71, 42}, {320, 71, 41}, {350, 35, 17}, {405, 40, 23}, {287, 40, 23}}},
      {"header/footer name draws the mark",
       [](LayoutPictureSettings& s) {
         s.colorMode = 1;
         s.headerFooterName = kName;
       },
       {{350, 66, 36}, {347, 83, 57}, {350, 35, 17}, {306, 44, 37}, {424, 55, 19}}},
      {"empty header/footer name draws none",
       [](LayoutPictureSettings& s) {
         s.colorMode = 1;
         s.headerFooterName = kEmpty;
       },
       {{350, 66, 36}, {347, 83, 57}, {350, 35, 17}, {306, 44, 37}}},
      {"position 5 moves sheet and picture",
       [](LayoutPictureSettings& s) {
         // The first two bitmaps take both shifts, the others the picture shift alone: 350 goes
         // from x = 66 to 66 + 20 - 57 = 29, while its second placement goes from 35 to 35 + 20 =
         // 55.
         s.colorMode = 1;
         s.position = 5;
       },
       // P = (20, 0), S = (-57, 0); outline first at (17, 51).
       {{350, 29, 36}, {347, 46, 57}, {350, 55, 17}, {306, 64, 37}, {538, 95, 26}}},
      {"edge 5 with position 9 on A4 draws only the corner mark",
       [](LayoutPictureSettings& s) {
         // Both outlines move right by 15 (66 to 81, 35 to 50), so here the picture shift is 15
         // and the sheet shift stays 0.
         s.colorMode = 1;
         s.position = 9;
         s.edge = 5;
       },
       {{350, 81, 36}, {347, 98, 57}, {350, 50, 17}, {306, 59, 37}, {604, 13, 13}}},
      {"edge 5 with position 10 on letter",
       [](LayoutPictureSettings& s) {
         // Places are signed: 959 is expected at y = -2, above the picture's origin.
         s.colorMode = 1;
         s.position = 10;
         s.edge = 5;
         s.paperSize = 12;
       },
       {{350, 81, 36}, {347, 98, 57}, {350, 50, 17}, {306, 59, 37}, {959, 22, -2}}},
      {"duplex long edge draws the binding mark",
       [](LayoutPictureSettings& s) {
         s.colorMode = 1;
         s.duplex = 2;
       },
       {{350, 66, 36}, {347, 83, 57}, {350, 35, 17}, {306, 44, 37}, {314, 16, 12}}},
      {"tiled grid 514, item 437 = 2 gives its own content",
       [](LayoutPictureSettings& s) {
         // The colour mode keeps its default 0, yet this plan holds no colour mark, and the
         // outline appears once instead of twice.
         s.layoutKind = 1;
         s.item437 = 2;
       },
       {{350, 35, 17}, {965, 35, 17}}},
      {"item 388 = 3 uses the 348 outline",
       [](LayoutPictureSettings& s) {
         s.colorMode = 1;
         s.item388 = 3;
       },
       {{348, 66, 36}, {347, 83, 57}, {348, 35, 17}, {306, 44, 37}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Plan(Settings(c.change)), c.expected);
  }
}

TEST(UiBmpLayPlan, CollateWithLayoutKind2MovesEveryBitmap) {
  LayoutPictureSettings plain = Settings([](LayoutPictureSettings& s) { s.layoutKind = 2; });
  LayoutPictureSettings collated = Settings([](LayoutPictureSettings& s) {
    s.layoutKind = 2;
    s.collate = 1;
  });
  const std::vector<Placed> before = Plan(plain);
  const std::vector<Placed> after = Plan(collated);
  // Collating must add exactly one bitmap. A wrong size stops the test here, before the indexing
  // below could run past the end.
  ASSERT_EQ(after.size(), before.size() + 1);
  // The collate bitmap is drawn first, at (79, 116) once the sums are worked out.
  EXPECT_EQ(after[0], (Placed{784, 100 - 13 + 5 - 13, 144 - 13 + 5 - 20}));
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    // The other bitmaps keep their ids and order and move by (-13, -13), the picture shift that
    // the collate layer brings.
    EXPECT_EQ(after[i + 1], (Placed{before[i].id, before[i].x - 13, before[i].y - 13}));
  }
  EXPECT_EQ(Ids(before), (std::set<DWORD>{554, 563, 549, 375}));
}

TEST(UiBmpLayPlan, PositionAndEdgeMarksFollowTheEdgeSetting) {
  for (WORD position : {WORD{9}, WORD{10}}) {
    for (SHORT paper : {SHORT{8}, SHORT{9}, SHORT{12}, SHORT{13}}) {
      SCOPED_TRACE(std::to_string(position) + " on paper " + std::to_string(paper));
      LayoutPictureSettings s = Settings([](LayoutPictureSettings&) {});
      // Position, paper size and edge take no part in deriving the sheet orientation, so they can
      // be set after Settings has run.
      s.position = position;
      s.paperSize = paper;
      s.edge = 5;
      const std::set<DWORD> withEdge5 = Ids(Plan(s));
      const std::set<DWORD> corner = {604, 605, 606, 607, 958, 959};
      const std::set<DWORD> marks = {786, 927, 928, 608, 609, 610, 611};
      // Edge 5 must give one combined corner mark, whichever of the eight position and paper pairs
      // is planned; the separate position and edge marks must then be absent.
      EXPECT_EQ(std::count_if(withEdge5.begin(), withEdge5.end(),
                              [&](DWORD id) { return corner.count(id) != 0; }),
                1);
      for (DWORD id : marks) EXPECT_EQ(withEdge5.count(id), 0u) << id;
      s.edge = 0;
      const std::set<DWORD> withoutEdge = Ids(Plan(s));
      for (DWORD id : corner) EXPECT_EQ(withoutEdge.count(id), 0u) << id;
    }
  }
}

TEST(UiBmpLayPlan, UnexpectedValuesFailWithOne) {
  const std::vector<void (*)(LayoutPictureSettings&)> changes = {
      [](LayoutPictureSettings& s) { s.duplex = 4; },
      [](LayoutPictureSettings& s) { s.item294 = 3; },
  };
  for (auto change : changes) {
    LayoutPictureSettings s = Settings(change);
    UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
    int count = 0;
    EXPECT_EQ(UiBmpLayPlan(&s, placed, &count), kUiBmpMissingArgument);
  }
  LayoutPictureSettings s;
  // Settings derives 1 or 2, so an unexpected sheet orientation has to be set by hand and given to
  // the key function directly.
  s.sheetOrientation = 3;
  BYTE content = 0;
  BYTE duplex = 0;
  EXPECT_EQ(UiBmpLayMakeKeys(&s, &content, &duplex), kUiBmpMissingArgument);
  // Item 294 counts in the content key except for layout kind 2.
  s = Settings([](LayoutPictureSettings& x) {
    x.item294 = 2;
    x.item437 = 3;
    x.orientation = 2;
  });
  ASSERT_EQ(UiBmpLayMakeKeys(&s, &content, &duplex), kUiBmpOk);
  // The key is 0xA1. Item 294 supplies the 0x20 part, which drops out under layout kind 2 below
  // and leaves 0x81.
  EXPECT_EQ(content, 0x80 | 0x20 | 1);
  s.layoutKind = 2;
  s.duplex = 3;
  ASSERT_EQ(UiBmpLayMakeKeys(&s, &content, &duplex), kUiBmpOk);
  EXPECT_EQ(content, 0x80 | 1);
  // The duplex key is not the setting itself: duplex 3 on this landscape sheet gives 5.
  EXPECT_EQ(duplex, 5);
}

// ---------------------------------------------------- over a model's sheet

class UiBmpLaySheet : public ui_test::ModelSheet {
 protected:
  // A picture module with a bitmap for every id the list names, or all but
  // `missing`.
  std::unique_ptr<ui_test::PictureModule> Pictures(const std::vector<Placed>& list,
                                                   DWORD missing = 0) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;
    for (const Placed& p : list) {
      // Id 0 stands for no bitmap, so the default value of the argument leaves nothing out.
      if (p.id == missing) continue;
      const std::uint32_t colour = ui_test::ColourOfId(p.id);
      // An id listed twice just overwrites its own map entry. The width of 6 is what the build
      // test later checks on the loaded bitmaps.
      bitmaps[p.id] = ui_test::MakeBmp(6, 4, 24, [&](int, int) { return colour; });
    }
    return std::make_unique<ui_test::PictureModule>(root_.path(), bitmaps);
  }
};

TEST_F(UiBmpLaySheet, ReadsShownItemsAndKeepsDefaultsOfOthers) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  // Both values differ from the defaults of 1, so a read that should not happen would show in the
  // results.
  Set(param->working, 295, 2);
  Set(param->working, 16, 2);
  LayoutPictureSettings s;
  // No constraint results kept: every item but the colour mode keeps its
  // default.
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &s), 0);
  EXPECT_EQ(s.pagesPerSheet, 1);
  EXPECT_EQ(s.sheetOrientation, 1);
  EXPECT_EQ(s.duplex, 1);
  ULONGLONG value = 0;
  EXPECT_EQ(UiBmpLayReadItem(&param->working, page.get(), 295, &value), 1);
  // A shown item is read; a disabled or hidden one is not.
  ASSERT_EQ(UiDocCreateConstraintSet(page.get(), 295, 0), 1);
  ASSERT_EQ(UiDocCreateConstraintSet(page.get(), 16, 0), 1);
  ASSERT_EQ(UiDocSetListState(page.get(), 16, kUiStateHidden), 1);
  // Starts again from the defaults, so the duplex value of 1 below cannot be a leftover of the
  // first read.
  s = LayoutPictureSettings{};
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &s), 0);
  EXPECT_EQ(s.pagesPerSheet, 2);
  EXPECT_EQ(s.sheetOrientation, 2);  // two pages turn a portrait sheet
  EXPECT_EQ(s.duplex, 1);
  EXPECT_EQ(UiBmpLayReadItem(&param->working, page.get(), 295, &value), 0);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(UiBmpLayReadItem(nullptr, page.get(), 295, &value), 2);
  EXPECT_EQ(UiDocDeleteConstraintSet(page.get(), 295), 1);
  EXPECT_EQ(UiDocDeleteConstraintSet(page.get(), 16), 1);
}

// The monochrome sample model declares monochrome output (colour mode 1):
// its own settings draw no colour mark, while colour mode 0 (each page
// judged) would.
TEST_F(UiBmpLaySheet, TheMonochromeModelsOwnSettingsDrawNoColourMark) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  // Either id counts, since the plans use 376 or 375 for the colour mark depending on the
  // settings.
  const auto marked = [](const std::vector<Placed>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const Placed& p) { return p.id == 375 || p.id == 376; });
  };
  LayoutPictureSettings s;
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &s), 0);
  EXPECT_EQ(s.colorMode, 1);
  EXPECT_FALSE(marked(Plan(s)));
  s.colorMode = 0;
  EXPECT_TRUE(marked(Plan(s)));
}

TEST_F(UiBmpLaySheet, Item388IsThreeOnlyWithSource4Or260) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  // Both items need a constraint result, or the read would skip them and leave their defaults in
  // place.
  ASSERT_EQ(UiDocCreateConstraintSet(page.get(), 388, 0), 1);
  ASSERT_EQ(UiDocCreateConstraintSet(page.get(), 265, 0), 1);
  Set(param->working, 388, 3);
  for (const auto& [source, outline] :
       std::vector<std::pair<int, WORD>>{{4, 3}, {260, 3}, {7, 0}, {1, 0}}) {
    SCOPED_TRACE(source);
    Set(param->working, 265, source);
    LayoutPictureSettings s;
    ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &s), 0);
    // The stored item 388 stays 3 throughout; with source 7 or 1 the read still answers 0, and the
    // plan falls back to the 350 outline.
    EXPECT_EQ(s.item388, outline);
    s.colorMode = 1;
    EXPECT_EQ(Plan(s)[0].id, outline == 3 ? 348u : 350u);
  }
  UiDocDeleteConstraintSet(page.get(), 388);
  UiDocDeleteConstraintSet(page.get(), 265);
}

TEST_F(UiBmpLaySheet, BuildsTheListAndFreesEverythingWhenABitmapIsMissing) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  LayoutPictureSettings s;
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &s), 0);
  // Planned from the same settings the build will read, so the built list must match it in length,
  // order and places.
  const std::vector<Placed> expected = Plan(s);
  ASSERT_GE(expected.size(), 4u);
  {
    auto pictures = Pictures(expected);
    PreviewBitmapItem* list = nullptr;
    ASSERT_EQ(UiBmpLayBuildPicture(pictures->get(), page.get(), 1186, &param->working, &list),
              kUiBmpOk);
    ASSERT_NE(list, nullptr);
    std::vector<Placed> got;
    // The list carries no count; an item with a null bitmap ends it.
    for (PreviewBitmapItem* item = list; item->bitmap != nullptr; ++item) {
      got.push_back({0, item->x, item->y});
      BITMAP info{};
      // GetObjectW returns the number of bytes it stored, so a full BITMAP size shows that the
      // handle is a real bitmap.
      ASSERT_EQ(GetObjectW(item->bitmap, sizeof(info), &info), int(sizeof(info)));
      EXPECT_EQ(info.bmWidth, 6);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, expected[i].x);
      EXPECT_EQ(got[i].y, expected[i].y);
    }
    // The list belongs to the caller once the build succeeds, so the test has to free it.
    UiBmpFreeList(list);
  }
  // The last bitmap of the list is missing: the loaded ones are deleted.
  auto pictures = Pictures(expected, expected.back().id);
  // Counted after the picture module is made, so a difference at the end can come only from the
  // build itself.
  const std::size_t live = platform::gdi::live_object_count();
  PreviewBitmapItem* list = nullptr;
  EXPECT_EQ(UiBmpLayBuildPicture(pictures->get(), page.get(), 1186, &param->working, &list),
            kUiBmpMissingResource);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(platform::gdi::live_object_count(), live);
  EXPECT_EQ(UiBmpLayBuildPicture(pictures->get(), page.get(), 1186, nullptr, &list),
            kUiBmpMissingArgument);
}

}  // namespace
