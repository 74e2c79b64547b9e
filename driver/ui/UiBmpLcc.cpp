/*
 * Recolours the colour table of a resource bitmap from the current settings and builds a preview
 * picture and palette from it. Prepare stores a ColorSampleData in the page's document,
 * BuildPicture reads it back from there and Release frees it, so the calls go in that order for
 * each page. BuildPicture picks the regions, reads the adjustment of each one's group and writes
 * new colours into the copied table, while the resource itself is only read.
 */
#include "driver/ui/UiBmpLcc.h"

#include <cstring>
#include <new>

#include "driver/settings/base/ColorAdjust.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiBmpGrp.h"
#include "platform/gdi/gdi_api.h"

namespace {

constexpr WORD kItemColorMode = 270;
constexpr WORD kItem271 = 271;
constexpr WORD kItemPerObject = 1314;
// Items of the first, second and third value of groups 0-3.
constexpr WORD kGroupItems[4][3] = {
    {275, 279, 283}, {276, 280, 284}, {277, 281, 285}, {274, 278, 282}};
// One group for entries 2 to 127; entries outside the region keep the resource's colours.
constexpr ColorRegion kOneRegion[] = {{3, 2, 127}};
// These regions cover the same entries, 2 to 127, without gap or overlap, so each of them is
// recoloured by exactly one group.
constexpr ColorRegion kThreeRegions[] = {{2, 2, 97}, {0, 98, 113}, {1, 114, 127}};

ColorSampleData* sample_of(HWND page) {
  UiDocument* document = UiGetPageData(page);
  return document != nullptr ? static_cast<ColorSampleData*>(document->pictureData) : nullptr;
}

}  // namespace

WORD UiBmpLccPrepare(HINSTANCE module, HWND page) {
  if (page == nullptr) return kUiBmpMissingArgument;
  UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return kUiBmpFailure;
  // Data of an earlier call is freed first, so a repeated call does not leak it and a failed one
  // leaves the page with none.
  UiBmpLccRelease(page);
  HGLOBAL resource = nullptr;
  const BITMAPINFOHEADER* bitmap = UiBmpGrpFindBitmap(module, kUiBmpColorSampleBitmap, &resource);
  if (bitmap == nullptr) return kUiBmpMissingResource;
  const LONG colours = UiBmpGrpColorCount(bitmap);
  // Only the header and colour table are copied: 256 colours need 40 + 4 * 256 = 1064 bytes.
  const DWORD bytes = sizeof(BITMAPINFOHEADER) + 4 * static_cast<DWORD>(colours);
  auto* copy = static_cast<BITMAPINFOHEADER*>(PSMEM_ALLOC(bytes));
  if (copy == nullptr) return kUiBmpNoMemory;
  std::memcpy(copy, bitmap, bytes);
  auto* data = new (std::nothrow) ColorSampleData{resource, copy, bitmap};
  if (data == nullptr) {
    PSMEM_FREE(copy);
    return kUiBmpNoMemory;
  }
  document->pictureData = data;
  return kUiBmpOk;
}

void UiBmpLccRelease(HWND page) {
  ColorSampleData* data = sample_of(page);
  if (data == nullptr) return;
  if (data->copy != nullptr) PSMEM_FREE(data->copy);
  delete data;
  // Clearing the pointer makes a second release return at the check above.
  UiGetPageData(page)->pictureData = nullptr;
}

// The group selects a row of kGroupItems, so group 3 reads items 274, 278 and 282. A failure
// partway leaves the values already read in `out`.
WORD UiBmpLccReadAdjustment(LONG group, const UiSetDat* working, ColorSampleAdjustment* out) {
  if (group < 0 || group > 3) return kUiBmpFailure;
  if (working == nullptr || !UiSetDatValid(working) || out == nullptr) return kUiBmpReadFailure;
  for (int i = 0; i < 3; ++i) {
    LONG v = 0;
    if (!UiBmpReadValue(working, kGroupItems[group][i], &v)) return kUiBmpReadFailure;
    out->values[i] = static_cast<SHORT>(v);
  }
  if (!UiBmpReadValue(working, kItemColorMode, &out->colorMode) ||
      !UiBmpReadValue(working, kItem271, &out->item271))
    return kUiBmpReadFailure;
  return kUiBmpOk;
}

