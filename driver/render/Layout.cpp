/*
 * Computes the affine transform that puts one logical page on its sheet. LayoutBuildPageTransform
 * checks the record, works on a copy and appends its steps in turn: the offset move, the half
 * turn, the scaled move into a cell and the alignment. Each step takes the coordinates the
 * previous one produced, and the binding margin must change the printable area before the scale is
 * fitted to it. Points are row vectors with y growing upwards, so a product a * b applies a first.
 * The scale and cell steps do not repeat the record check, so direct callers must make it.
 */
#include "driver/render/Layout.h"

#include <cmath>

#include "driver/render/LayoutCells.h"

namespace {

constexpr float kSqrt2 = 1.4142135f;

int PagesPerSheet(const PageLayoutRecord& r) { return r.pagesPerSheet & 0xFFFF; }

bool IsKnownCount(int pages) { return pages == 1 || pages == 2 || pages == 4 || pages == 8; }

// The row of the cell table that the record's page order selects.
int OrderIndex(const PageLayoutRecord& r) {
  const int pages = PagesPerSheet(r);
  if (pages == 2) return r.pageOrder == 2 ? 2 : 0;
  if (pages == 4 || pages == 8) {
    // Orders 4, 5 and 6 select rows 1, 2 and 3; others fall back to row 0.
    if (r.pageOrder >= 4 && r.pageOrder <= 6) return r.pageOrder - 3;
  }
  return 0;
}

void SetTranslation(LayoutTransform* t, float dx, float dy) { *t = {{1, 0, 0, 1, dx, dy}}; }

// Even sides are backs, and so is side 0; without duplex there are none.
bool IsBackSide(const PageLayoutRecord& r, WORD side) { return r.duplexKind != 0 && side % 2 == 0; }

}  // namespace

void LayoutSetTransformProduct(LayoutTransform* out, const LayoutTransform* a,
                               const LayoutTransform* b) {
  const float* x = a->m;
  const float* y = b->m;
  // Built in a local first, because LayoutConcatTransform passes the same object as input and
  // output. A move by 10 followed by a scale of 2 gives 10 * 2 = 20 as the new offset.
  const LayoutTransform r{{x[0] * y[0] + x[1] * y[2], x[0] * y[1] + x[1] * y[3],
                           x[2] * y[0] + x[3] * y[2], x[2] * y[1] + x[3] * y[3],
                           x[4] * y[0] + x[5] * y[2] + y[4], x[4] * y[1] + x[5] * y[3] + y[5]}};
  *out = r;
}

void LayoutConcatTransform(LayoutTransform* a, const LayoutTransform* b) {
  LayoutSetTransformProduct(a, a, b);
}

void LayoutCopyTransform(const LayoutTransform* source, LayoutTransform* out) { *out = *source; }

// Turns device dots into points of 1/72 inch, flips y against height, then moves. The scale comes
// first, so height, dx and dy are in points: at 600 dpi and height 842, an identity transform
// takes y = 300 to 36, then to 806.
int LayoutScaleTransform(const LayoutTransform* transform, LayoutTransform* out, LONG xDpi,
                         LONG yDpi, float height, float dx, float dy) {
  if (transform == nullptr || out == nullptr || xDpi <= 0 || yDpi <= 0) return -1;
  LayoutTransform t = *transform;
  const LayoutTransform scale{
      {72.0f / static_cast<float>(xDpi), 0, 0, 72.0f / static_cast<float>(yDpi), 0, 0}};
  const LayoutTransform flip{{1, 0, 0, -1, 0, height}};
  LayoutTransform move{};
  SetTranslation(&move, dx, dy);
  LayoutConcatTransform(&t, &scale);
  LayoutConcatTransform(&t, &flip);
  LayoutConcatTransform(&t, &move);
  *out = t;
  return 0;
}

int LayoutSetIdentity(LayoutTransform* transform) {
  *transform = {{1, 0, 0, 1, 0, 0}};
  return 0;
}

// LayoutBuildPageTransform passes the landscape flag as `side`: kind 1 turns landscape pages, kind
// 2 portrait ones, kind 3 both.
int LayoutIsSideFlipped(int kind, int side) {
  return (kind == 1 && side == 1) || (kind == 2 && side == 0) || kind == 3 ? 1 : 0;
}

float FloatLoad(const float* value) { return *value; }

float IntToFloat(LONG value) { return static_cast<float>(value); }

// The image extents are divisors in LayoutFitScale, and a zero printable extent or fixed zoom
// would give scale 0.
bool LayoutRecordIsPlaceable(const PageLayoutRecord* r) {
  const float lengths[] = {
      r->paperWidth,  r->paperHeight, r->imageLeft, r->imageTop, r->imageRight, r->imageBottom,
      r->sheetWidth,  r->sheetHeight, r->sheetLeft, r->sheetTop, r->sheetRight, r->sheetBottom,
      r->frontMargin, r->backMargin,  r->offset1,   r->offset2,  r->offset3,    r->offset4};
  for (float v : lengths)
    if (!std::isfinite(v)) return false;
  if (r->imageRight == r->imageLeft || r->imageTop == r->imageBottom) return false;
  if (r->sheetRight == r->sheetLeft || r->sheetTop == r->sheetBottom) return false;
  if (r->fixedZoom != 0 && (r->zoomPercent & 0xFFFF) == 0) return false;
  return true;
}

