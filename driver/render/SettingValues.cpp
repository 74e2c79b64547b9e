#include "driver/render/SettingValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/job/DAccess.h"
#include "driver/job/Item.h"
#include "driver/render/Pdev.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"

namespace {

constexpr WORD kDeviceVersionItem = 5404;

// The setting items and paper sources DddKindAllowsOutput reads.
constexpr WORD kOutputTrayItem = 266;
constexpr WORD kMediaTypeItem = 388;
constexpr int kAutoSelectSource = 7;
constexpr int kBypassSource = 4;

// The 16-bit fax items and the text fax items, in the order they are copied.
constexpr WORD kFaxWordItems[] = {1794, 1796, 1800, 1801, 1802, 1803, 376,  377,  1804, 379,
                                  1807, 1808, 1809, 1810, 1811, 1812, 1814, 1815, 380,  381};
constexpr WORD kFaxTextItems[] = {1795, 1797, 1798, 1799, 378,  1805, 1806, 1813, 1816,
                                  1817, 1818, 1819, 1820, 1821, 1822, 1823, 374,  375};

// The resolution thresholds of the halftone pattern codes, largest first.
struct PatternStep {
  LONG fromDpi;
  LONG code;
};
constexpr PatternStep kPatternSteps[] = {{2400, 15}, {1800, 13}, {1200, 11},
                                         {900, 9},   {400, 7},   {180, 5}};
constexpr LONG kSmallestPattern = 3;

// Truncation of a single-precision quotient; the result of a product that
// leaves the LONG range saturates instead of being undefined.
LONG TruncateFloat(float value) {
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return static_cast<LONG>(value);
}

// 0 only when the value entry of item 388's current value links to a record
// whose byte can be read and is 0; a value the driver data does not list,
// or a link to another kind of record, allows output.
int MediaTypeAllowsOutput(RmPdev* pdev) {
  ULONGLONG slot = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(kMediaTypeItem, &pdev->settings, pdev->deviceBlock, &type, &size, &slot) !=
      kItemOk) {
    return 1;
  }
  void* entry = nullptr;
  if (DAccessFindItemRecord(FALSE, pdev->modelFile, pdev->commonFile, kMediaTypeItem, &slot,
                            nullptr, &entry) != kDddOk) {
    return 1;
  }
  DddRecord* linked = nullptr;
  const int code = DAccessReadLinkedRecord(TRUE, pdev->modelFile, pdev->commonFile,
                                           static_cast<DddRecord*>(entry), nullptr, &linked);
  DAccessFreeRecord(&entry, -1);
  if (code != kDddOk) return 1;
  BYTE byte = 1;
  const bool readable = DAccessGetKind19Byte16(linked, &byte) == 0;
  void* record = linked;
  DAccessFreeRecord(&record, -1);
  return readable && byte == 0 ? 0 : 1;
}

}  // namespace

LONG UnitsToPixels(LONG length, LONG dpi) {
  return TruncateFloat(static_cast<float>(length) * static_cast<float>(dpi) /
                       static_cast<float>(kUnitsPerInch));
}

LONG MicronsToUnits(LONG microns) {
  return TruncateFloat(static_cast<float>(microns) * static_cast<float>(kUnitsPerInch) / 25400.0f);
}

LONG UnitsToMicrons(LONG units) {
  return TruncateFloat(static_cast<float>(units) * 25400.0f / static_cast<float>(kUnitsPerInch));
}

LONG HtPatternSizeForResolution(LONG xDpi, LONG yDpi, BOOL eightBit) {
  const LONG r = std::min(xDpi, yDpi);
  LONG code = kSmallestPattern;
  for (const PatternStep& step : kPatternSteps) {
    if (r >= step.fromDpi) {
      code = step.code;
      break;
    }
  }
  return eightBit ? code - 2 : code;
}

int JobDeviceVersionAtLeast(RmPdev* pdev, DWORD v) {
  if (pdev == nullptr) return 0;
  const ULONG_PTR version =
      ItemGetIntIfAvailable(&pdev->settings, pdev->deviceBlock, kDeviceVersionItem, kItemTypeU32);
  return IsAtLeast(static_cast<DWORD>(version), v) ? 1 : 0;
}

void SettingsCopyFaxItems(void* destination, void* source) {
  if (destination == nullptr || source == nullptr) return;
  for (WORD id : kFaxWordItems) {
    const ULONG_PTR value = ItemGetIntIfAvailable(source, nullptr, id, kItemTypeU16);
    ItemSetVarArg(destination, nullptr, id, UINT{kItemTypeU16}, static_cast<int>(value & 0xFFFF));
  }
  for (WORD id : kFaxTextItems) {
    ULONGLONG slot = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(id, source, nullptr, &type, &size, &slot) != kItemOk) continue;
    const WCHAR* text = nullptr;
    std::memcpy(&text, &slot, sizeof text);
    if (text == nullptr) continue;
    ItemSetVarArg(destination, nullptr, id, UINT{kItemTypeText}, text);
  }
}

int DddKindByte(RmPdev* pdev, WORD key, WORD pseudoItem) {
  if (pdev == nullptr) return 1;
  // The pseudo items map to the source and output records with the key
  // taken from the value's first 16 bits.
  void* found = nullptr;
  WORD kind = 0;
  if (DAccessFindItemRecord(TRUE, pdev->modelFile, pdev->commonFile, pseudoItem, &key, &kind,
                            &found) != kDddOk) {
    return 1;
  }
  BYTE byte = 1;
  const bool readable = DAccessGetPseudoByte64(static_cast<DddRecord*>(found), &byte) == 0;
  DAccessFreeRecord(&found, -1);
  return readable && byte == 0 ? 0 : 1;
}

int DddKindAllowsOutput(RmPdev* pdev, const JobPaperGeometry* side, int kind) {
  if (pdev == nullptr) return 0;
  const bool sideRefused = side != nullptr && side->sizeFits == 0;
  if (kind == kAutoSelectSource) {
    if (sideRefused) return 0;
  } else {
    // A kind no 16-bit key can name has no source record.
    if (kind > 0 && kind <= 0xFFFF &&
        DddKindByte(pdev, static_cast<WORD>(kind), kDddPseudoItemSource) == 0) {
      return 0;
    }
    if (kind == kBypassSource && (sideRefused || MediaTypeAllowsOutput(pdev) == 0)) return 0;
  }
  const WORD tray = PdevGetItemWord(pdev, kOutputTrayItem);
  if (tray != 0 && DddKindByte(pdev, tray, kDddPseudoItemOutput) == 0) return 0;
  return 1;
}

LONG IntHypot(LONG a, LONG b) {
  const ULONGLONG x = static_cast<ULONGLONG>(std::llabs(static_cast<LONGLONG>(a)));
  const ULONGLONG y = static_cast<ULONGLONG>(std::llabs(static_cast<LONGLONG>(b)));
  if (x == 0 || y == 0) return static_cast<LONG>(std::min<ULONGLONG>(x + y, INT32_MAX));
  // The smallest r with r^2 >= x^2 + y^2: a floating estimate, then settled
  // exactly in integers (the sum stays below 2^63).
  const ULONGLONG sum = x * x + y * y;
  auto r = static_cast<ULONGLONG>(std::sqrt(static_cast<long double>(sum)));
  while (r * r < sum) ++r;
  while (r > 0 && (r - 1) * (r - 1) >= sum) --r;
  return static_cast<LONG>(std::min<ULONGLONG>(r, INT32_MAX));
}
