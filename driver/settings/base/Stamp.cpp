/*
 * Works out where a rotated box lands on a page and maps points of the box there.
 * StampComputePlacement fills a StampPlacement with a rotation, a translation and, when tiling,
 * the tile size and counts. StampTransformPoint then needs nothing but that result, so it must run
 * on a placement that was computed first.
 */
#include "driver/settings/base/Stamp.h"

#include <cmath>

namespace {

// Tiles needed to cover `page` with tiles of `extent`: the whole part of the
// quotient, one more when it leaves a gap; none for a tile without extent,
// and never more than a 16-bit count.
WORD TilesAcross(float page, float extent) {
  // Written as negated comparisons so that a NaN size also ends here with 0.
  if (!(extent > 0.0f) || !(page > 0.0f)) return 0;
  const double whole = std::floor(static_cast<double>(page) / extent);
  double tiles = whole;
  // 100 over 30 gives 3 whole tiles covering 90, so a fourth is added; 90 over 30 leaves no gap
  // and stays 3.
  if (whole * extent < page) tiles += 1.0;
  return tiles >= 65535.0 ? 65535 : static_cast<WORD>(tiles);
}

}  // namespace

LONG StampComputePlacement(const StampSize* page, const StampSize* box, SHORT angle, int mode,
                           WORD placement, StampPlacement* result) {
  if (page == nullptr || box == nullptr || result == nullptr) return -1;
  const float a = static_cast<float>(angle * 3.1415926536 / 180.0);
  const float w = box->width, h = box->height;
  float ew = w, eh = h, tx = 0.0f, ty = 0.0f;
  if (mode == 2) {
    const float s = std::sin(a), c = std::cos(a);
    // The translation puts the centre back after the turn: a 100 x 20 box at 90 degrees gets tx =
    // 50 - 10 = 40 and ty = 10 + 50 = 60.
    tx = w / 2 - ((w / 2) * c + (h / 2) * s);
    ty = h / 2 - ((w / 2) * (-s) + (h / 2) * c);
  } else {
    // The extent is the same for either direction, so it is taken from the angle without its sign:
    // 100 x 20 at 30 degrees gives 96.6 x 67.3.
    const float turn = angle >= 0 ? a : -a;
    const float s = std::sin(turn), c = std::cos(turn);
    ew = w * c + h * s;
    eh = w * s + h * c;
    // The turn pushes one corner past the origin, upwards for a positive angle and to the left for
    // a negative one; the shift brings it back to 0.
    if (angle >= 0) {
      ty = w * s;
    } else {
      tx = h * s;
    }
  }
  LONG boxes = 1;
  result->tileWidth = 0.0f;
  result->tileHeight = 0.0f;
  result->tilesX = 0;
  result->tilesY = 0;
  if (placement == 0) {
    result->tileWidth = ew;
    result->tileHeight = eh;
    result->tilesX = TilesAcross(page->width, ew);
    result->tilesY = TilesAcross(page->height, eh);
    // 65535 x 65535 does not fit a 32-bit LONG, so the product is formed in 64 bits before it is
    // capped.
    const long long product = static_cast<long long>(result->tilesX) * result->tilesY;
    boxes = product > kStampMaxBoxes ? kStampMaxBoxes : static_cast<LONG>(product);
  } else {
    // Codes other than 2 and 3 add nothing, which leaves the box at the left or top.
    const unsigned horizontal = (placement >> 8) & 0xF, vertical = placement & 0xF;
    if (horizontal == 2) tx += page->width / 2 - ew / 2;
    if (horizontal == 3) tx += page->width - ew;
    if (vertical == 2) ty += page->height / 2 - eh / 2;
    if (vertical == 3) ty += page->height - eh;
  }
  result->m0 = std::cos(a);
  result->m1 = std::sin(a);
  result->m2 = -std::sin(a);
  result->m3 = std::cos(a);
  result->tx = tx;
  result->ty = ty;
  return boxes;
}

int StampTransformPoint(const StampPlacement* result, const StampPoint* point, LONG index,
                        StampPoint* out) {
  if (result == nullptr || point == nullptr || out == nullptr) return -1;
  float x = point->x * result->m0 + point->y * result->m1 + result->tx;
  float y = point->x * result->m2 + point->y * result->m3 + result->ty;
  if (result->tilesX != 0 || result->tilesY != 0) {
    const long long tiles = static_cast<long long>(result->tilesX) * result->tilesY;
    // With one count at 0 the product is 0 and each index is refused here, before the division by
    // tilesX below.
    if (index < 0 || index >= tiles) return -1;
    x += result->tileWidth * static_cast<float>(index % result->tilesX);
    y += result->tileHeight * static_cast<float>(index / result->tilesX);
  }
  out->x = x;
  out->y = y;
  return 0;
}