int LayoutFitScale(float* scale, const PageLayoutRecord* r) {
  if (scale == nullptr || r == nullptr) return -1;
  if (r->fixedZoom != 0) {
    *scale = static_cast<float>(r->zoomPercent & 0xFFFF) / 100.0f;
    return 0;
  }
  const float w = std::fabs(r->imageRight - r->imageLeft);
  const float h = std::fabs(r->imageTop - r->imageBottom);
  float sw = std::fabs(r->sheetRight - r->sheetLeft);
  float sh = std::fabs(r->sheetTop - r->sheetBottom);
  if (r->sheetLandscape == 1) std::swap(sw, sh);
  const int pages = PagesPerSheet(*r);
  const bool landscape = r->pageLandscape == 1;
  // With 2 or 8 pages a portrait page lies across the sheet: its height is held against the
  // sheet's width, its width against half the sheet's height. Page and sheet of 200 x 280 give
  // min(1.41 * 200 / 280, 0.71 * 280 / 200), about 0.99.
  if (pages != 2 && pages != 8) {
    *scale = landscape ? std::fmin(sh / w, sw / h) : std::fmin(sh / h, sw / w);
  } else {
    *scale = landscape ? std::fmin(kSqrt2 * sw / w, 0.5f * kSqrt2 * sh / h)
                       : std::fmin(kSqrt2 * sw / h, 0.5f * kSqrt2 * sh / w);
  }
  return 0;
}

int LayoutCellTransform(LayoutTransform* out, const PageLayoutRecord* r, WORD pageNumber,
                        float scale) {
  if (out == nullptr || r == nullptr) return -1;
  LayoutTransform base;
  // Each case brings to the origin the corner that is upper left after the turn, so the scaling
  // below leaves it in place.
  if (r->arrangementLandscape == 0 && r->pageLandscape == 1) {
    base = {{0, 1, -1, 0, r->imageTop, -r->imageRight}};
  } else if (r->arrangementLandscape != 0 && r->pageLandscape == 0) {
    base = {{0, -1, 1, 0, -r->imageBottom, r->imageLeft}};
  } else {
    base = {{1, 0, 0, 1, -r->imageLeft, -r->imageTop}};
  }
  for (float& v : base.m) v *= scale;

  const layout_cells::Layout& layout = layout_cells::LayoutFor(PagesPerSheet(*r));
  // Pages count from 1; with four cells, page 6 takes position (6 - 1) % 4 = 1. Page 0 needs its
  // own case, as -1 % 4 is a negative index.
  const int position = pageNumber == 0 ? 0 : (pageNumber - 1) % layout.pages;
  const layout_cells::Cell& cell =
      layout.cells[r->arrangementLandscape != 0 ? 1 : 0][OrderIndex(*r)][position];
  const float k = layout.scale;
  const float dx = r->sheetLeft + cell.ax * (r->sheetRight - r->sheetLeft);
  const float dy = r->sheetBottom + cell.ay * (r->sheetTop - r->sheetBottom);
  const LayoutTransform place =
      cell.turned ? LayoutTransform{{0, k, -k, 0, dx, dy}} : LayoutTransform{{k, 0, 0, k, dx, dy}};
  LayoutSetTransformProduct(out, &base, &place);
  return 0;
}

int LayoutAlignOffset(LayoutTransform* out, const PageLayoutRecord* r, float scale, WORD side) {
  if (out == nullptr || r == nullptr) return -1;
  const int pages = PagesPerSheet(*r);
  if (!IsKnownCount(pages)) {
    SetTranslation(out, 0, 0);
    return 0;
  }
  const bool twoOrEight = pages == 2 || pages == 8;
  const int c = (r->arrangementLandscape == 0) == twoOrEight ? 3 : 0;

  int a = r->alignment;
  // On a back side, kind 2 mirrors the alignment left to right and kind 1 top to bottom. The
  // corner numbers start at a different corner in each table below, so the pairs to swap depend on
  // c; 4, the centre, stays.
  if (IsBackSide(*r, side)) {
    if ((r->duplexKind == 2 && c == 0) || (r->duplexKind == 1 && c == 3)) {
      static constexpr int kSwapNeighbours[] = {1, 0, 3, 2};
      if (a >= 0 && a <= 3) a = kSwapNeighbours[a];
    } else if ((r->duplexKind == 1 && c == 0) || (r->duplexKind == 2 && c == 3)) {
      static constexpr int kSwapOpposite[] = {3, 2, 1, 0};
      if (a >= 0 && a <= 3) a = kSwapOpposite[a];
    }
  }
  struct Direction {
    float x, y;
  };
  static constexpr Direction kUpright[] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {0.5f, -0.5f}};
  static constexpr Direction kTurned[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0.5f}};
  if (a < 0 || a > 4) {
    SetTranslation(out, 0, 0);
    return 0;
  }
  const Direction d = c == 0 ? kUpright[a] : kTurned[a];

  const layout_cells::Layout& layout = layout_cells::LayoutFor(pages);
  const float sk = scale * layout.scale;
  float u = sk * (r->imageRight - r->imageLeft);
  float v = sk * (r->imageTop - r->imageBottom);
  // The extents swap for a landscape page and again for 2 or 8 pages; with both, the swaps cancel.
  if (r->pageLandscape == 1) std::swap(u, v);
  if (twoOrEight) std::swap(u, v);
  // The free room in the cell: 560 over 2 columns less a page of 250 leaves 30, and centring
  // shifts by 15.
  const float gx = (r->sheetRight - r->sheetLeft) / static_cast<float>(layout.columns) - u;
  const float gy = (r->sheetTop - r->sheetBottom) / static_cast<float>(layout.rows) - v;
  SetTranslation(out, d.x * gx, d.y * gy);
  return 0;
}

