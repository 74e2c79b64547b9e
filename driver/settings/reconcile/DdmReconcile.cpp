/*
 * Merges a devmode handed in by an application into the driver's settings, in place. The plain
 * public fields go first, driven by a table of dmFields bits and items, and the target's dmFields
 * are written. After that come the paper fields, the resolution and, when the header items show
 * the source to be this driver's own, the private part. The closing sync calls run on the merged
 * result. A read or write that fails ends the merge with 0 and leaves what was written before it.
 */
#include "driver/settings/reconcile/DdmReconcile.h"

#include <cstring>
#include <initializer_list>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmSync.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/reconcile/DdmPaperForm.h"

namespace {

constexpr WORD kFieldsItem = 6;
constexpr WORD kDriverVersionItem = 3;
constexpr WORD kResolutionItem = 14;
constexpr WORD kPrintQualityItem = 20;
constexpr WORD kYResolutionItem = 21;
constexpr WORD kScaleFlagItem = 1324;
constexpr DWORD kFieldScale = 0x10;
constexpr DWORD kFieldResolution = 0x2400;  // DM_PRINTQUALITY | DM_YRESOLUTION

// Ties a dmFields bit to its item. An entry with `checked` false is copied without validation. The
// paper bits (0x1000E) and resolution bits (0x2400) have no entry because functions of their own
// merge them.
struct MergedField {
  DWORD bit;
  WORD item;
  bool checked;
};

// The public fields taken over from a foreign devmode, in order.
constexpr MergedField kMergedFields[] = {
    {0x1, 7, true},        {0x10, 11, true},       {0x100, 12, true},
    {0x200, 13, true},     {0x800, 15, true},      {0x1000, 16, true},
    {0x4000, 17, true},    {0x8000, 18, true},     {0x800000, 22, true},
    {0x1000000, 23, true}, {0x2000000, 24, false}, {0x4000000, 25, false},
};

bool AddFields(void* settings, DWORD bits) {
  LONG fields = 0;
  if (!DdmReadInt(kFieldsItem, settings, nullptr, &fields)) return false;
  return DdmWriteInt(kFieldsItem, settings, nullptr,
                     static_cast<LONG>(static_cast<DWORD>(fields) | bits));
}

}  // namespace

int DdmCheckHeaderItems(DddInstance* instance, void* settings, void* deviceBlock) {
  if (settings == nullptr) return 0;
  for (WORD item : {2, 4, 5, 257, 259}) {
    if (DdmValidateItem(instance, item, settings, deviceBlock, kDdmModeCheck) != 1) return 0;
  }
  return 1;
}

int DdmCopyPrivatePart(void* target, void* source) {
  if (target == nullptr || source == nullptr) return 0;
  LONG targetVersion = 0, sourceVersion = 0;
  if (!DdmReadInt(kDriverVersionItem, target, nullptr, &targetVersion) ||
      !DdmReadInt(kDriverVersionItem, source, nullptr, &sourceVersion))
    return 0;
  // Both versions are read before this copy so that the target's can be put back afterwards: with
  // 6152 in the target and 5888 in the source, the target ends at 6152.
  std::memmove(static_cast<BYTE*>(target) + kDevmodePublicSize,
               static_cast<const BYTE*>(source) + kDevmodePublicSize, kDevmodePrivateSize);
  if (targetVersion != sourceVersion &&
      !DdmWriteInt(kDriverVersionItem, target, nullptr, targetVersion))
    return 0;
  return 1;
}

int DdmMergeResolution(DddInstance* instance, void* target, void* source, void* deviceBlock,
                       WORD mode) {
  if (mode == kDdmMergeStrict) {
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG pair = 0;
    if (ItemGetValue(kResolutionItem, source, deviceBlock, &type, &size, &pair) != kItemOk)
      return 0;
    // A pair the driver data does not list is no failure: the target keeps its resolution and its
    // dmFields.
    if (!CdddHasItemValue(instance, kResolutionItem, &pair)) return 1;
    if (ItemSetValue(kResolutionItem, target, deviceBlock, type, size, &pair) != kItemOk) return 0;
  } else if (mode == kDdmMergeLenient) {
    LONG quality = 0;
    if (!DdmReadInt(kPrintQualityItem, source, deviceBlock, &quality)) return 0;
    // Zero and the negative named qualities (such as -3) give no dpi value, so they leave the
    // target alone; 600 would go into both items.
    if (quality <= 0) return 1;
    if (!DdmWriteInt(kPrintQualityItem, target, deviceBlock, quality) ||
        !DdmWriteInt(kYResolutionItem, target, deviceBlock, quality))
      return 0;
  } else {
    return 0;
  }
  return AddFields(target, kFieldResolution) ? 1 : 0;
}

int DdmMergePublicFields(DddInstance* instance, void* target, void* source, void* deviceBlock,
                         HANDLE printer, WORD mode) {
  if (target == nullptr || deviceBlock == nullptr) return 0;
  if (source == nullptr) return 1;
  LONG sourceFields = 0, targetFields = 0, sourceScale = 0;
  if (!DdmReadInt(kFieldsItem, source, deviceBlock, &sourceFields) ||
      !DdmReadInt(kFieldsItem, target, deviceBlock, &targetFields))
    return 0;
  const DWORD s = static_cast<DWORD>(sourceFields);
  DWORD supported = 0;
  if (!DdmGetSupportedFields(instance, &supported, kDdmFieldAccepted)) return 0;
  // The scale switch lives in the private part: a devmode of another driver
  // has none, so the target's own switch decides for it.
  const bool ours = DdmCheckHeaderItems(instance, source, deviceBlock) == 1;
  if (!DdmReadInt(kScaleFlagItem, ours ? source : target, deviceBlock, &sourceScale)) return 0;
  // With the switch at 0, a source that sets bit 0x10 loses it from `shared`, whatever the driver
  // data says about scaling.
  supported = sourceScale != 0 ? supported | kFieldScale : supported & ~kFieldScale;
  const DWORD shared = s & supported;

  DWORD fields = static_cast<DWORD>(targetFields);
  for (const MergedField& f : kMergedFields) {
    if ((shared & f.bit) == 0) continue;
    // A value that fails validation drops this field alone, and the target keeps its own value and
    // bit; a failing copy ends the whole merge.
    if (f.checked && DdmValidateItem(instance, f.item, source, deviceBlock, mode) != 1) continue;
    if (!DdmCopyItem(f.item, source, deviceBlock, target, deviceBlock)) return 0;
    fields |= f.bit;
  }
  // Must come before the paper and resolution steps: both update dmFields in the target
  // themselves, and writing this local value later would wipe out their bits.
  if (!DdmWriteInt(kFieldsItem, target, deviceBlock, static_cast<LONG>(fields))) return 0;
  if ((shared & kDdmPaperFieldBits) != 0 &&
      !DdmReconcilePaperFields(instance, target, source, deviceBlock, printer))
    return 0;
  if ((shared & kFieldResolution) != 0 &&
      !DdmMergeResolution(instance, target, source, deviceBlock, mode))
    return 0;
  if (ours && !DdmCopyPrivatePart(target, source))
    return 0;
  if (!DdmSyncTrueTypeOption(target, deviceBlock, 17)) return 0;
  const int answer = DdmSyncDmColor(target, deviceBlock);
  DdmSyncScaleField(target);
  return answer;
}
