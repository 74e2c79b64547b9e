/*
 * Builds the page-layout picture as a list of resource bitmaps chosen and placed according to the
 * setting items. UiBmpLayBuildPicture reads the items into a LayoutPictureSettings, has
 * UiBmpLayPlan turn them into ids and places, and loads each bitmap. The plan treats the picture
 * as ten layers: a builder fills a small table for each wanted layer, and one row is looked up by
 * a key made from sheet orientation, duplex or content settings. Builders also write shifts into
 * the shared settings, so places may be worked out only after the last builder has run.
 */
#include "driver/ui/UiBmpLay.h"

#include "driver/settings/items/Item.h"
#include "driver/ui/UiDocData.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"

namespace {

// The setting items the picture reads.
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemDuplex = 16;
constexpr WORD kItemCollate = 18;
constexpr WORD kItemNupOrder = 264;
constexpr WORD kItemPaperSource = 265;
constexpr WORD kItemColorMode = 270;
constexpr WORD kItem294 = 294;
constexpr WORD kItemPagesPerSheet = 295;
constexpr WORD kItemTilingGrid = 296;
constexpr WORD kItemHeaderFooterName = 297;
constexpr WORD kItemPosition = 320;
constexpr WORD kItemLayoutKind = 321;
constexpr WORD kItem322 = 322;
constexpr WORD kItemEdge = 341;
constexpr WORD kItem388 = 388;
constexpr WORD kItem437 = 437;
constexpr WORD kItemFlag1285 = 1285;
constexpr WORD kItemFlag1290 = 1290;

// A constraint state that keeps an item out of the picture.
constexpr LONG kUiStateUnused = 7;

constexpr BYTE kEndKey = 255;
// The layers by number, and the order in which they are built (a later
// layer's shift replaces an earlier one's).
enum Layer {
  kCollate = 0,
  kBinding = 1,
  kColorMark = 2,
  kOutline = 3,
  kNupSheets = 4,
  kContent = 5,
  kHeaderFooter = 6,
  kPositionMark = 7,
  kEdgeMark = 8,
  kCorner = 9
};
// Layer 9 is built before 7 and 8, and the edge mark comes last, so its shift wins. With position
// 4, duplex 2, portrait and edge 4, the position mark sets a sheet shift of (-57, 0) and the edge
// mark then replaces it with (-3, -27).
constexpr int kBuildOrder[kUiBmpLayerCount] = {0, 1, 2, 3, 4, 5, 6, 9, 7, 8};
// The placement formula takes the picture's margin off every offset.
constexpr INT kMarginX = 13;
constexpr INT kMarginY = 20;

// A resource id with its place before shifts and margin. The id 0 means no bitmap, and the places
// are bytes, so they stay within 0 to 255.
struct Bitmap {
  DWORD id;
  BYTE x;
  BYTE y;
};
constexpr Bitmap kNone{0, 0, 0};

bool is_portrait(const LayoutPictureSettings& s) { return s.sheetOrientation == 1; }
bool paper_8_12(const LayoutPictureSettings& s) { return s.paperSize == 8 || s.paperSize == 12; }
bool paper_9_13(const LayoutPictureSettings& s) { return s.paperSize == 9 || s.paperSize == 13; }
// 0, 1 or 2 for the grids 514, 771 and 1028; -1 for another.
int grid_index(WORD grid) {
  switch (grid) {
    case 514:
      return 0;
    case 771:
      return 1;
    case 1028:
      return 2;
    default:
      return -1;
  }
}

// A table under construction: rows are appended, the end row follows.
class TableBuilder {
 public:
  // Writes the end row at once, so that a table to which nothing is added can still be searched.
  explicit TableBuilder(UiBmpLayerTable* table) : table_(table) { end(); }
  void add(BYTE key, Bitmap first, Bitmap second = kNone) {
    // The last place is kept for the end row; rows beyond that are dropped.
    if (count_ >= kUiBmpLayerRows - 1) return;
    table_->rows[count_++] =
        PictureLayerEntry{key, first.id, first.x, first.y, second.id, second.x, second.y};
    end();
  }
  // Rows of key 0 (portrait sheet) and key 1 (landscape sheet).
  void pair(Bitmap portrait, Bitmap landscape) {
    add(0, portrait);
    add(1, landscape);
  }
  void pair2(Bitmap portrait, Bitmap portrait2, Bitmap landscape, Bitmap landscape2) {
    add(0, portrait, portrait2);
    add(1, landscape, landscape2);
  }

