/*
 * Table-driven tests of the two builders. Each row writes its items over a plain job in a sample
 * PDEV of its own, calls the builder once and hands the filled record to the row's checker. Items
 * and texts must be written before the call, because the builders read them from the PDEV's
 * settings. The layout rows bring a hand-made JobSettings, so they do not depend on the first
 * builder. Separate tests cover rebuilding over a used record, null arguments and the whole item
 * 267 table.
 */
#include "driver/job/JobSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"

namespace {

using Items = std::vector<std::pair<WORD, ULONGLONG>>;

// Inside the accepted range and above the thresholds 0x1010701 and 0x1010903 that some rows probe,
// so a row that names no version sees the version-dependent fields filled.
constexpr DWORD kVersion = 0x1020000;
constexpr DWORD kCopyCaps = kJobCapCopies | kJobCapCollatedCopies;

// The sample model's defaults with the items of a case written over them;
// every written item must exist.
std::unique_ptr<pdev_test::TestPdev> PdevWith(const Items& items) {
  auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
  if (t == nullptr) return nullptr;
  // A plain job: simplex, one page per side, no poster or booklet, judged
  // colour, one copy.
  const Items base = {{16, 1},  {295, 1}, {321, 0}, {270, 0}, {336, 0}, {12, 1},
                      {437, 0}, {267, 0}, {264, 0}, {294, 1}, {7, 1}};
  // Base first, then the case: for an item in both lists the later write stands. A poster row, for
  // example, writes item 321 as 0 and then as 1.
  for (const Items* list : {&base, &items}) {
    for (const auto& [id, value] : *list) {
      const WORD code = t->set(id, value);
      // A refused write gives null, on which the caller's ASSERT_NE ends the whole test; otherwise
      // the row would run with a value it did not choose.
      if (code != kItemOk) {
        ADD_FAILURE() << "item " << id << " cannot be written: " << code;
        return nullptr;
      }
    }
  }
  return t;
}

// One row of the builder's table. Rows are filled by position, so a row that needs `texts` has to
// spell out the version and the capabilities before it, even when they are the defaults.
struct BuildCase {
  const char* what;
  Items items;
  std::function<void(const JobSettings&)> check;  // null: the build fails
  DWORD version = kVersion;
  DWORD capabilities = kCopyCaps;
  std::vector<std::pair<WORD, const char16_t*>> texts = {};
};

TEST(JobSettingsBuild, MapsEveryFieldFromItsItems) {
  const BuildCase cases[] = {
      {"item 270 = 3 with flag 1289 judges each page tolerantly",
       {{270, 3}, {1289, 1}},
       [](const JobSettings& s) {
         // Colour mode 0 judges page by page, 1 is monochrome and 2 colour. Item 270 = 3 has no
         // mode of its own: flag 1289 sends it to 0 when set and to 2 when clear.
         EXPECT_EQ(s.colourMode, 0);
         EXPECT_EQ(s.tolerantJudgement, 1);
       }},
      {"item 270 = 3 without flag 1289 prints in colour",
       {{270, 3}, {1289, 0}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.colourMode, 2);
         EXPECT_EQ(s.tolerantJudgement, 0);
       }},
      {"item 270 = 1 is monochrome",
       {{270, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.colourMode, 1); }},
      {"item 270 = 2 is colour",
       {{270, 2}},
       [](const JobSettings& s) { EXPECT_EQ(s.colourMode, 2); }},
      {"item 270 = 4 fails", {{270, 4}}, nullptr},
      {"output to a folder turns judgement into colour without tolerance",
       {{270, 0}, {1289, 1}, {336, 1}},
       [](const JobSettings& s) {
         // Item 270 = 0 alone would give mode 0. Output to a folder replaces judgement by colour
         // and clears the tolerance, although flag 1289 is 1.
         EXPECT_EQ(s.colourMode, 2);
         EXPECT_EQ(s.tolerantJudgement, 0);
         EXPECT_EQ(s.outputToFolder, 1);
       }},
      {"output to a folder leaves monochrome alone",
       {{270, 1}, {1289, 1}, {336, 1}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.colourMode, 1);
         EXPECT_EQ(s.tolerantJudgement, 1);
       }},
      {"colour collection only when judging with item 271 = 1",
       {{270, 0}, {271, 1}, {1295, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.colourCollection, 1); }},
      {"no colour collection for a colour job",
       {{270, 2}, {271, 1}, {1295, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.colourCollection, 0); }},
      {"item 16 = 0 fails", {{16, 0}}, nullptr},
      {"item 16 = 3 prints both sides",
       {{16, 3}},
       [](const JobSettings& s) { EXPECT_EQ(s.sidesPerSheet, 2); }},
      {"item 295 = 3 fails", {{295, 3}}, nullptr},
      {"eight pages per side keep one paper",
       {{295, 8}, {262, 267}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.pagesPerSide, 8);
         EXPECT_EQ(s.paperMayChange, 0);
         EXPECT_EQ(s.fitToDocumentPaper, 0);
       }},
      {"one page per side fits the document paper",
       {{262, 305}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.fitToDocumentPaper, 1);
         EXPECT_EQ(s.paperMayChange, 1);
       }},
      {"PJL mode from the device flag",
       {{4616, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.pjlMode, 1); }},
      {"poster 0x505 fails", {{321, 1}, {296, 0x505}}, nullptr},
      {"poster 0x303",
       {{321, 1}, {296, 0x303}, {1285, 1}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.poster, 1);
         EXPECT_EQ(s.posterTilesAcross, 3);
         EXPECT_EQ(s.posterTilesDown, 3);
         EXPECT_EQ(s.posterItem1285, 1);
         EXPECT_EQ(s.booklet, 0);
       }},
      {"item 321 = 3 fails", {{321, 3}}, nullptr},
      {"booklet with sections",
       {{321, 2}, {1290, 1}, {323, 3}, {262, 267}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.booklet, 1);
         EXPECT_EQ(s.bookletSections, 1);
         EXPECT_EQ(s.sheetsPerSection, 3);
         EXPECT_EQ(s.bookletOrderReversed, 0);
         EXPECT_EQ(s.fitToDocumentPaper, 0);
         EXPECT_EQ(s.paperMayChange, 0);
         EXPECT_EQ(s.posterTilesAcross, 0);
       }},
      {"copies 3 collated on a device without capability 0x20000 make no driver copies",
       {{12, 3}, {18, 1}},
       [](const JobSettings& s) {
         // Driver copies need collation (item 18), capability 0x20000, device flag 4099 clear and
         // version 0x1010903 or later. This row lacks the capability; the next has everything, and
         // the three after it each lack one of the others.
         EXPECT_EQ(s.copies, 3);
         EXPECT_EQ(s.driverCopies, 0);
         EXPECT_EQ(s.storePages, 0);
       },
       kVersion,
       kJobCapCopies},
      {"copies 3 collated on a capable device are the driver's",
       {{12, 3}, {18, 1}},
       [](const JobSettings& s) {
         // Driver copies turn on page storing, and so does reverse order with a single copy
         // further down; one of the two is enough.
         EXPECT_EQ(s.driverCopies, 1);
         EXPECT_EQ(s.storePages, 1);
       }},
      {"no driver copies without collation",
       {{12, 3}, {18, 0}},
       [](const JobSettings& s) { EXPECT_EQ(s.driverCopies, 0); }},
      {"no driver copies when the device flag 4099 is set",
       {{12, 3}, {18, 1}, {4099, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.driverCopies, 0); }},
      {"no driver copies below version 0x1010903",
       {{12, 3}, {18, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.driverCopies, 0); },
       0x1010902},
      {"reverse order stores the pages",
       {{1312, 1}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.reverseOrder, 1);
         EXPECT_EQ(s.storePages, 1);
       }},
      {"an overlay per sheet",
       {{1288, 1}, {1286, 1}, {1287, 1}},
       [](const JobSettings& s) {
         // With both texts present, flag 1288 decides between an overlay per sheet (1) and one per
         // logical page (0); the two results exclude each other.
         EXPECT_EQ(s.overlayPerSheet, 1);
         EXPECT_EQ(s.overlayPerPage, 0);
         EXPECT_EQ(s.overlayFirstPageOnly, 1);
         EXPECT_EQ(s.overlayItem1287, 1);
       },
       kVersion,
       kCopyCaps,
       {{297, u"form"}, {299, u"sheet"}}},
      {"an overlay per logical page",
       {{1288, 0}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.overlayPerSheet, 0);
         EXPECT_EQ(s.overlayPerPage, 1);
       },
       kVersion,
       kCopyCaps,
       {{297, u"form"}, {299, u"sheet"}}},
      {"no overlay with an empty text",
       {{1288, 1}, {1286, 1}},
       [](const JobSettings& s) {
         // Item 1286 is 1, yet overlayFirstPageOnly is 0: the flag is taken over only when there
         // is an overlay for it to limit.
         EXPECT_EQ(s.overlayPerSheet, 0);
         EXPECT_EQ(s.overlayPerPage, 0);
         EXPECT_EQ(s.overlayFirstPageOnly, 0);
       },
       kVersion,
       kCopyCaps,
       {{297, u"form"}, {299, u""}}},
      {"the text switched on draws the line without a stored entry",
       {{1299, 1}, {1288, 0}},
       [](const JobSettings& s) {
         // Item 1299 is a second way to a per-page overlay, beside the stored entry that the rows
         // above rely on.
         EXPECT_EQ(s.overlayPerSheet, 0);
         EXPECT_EQ(s.overlayPerPage, 1);
       },
       kVersion,
       kCopyCaps,
       {{297, u""}, {299, u"HELLO"}}},
      {"no line from the switch when the job header carries it",
       {{1299, 1}, {4616, 1}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.overlayPerSheet, 0);
         EXPECT_EQ(s.overlayPerPage, 0);
       },
       kVersion,
       kCopyCaps,
       {{297, u""}, {299, u"HELLO"}}},
      {"no line from the switch without a text",
       {{1299, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.overlayPerPage, 0); },
       kVersion,
       kCopyCaps,
       {{297, u""}, {299, u""}}},
      {"no line with the text switched off and no stored entry",
       {{1299, 0}},
       [](const JobSettings& s) { EXPECT_EQ(s.overlayPerPage, 0); },
       kVersion,
       kCopyCaps,
       {{297, u""}, {299, u"HELLO"}}},
      {"items 1293 and 1294 from version 0x1010701",
       {{1293, 1}, {1294, 0}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.item1293, 1);
         EXPECT_EQ(s.item1294, 0);
       },
       0x1010701},
      {"items 1293 and 1294 are -1 before it",
       {{1293, 1}},
       [](const JobSettings& s) {
         // -1 stands for an item the version does not have and differs from a real 0, such as item
         // 1294 in the row before. A reader must compare with 1 and not just test for non-zero.
         EXPECT_EQ(s.item1293, -1);
         EXPECT_EQ(s.item1294, -1);
       },
       0x1010700},
      {"item 339 resets the virtual printer per page",
       {{339, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.item339, 1); }},
      {"job information markers: the bottom centre, whatever the print positions hold",
       {{1296, 0}, {1297, 1}, {352, 5}, {1298, 0}, {1299, 0}, {1300, 1}, {1301, 0}, {355, 0}},
       [](const JobSettings& s) {
         // Flags 1296 to 1301 belong to markers 0 to 5 in order: 1297 and 1300 are on, so slots 1
         // and 4 are filled. Both hold 0x0203 although items 352 and 355 differ (5 and 0).
         EXPECT_EQ(s.jobInfoPresent, 1);
         EXPECT_EQ(s.jobInfoMarkers[0], -1);
         EXPECT_EQ(s.jobInfoMarkers[1], 0x0203);
         for (int i : {2, 3, 5}) EXPECT_EQ(s.jobInfoMarkers[i], -1);
         EXPECT_EQ(s.jobInfoMarkers[4], 0x0203);
       }},
      {"no job information",
       {{1296, 0}, {1297, 0}, {1298, 0}, {1299, 0}, {1300, 0}, {1301, 0}},
       [](const JobSettings& s) {
         EXPECT_EQ(s.jobInfoPresent, 0);
         for (SHORT marker : s.jobInfoMarkers) EXPECT_EQ(marker, -1);
       }},
      {"fixed fields",
       {},
       [](const JobSettings& s) {
         EXPECT_EQ(s.version, kVersion);
         EXPECT_EQ(s.rotationBuffer, 1);
         EXPECT_EQ(s.wholePagePrintable, 1);
         EXPECT_EQ(s.colourSetCapacity, 0);
         EXPECT_EQ(s.colourSetMode, 0);
         EXPECT_EQ(s.osMajor, 10);
         EXPECT_EQ(s.osMinor, 0);
       }},
      {"explicit margins",
       {{387, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.explicitMargins, 1); }},
      {"item 4637 on", {{4637, 1}}, [](const JobSettings& s) { EXPECT_EQ(s.item4637, 1); }},
      {"item 4637 is off for output to a folder",
       {{4637, 1}, {336, 1}},
       [](const JobSettings& s) { EXPECT_EQ(s.item4637, 0); }},
      {"a version below the range fails", {}, nullptr, 0x1010500},
      {"a version above the range fails", {}, nullptr, 0x1020002},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = PdevWith(c.items);
    ASSERT_NE(t, nullptr);
    for (const auto& [id, text] : c.texts) ASSERT_EQ(t->setText(id, text), kItemOk);
    JobSettings s{};
    const int result =
        JobSettingsBuild(&s, c.version, &t->pdev.settings, &t->device, c.capabilities);
    // After -1 the record is only partly filled, so a failing row checks the result alone.
    if (c.check == nullptr) {
      EXPECT_EQ(result, -1);
    } else {
      ASSERT_EQ(result, 0);
      c.check(s);
    }
  }
}

