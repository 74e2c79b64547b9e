/*
 * Keeps setting items that describe one choice twice in step, by reading the leading items and
 * writing a derived value to the follower. The routines finish their reads through DdmReadInt
 * before the single write, so a failed read leaves the buffers as they were. Direction matters:
 * DdmSyncTrueTypeOption takes it from the changed item, while the tray and source pair has a
 * routine for each way. Running the wrong one after a change overwrites the new value with the
 * old.
 */
#include "driver/settings/items/DdmSync.h"

#include "driver/settings/items/DdmItemIo.h"

namespace {

constexpr WORD kFieldsItem = 6;
constexpr WORD kDefaultSourceItem = 13;
constexpr WORD kColorItem = 15;
constexpr WORD kTTOptionItem = 17;
constexpr WORD kIcmMethodItem = 22;
constexpr WORD kTrayItem = 265;
constexpr WORD kColorAdjustMaskItem = 273;
constexpr WORD kTrueTypeItem = 292;
constexpr WORD kColorHandlingItem = 293;
constexpr WORD kColorModeItem = 345;
constexpr WORD kColorAdjustDetailItem = 1314;
constexpr WORD kScaleFlagItem = 1324;
constexpr WORD kPairingItem = 4639;
constexpr DWORD kFieldScale = 0x10;

int Write(WORD item, void* settings, void* deviceBlock, LONG value) {
  return DdmWriteInt(item, settings, deviceBlock, value) ? 1 : 0;
}

}  // namespace

int DdmSyncTrueTypeOption(void* settings, void* deviceBlock, WORD changedItem) {
  LONG option = 0, trueType = 0;
  if (!DdmReadInt(kTTOptionItem, settings, deviceBlock, &option) ||
      !DdmReadInt(kTrueTypeItem, settings, deviceBlock, &trueType))
    return 0;
  if (changedItem == kTTOptionItem) {
    // Option 1 forces 1. Other options turn a non-zero item 292 into 2 and leave 0 alone, so
    // option 2 with 292 at 1 gives 2.
    const LONG follows = option == 1 ? 1 : trueType != 0 ? 2 : 0;
    return Write(kTrueTypeItem, settings, deviceBlock, follows);
  }
  // Values 0 and 2 of item 292 both give option 3; which of them was set can be told from item 292
  // alone.
  return Write(kTTOptionItem, settings, deviceBlock, trueType == 1 ? 1 : 3);
}

int DdmSyncIcmMethod(void* settings, void* deviceBlock) {
  LONG handling = 0;
  if (!DdmReadInt(kColorHandlingItem, settings, deviceBlock, &handling)) return 0;
  return Write(kIcmMethodItem, settings, deviceBlock, handling == 3 ? 2 : 1);
}

int DdmSyncDmColor(void* settings, void* deviceBlock) {
  LONG mode = 0;
  if (!DdmReadInt(kColorModeItem, settings, deviceBlock, &mode)) return 0;
  return Write(kColorItem, settings, deviceBlock, mode == 1 ? 1 : 2);
}

int DdmSyncScaleField(void* settings) {
  LONG fields = 0, scale = 0;
  // No device block is passed, so both items must lie in the settings buffer; a device item would
  // fail its lookup here.
  if (!DdmReadInt(kFieldsItem, settings, nullptr, &fields) ||
      !DdmReadInt(kScaleFlagItem, settings, nullptr, &scale))
    return 0;
  DWORD bits = static_cast<DWORD>(fields);
  // Just this one bit moves: 0x2 becomes 0x12 with the flag on, and 0x13 becomes 0x3 with it off.
  bits = scale != 0 ? bits | kFieldScale : bits & ~kFieldScale;
  return Write(kFieldsItem, settings, nullptr, static_cast<LONG>(bits));
}

int DdmSyncPairedItems(void* settings, void* deviceBlock, LONG value, WORD itemA, WORD itemB) {
  LONG pairing = 0, a = 0;
  if (!DdmReadInt(kPairingItem, settings, deviceBlock, &pairing) ||
      !DdmReadInt(itemA, settings, deviceBlock, &a))
    return 0;
  // A skip answers 1 like a successful write, so the caller cannot tell the two apart.
  if (pairing == 0 || a == value) return 1;
  return Write(itemB, settings, deviceBlock, a);
}

int DdmSyncDefaultSource(void* settings, void* deviceBlock) {
  return DdmSyncPairedItems(settings, deviceBlock, 258, kTrayItem, kDefaultSourceItem);
}

int DdmSyncTrayFromSource(void* settings, void* deviceBlock) {
  return DdmSyncPairedItems(settings, deviceBlock, 15, kDefaultSourceItem, kTrayItem);
}

int DdmUpdateColorAdjustMask(void* settings, void* deviceBlock) {
  LONG detail = 0;
  if (!DdmReadInt(kColorAdjustDetailItem, settings, deviceBlock, &detail)) return 0;
  struct Row {
    WORD items[3];
    DWORD bit;
  };
  static constexpr Row kDetailRows[] = {
      {{275, 279, 283}, 1}, {{276, 280, 284}, 2}, {{277, 281, 285}, 4}};
  // The plain row stands for all three detail bits at once, 7 = 1 | 2 | 4.
  static constexpr Row kPlainRow = {{274, 278, 282}, 7};
  DWORD mask = 0;
  // Adds the row's bit when at least one of its three items is non-zero. Its false answer means a
  // failed read, not an unused row, and ends the calculation before anything is written.
  auto account = [&](const Row& row) {
    for (WORD item : row.items) {
      LONG v = 0;
      if (!DdmReadInt(item, settings, deviceBlock, &v)) return false;
      if (v != 0) mask |= row.bit;
    }
    return true;
  };
  // Values left over in the other mode's items do not count: with detail on, 284 at 3 and 278 at 5
  // the mask is 2.
  if (detail != 0) {
    for (const Row& row : kDetailRows) {
      if (!account(row)) return 0;
    }
  } else if (!account(kPlainRow)) {
    return 0;
  }
  return Write(kColorAdjustMaskItem, settings, deviceBlock, static_cast<LONG>(mask));
}