 private:
  // The id of 0 is what stops find_row; the key is not looked at in this row.
  void end() { table_->rows[count_] = PictureLayerEntry{kEndKey, 0, 0, 0, 0, 0, 0}; }
  UiBmpLayerTable* table_;
  int count_ = 0;
};

// The sheet shift moves only the first bitmaps of the N-up and content layers, while the picture
// shift moves every bitmap. A sheet shift of -57 with a picture shift of 20 therefore moves the
// front content 37 to the left and the rest 20 to the right.
void set_shifts(LayoutPictureSettings& s, INT sx, INT sy, INT px, INT py) {
  s.sheetShiftX = sx;
  s.sheetShiftY = sy;
  s.pictureShiftX = px;
  s.pictureShiftY = py;
}
// Leaves the sheet shift as an earlier layer set it.
void set_picture_shift(LayoutPictureSettings& s, INT px, INT py) {
  s.pictureShiftX = px;
  s.pictureShiftY = py;
}

// Which of three places (0 normal, 1 moved across, 2 moved up) a position
// and edge setting gives the portrait and the landscape sheet; false for no
// layer. Layers 0 and 3 share the rule.
bool sheet_places(const LayoutPictureSettings& s, int* portrait, int* landscape) {
  int p = 0;
  int l = 0;
  const SHORT d = s.duplex;
  switch (s.position) {
    case 0:
      // Only without a position does the edge decide; with one, the edge is ignored here.
      switch (s.edge) {
        case 0:
        case 1:
        case 2:
        case 5:
          break;
        case 3:
          p = l = 1;
          break;
        case 4:
          p = l = 2;
          break;
        default:
          return false;
      }
      break;
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
      break;
    case 5:
      p = l = 1;
      break;
    case 7:
      p = l = 2;
      break;
    case 4:
      // Only the sheet that matches the duplex value moves: portrait for 2, landscape for 3,
      // neither for other values.
      if (d == 2) p = 1;
      if (d == 3) l = 1;
      break;
    case 6:
      // The two duplex values mirror each other: 2 moves portrait across and landscape up, 3 does
      // the reverse, and other values move both across.
      if (d == 2) {
        p = 1;
        l = 2;
      } else if (d == 3) {
        p = 2;
        l = 1;
      } else {
        p = l = 1;
      }
      break;
    case 8:
      // Duplex 2 moves only the landscape sheet up; other values move only the portrait sheet.
      if (d == 2) {
        l = 2;
      } else {
        p = 2;
      }
      break;
    default:
      return false;
  }
  *portrait = p;
  *landscape = l;
  return true;
}

// ------------------------------------------------------------------ layers

bool build_collate(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  TableBuilder t(table);
  if (s.layoutKind == 1) {
    const int g = grid_index(s.tilingGrid);
    if (g < 0) {
      // An unknown grid falls back to the plain, undivided pair of bitmaps.
      t.pair({308, 76, 53}, {313, 62, 69});
    } else {
      // Each base starts three portrait ids followed by three landscape ids. With item 388 at 3
      // and grid 771, g is 1, which gives 462 for portrait and 465 for landscape.
      const DWORD base = s.item388 == 3 ? 461 : 455;
      t.pair({base + g, 43, 32}, {base + 3 + g, 33, 42});
    }
    return true;
  }
  if (s.layoutKind == 2) {
    t.pair({784, 100, 144}, {784, 100, 144});
    // The shift applies to the whole picture, not just this layer, and only when collating is
    // shown. With no later shift this bitmap lands at 100 - 13 + 5 - 13 = 79 across and 144 - 13 +
    // 5 - 20 = 116 down.
    set_picture_shift(s, -13, -13);
    return true;
  }
  if (s.item388 == 3) {
    t.pair({311, 76, 53}, {312, 62, 69});
    return true;
  }
  static constexpr Bitmap kPortrait[3] = {{308, 76, 53}, {798, 5, 53}, {796, 71, 0}};
  static constexpr Bitmap kLandscape[3] = {{313, 62, 69}, {797, 0, 69}, {795, 62, 0}};
  int p = 0;
  int l = 0;
  // A position or edge outside the rule leaves the layer out, unlike the outline, which falls back
  // to the normal place.
  if (!sheet_places(s, &p, &l)) return false;
  t.pair(kPortrait[p], kLandscape[l]);
  return true;
}

// Chooses a row of marks by position, or by edge when there is no position, and files it under the
// duplex keys. Position 4 with duplex 3 on a landscape sheet has key 5, so it takes the last
// column of group 1, bitmap 546 at (89, 41).
bool build_binding(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  // Rows of keys 2-5 (duplex 2 portrait, landscape; duplex 3 portrait,
  // landscape) for the position groups 0-3, 4, 5-7 and 8.
  static constexpr Bitmap kMarks[4][4] = {
      {{314, 29, 32}, {315, 33, 28}, {317, 43, 14}, {316, 15, 41}},
      {{545, 88, 32}, {315, 33, 28}, {317, 43, 14}, {546, 89, 41}},
      {{545, 88, 32}, {543, 33, 87}, {542, 43, 90}, {546, 89, 41}},
      {{314, 29, 32}, {543, 33, 87}, {542, 43, 90}, {316, 15, 41}}};
  int group = 0;
  switch (s.position) {
    case 0:
      if (s.edge < 3) {
        group = 0;
      } else if (s.edge <= 4) {
        group = 2;
      } else {
        return false;
      }
      break;
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
      group = 0;
      break;
    case 4:
      group = 1;
      break;
    case 5:
    case 6:
    case 7:
      group = 2;
      break;
    case 8:
      group = 3;
      break;
    default:
      return false;
  }
  TableBuilder t(table);
  // Keys 2 to 5 are the values UiBmpLayMakeKeys gives for duplex 2 and 3. Simplex keys 0 and 1
  // have no row here.
  for (int k = 0; k < 4; ++k) t.add(static_cast<BYTE>(2 + k), kMarks[group][k]);
  return true;
}

// A layer of one portrait and one landscape bitmap, placed otherwise in
// layout kind 2.
bool kind2_pair(const LayoutPictureSettings& s, UiBmpLayerTable* table, Bitmap kind2Portrait,
                Bitmap kind2Landscape, Bitmap portrait, Bitmap landscape) {
  TableBuilder t(table);
  const bool kind2 = s.layoutKind == 2;
  t.pair(kind2 ? kind2Portrait : portrait, kind2 ? kind2Landscape : landscape);
  return true;
}

// The two bitmaps change places between the kinds: 375 is portrait in kind 2 and landscape
// otherwise.
bool build_color_mark(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  return kind2_pair(s, table, {375, 33, 17}, {376, 41, 31}, {376, 48, 37}, {375, 37, 47});
}

// Draws the sheet outlines: one bitmap for layout kinds 1 and 2, otherwise a front and a back
// sheet. The front outline gets its move from the tables below and not from the sheet shift.
bool build_outline(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  TableBuilder t(table);
  if (s.layoutKind == 1) {
    if (s.item388 == 3) {
      t.pair({348, 43, 32}, {349, 33, 42});
    } else {
      t.pair({350, 43, 32}, {351, 33, 42});
    }
    return true;
  }
  if (s.layoutKind == 2) {
    if (s.flag1290 != 0) {
      t.pair({557, 56, 67}, {555, 74, 47});
    } else {
      t.pair({554, 56, 67}, {553, 74, 47});
    }
    return true;
  }
  if (s.item388 == 3) {
    t.pair2({348, 74, 51}, {348, 48, 37}, {349, 60, 67}, {349, 38, 47});
    return true;
  }
  // The places for normal, across and up. Across is 74 - 17 = 57 less in portrait and 60 - 12 = 48
  // less in landscape, the same distances as the sheet shifts -57 and -48 that move the front
  // content. Change them together, or the content leaves its outline.
  static constexpr BYTE kPortrait[3][2] = {{74, 51}, {17, 51}, {74, 25}};
  static constexpr BYTE kLandscape[3][2] = {{60, 67}, {12, 67}, {60, 25}};
  int p = 0;
  int l = 0;
  // This layer is always wanted, so an unknown position must still give an outline.
  if (!sheet_places(s, &p, &l)) p = l = 0;  // the table of position 0
  // Only the first bitmap moves; the back sheet keeps its place.
  t.pair2({350, kPortrait[p][0], kPortrait[p][1]}, {350, 48, 37},
          {351, kLandscape[l][0], kLandscape[l][1]}, {351, 38, 47});
  return true;
}

// Other page counts return false, so the layer stays empty. The places are repeated in
// build_content_nup, which lays the page contents over these sheets, so both must change together.
bool build_nup_sheets(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  TableBuilder t(table);
  switch (s.pagesPerSheet) {
    case 2:
      t.pair2({403, 81, 59}, {403, 55, 45}, {404, 72, 72}, {404, 51, 52});
      return true;
    case 4:
      t.pair2({405, 79, 57}, {405, 53, 43}, {406, 65, 72}, {406, 44, 52});
      return true;
    case 8:
      t.pair2({479, 73, 52}, {479, 47, 38}, {480, 59, 67}, {480, 38, 47});
      return true;
    default:
      return false;
  }
}

// The content keys a page-content table answers: the sheet key with the
// item 437 bits, and (N-up tables) with the item 294 bits.
constexpr BYTE kContentVariants[4] = {0, 0x08, 0x40, 0x80};

// The ids run in portrait and landscape pairs from 425, indexed by grid (0 to 2), plus 3 for item
// 388 at 3, plus 6 for flag 1285. Grid 1028 with item 388 at 3 and the flag off gives index 5, so
// ids 435 and 436.
void build_content_tiled(const LayoutPictureSettings& s, TableBuilder& t) {
  int g = grid_index(s.tilingGrid);
  // An unknown grid is drawn like 514.
  if (g < 0) g = 0;
  const int index = g + (s.item388 == 3 ? 3 : 0) + (s.flag1285 != 0 ? 6 : 0);
  const DWORD portrait = 425 + 2 * static_cast<DWORD>(index);
  // find_row needs an exact key, so the same bitmaps are entered once for each item 437 value.
  for (BYTE variant : kContentVariants) {
    for (BYTE sheet = 0; sheet < 2; ++sheet) {
      const BYTE key = variant | sheet;
      DWORD id = portrait + sheet;
      // Key 9 is landscape with bit 0x08, and key 64 is portrait with bit 0x40. For index 0 these
      // two have bitmaps of their own.
      if (index == 0 && key == 9) id = 449;
      if (index == 0 && key == 64) id = 965;
      t.add(key, sheet == 0 ? Bitmap{id, 43, 32} : Bitmap{id, 33, 42});
    }
  }
}

void build_content_kind2(const LayoutPictureSettings& s, TableBuilder& t) {
  // A nonzero item 322 moves to the next pair of ids: landscape then uses 566 and 552 instead of
  // 564 and 550.
  const DWORD base = s.item322 == 0 ? 0 : 2;
  for (BYTE variant : kContentVariants) {
    t.add(variant, {563 + base, 60, 67}, {549 + base, 33, 44});
    t.add(variant | 1, {564 + base, 74, 47}, {550 + base, 33, 44});
  }
}

// The N-up page contents: the first page over the first sheet of layer 4,
// one pixel up, the second over its second sheet.
void build_content_nup(const LayoutPictureSettings& s, TableBuilder& t) {
  // Portrait can name a different bitmap for the second sheet; landscape uses one id for both.
  struct Ids {
    DWORD portrait, portraitSecond, landscape;
  };
  Ids ids{};
  // Only the places are used, in the order portrait first, portrait second, landscape first,
  // landscape second; the ids come from Ids.
  Bitmap sheets[4]{};
  switch (s.pagesPerSheet) {
    case 2:
      ids = s.nupOrder == 2 ? Ids{281, 281, 282} : Ids{283, 283, 284};
      sheets[0] = {0, 81, 59}, sheets[1] = {0, 55, 45}, sheets[2] = {0, 72, 72},
      sheets[3] = {0, 51, 52};
      break;
    case 4:
      // Orders other than 4, 5 and 6 share the last choice, the only one where the two portrait
      // ids differ (320 and 287).
      ids = s.nupOrder == 4   ? Ids{285, 285, 286}
            : s.nupOrder == 5 ? Ids{288, 288, 289}
            : s.nupOrder == 6 ? Ids{290, 290, 291}
                              : Ids{320, 287, 321};
      sheets[0] = {0, 79, 57}, sheets[1] = {0, 53, 43}, sheets[2] = {0, 65, 72},
      sheets[3] = {0, 44, 52};
      break;
    // This is the case of 8 pages, since build_content calls this only for 2, 4 and 8.
    default:
      ids = s.nupOrder == 4   ? Ids{292, 292, 293}
            : s.nupOrder == 5 ? Ids{294, 294, 295}
            : s.nupOrder == 6 ? Ids{296, 296, 297}
                              : Ids{298, 298, 299};
      sheets[0] = {0, 73, 52}, sheets[1] = {0, 47, 38}, sheets[2] = {0, 59, 67},
      sheets[3] = {0, 38, 47};
      break;
  }
  static constexpr BYTE kOrderBits[3] = {0, 0x10, 0x20};
  // Four variants, three order values and two sheets make 24 rows. Together with the end row they
  // must fit in kUiBmpLayerRows, because add drops what does not.
  for (BYTE variant : kContentVariants) {
    for (BYTE order : kOrderBits) {
      const BYTE key = variant | order;
      t.add(key, {ids.portrait, sheets[0].x, static_cast<BYTE>(sheets[0].y - 1)},
            {ids.portraitSecond, sheets[1].x, sheets[1].y});
      t.add(key | 1, {ids.landscape, sheets[2].x, static_cast<BYTE>(sheets[2].y - 1)},
            {ids.landscape, sheets[3].x, sheets[3].y});
    }
  }
}

bool build_content(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  TableBuilder t(table);
  if (s.layoutKind == 1) {
    build_content_tiled(s, t);
  } else if (s.layoutKind == 2) {
    build_content_kind2(s, t);
  } else if (s.pagesPerSheet == 2 || s.pagesPerSheet == 4 || s.pagesPerSheet == 8) {
    build_content_nup(s, t);
  } else {
    // Page counts other than 2, 4 and 8 show a single page on each of the two sheets.
    for (BYTE variant : kContentVariants) {
      t.add(variant, {347, 91, 72}, {306, 57, 57});
      t.add(variant | 1, {346, 84, 78}, {306, 57, 58});
    }
  }
  return true;
}

bool build_header_footer(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  return kind2_pair(s, table, {424, 26, 46}, {424, 36, 39}, {424, 68, 39}, {424, 78, 49});
}

bool build_position_mark(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  // One row for each of positions 1 to 9, portrait then landscape. Position 10 depends on the
  // paper size instead.
  static constexpr Bitmap kMarks[9][2] = {
      {{537, 29, 44}, {537, 19, 44}}, {{540, 29, 33}, {540, 19, 43}},
      {{539, 45, 18}, {539, 46, 28}}, {{541, 85, 33}, {541, 94, 43}},
      {{538, 88, 46}, {538, 98, 44}}, {{536, 85, 84}, {536, 94, 74}},
      {{534, 45, 97}, {534, 47, 87}}, {{535, 29, 83}, {535, 19, 73}},
      {{786, 11, 33}, {786, 1, 43}}};
  if (s.position < 1 || s.position > 10) return false;
  TableBuilder t(table);
  if (s.position <= 9) {
    t.pair(kMarks[s.position - 1][0], kMarks[s.position - 1][1]);
  } else if (paper_8_12(s)) {
    t.pair({927, 19, 18}, {928, 19, 44});
  } else if (paper_9_13(s)) {
    t.pair({928, 29, 44}, {927, 20, 28});
  }
  // The shifts below follow the moves that sheet_places gives the outlines for the same position
  // and duplex, so that front sheet and content stay together. A change to one rule needs the same
  // change in the other.
  const bool portrait = is_portrait(s);
  const SHORT d = s.duplex;
  switch (s.position) {
    case 4:
      // For other duplex values the sheet stays put, as it does in sheet_places.
      if (d == 2 && portrait) set_shifts(s, -57, 0, 20, 0);
      if (d == 3 && !portrait) set_shifts(s, -48, 0, 20, 0);
      break;
    case 5:
      set_shifts(s, portrait ? -57 : -48, 0, 20, 0);
      break;
    case 6:
      if (d == 2) {
        if (portrait) {
          set_shifts(s, -57, 0, 20, 0);
        } else {
          set_shifts(s, 0, -42, 0, 20);
        }
      } else if (d == 3) {
        if (portrait) {
          set_shifts(s, -3, -27, 0, 20);
        } else {
          set_shifts(s, -48, 0, 20, 0);
        }
      } else {
        set_shifts(s, portrait ? -57 : -48, 0, 20, 0);
      }
      break;
    case 7:
      if (portrait) {
        set_shifts(s, -3, -27, 0, 20);
      } else {
        set_shifts(s, 0, -42, 0, 20);
      }
      break;
    case 8:
      if ((d == 1 || d == 3) && portrait) set_shifts(s, -3, -27, 0, 20);
      if (d == 2 && !portrait) set_shifts(s, 0, -42, 0, 20);
      break;
    case 9:
    case 10:
      // Makes room on the left for the mark; the sheets keep their places relative to each other.
      set_picture_shift(s, 15, 0);
      break;
    default:
      break;
  }
  return true;
}

bool build_edge_mark(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  const bool portrait = is_portrait(s);
  const SHORT d = s.duplex;
  // A simplex portrait sheet with a position set uses the alternative mark places below.
  const bool simplexPlaced = d == 1 && portrait && s.position != 0;
  TableBuilder t(table);
  switch (s.edge) {
    case 1: {
      const Bitmap b = d == 2 || simplexPlaced ? Bitmap{600, 30, 56} : Bitmap{600, 21, 56};
      // Both keys get the same bitmap because the orientation is already taken into account in
      // choosing b, and only the row of the current sheet is looked up.
      t.pair(b, b);
      break;
    }
    case 2: {
      const Bitmap b = simplexPlaced || d == 3 ? Bitmap{601, 57, 20} : Bitmap{601, 58, 30};
      t.pair(b, b);
      break;
    }
    case 3: {
      const Bitmap b = d == 2 || simplexPlaced ? Bitmap{602, 89, 57} : Bitmap{602, 99, 56};
      t.pair(b, b);
      // In simplex with position 4 the outlines do not move, so the front content must not move
      // either.
      if (!(d == 1 && s.position == 4)) set_shifts(s, portrait ? -57 : -48, 0, 20, 0);
      break;
    }
    case 4: {
      const Bitmap b = d == 3 || simplexPlaced ? Bitmap{603, 57, 98} : Bitmap{603, 59, 89};
      t.pair(b, b);
      if (portrait) {
        // In simplex with position 6 the outlines move across, so the across shift already set by
        // the position mark has to stand.
        if (!(d == 1 && s.position == 6)) set_shifts(s, -3, -27, 0, 20);
      } else if (s.position == 0 || (s.position == 7 && d == 1)) {
        // For other landscape cases the shift left by the position mark stays in force.
        set_shifts(s, 0, -42, 0, 20);
      }
      break;
    }
    case 5:
      if (paper_8_12(s)) {
        t.pair({610, 11, 20}, {611, 1, 56});
      } else if (paper_9_13(s)) {
        t.pair({608, 11, 33}, {609, 1, 30});
      }
      // Set for either paper group and also when neither matches and the table stays empty.
      set_picture_shift(s, 15, 0);
      break;
    default:
      return false;
  }
  return true;
}

bool build_corner(LayoutPictureSettings& s, UiBmpLayerTable* table) {
  TableBuilder t(table);
  // layer_wanted admits only positions 9 and 10 here, so false means 10.
  const bool nine = s.position == 9;
  if (paper_8_12(s)) {
    if (nine) {
      t.pair({606, 11, 20}, {607, 1, 30});
    } else {
      t.pair({959, 20, 18}, {958, 19, 44});
    }
  } else if (paper_9_13(s)) {
    if (nine) {
      t.pair({604, 11, 33}, {605, 1, 30});
    } else {
      t.pair({958, 30, 45}, {959, 20, 28});
    }
  } else {
    // Returns before the shift is set, so a paper size without a corner mark does not move the
    // picture.
    return false;
  }
  set_picture_shift(s, 15, 0);
  return true;
}

// Whether the settings show the layer at all.
bool layer_wanted(const LayoutPictureSettings& s, int layer) {
  // Positions 9 and 10 shut out the edge mark. With edge 5 they give the corner layer, which also
  // shuts out the position mark; in other cases position and edge marks can appear together.
  const bool positionCorner = s.position == 9 || s.position == 10;
  switch (layer) {
    case kCollate:
      return s.collate != 0;
    case kBinding:
      // Simplex has no binding rows, as the keys in that table start at 2.
      return s.layoutKind != 2 && s.duplex != 1;
    case kColorMark:
      return s.layoutKind != 1 && (s.colorMode == 0 || s.colorMode == 2 || s.colorMode == 3);
    case kOutline:
    case kNupSheets:
    case kContent:
      return true;
    case kHeaderFooter:
      // The pointer is null when the item was not read, so it is tested before the first
      // character.
      return s.layoutKind != 1 && s.headerFooterName != nullptr && s.headerFooterName[0] != 0;
    case kCorner:
      return s.edge == 5 && positionCorner;
    case kPositionMark:
      return s.edge != 5 && s.layoutKind == 0 && s.position != 0;
    case kEdgeMark:
      return !positionCorner && s.layoutKind == 0 && s.edge != 0;
    default:
      return false;
  }
}

using LayerBuilder = bool (*)(LayoutPictureSettings&, UiBmpLayerTable*);
// Indexed by Layer number, not by build order, so an entry must sit at its enum value.
constexpr LayerBuilder kBuilders[kUiBmpLayerCount] = {
    build_collate, build_binding,       build_color_mark,    build_outline,   build_nup_sheets,
    build_content, build_header_footer, build_position_mark, build_edge_mark, build_corner};

const PictureLayerEntry* find_row(const UiBmpLayerTable& table, BYTE key) {
  for (const PictureLayerEntry& row : table.rows) {
    // Tested before the key, so the end row can never be returned, whatever key is asked for.
    if (row.firstId == 0) return nullptr;
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace

// Reads one item if the page shows it. The result is 0 with the value, 1 when the item's state
// keeps it out of the picture, 2 for arguments or a page that cannot be used, and 4 when the item
// cannot be read. The value is written only on 0.
WORD UiBmpLayReadItem(const UiSetDat* working, HWND page, WORD itemId, ULONGLONG* value) {
  if (working == nullptr || !UiSetDatValid(working) || value == nullptr) return 2;
  if (UiGetSheetParam(page) == nullptr) return 2;
  const LONG state = UiDocGetListState(page, itemId);
  if (state < 0 || state == kUiStateDisabled || state == kUiStateHidden || state == kUiStateUnused)
    return 1;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG read = 0;
  if (ItemGetValue(itemId, working->settings, working->device, &type, &size, &read) != kItemOk)
    return 4;
  *value = read;
  return 0;
}

// Fills the settings from the items one by one and stops at the first real failure, which leaves
// the rest as the caller passed it. The caller must therefore pass a structure that already holds
// its defaults.
WORD UiBmpLayReadSettings(const UiSetDat* working, HWND page, LayoutPictureSettings* settings) {
  if (working == nullptr || !UiSetDatValid(working) || settings == nullptr) return 2;
  LayoutPictureSettings& s = *settings;
  ULONGLONG v = 0;
  // Each read leaves the default when the item is not shown.
  auto read = [&](WORD item, auto apply) -> WORD {
    const WORD r = UiBmpLayReadItem(working, page, item, &v);
    if (r == 0) apply(v);
    // A hidden or disabled item is not a failure; the default stands and reading goes on.
    return r == 1 ? 0 : r;
  };
  WORD r = 0;
  if ((r = read(kItem294, [&](ULONGLONG x) { s.item294 = static_cast<WORD>(x); })) != 0) return r;
  if ((r = read(kItemOrientation, [&](ULONGLONG x) { s.orientation = static_cast<SHORT>(x); })) !=
      0)
    return r;
  // Only a value of exactly 1 counts as collating.
  if ((r = read(kItemCollate, [&](ULONGLONG x) { s.collate = static_cast<SHORT>(x) == 1; })) != 0)
    return r;
  if ((r = read(kItemPaperSource, [&](ULONGLONG x) { s.paperSource = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItem388, [&](ULONGLONG x) { s.item388 = static_cast<WORD>(x); })) != 0) return r;
  if ((r = read(kItemDuplex, [&](ULONGLONG x) { s.duplex = static_cast<SHORT>(x); })) != 0)
    return r;
  // The colour mode is read whatever its state.
  {
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG mode = 0;
    if (ItemGetValue(kItemColorMode, working->settings, working->device, &type, &size, &mode) !=
        kItemOk)
      return 4;
    s.colorMode = static_cast<BYTE>(mode);
  }
  if ((r = read(kItemPagesPerSheet,
                [&](ULONGLONG x) { s.pagesPerSheet = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItemNupOrder, [&](ULONGLONG x) { s.nupOrder = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItemLayoutKind, [&](ULONGLONG x) { s.layoutKind = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItemTilingGrid, [&](ULONGLONG x) { s.tilingGrid = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItemFlag1285, [&](ULONGLONG x) { s.flag1285 = x != 0; })) != 0) return r;
  if ((r = read(kItemHeaderFooterName, [&](ULONGLONG x) {
         // Only the pointer is kept, so the text must stay in place while the picture is being
         // planned.
         s.headerFooterName = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(x));
       })) != 0)
    return r;
  if ((r = read(kItemPosition, [&](ULONGLONG x) { s.position = static_cast<WORD>(x); })) != 0)
    return r;
  if ((r = read(kItemEdge, [&](ULONGLONG x) { s.edge = static_cast<WORD>(x); })) != 0) return r;
  if ((r = read(kItemPaperSize, [&](ULONGLONG x) { s.paperSize = static_cast<SHORT>(x); })) != 0)
    return r;
  if ((r = read(kItem322, [&](ULONGLONG x) { s.item322 = static_cast<WORD>(x); })) != 0) return r;
  if ((r = read(kItemFlag1290, [&](ULONGLONG x) { s.flag1290 = x != 0; })) != 0) return r;
  if ((r = read(kItem437, [&](ULONGLONG x) { s.item437 = static_cast<BYTE>(x); })) != 0) return r;

  // With 1 or 4 pages the drawn sheet follows the orientation; with other counts it is turned.
  // Orientation 1 gives a sheet orientation of 1 for 4 pages but 2 for 2 pages.
  const bool oneOrFour = s.pagesPerSheet == 1 || s.pagesPerSheet == 4;
  s.sheetOrientation =
      (s.orientation == 2 && oneOrFour) || (s.orientation == 1 && !oneOrFour) ? 2 : 1;
  // Needs both items to have been read. The value 3 survives only with paper source 4 or 260, so
  // the builders can test for 3 alone.
  if (s.item388 == 3 && s.paperSource != 4 && s.paperSource != 260) s.item388 = 0;
  return 0;
}

// Packs the settings into the row keys. The duplex key is the sheet bit plus 0, 2 or 4; the
// content key is the sheet bit with bits for items 437 and 294. Landscape, duplex 3, item 437 at 2
// and item 294 at 1 give the duplex key 5 and the content key 1 + 0x40 + 0x10 = 0x51. A duplex or
// item 294 value outside the known ones fails the whole plan.
WORD UiBmpLayMakeKeys(const LayoutPictureSettings* settings, BYTE* contentKey, BYTE* duplexKey) {
  if (settings == nullptr || contentKey == nullptr || duplexKey == nullptr)
    return kUiBmpMissingArgument;
  const LayoutPictureSettings& s = *settings;
  BYTE sheet = 0;
  if (s.sheetOrientation == 1) {
    sheet = 0;
  } else if (s.sheetOrientation == 2) {
    sheet = 1;
  } else {
    return kUiBmpMissingArgument;
  }
  switch (s.duplex) {
    case 1:
      *duplexKey = sheet;
      break;
    case 2:
      *duplexKey = sheet + 2;
      break;
    case 3:
      *duplexKey = sheet + 4;
      break;
    default:
      return kUiBmpMissingArgument;
  }
  BYTE content = sheet;
  if (s.item437 == 1) content |= 0x08;
  if (s.item437 == 2) content |= 0x40;
  if (s.item437 == 3) content |= 0x80;
  // The content table of kind 2 has no rows with the item 294 bits, so adding them would leave the
  // lookup without a match.
  if (s.layoutKind != 2) {
    if (s.item294 == 1) {
      content |= 0x10;
    } else if (s.item294 == 2) {
      content |= 0x20;
    } else if (s.item294 != 0) {
      return kUiBmpMissingArgument;
    }
  }
  *contentKey = content;
  return kUiBmpOk;
}

// Builds the wanted layers and picks one row from each. The chosen rows point into the caller's
// tables, which must live as long as the pointers are used. Running the builders also changes the
// shifts in settings.
int UiBmpLaySelectLayers(LayoutPictureSettings* settings, BYTE contentKey, BYTE duplexKey,
                         UiBmpLayerTable tables[kUiBmpLayerCount],
                         const PictureLayerEntry* chosen[kUiBmpLayerCount]) {
  // Cleared before anything can return, so a layer that is skipped or has no matching row reads as
  // null.
  for (int layer = 0; layer < kUiBmpLayerCount; ++layer) chosen[layer] = nullptr;
  if (settings == nullptr) return 0;
  LayoutPictureSettings& s = *settings;
  const BYTE sheetKey = s.sheetOrientation == 2 ? 1 : 0;
  int bitmaps = 0;
  for (int layer : kBuildOrder) {
    if (!layer_wanted(s, layer)) continue;
    if (!kBuilders[layer](s, &tables[layer])) continue;
    const BYTE key = layer == kBinding ? duplexKey : layer == kContent ? contentKey : sheetKey;
    chosen[layer] = find_row(tables[layer], key);
    // Counts what the rows hold; UiBmpLayPlan may place fewer.
    if (chosen[layer] != nullptr) bitmaps += chosen[layer]->secondId != 0 ? 2 : 1;
  }
  return bitmaps;
}

WORD UiBmpLayPlan(LayoutPictureSettings* settings, UiBmpLayPlacement placed[kUiBmpLayMaxPlaced],
                  int* count) {
  if (settings == nullptr || placed == nullptr || count == nullptr) return kUiBmpMissingArgument;
  *count = 0;
  BYTE contentKey = 0;
  BYTE duplexKey = 0;
  const WORD keys = UiBmpLayMakeKeys(settings, &contentKey, &duplexKey);
  if (keys != kUiBmpOk) return keys;
  UiBmpLayerTable tables[kUiBmpLayerCount];
  const PictureLayerEntry* chosen[kUiBmpLayerCount];
  // Must run before the first place call, since s refers to the same settings and the builders
  // have just set the shifts read there.
  UiBmpLaySelectLayers(settings, contentKey, duplexKey, tables, chosen);
  const LayoutPictureSettings& s = *settings;

  // Appends one bitmap of a layer's row and silently passes over a missing layer, a missing second
  // bitmap or a full array. For position 5 on a portrait sheet with one page and no edge, the
  // first content bitmap goes to 91 + 20 - 57 + 5 - 13 = 46 across and 72 + 5 - 20 = 57 down.
  auto place = [&](int layer, bool second, INT dx, INT dy) {
    const PictureLayerEntry* row = chosen[layer];
    if (row == nullptr || *count >= kUiBmpLayMaxPlaced) return;
    const DWORD id = second ? row->secondId : row->firstId;
    if (id == 0) return;
    const INT x = second ? row->secondX : row->firstX;
    const INT y = second ? row->secondY : row->firstY;
    placed[(*count)++] = UiBmpLayPlacement{id, x + s.pictureShiftX + dx - kMarginX,
                                           y + s.pictureShiftY + dy - kMarginY};
  };
  // The calls fix the order of the list: front sheet first, then the back sheet bitmaps, then the
  // marks.
  place(kCollate, false, 5, 5);
  place(kOutline, false, 5, 5);
  place(kNupSheets, false, s.sheetShiftX + 5, s.sheetShiftY + 5);
  place(kContent, false, s.sheetShiftX + 5, s.sheetShiftY + 5);
  if (s.layoutKind == 0) place(kOutline, true, 0, 0);
  place(kNupSheets, true, 0, 0);
  if (s.layoutKind != 1) place(kContent, true, 0, 0);
  for (int layer : {kBinding, kColorMark, kHeaderFooter, kCorner, kPositionMark, kEdgeMark})
    place(layer, false, 0, 0);
  return kUiBmpOk;
}

int UiBmpLayLoadPlaced(HINSTANCE module, PreviewBitmapItem* item,
                       const UiBmpLayPlacement* placement) {
  // The id must fit in 16 bits, because it is passed as an integer resource name.
  if (item == nullptr || placement == nullptr || placement->id > 0xFFFF) return 0;
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(static_cast<WORD>(placement->id)));
  if (bitmap == nullptr) return 0;
  *item = PreviewBitmapItem{bitmap, placement->x, placement->y};
  return 1;
}

// Reads, plans and loads in turn, and hands over the list only when every bitmap is there. The
// caller then owns it and releases it with UiBmpFreeList.
WORD UiBmpLayBuildPicture(HINSTANCE module, HWND page, DWORD controlId, const UiSetDat* working,
                          PreviewBitmapItem** list) {
  (void)controlId;  // every layout control shows the same picture
  if (list == nullptr || working == nullptr || page == nullptr) return kUiBmpMissingArgument;
  *list = nullptr;
  LayoutPictureSettings settings;
  const WORD read = UiBmpLayReadSettings(working, page, &settings);
  if (read == 4 || read == 5) return kUiBmpReadFailure;
  if (read != 0) return kUiBmpFailure;
  UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
  int count = 0;
  const WORD plan = UiBmpLayPlan(&settings, placed, &count);
  if (plan != kUiBmpOk) return plan;
  // The plan fixes the exact count beforehand, so this list does not have to grow.
  PreviewBitmapItem* items = UiBmpAllocList(count);
  if (items == nullptr) return kUiBmpNoMemory;
  for (int i = 0; i < count; ++i) {
    if (UiBmpLayLoadPlaced(module, &items[i], &placed[i]) == 0) {
      // One missing bitmap gives up the whole picture, unlike the device-option picture, which
      // leaves out the one that fails.
      UiBmpFreeList(items);
      return kUiBmpMissingResource;
    }
  }
  *list = items;
  return kUiBmpOk;
}