TEST(JobSettingsBuild, KeepsTheFirstPagesSourceAndRefusesMissingRecords) {
  auto t = PdevWith({});
  ASSERT_NE(t, nullptr);
  JobSettings s{};
  // Two marks on a used record: 7 sits in the one field a rebuild keeps, 99 in a field it clears
  // and refills, here with item 12 = 1 from the base.
  s.firstPaperSource = 7;
  s.copies = 99;
  ASSERT_EQ(JobSettingsBuild(&s, kVersion, &t->pdev.settings, &t->device, 0), 0);
  EXPECT_EQ(s.firstPaperSource, 7);
  EXPECT_EQ(s.copies, 1);
  EXPECT_EQ(JobSettingsBuild(nullptr, kVersion, &t->pdev.settings, &t->device, 0), -1);
  EXPECT_EQ(JobSettingsBuild(&s, kVersion, nullptr, &t->device, 0), -1);
}

// One row of the layout table. `job` is set by hand and not derived from `items`, so a row must
// keep them in step itself: the two-page row has both item 295 = 2 and Nup(2).
struct LayoutCase {
  const char* what;
  Items items;
  JobSettings job;
  std::function<void(const JobPageSetup&)> check;  // null: fails
};

JobSettings PlainJob() {
  JobSettings s{};
  s.pagesPerSide = 1;
  return s;
}
JobSettings Booklet() {
  JobSettings s = PlainJob();
  s.booklet = 1;
  return s;
}
JobSettings Poster(WORD across, WORD down) {
  JobSettings s = PlainJob();
  s.poster = 1;
  s.posterTilesAcross = across;
  s.posterTilesDown = down;
  return s;
}
JobSettings Nup(WORD pages) {
  JobSettings s = PlainJob();
  s.pagesPerSide = pages;
  return s;
}