WORD UiBmpLccRecolor(const ColorSampleAdjustment* adjustment, const ColorRegion* region,
                     BITMAPINFOHEADER* copy, const BITMAPINFOHEADER* bitmap) {
  if (adjustment == nullptr || region == nullptr || copy == nullptr || bitmap == nullptr)
    return kUiBmpMissingArgument;
  const LONG count = UiBmpGrpColorCount(bitmap);
  SHORT values[3] = {adjustment->values[0], adjustment->values[1], adjustment->values[2]};
  const bool grey = adjustment->colorMode == 1;
  // Grey output drops the second value, so when that is the only nonzero one no matrix is built.
  if (grey) values[1] = 0;
  const bool adjust = values[0] != 0 || values[1] != 0 || values[2] != 0;
  ColorAdjustMatrix matrix{};
  if (adjust) ColorAdjustBuildMatrix(&matrix, values[0], values[1], values[2]);
  const auto* from =
      reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bitmap) + bitmap->biSize);
  auto* to = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(copy) + copy->biSize);
  // The colour count also bounds the loop: with 16 colours, region 2 to 127 ends at entry 15.
  for (LONG i = region->first; i <= region->last && i < count; ++i) {
    if (i < 0) continue;
    const BYTE source[3] = {from[i].rgbBlue, from[i].rgbGreen, from[i].rgbRed};
    BYTE pixel[3] = {source[0], source[1], source[2]};
    if (adjust) ColorAdjustApply(&matrix, source, pixel, 1);
    if (grey) {
      BYTE g = 0;
      // Grey is computed from the adjusted pixel, so the first and third values still take effect
      // in grey.
      ConvertRgbToGray(pixel, &g, 1, 1);
      pixel[0] = pixel[1] = pixel[2] = g;
    }
    to[i] = RGBQUAD{pixel[0], pixel[1], pixel[2], 0};
  }
  return kUiBmpOk;
}

WORD UiBmpLccBuildPicture(HINSTANCE module, HWND window, HWND page, DWORD controlId,
                          const UiSetDat* working, PreviewBitmapItem** list, HPALETTE* palette) {
  (void)module;
  (void)controlId;
  if (list == nullptr || palette == nullptr || working == nullptr || !UiSetDatValid(working))
    return kUiBmpMissingArgument;
  *list = nullptr;
  *palette = nullptr;
  ColorSampleData* data = sample_of(page);
  if (data == nullptr) return kUiBmpMissingArgument;
  LONG perObject = 0;
  if (!UiBmpReadValue(working, kItemPerObject, &perObject)) return kUiBmpReadFailure;
  const ColorRegion* regions = perObject != 0 ? kThreeRegions : kOneRegion;
  const int count = perObject != 0 ? 3 : 1;
  for (int r = 0; r < count; ++r) {
    ColorSampleAdjustment adjustment{};
    if (UiBmpLccReadAdjustment(regions[r].group, working, &adjustment) != kUiBmpOk)
      return kUiBmpReadFailure;
    UiBmpLccRecolor(&adjustment, &regions[r], data->copy, data->bitmap);
  }
  *palette = UiBmpGrpCreatePalette(data->copy);
  if (*palette == nullptr) return kUiBmpFailure;
  HBITMAP bitmap = UiBmpGrpCreateBitmap(window, data->copy, data->bitmap, *palette);
  if (bitmap == nullptr) return kUiBmpFailure;
  return UiBmpOneItemList(bitmap, list);
}
