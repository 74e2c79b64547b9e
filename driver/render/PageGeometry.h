// The two page geometries of a PDEV (the document paper and the output
// paper), worked out at enabling from the devmode, the spooler's forms and the
// paper records of the driver data; the paper finders over those records; and
// the GDIINFO and DEVINFO that GDI asks for.
//
// Form and driver-data sizes are tenths of a millimetre; a geometry holds
// 1/18432 inch. Every function answers 1 done or 0 failed unless it says
// otherwise; records found along a failed path are freed.
#pragma once

#include "driver/common/EscapeRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_records.h"

// A form length that marks a paper of variable length, and what it becomes
// when no fixed page length is set (tenths of a millimetre).
inline constexpr LONG kPaperVariableLength = 10000;
inline constexpr LONG kPaperVariableLengthDefault = 250000;
// The paper id whose variable length is kept as it stands.
inline constexpr int kPaperIdKeepsLength = 317;
// The custom paper id whose record gives the custom-size margins and range.
inline constexpr WORD kPaperIdCustomFirst = 262;
// The pseudo item that addresses a paper record by paper id.
inline constexpr WORD kDddPseudoItemPaper = 32769;
// The paper size code of a paper whose size the caller's devmode gives.
inline constexpr SHORT kPaperSizeUser = 256;

// The setting items the page geometry and the enabling read.
inline constexpr WORD kItemFields = 6;
inline constexpr WORD kItemOrientation = 7;
inline constexpr WORD kItemPaperSize = 8;
inline constexpr WORD kItemPaperLength = 9;
inline constexpr WORD kItemPaperWidth = 10;
inline constexpr WORD kItemScale = 11;
inline constexpr WORD kItemFormName = 19;
inline constexpr WORD kItemResolution = 20;
inline constexpr WORD kItemMarginTail = 387;  // 1: a paper margin tail may follow the devmode

// Tenths of a millimetre to 1/18432 inch.
LONG TenthMmToUnits(LONG tenths);

// The variable-length rule: a length of kPaperVariableLength becomes the
// fixed page length (ComGetPaperLengthSetting, or the caller's dmPaperLength
// when `caller` is given with dmPaperSize 256) scaled by the vertical zoom,
// or kPaperVariableLengthDefault when that is 0; custom paper ids and 317
// keep it. Any other length is returned as it is.
LONG PageGeometryVariableLength(RmPdev* pdev, const DEVMODEW* caller, LONG length, int paperId);

int PageGeometryInit(RmPdev* pdev, const DEVMODEW* caller);
int PageGeometryFromDevmode(RmPdev* pdev, const DEVMODEW* caller, PageGeometry* geometry);
int PageGeometryOutputPaper(RmPdev* pdev, const DEVMODEW* caller, const PageGeometry* document,
                            PageGeometry* output);
int PageGeometryFromDefaultPaper(RmPdev* pdev, PageGeometry* geometry);
// Keeps `record` in the geometry on success (the caller's record then
// belongs to the geometry); 0 when it has no size or no margins.
int PageGeometryFromPaperRecord(DddRecord* record, PageGeometry* geometry);
int PageGeometrySetMargins(PageGeometry* geometry, const DddRecord* record, LONG width,
                           LONG length);
void PageGeometrySetSize(PageGeometry* geometry, LONG width, LONG length);
int PageGeometryCentreSize(RmPdev* pdev, LONG width, LONG length, PageGeometry* geometry);
void PageGeometryTakeFormName(RmPdev* pdev, PageGeometry* geometry);
// Frees the paper record a geometry holds and clears the pointer.
void PageGeometryFreeRecord(PageGeometry* geometry);

// The paper finders: 0 and the record of the first match, else the read code
// that ended the walk (2 when the records ran out) and a null record.
int DddFindPaperByName(RmPdev* pdev, const WCHAR* name, DddRecord** record);
int DddFindPaperById(RmPdev* pdev, WORD id, DddRecord** record);
// Width and length in 1/18432 inch; a match lies within 10 tenths of a
// millimetre on both axes. Custom paper ids are skipped.
int DddFindPaperBySize(RmPdev* pdev, LONG width, LONG length, DddRecord** record);
// The default paper's record (item 8's default entry, linked); 0 or a code.
int DddGetDefaultPaper(RmPdev* pdev, DddRecord** record);
// Sizes in 1/18432 inch against the record's smallest and largest size.
bool DddPaperIsSizeRange(const DddRecord* record);
bool DddPaperSizeInRange(const DddRecord* record, LONG width, LONG length);
bool DddPaperSmallerThan(const DddRecord* record, LONG width, LONG length);

// Fills at most `size` bytes of the caller's GDIINFO and DEVINFO.
int GdiInfoFill(RmPdev* pdev, const DEVMODEW* caller, const PaperMarginTail* tail, ULONG size,
                void* buffer);
int DevInfoFill(RmPdev* pdev, ULONG size, void* buffer);
// The GDIINFO and DEVINFO values before they are copied out.
int GdiInfoBuild(RmPdev* pdev, const DEVMODEW* caller, const PaperMarginTail* tail, GDIINFO* info);
int DevInfoBuild(RmPdev* pdev, DEVINFO* info);
