// The operations records of the setting descriptors and which item carries
// which. Only the descriptor tables and their tests include this.
#pragma once

#include "driver/settings/defaults/DdmDescriptors.h"

// The numbers behind the declarations are the item ids. DdmOpsFor below makes the actual
// assignment, so a change to one has to be carried over to the other.
extern const SettingDescriptorOps kDdmOpsDeviceName;     // 1
extern const SettingDescriptorOps kDdmOpsSpecVersion;    // 2
// Three items share this record, so a change to its constant or its accepted value affects all of
// them.
extern const SettingDescriptorOps kDdmOpsDriverVersion;  // 3, 258, 5394
extern const SettingDescriptorOps kDdmOpsDevmodeSize;    // 4
extern const SettingDescriptorOps kDdmOpsDriverExtra;    // 5
extern const SettingDescriptorOps kDdmOpsOrientation;    // 7
extern const SettingDescriptorOps kDdmOpsScale;          // 11
extern const SettingDescriptorOps kDdmOpsDefaultSource;  // 13
extern const SettingDescriptorOps kDdmOpsDuplex;         // 16
extern const SettingDescriptorOps kDdmOpsTTOption;       // 17
extern const SettingDescriptorOps kDdmOpsCollate;        // 18
extern const SettingDescriptorOps kDdmOpsAlwaysValid;    // 24, 25
extern const SettingDescriptorOps kDdmOpsFormatVersion;  // 257, 5403, 1793
extern const SettingDescriptorOps kDdmOpsStampName;      // 298
extern const SettingDescriptorOps kDdmOpsCallerText;     // 305
extern const SettingDescriptorOps kDdmOpsHeaderFont;     // 357
extern const SettingDescriptorOps kDdmOpsHeaderFace;     // 358
extern const SettingDescriptorOps kDdmOpsDataFileOnly;   // 439
extern const SettingDescriptorOps kDdmOpsBlockSize;      // 5393
extern const SettingDescriptorOps kDdmOpsBlankName;      // 5396
extern const SettingDescriptorOps kDdmOpsFields;         // 6
// Length comes before width here, as item 9 is the length and item 10 the width. The custom sizes
// run the other way round, with the widths first.
extern const SettingDescriptorOps kDdmOpsPaperLength;    // 9
extern const SettingDescriptorOps kDdmOpsPaperWidth;     // 10
extern const SettingDescriptorOps kDdmOpsCopies;         // 12
extern const SettingDescriptorOps kDdmOpsColor;          // 15
extern const SettingDescriptorOps kDdmOpsFormName;       // 19
extern const SettingDescriptorOps kDdmOpsIcmMethod;      // 22
extern const SettingDescriptorOps kDdmOpsIcmIntent;      // 23
extern const SettingDescriptorOps kDdmOpsModelName;      // 259
extern const SettingDescriptorOps kDdmOpsCustomWidth;    // 5407-5416
extern const SettingDescriptorOps kDdmOpsCustomLength;   // 5417-5426
extern const SettingDescriptorOps kDdmOpsCustomName;     // 5427-5436

// The operations record of an item, or none when the driver data file
// answers everything.
constexpr const SettingDescriptorOps* DdmOpsFor(WORD id) {
  // Only addresses are returned, and the address of an extern object is a constant expression. The
  // lookup can therefore run at compile time without the definitions being visible.
  switch (id) {
    case 1:
      return &kDdmOpsDeviceName;
    case 2:
      return &kDdmOpsSpecVersion;
    case 3:
    case 258:
    case 5394:
      return &kDdmOpsDriverVersion;
    case 4:
      return &kDdmOpsDevmodeSize;
    case 5:
      return &kDdmOpsDriverExtra;
    case 7:
      return &kDdmOpsOrientation;
    case 11:
      return &kDdmOpsScale;
    case 13:
      return &kDdmOpsDefaultSource;
    case 16:
      return &kDdmOpsDuplex;
    case 17:
      return &kDdmOpsTTOption;
    case 18:
      return &kDdmOpsCollate;
    case 24:
    case 25:
      return &kDdmOpsAlwaysValid;
    case 257:
    case 5403:
    case 1793:
      return &kDdmOpsFormatVersion;
    case 298:
      return &kDdmOpsStampName;
    case 305:
      return &kDdmOpsCallerText;
    case 357:
      return &kDdmOpsHeaderFont;
    case 358:
      return &kDdmOpsHeaderFace;
    // This item gets a record with neither constant nor routine, which is not the same as the null
    // pointer returned for an unlisted item.
    case 439:
      return &kDdmOpsDataFileOnly;
    case 5393:
      return &kDdmOpsBlockSize;
    case 5396:
      return &kDdmOpsBlankName;
    case 6:
      return &kDdmOpsFields;
    case 9:
      return &kDdmOpsPaperLength;
    case 10:
      return &kDdmOpsPaperWidth;
    case 12:
      return &kDdmOpsCopies;
    case 15:
      return &kDdmOpsColor;
    case 19:
      return &kDdmOpsFormName;
    case 22:
      return &kDdmOpsIcmMethod;
    case 23:
      return &kDdmOpsIcmIntent;
    case 259:
      return &kDdmOpsModelName;
    default:
      // Three blocks of ten ids, one id per custom paper slot: 5407, 5417 and 5427 are the width,
      // length and name of the first slot, and 5416, 5426 and 5436 those of the last. CustomName
      // subtracts 5427 to find its slot, so the start of that block must not move on its own.
      if (id >= 5407 && id <= 5416) return &kDdmOpsCustomWidth;
      if (id >= 5417 && id <= 5426) return &kDdmOpsCustomLength;
      if (id >= 5427 && id <= 5436) return &kDdmOpsCustomName;
      // Callers must expect null here, for example for item 8 or 345, which have no case above.
      return nullptr;
  }
}