int LayoutApplyBindingMargin(PageLayoutRecord* r, WORD side) {
  if (r == nullptr) return -1;
  // Numbered so that 3 - edge is the opposite edge: left 0 and right 3, top 1 and bottom 2.
  enum Edge { kLeft = 0, kTop = 1, kBottom = 2, kRight = 3 };
  int edge;
  int mirrorKind;  // the duplex kind whose back sides bind the opposite edge
  switch (r->bindingSide) {
    case 1:
      edge = kLeft, mirrorKind = 2;
      break;
    case 2:
      edge = kRight, mirrorKind = 2;
      break;
    case 3:
      edge = kTop, mirrorKind = 1;
      break;
    case 4:
      edge = kBottom, mirrorKind = 1;
      break;
    default:
      return 0;
  }
  float margin = r->frontMargin;
  if (IsBackSide(*r, side)) {
    margin = r->backMargin;
    if (r->duplexKind == mirrorKind) edge = 3 - edge;
  }
  float distance = 0;
  switch (edge) {
    case kLeft:
      distance = r->sheetLeft;
      break;
    case kTop:
      distance = r->sheetHeight - r->sheetTop;
      break;
    case kBottom:
      distance = r->sheetBottom;
      break;
    case kRight:
      distance = r->sheetWidth - r->sheetRight;
      break;
  }
  // The area moves by the shortfall alone: a margin of 30 with the area already 12 from the edge
  // gives 18, and a margin already met changes nothing.
  const float d = margin - distance;
  if (!(d > 0)) return 0;
  // With keepSize 0 both edges move and the area keeps its extent; otherwise the bound edge moves
  // alone and the area shrinks, which can lower the fitted scale.
  const bool shift = r->keepSize == 0;
  switch (edge) {
    case kLeft:
      r->sheetLeft += d;
      if (shift) r->sheetRight += d;
      break;
    case kRight:
      r->sheetRight -= d;
      if (shift) r->sheetLeft -= d;
      break;
    case kTop:
      r->sheetTop -= d;
      if (shift) r->sheetBottom -= d;
      break;
    case kBottom:
      r->sheetBottom += d;
      if (shift) r->sheetTop += d;
      break;
  }
  return 0;
}

int LayoutBuildPageTransform(LayoutTransform* out, const PageLayoutRecord* record, WORD pageNumber,
                             WORD side) {
  if (out == nullptr || record == nullptr || !LayoutRecordIsPlaceable(record)) return -1;
  PageLayoutRecord r = *record;  // the binding step changes the copy only
  LayoutTransform t;
  LayoutSetIdentity(&t);
  const bool landscape = r.pageLandscape != 0;
  LayoutTransform step;
  SetTranslation(&step, (landscape ? r.offset4 : r.offset1) - r.imageLeft,
                 r.paperHeight - r.imageTop - (landscape ? r.offset1 : r.offset3));
  LayoutConcatTransform(&t, &step);
  if (r.bindingSide != 0) LayoutApplyBindingMargin(&r, side);
  if (LayoutIsSideFlipped(r.flipKind & 0xFF, r.pageLandscape) != 0) {
    // A half turn about the centre of the imageable area: with edges 10 and 110, x = 10 becomes
    // 110.
    step = {{-1, 0, 0, -1, r.imageRight + r.imageLeft, r.imageBottom + r.imageTop}};
    LayoutConcatTransform(&t, &step);
  }
  float scale = 0;
  LayoutFitScale(&scale, &r);
  // The binding step may have shrunk the printable area to nothing after the record was checked.
  if (!std::isfinite(scale) || scale == 0) return -1;
  LayoutCellTransform(&step, &r, pageNumber, scale);
  LayoutConcatTransform(&t, &step);
  LayoutAlignOffset(&step, &r, scale, side);
  LayoutConcatTransform(&t, &step);
  // Finite lengths can still overflow when multiplied, so `out` is written only once the six
  // values prove finite.
  for (float v : t.m)
    if (!std::isfinite(v)) return -1;
  *out = t;
  return 0;
}