TEST(JobGetPageLayout, MapsTheLayoutItems) {
  // Several items are translated and not copied: item 16 = 1, 2, 3 becomes duplex kind 0, 2, 1.
  // Item 294 = 2 makes the page landscape against item 7 = 1, while item 294 = 0 leaves the choice
  // to item 7, where 2 means landscape.
  const LayoutCase cases[] = {
      {"binding kind 4",
       {{437, 4}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.bindingKind, 4); }},
      {"binding kind 5 fails", {{437, 5}}, PlainJob(), nullptr},
      {"simplex", {{16, 1}}, PlainJob(), [](const JobPageSetup& p) { EXPECT_EQ(p.duplexKind, 0); }},
      {"item 16 = 2 is duplex kind 2",
       {{16, 2}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.duplexKind, 2); }},
      {"item 16 = 3 is duplex kind 1",
       {{16, 3}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.duplexKind, 1); }},
      {"a booklet is not duplexed",
       {{16, 3}, {322, 0}},
       Booklet(),
       [](const JobPageSetup& p) {
         // Item 16 = 3 would give duplex kind 1 in a plain job; the booklet forces 0. The binding
         // is item 322 plus one: 0 gives 1, 1 gives 2, and 2 is refused.
         EXPECT_EQ(p.duplexKind, 0);
         EXPECT_EQ(p.pagesPerSide, 1);
         EXPECT_EQ(p.bookletBinding, 1);
       }},
      {"item 267 = 7 is class 2 with items 268 and 269",
       {{267, 7}, {268, 120}, {269, 80}},
       PlainJob(),
       [](const JobPageSetup& p) {
         EXPECT_EQ(p.item267Class, 2);
         EXPECT_EQ(p.item268, 120);
         EXPECT_EQ(p.item269, 80);
       }},
      {"item 267 = 0 drops items 268 and 269",
       {{267, 0}, {268, 120}, {269, 80}},
       PlainJob(),
       [](const JobPageSetup& p) {
         EXPECT_EQ(p.item267Class, 0);
         EXPECT_EQ(p.item268, 0);
         EXPECT_EQ(p.item269, 0);
       }},
      {"zoom given on one page per side",
       {{1281, 1}, {263, 150}, {1283, 1}},
       PlainJob(),
       [](const JobPageSetup& p) {
         // A given zoom shuts out item 1283, which is 1 in the settings but 0 in the record.
         EXPECT_EQ(p.zoomGiven, 1);
         EXPECT_EQ(p.zoom, 150);
         EXPECT_EQ(p.item1283, 0);
       }},
      {"no zoom with two pages per side",
       {{1281, 1}, {263, 150}, {1283, 1}, {295, 2}},
       Nup(2),
       [](const JobPageSetup& p) {
         // Two pages per side reverse that: the zoom of 150 is ignored in favour of 100, and item
         // 1283 comes through.
         EXPECT_EQ(p.zoomGiven, 0);
         EXPECT_EQ(p.zoom, 100);
         EXPECT_EQ(p.item1283, 1);
         EXPECT_EQ(p.pagesPerSide, 2);
       }},
      {"item 264 = 6",
       {{264, 6}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.item264, 6); }},
      {"item 264 = 7 fails", {{264, 7}}, PlainJob(), nullptr},
      {"item 294 = 2 is landscape",
       {{294, 2}, {7, 1}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.landscape, 1); }},
      {"item 294 = 0 takes the orientation",
       {{294, 0}, {7, 2}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.landscape, 1); }},
      {"an orientation of 3 fails", {{294, 0}, {7, 3}}, PlainJob(), nullptr},
      {"booklet items with item 1291",
       {{1291, 1}, {1292, 1}, {324, 9}, {322, 1}},
       Booklet(),
       [](const JobPageSetup& p) {
         EXPECT_EQ(p.bookletItem1291, 1);
         EXPECT_EQ(p.bookletItem1292, 1);
         EXPECT_EQ(p.bookletItem324, 9);
         EXPECT_EQ(p.bookletBinding, 2);
       }},
      {"booklet items without item 1291",
       {{1291, 0}, {1292, 1}, {324, 9}, {322, 0}},
       Booklet(),
       [](const JobPageSetup& p) {
         // Item 1291 is the gate for items 1292 and 324: with it off, their stored 1 and 9 become
         // 0.
         EXPECT_EQ(p.bookletItem1292, 0);
         EXPECT_EQ(p.bookletItem324, 0);
       }},
      {"booklet binding 2 fails", {{322, 2}}, Booklet(), nullptr},
      {"poster tiles",
       {{382, 3}},
       Poster(4, 2),
       [](const JobPageSetup& p) {
         // The tile counts come from the job record and not from the settings. A poster also
         // forces the item 382 class to 0, though a plain job would keep the 3.
         EXPECT_EQ(p.posterTilesAcross, 4);
         EXPECT_EQ(p.posterTilesDown, 2);
         EXPECT_EQ(p.item382Class, 0);
       }},
      {"poster tiles of 5 fail", {}, Poster(5, 2), nullptr},
      {"item 382 class kept",
       {{382, 4}},
       PlainJob(),
       [](const JobPageSetup& p) {
         // Without a poster the tiles are 1 by 1. A class outside 1 to 4 becomes 0 without
         // failing, unlike binding kind 5 above, which gives -1.
         EXPECT_EQ(p.item382Class, 4);
         EXPECT_EQ(p.posterTilesAcross, 1);
         EXPECT_EQ(p.posterTilesDown, 1);
       }},
      {"item 382 class outside 1 to 4 is 0",
       {{382, 5}},
       PlainJob(),
       [](const JobPageSetup& p) { EXPECT_EQ(p.item382Class, 0); }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = PdevWith(c.items);
    ASSERT_NE(t, nullptr);
    JobPageSetup p{};
    // A mark in a field that the layout must leave alone; clearing the whole record would wipe it
    // out.
    p.resolutionX = 600;
    const int result = JobGetPageLayout(&p, &c.job, &t->pdev.settings);
    if (c.check == nullptr) {
      EXPECT_EQ(result, -1);
    } else {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(p.resolutionX, 600);  // not the layout's
      c.check(p);
    }
  }
}

TEST(JobGetPageLayout, MapsEveryItem267Value) {
  // Indexed by the item's value. The classes do not follow its order: 1 and 3 share class 1, 2 and
  // 7 class 2, 5 and 6 class 3, 4 and 8 class 4, and only 0 gives class 0.
  const int classes[] = {0, 1, 2, 1, 4, 3, 3, 2, 4};
  for (int value = 0; value <= 8; ++value) {
    SCOPED_TRACE(value);
    auto t = PdevWith({{267, static_cast<ULONGLONG>(value)}});
    ASSERT_NE(t, nullptr);
    JobPageSetup p{};
    const JobSettings job = PlainJob();
    ASSERT_EQ(JobGetPageLayout(&p, &job, &t->pdev.settings), 0);
    EXPECT_EQ(p.item267Class, classes[value]);
  }
}

}  // namespace
