/*
 * Carries settings from an old devmode into a new one and looks up the zoom for a pair of papers.
 * The copy first checks both devmodes' claimed sizes, then saves a few items of the new devmode,
 * copies the overlapping public and private parts and puts the saved items back. The zoom lookup
 * is independent of the copy and reads a fixed table.
 */
#include "driver/settings/DmVerUp.h"

#include <algorithm>
#include <cstring>

#include "driver/settings/Item.h"
#include "driver/settings/SettingRecords.h"

namespace {

// Copying the bytes avoids an unaligned read, since the devmode is only known as a byte pointer.
WORD Load16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The places of dmSize, dmDriverExtra and dmFields in a DEVMODEW, counted in bytes.
constexpr std::size_t kSizeOffset = 68;
constexpr std::size_t kDriverExtraOffset = 70;
constexpr std::size_t kVersionFieldsEnd = 72;  // the public part reaches at least dmFields

// Items a common copy must not take from the old devmode.
constexpr WORD kKeptPublic[] = {2, 3, 4, 5};
constexpr WORD kKeptPrivate[] = {257, 258};

// Holds at most four items, so an id list passed to Remember or Restore must not be longer.
struct Kept {
  ULONGLONG value[4] = {};
  WORD type[4] = {};
  DWORD size[4] = {};
};

// Stops at the first item that cannot be read; the caller must then not use what was collected.
template <std::size_t N>
bool Remember(const WORD (&ids)[N], void* devmode, Kept* kept) {
  for (std::size_t i = 0; i < N; ++i) {
    if (ItemGetValue(ids[i], devmode, nullptr, &kept->type[i], &kept->size[i], &kept->value[i]) !=
        kItemOk)
      return false;
  }
  return true;
}

template <std::size_t N>
void Restore(const WORD (&ids)[N], void* devmode, const Kept& kept) {
  for (std::size_t i = 0; i < N; ++i)
    ItemSetValue(ids[i], devmode, nullptr, kept.type[i], kept.size[i], &kept.value[i]);
}

}  // namespace

// Rows work one way only. Paper 257 to output 66 gives 500 and the reverse has its own row with
// 2000, while 260 to 12 has no reverse row, so asking for 12 to 260 finds nothing.
const DmVerUpZoomRow kDmVerUpZoomTable[kDmVerUpZoomRows] = {
    {257, 66, 500},   {257, 9, 250},    {270, 8, 500},    {66, 257, 2000},  {9, 257, 4000},
    {260, 12, 500},   {317, 319, 500},  {318, 42, 500},   {319, 317, 2000}, {296, 258, 500},
    {297, 268, 500},  {274, 66, 500},   {274, 276, 500},  {276, 257, 2000}, {276, 274, 2000},
    {279, 12, 500},   {279, 281, 500},  {281, 260, 2000}, {281, 279, 2000}, {320, 319, 500},
    {320, 322, 500},  {322, 317, 2000}, {322, 320, 2000}, {283, 258, 500},  {283, 300, 500},
    {300, 296, 2000}, {300, 283, 2000},
};

// A null zoom just asks whether the pair exists. When it does not, zoom is left as it was.
bool DmVerUpFindZoom(WORD paper, WORD output, WORD* zoom) {
  for (const DmVerUpZoomRow& row : kDmVerUpZoomTable) {
    if (row.paper == paper && row.output == output) {
      if (zoom) *zoom = row.zoom;
      return true;
    }
  }
  return false;
}

DWORD DmVerUpCopyDevmodeCommon(const void* oldDevmode, std::size_t oldBytes, void* newDevmode) {
  if (oldDevmode == nullptr || newDevmode == nullptr || oldBytes < kVersionFieldsEnd) return 0;
  const auto* oldDm = static_cast<const BYTE*>(oldDevmode);
  auto* newDm = static_cast<BYTE*>(newDevmode);
  const std::size_t oldSize = Load16(oldDm + kSizeOffset);
  const std::size_t oldExtra = Load16(oldDm + kDriverExtraOffset);
  const std::size_t newSize = Load16(newDm + kSizeOffset);
  const std::size_t newExtra = Load16(newDm + kDriverExtraOffset);
  // The old devmode must hold what it claims; the new one is a driver
  // devmode whose parts lie inside its 2884 bytes.
  if (oldSize < kVersionFieldsEnd || oldSize + oldExtra > oldBytes) return 0;
  if (newSize < kVersionFieldsEnd || newSize + newExtra > kDriverDevmodeSize) return 0;

  // Both sets are read before the first byte is copied, so a failure here leaves the new devmode
  // unchanged.
  Kept publicKept, privateKept;
  if (!Remember(kKeptPublic, newDevmode, &publicKept) ||
      !Remember(kKeptPrivate, newDevmode, &privateKept))
    return 0;
  const std::size_t publicBytes = std::min(oldSize, newSize);
  std::memmove(newDm, oldDm, publicBytes);
  Restore(kKeptPublic, newDevmode, publicKept);
  const std::size_t privateBytes = std::min(oldExtra, newExtra);
  // Each private part starts after its own public part. With public sizes 200 and 220, 200 public
  // bytes are copied, the new devmode's last 20 stay, and the private bytes move from offset 200
  // to 220. newSize was read before the public copy overwrote that field.
  std::memmove(newDm + newSize, oldDm + oldSize, privateBytes);
  Restore(kKeptPrivate, newDevmode, privateKept);
  return static_cast<DWORD>(publicBytes + privateBytes);
}
