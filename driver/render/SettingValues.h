// The driver's length unit and its conversions, the default halftone
// pattern size, version tests, the copy of the fax items between settings,
// and the integer length of a vector.
//
// Lengths are held in units of 1/18432 inch (1/256 point). The conversions
// are computed in single precision and truncated toward zero, so that page
// geometries come out as the rest of the driver expects them.
#pragma once

#include "driver/common/RmPdev.h"
#include "platform/win/win_types.h"

inline constexpr LONG kUnitsPerInch = 18432;

LONG UnitsToPixels(LONG length, LONG dpi);
LONG MicronsToUnits(LONG microns);
LONG UnitsToMicrons(LONG units);

// The modified halftone pattern code for the smaller of the two resolutions
// (15 from 2400 dpi down to 3 below 180), 2 less for 8-bit halftone.
LONG HtPatternSizeForResolution(LONG xDpi, LONG yDpi, BOOL eightBit);

inline bool IsAtLeast(DWORD a, DWORD b) { return a >= b; }

// Versions of the device data that gate features.
inline constexpr DWORD kDeviceVersion1010801 = 0x1010801;
inline constexpr DWORD kDeviceVersion1010901 = 0x1010901;
inline constexpr DWORD kDeviceVersion1010903 = 0x1010903;

// 1 when the device data version (device-block item 5404) is at least v.
int JobDeviceVersionAtLeast(RmPdev* pdev, DWORD v);

// Copies the fax items (numbers and texts) from one settings buffer to
// another. Items the source cannot present are copied as 0 or left alone.
void SettingsCopyFaxItems(void* destination, void* source);

// The pseudo items that address driver-data records by a key: the paper
// sources (source records) and the output trays (output records).
inline constexpr WORD kDddPseudoItemSource = 32770;
inline constexpr WORD kDddPseudoItemOutput = 32771;

// The byte a source or output record gives its key: 0 only when the record
// of the pseudo item (kDddPseudoItemSource or kDddPseudoItemOutput) for
// `key` exists, its byte can be read (driver data of level 512 or more) and
// is 0; 1 otherwise, so that driver data without the byte allows everything.
int DddKindByte(RmPdev* pdev, WORD key, WORD pseudoItem);

// Whether a sheet side of paper source `kind` is printed: 1 print, 0 skip.
// `side` (may be null) is the paper geometry of the page set-up; its last
// field, the size-fits flag, is the side's output flag. Declared for the job
// side in RenderServices.h.
int DddKindAllowsOutput(RmPdev* pdev, const JobPaperGeometry* side, int kind);

// The smallest integer not less than the length of (a, b); |a| or |b| when
// the other is 0.
LONG IntHypot(LONG a, LONG b);
