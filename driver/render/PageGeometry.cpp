/*
 * Turns the print settings into page rectangles, and later into the device description GDI
 * receives. PageGeometryInit resolves the document paper first and the output paper from it, then
 * turns the document page for landscape. GdiInfoBuild reads that stored document geometry and its
 * paper record, so it needs PageGeometryInit to have succeeded before it. A record read from the
 * driver data is either handed to a geometry through paperRecord or freed by the function that
 * read it. The finders and the case helpers keep a missing record or form apart from a failed
 * read, because only the former lets another source be tried.
 */
#include "driver/render/PageGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/job/Form.h"
#include "driver/render/Band.h"
#include "driver/render/DeviceFont.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Os.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/UiCom.h"
#include "driver/settings/ddd/DFile.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/Item.h"
#include "platform/gdi/eng_palette.h"

namespace {

constexpr WORD kItemDefaultFontId = 384;
// Either of these two output paper values skips the lookup of an output record of its own and
// takes the document paper as the starting point.
constexpr int kOutputFollowsA = 267;
constexpr int kOutputFollowsB = 305;
constexpr int kFormBuiltIn = 1;
constexpr int kFormFound = 1;
constexpr LONG kSizeTolerance = 10;  // tenths of a millimetre
constexpr DWORD kModeFlagJournal = 0x4;

// The cast through SHORT restores the sign, so a stored 0xFFFF reads as -1 and the tests for
// values <= 0 further down work. Item values above 32767 cannot be read this way.
LONG Item(RmPdev* pdev, WORD id) { return static_cast<SHORT>(PdevGetItemWord(pdev, id)); }
DWORD ItemDword(RmPdev* pdev, WORD id) { return PdevGetItemDword(pdev, id); }

// Accepts a pointer that is already null and leaves it null, so failure paths can call it without
// a test of their own.
void FreeRecord(DddRecord** record) {
  if (*record != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(record), kDddPaper);
  *record = nullptr;
}

// The kind is tested before the cast, because the size and margin fields exist only in a paper
// record. Null tells callers that the record is absent or of another kind.
const DddPaperRecord* Paper(const DddRecord* record) {
  if (record == nullptr || record->head.kind != kDddPaper) return nullptr;
  return reinterpret_cast<const DddPaperRecord*>(record);
}

// Adjustable size: the widths of the two size pairs differ.
bool IsAdjustable(const DddRecord* record) {
  const DddPaperRecord* p = Paper(record);
  // Only the widths are compared, so a record whose lengths alone differ counts as a fixed size.
  return p != nullptr && p->size.a != p->size2.a;
}

// The target must hold 32 characters. Clearing it first ends the text even when 31 characters are
// copied, and leaves an empty name when the source is null.
void CopyName(WCHAR* to, const WCHAR* from) {
  std::memset(to, 0, sizeof(WCHAR) * 32);
  if (from == nullptr) return;
  for (int i = 0; i < 31 && from[i] != 0; ++i) to[i] = from[i];
}

const WCHAR* RecordName(const DddRecord* record) {
  const DddWideText* name = DAccessRecordName(record);
  return name != nullptr ? name->text : nullptr;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && *a == *b) ++a, ++b;
  // The loop stops at the end of a or at the first difference, so equal characters here mean that
  // both texts ended together. A null text matches nothing, not even another null.
  return *a == *b;
}

// The paper record of a paper id through the pseudo paper item.
int FindPaperRecord(RmPdev* pdev, WORD id, DddRecord** record) {
  *record = nullptr;
  void* found = nullptr;
  WORD kind = 0;
  const int code = DAccessFindItemRecord(TRUE, pdev->modelFile, pdev->commonFile,
                                         kDddPseudoItemPaper, &id, &kind, &found);
  if (code != kDddOk) {
    // The reader is not relied on to leave the pointer null when it fails, so whatever it returned
    // is released here.
    if (found != nullptr) DAccessFreeRecord(&found, -1);
    return code;
  }
  *record = static_cast<DddRecord*>(found);
  // A successful read of another kind is turned into an error, so kDddOk promises callers a real
  // paper record.
  if (Paper(*record) == nullptr) {
    DAccessFreeRecord(&found, -1);
    *record = nullptr;
    return kDddError;
  }
  return kDddOk;
}

// a * b / c rounded half up, for non-negative values; 0 for c <= 0.
LONG MulDivRound(LONG a, LONG b, LONG c) {
  if (c <= 0) return 0;
  // The product is formed in 64 bits because a size times a resolution can pass the LONG range.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  if (p < 0) return 0;
  // Adding c to the doubled product adds one half before the division truncates. For 2100 * 600 /
  // 254 this is 2520254 / 508 = 4961, where plain division would give 4960.
  return static_cast<LONG>((2 * p + c) / (2 * static_cast<std::int64_t>(c)));
}

// Reads the paper records one at a time by ordinal and hands the first match to the caller, who
// then owns it. The predicate sees each record only while it is held here and must not keep the
// pointer of one it rejects.
template <typename Walk>
int WalkPapers(RmPdev* pdev, DddRecord** out, Walk matches) {
  *out = nullptr;
  // The counter is wider than the WORD passed on; a WORD would wrap from 65535 to 0 and the loop
  // would never end.
  for (DWORD n = 1; n <= 0xFFFF; ++n) {
    DddRecord* record = nullptr;
    const int code = DAccessReadRecordByOrdinal(TRUE, pdev->modelFile, pdev->commonFile, kDddPaper,
                                                static_cast<WORD>(n), &record);
    // Running out of records also ends the walk here, with the reader's own code. A success code
    // without a record becomes kDddError, so kDddOk goes together with a record.
    if (code != kDddOk || record == nullptr) {
      FreeRecord(&record);
      return code != kDddOk ? code : kDddError;
    }
    if (matches(record)) {
      *out = record;
      return kDddOk;
    }
    FreeRecord(&record);
  }
  return kDddNotFound;
}

}  // namespace

// A tenth of a millimetre is 100 microns, so 254 tenths are 25400 microns, one inch, or 18432
// units.
LONG TenthMmToUnits(LONG tenths) { return MicronsToUnits(tenths * 100); }

LONG PageGeometryVariableLength(RmPdev* pdev, const DEVMODEW* caller, LONG length, int paperId) {
  if (length != kPaperVariableLength) return length;
  // A negative paperId means that no record is known, and the rule for papers that keep their
  // length is then passed over.
  if (paperId >= 0 && (LibIsCustomPaperId(paperId) || paperId == kPaperIdKeepsLength))
    return length;
  LONG value = ComGetPaperLengthSetting(pdev);
  if (caller != nullptr && caller->dmPaperSize == kPaperSizeUser) value = caller->dmPaperLength;
  if (value == 0) return kPaperVariableLengthDefault;
  // A zoom that is not positive would divide by zero: the length then stands
  // unscaled.
  LONG zoom = ComGetZoomY(pdev);
  if (zoom <= 0) zoom = 1000;
  // The division truncates before the factor 10 is applied, so the result is a multiple of 10. A
  // value of 297 with zoom 1000 gives 2970, and with zoom 500 gives 5940; a value of 100 with zoom
  // 1500 gives 66 * 10 = 660. The 64-bit product keeps value * 1000 from overflowing.
  return static_cast<LONG>(static_cast<std::int64_t>(value) * 1000 / zoom * 10);
}

// Makes the whole sheet imageable and so drops margins set earlier. Name, record and orientation
// stay as they were.
void PageGeometrySetSize(PageGeometry* geometry, LONG width, LONG length) {
  geometry->paperWidth = TenthMmToUnits(width);
  geometry->paperLength = TenthMmToUnits(length);
  geometry->imageableLeft = 0;
  geometry->imageableTop = 0;
  geometry->imageableRight = geometry->paperWidth;
  geometry->imageableBottom = geometry->paperLength;
}

// The size comes from the caller and only the margins from the record, which lets a form's size be
// joined with the record's margins. The margins are read before anything is written, so a failure
// leaves the geometry unchanged.
int PageGeometrySetMargins(PageGeometry* geometry, const DddRecord* record, LONG width,
                           LONG length) {
  DddPair leftTop{}, rightBottom{};
  if (DAccessPaperGetMargins(record, &leftTop, &rightBottom) != kDddOk) return 0;
  geometry->paperWidth = TenthMmToUnits(width);
  geometry->paperLength = TenthMmToUnits(length);
  geometry->imageableLeft = TenthMmToUnits(leftTop.a);
  geometry->imageableTop = TenthMmToUnits(leftTop.b);
  // The right and bottom margins are distances from the far edges, while the geometry holds
  // positions: a width of 2100 with a right margin of 50 puts the edge at 2050 tenths.
  geometry->imageableRight = TenthMmToUnits(width - rightBottom.a);
  geometry->imageableBottom = TenthMmToUnits(length - rightBottom.b);
  return 1;
}

int PageGeometryFromPaperRecord(DddRecord* record, PageGeometry* geometry) {
  DddPair size{};
  if (DAccessPaperGetSize(record, &size) != kDddOk || size.a == 0 || size.b == 0) return 0;
  if (!PageGeometrySetMargins(geometry, record, size.a, size.b)) return 0;
  CopyName(geometry->paperName, RecordName(record));
  geometry->landscape = 0;
  // The record is taken over only after all steps that can fail. A caller that gets 0 therefore
  // still owns it and has to free it.
  geometry->paperRecord = record;
  return 1;
}

void PageGeometryFreeRecord(PageGeometry* geometry) {
  if (geometry != nullptr) FreeRecord(&geometry->paperRecord);
}

// Lays out a size using the margins and the largest size of the custom paper record. It sets only
// the rectangle; paper name and paper record are left to the caller.
int PageGeometryCentreSize(RmPdev* pdev, LONG width, LONG length, PageGeometry* geometry) {
  DddRecord* custom = nullptr;
  if (FindPaperRecord(pdev, kPaperIdCustomFirst, &custom) != kDddOk) return 0;
  DddPair leftTop{}, rightBottom{}, largest{};
  const bool read = DAccessPaperGetMargins(custom, &leftTop, &rightBottom) == kDddOk &&
                    DAccessPaperGetMaxSize(custom, &largest) == kDddOk;
  // The values needed are already copied into the pairs, so the record can go before the result is
  // tested and both outcomes release it.
  FreeRecord(&custom);
  if (!read) return 0;
  const LONG step = static_cast<LONG>(DAccessGetHeaderInt(pdev->modelFile, 10, 2, 0));
  LONG left = leftTop.a, top = leftTop.b, right = rightBottom.a, bottom = rightBottom.b;
  // A sheet wider than the largest size plus its margins gets wider margins, leaving exactly the
  // largest size in the middle. With a largest width of 2970 and a sheet of 3201, left is 232 / 2
  // = 116 and right is 3201 - 2970 - 116 = 115; the odd tenth goes to the left.
  if (largest.a + left + right < width) {
    left = (width - largest.a + 1) / 2;
    right = width - largest.a - left;
  }
  if (largest.b + top + bottom < length) {
    top = (length - largest.b + 1) / 2;
    bottom = length - largest.b - top;
  }
  // What the size exceeds a multiple of the step by is added to the far margins: a width of 2105
  // with a step of 10 adds 5 to the right margin. A step of 0 must not reach the remainder, and 1
  // would change nothing.
  if (step > 1) {
    right += width % step;
    bottom += length % step;
  }
  geometry->paperWidth = TenthMmToUnits(width);
  geometry->paperLength = TenthMmToUnits(length);
  geometry->imageableLeft = TenthMmToUnits(left);
  geometry->imageableTop = TenthMmToUnits(top);
  geometry->imageableRight = TenthMmToUnits(width - right);
  geometry->imageableBottom = TenthMmToUnits(length - bottom);
  return 1;
}

// Replaces the record's name by the spooler's own name for a built-in form. PhysicalFromGeometry
// later looks the form up by this name. If a lookup gives nothing, the name already there stays.
void PageGeometryTakeFormName(RmPdev* pdev, PageGeometry* geometry) {
  if (geometry->paperRecord == nullptr) return;
  const DWORD id = geometry->paperRecord->head.key;
  if (FormGetFlags(pdev->printer, id) != kFormBuiltIn) return;
  WCHAR* name = FormGetName(pdev->printer, id);
  if (name == nullptr) return;
  CopyName(geometry->paperName, name);
  // The name returned by FormGetName belongs to this function and is released once copied.
  PSMEM_FREE(name);
}

int DddFindPaperByName(RmPdev* pdev, const WCHAR* name, DddRecord** record) {
  return WalkPapers(pdev, record,
                    [&](const DddRecord* r) { return SameText(RecordName(r), name); });
}

int DddFindPaperById(RmPdev* pdev, WORD id, DddRecord** record) {
  return WalkPapers(pdev, record, [&](const DddRecord* r) { return r->head.key == id; });
}

int DddFindPaperBySize(RmPdev* pdev, LONG width, LONG length, DddRecord** record) {
  // The geometry's units go back to whole tenths, cutting off any fraction; the tolerance in the
  // comparison absorbs that loss.
  const LONG w = UnitsToMicrons(width) / 100;
  const LONG l = UnitsToMicrons(length) / 100;
  return WalkPapers(pdev, record, [&](const DddRecord* r) {
    if (LibIsCustomPaperId(r->head.key)) return false;
    DddPair size{};
    if (DAccessPaperGetSize(r, &size) != kDddOk) return false;
    // Width is compared with width and length with length, so a sheet given the other way round
    // does not match. A record 2100 wide accepts 2090 to 2110.
    return std::abs(size.a - w) <= kSizeTolerance && std::abs(size.b - l) <= kSizeTolerance;
  });
}

// Follows a chain of three reads: the paper size item, an entry of its list, and the record linked
// to that entry. The caller owns the record returned.
int DddGetDefaultPaper(RmPdev* pdev, DddRecord** record) {
  *record = nullptr;
  void* item = nullptr;
  WORD kind = 0;
  int code = DAccessFindItemRecord(TRUE, pdev->modelFile, pdev->commonFile, kItemPaperSize, nullptr,
                                   &kind, &item);
  if (code != kDddOk) {
    if (item != nullptr) DAccessFreeRecord(&item, -1);
    return code;
  }
  DddRecord* entry = nullptr;
  code = DAccessReadListEntry(TRUE, TRUE, pdev->modelFile, pdev->commonFile,
                              static_cast<DddRecord*>(item), 0, &kind, &entry);
  // The item is needed only to reach the entry, so it is freed before the code is tested; the
  // entry is treated the same way after the next read.
  DAccessFreeRecord(&item, -1);
  if (code != kDddOk) {
    if (entry != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
    return code;
  }
  DddRecord* linked = nullptr;
  code = DAccessReadLinkedRecord(TRUE, pdev->modelFile, pdev->commonFile, entry, &kind, &linked);
  DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
  // The link may lead to a record of another kind, which is refused here so that callers can use
  // the result as a paper record.
  if (code != kDddOk || kind != kDddPaper || Paper(linked) == nullptr) {
    if (linked != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(&linked), -1);
    return code != kDddOk ? code : kDddError;
  }
  *record = linked;
  return kDddOk;
}

bool DddPaperIsSizeRange(const DddRecord* record) { return IsAdjustable(record); }

bool DddPaperSizeInRange(const DddRecord* record, LONG width, LONG length) {
  const DddPaperRecord* p = Paper(record);
  if (p == nullptr) return false;
  // Both limits belong to the range. They are converted to the geometry's units before comparing,
  // so that a geometry built from the same tenths meets equal numbers at the edges.
  return TenthMmToUnits(p->size.a) <= width && width <= TenthMmToUnits(p->size2.a) &&
         TenthMmToUnits(p->size.b) <= length && length <= TenthMmToUnits(p->size2.b);
}

bool DddPaperSmallerThan(const DddRecord* record, LONG width, LONG length) {
  const DddPaperRecord* p = Paper(record);
  if (p == nullptr) return false;
  // One short side is enough. For a null or foreign record the answer is false, the same as for a
  // paper that is large enough, so callers should pass a record already known to be paper.
  return TenthMmToUnits(p->size.a) < width || TenthMmToUnits(p->size.b) < length;
}

// Takes only size and margins from the default paper and frees the record, leaving paperRecord and
// paperName unset. OutputFromDefault is the counterpart that keeps both.
int PageGeometryFromDefaultPaper(RmPdev* pdev, PageGeometry* geometry) {
  DddRecord* record = nullptr;
  if (DddGetDefaultPaper(pdev, &record) != kDddOk) return 0;
  DddPair size{};
  const bool done = DAccessPaperGetSize(record, &size) == kDddOk &&
                    PageGeometrySetMargins(geometry, record, size.a, size.b) == 1;
  FreeRecord(&record);
  return done ? 1 : 0;
}

namespace {

// An adjustable record takes a centred custom size and is kept on success.
int CentreWithRecord(RmPdev* pdev, LONG width, LONG length, DddRecord* record,
                     PageGeometry* geometry) {
  // This function takes over the record whatever happens: it is freed here on failure and belongs
  // to the geometry on success, so callers must not touch it afterwards.
  if (!PageGeometryCentreSize(pdev, width, length, geometry)) {
    FreeRecord(&record);
    return 0;
  }
  geometry->paperRecord = record;
  return 1;
}

// Case 1: the devmode names a form. -1 when the form does not exist.
int FromFormName(RmPdev* pdev, PageGeometry* geometry) {
  const auto* name = static_cast<const WCHAR*>(PdevGetItemPointer(pdev, kItemFormName));
  if (name == nullptr) return -1;
  FormArea form{};
  const int found = FormGetImageableArea(pdev->printer, name, 0, &form);
  // A form that does not exist lets PageGeometryFromDevmode try the next case, while 0 for any
  // other failure ends the search.
  if (found == kFormNotFound) return -1;
  if (found != kFormFound) return 0;
  CopyName(geometry->paperName, name);
  // An index other than 0 is used as the paper id of the record; 0 means there is none, and the
  // records are searched by name instead.
  const DWORD index = FormFindByName(pdev->printer, name);
  DddRecord* record = nullptr;
  const int code = index != 0 ? DddFindPaperById(pdev, static_cast<WORD>(index), &record)
                              : DddFindPaperByName(pdev, name, &record);
  const int paperId = record != nullptr ? record->head.key : -1;
  // No caller is passed, so a variable length is filled from the length setting and not from the
  // caller's dmPaperLength.
  const LONG length = PageGeometryVariableLength(pdev, nullptr, form.length, paperId);
  if (record == nullptr) {
    // Only a search that ran through all records may go on without one; a failed read must not
    // pass for a form that has no record.
    if (code != kDddNotFound) return 0;
    return PageGeometryCentreSize(pdev, form.width, length, geometry);
  }
  if (IsAdjustable(record)) return CentreWithRecord(pdev, form.width, length, record, geometry);
  // A fixed record contributes its margins only; the sheet keeps the form's width and length.
  if (!PageGeometrySetMargins(geometry, record, form.width, length)) {
    FreeRecord(&record);
    return 0;
  }
  geometry->paperRecord = record;
  return 1;
}

// Case 2: the devmode gives the paper's width or length.
int FromPaperDimensions(RmPdev* pdev, const DEVMODEW* caller, PageGeometry* geometry) {
  const bool user = caller != nullptr && caller->dmPaperSize == kPaperSizeUser;
  LONG width = Item(pdev, kItemPaperWidth);
  LONG length = Item(pdev, kItemPaperLength);
  LONG callerWidth = 0, callerLength = 0;
  if (user) {
    const bool landscape = caller->dmOrientation == DMORIENT_LANDSCAPE;
    // The lookup needs the width across the feed, so a landscape request is exchanged: 5000 wide
    // and 2100 long becomes 2100 by 5000.
    callerWidth = landscape ? caller->dmPaperLength : caller->dmPaperWidth;
    callerLength = landscape ? caller->dmPaperWidth : caller->dmPaperLength;
    width = callerWidth;
    // A caller-given size looks for a record of that width with the variable-length mark as its
    // length. The real length is put in afterwards through callerLength.
    length = kPaperVariableLength;
  }
  // These two values serve only as search arguments in the units DddFindPaperBySize expects; each
  // successful path below writes the size again.
  geometry->paperWidth = TenthMmToUnits(width);
  geometry->paperLength = TenthMmToUnits(length);
  DddRecord* record = nullptr;
  const int code = DddFindPaperBySize(pdev, geometry->paperWidth, geometry->paperLength, &record);
  if (record == nullptr) {
    if (code != kDddNotFound) return 0;
    std::memset(geometry->paperName, 0, sizeof geometry->paperName);
    if (user) {
      PageGeometrySetSize(geometry, caller->dmPaperWidth, caller->dmPaperLength);
      return 1;
    }
    return PageGeometryCentreSize(pdev, width, length, geometry);
  }
  if (IsAdjustable(record)) return CentreWithRecord(pdev, width, length, record, geometry);
  if (!PageGeometryFromPaperRecord(record, geometry)) {
    FreeRecord(&record);
    return 0;
  }
  // For a caller-given size the record supplies the name, while PageGeometrySetSize replaces its
  // marker length and drops its margins.
  if (user)
    PageGeometrySetSize(geometry, callerWidth, callerLength);  // exchanged in landscape
  else
    PageGeometryTakeFormName(pdev, geometry);
  return 1;
}

// Case 3: the devmode names a paper size code.
int FromPaperSize(RmPdev* pdev, PageGeometry* geometry) {
  const WORD id = static_cast<WORD>(Item(pdev, kItemPaperSize));
  DddRecord* record = nullptr;
  const int code = FindPaperRecord(pdev, id, &record);
  // An id without a record is not yet a failure, since the spooler may know a form with that id.
  if (code != kDddOk && code != kDddNotFound) return 0;
  if (record != nullptr && !IsAdjustable(record)) {
    if (!PageGeometryFromPaperRecord(record, geometry)) {
      FreeRecord(&record);
      return 0;
    }
    PageGeometryTakeFormName(pdev, geometry);
    return 1;
  }
  // Reached with an adjustable record or with none. The record has no single size to use, so the
  // size comes from the form.
  FormArea form{};
  const int found = FormGetImageableArea(pdev->printer, nullptr, id, &form);
  if (found == kFormFound) {
    std::memset(geometry->paperName, 0, sizeof geometry->paperName);
    if (!PageGeometryCentreSize(pdev, form.width, form.length, geometry)) {
      FreeRecord(&record);
      return 0;
    }
    // The record may be null here, when the form exists but the driver data has no paper for it.
    geometry->paperRecord = record;
    return 1;
  }
  FreeRecord(&record);
  if (found != kFormNotFound) return 0;
  return PageGeometryFromDefaultPaper(pdev, geometry);
}

}  // namespace

// Tries the sources in the order form name, dimensions, paper size code, default paper. The
// geometry is reset without freeing a record it holds, so one filled earlier must go through
// PageGeometryFreeRecord first.
int PageGeometryFromDevmode(RmPdev* pdev, const DEVMODEW* caller, PageGeometry* geometry) {
  if (pdev == nullptr || geometry == nullptr) return 0;
  *geometry = PageGeometry{};
  geometry->paperSizeCode = caller != nullptr ? caller->dmPaperSize : 0;
  DWORD fields = ItemDword(pdev, kItemFields);
  // For a caller-given size the caller's own dmFields choose the case; otherwise the fields stored
  // in the settings do.
  if (caller != nullptr && caller->dmPaperSize == kPaperSizeUser) fields = caller->dmFields;
  if ((fields & DM_FORMNAME) != 0) {
    const int result = FromFormName(pdev, geometry);
    if (result >= 0) return result;
  }
  if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0)
    return FromPaperDimensions(pdev, caller, geometry);
  if ((fields & DM_PAPERSIZE) != 0) return FromPaperSize(pdev, geometry);
  return PageGeometryFromDefaultPaper(pdev, geometry);
}

namespace {

int OutputFromDefault(RmPdev* pdev, PageGeometry* output) {
  DddRecord* record = nullptr;
  if (DddGetDefaultPaper(pdev, &record) != kDddOk) return 0;
  if (!PageGeometryFromPaperRecord(record, output)) {
    FreeRecord(&record);
    return 0;
  }
  PageGeometryTakeFormName(pdev, output);
  return 1;
}

// The document geometry with a record of its own in place of the document's.
void CopyWithRecord(const PageGeometry* document, DddRecord* record, PageGeometry* output) {
  *output = *document;
  // Both geometries free their record separately. Sharing the document's pointer would release the
  // same record twice.
  output->paperRecord = record;
}

}  // namespace

// Tries the chosen output paper first, then the document's paper, then the default paper. It
// expects the document geometry before its landscape turn, because record sizes are compared with
// it unexchanged.
int PageGeometryOutputPaper(RmPdev* pdev, const DEVMODEW* caller, const PageGeometry* document,
                            PageGeometry* output) {
  if (pdev == nullptr || document == nullptr || output == nullptr) return 0;
  *output = PageGeometry{};
  const LONG outputPaper = ComGetOutputPaper(pdev);
  if (outputPaper != kOutputFollowsA && outputPaper != kOutputFollowsB) {
    DddRecord* record = nullptr;
    const int code = FindPaperRecord(pdev, static_cast<WORD>(outputPaper), &record);
    if (code != kDddOk && code != kDddNotFound) return 0;
    if (record != nullptr) {
      FormArea form{};
      const DWORD id = record->head.key;
      // Built-in forms are looked up by id, others by the record's name.
      const int found = FormGetFlags(pdev->printer, id) == kFormBuiltIn
                            ? FormGetImageableArea(pdev->printer, nullptr, id, &form)
                            : FormGetImageableArea(pdev->printer, RecordName(record), 0, &form);
      if (found == kFormFound) {
        const LONG length =
            PageGeometryVariableLength(pdev, caller, form.length, static_cast<int>(id));
        if (!PageGeometrySetMargins(output, record, form.width, length)) {
          FreeRecord(&record);
          return 0;
        }
        CopyName(output->paperName, RecordName(record));
        output->paperRecord = record;
        // This has to follow the assignment of paperRecord, from which it takes the form id.
        PageGeometryTakeFormName(pdev, output);
        return 1;
      }
      if (found != kFormNotFound) {
        FreeRecord(&record);
        return 0;
      }
      // Without a form, a fixed record still has a size of its own. An adjustable one has none to
      // offer, so it is freed and the document paper is followed instead.
      if (!IsAdjustable(record)) {
        if (!PageGeometryFromPaperRecord(record, output)) {
          FreeRecord(&record);
          return 0;
        }
        PageGeometryTakeFormName(pdev, output);
        return 1;
      }
      FreeRecord(&record);
    }
  }
  // The output paper follows the document paper where a record allows it.
  DddRecord* record = nullptr;
  const DWORD index = FormFindByName(pdev->printer, document->paperName);
  const int code = index != 0 ? DddFindPaperById(pdev, static_cast<WORD>(index), &record)
                              : DddFindPaperByName(pdev, document->paperName, &record);
  if (record == nullptr) {
    if (code != kDddNotFound) return 0;
    return OutputFromDefault(pdev, output);
  }
  if (DAccessIsPaperWord82Not256(record)) {
    // A fixed record is accepted by its match alone, while an adjustable one must also cover the
    // document size. The output then keeps the document's rectangle.
    if (!IsAdjustable(record) ||
        DddPaperSizeInRange(record, document->paperWidth, document->paperLength)) {
      CopyWithRecord(document, record, output);
      return 1;
    }
    FreeRecord(&record);
    return OutputFromDefault(pdev, output);
  }
  FreeRecord(&record);
  DddRecord* fallback = nullptr;
  if (DddGetDefaultPaper(pdev, &fallback) != kDddOk) return 0;
  // If the default paper is at least as large on both axes, the document's rectangle is kept with
  // the default record. If either side is too short, the output becomes the default paper itself.
  if (!DddPaperSmallerThan(fallback, document->paperWidth, document->paperLength)) {
    CopyWithRecord(document, fallback, output);
    return 1;
  }
  FreeRecord(&fallback);
  return OutputFromDefault(pdev, output);
}

// The output paper and the sheet size are taken before the landscape turn, which changes the
// document geometry alone.
int PageGeometryInit(RmPdev* pdev, const DEVMODEW* caller) {
  if (pdev == nullptr) return 0;
  if (!PageGeometryFromDevmode(pdev, caller, &pdev->documentGeometry)) return 0;
  if (!PageGeometryOutputPaper(pdev, caller, &pdev->documentGeometry, &pdev->outputGeometry))
    return 0;
  pdev->sheetPaperWidth = pdev->outputGeometry.paperWidth;
  pdev->sheetPaperLength = pdev->outputGeometry.paperLength;
  if ((ItemDword(pdev, kItemFields) & DM_ORIENTATION) != 0 &&
      Item(pdev, kItemOrientation) == DMORIENT_LANDSCAPE) {
    PageGeometry& g = pdev->documentGeometry;
    // The copy is needed because each field is overwritten while others still depend on its old
    // value.
    const PageGeometry old = g;
    g.paperWidth = old.paperLength;
    g.paperLength = old.paperWidth;
    g.imageableLeft = old.imageableTop;
    // The new x is the old y, and the new y is the old width minus the old x. In tenths, a 2100 by
    // 2970 sheet with edges left 30, top 40, right 2050 and bottom 2900 becomes 2970 by 2100 with
    // left 40, top 50, right 2900 and bottom 2070.
    g.imageableTop = old.paperWidth - old.imageableRight;
    g.imageableRight = old.imageableBottom;
    g.imageableBottom = old.paperWidth - old.imageableLeft;
    g.landscape = 1;
  }
  return 1;
}

// ------------------------------------------------------------- GDIINFO

namespace {

// COLORINFO values carry four implied decimals, so 6380 means 0.638 and a gamma of 12500 means
// 1.25.
constexpr COLORINFO kDeviceColours = {{6380, 3350, 0},
                                      {2345, 6075, 0},
                                      {1410, 932, 0},
                                      {2000, 2450, 0},
                                      {5210, 2100, 0},
                                      {4750, 5100, 0},
                                      {3127, 3290, 0},
                                      12500,
                                      12500,
                                      12500,
                                      585,
                                      120,
                                      0,
                                      0,
                                      0,
                                      10000};

// Physical size and offset in tenths of a millimetre.
struct PhysicalPage {
  LONG width;
  LONG length;
  LONG offsetX;
  LONG offsetY;
};

int PhysicalFromGeometry(RmPdev* pdev, const DEVMODEW* caller, PhysicalPage* page) {
  PageGeometry& g = pdev->documentGeometry;
  // Without a record only a size given by the caller can be used, and it fills the sheet with no
  // offsets.
  if (g.paperRecord == nullptr) {
    if (caller == nullptr || caller->dmPaperSize != kPaperSizeUser) return 0;
    PageGeometrySetSize(&g, caller->dmPaperWidth, caller->dmPaperLength);
    *page = {caller->dmPaperWidth, caller->dmPaperLength, 0, 0};
    return 1;
  }
  auto* paper = reinterpret_cast<DddPaperRecord*>(g.paperRecord);
  DddPair leftTop{}, rightBottom{}, smallest{}, largest{};
  if (DAccessPaperGetMargins(g.paperRecord, &leftTop, &rightBottom) != kDddOk ||
      DAccessPaperGetMinSize(g.paperRecord, &smallest) != kDddOk ||
      DAccessPaperGetMaxSize(g.paperRecord, &largest) != kDddOk)
    return 0;
  FormArea form{};
  // The form is found by the geometry's name, so a name the spooler does not know makes the whole
  // GDIINFO fail.
  if (FormGetImageableArea(pdev->printer, g.paperName, 0, &form) != kFormFound) return 0;
  const LONG length =
      PageGeometryVariableLength(pdev, caller, form.length, g.paperRecord->head.key);
  // Form sizes are stored upright and are exchanged here for landscape, matching the turn made by
  // PageGeometryInit.
  if (g.landscape == 0)
    *page = {form.width, length, leftTop.a, rightBottom.b};
  else
    *page = {length, form.width, leftTop.b, leftTop.a};
  // Later readers of this record see a sheet without margins.
  paper->leftTop = DddPair{};
  paper->rightBottom = DddPair{};
  return 1;
}

bool ColourOutput(RmPdev* pdev) {
  LONG seen = 0, kind = 0;
  BandOutputFlagsGet(&seen, &kind);
  // Once output has been seen, its kind alone decides; the settings are asked only before that.
  if (seen != 0) return kind == 2;
  return ComIsPageFileMode(pdev) != 0 && ComIsColorSubMode(pdev) == 0;
}

}  // namespace

int GdiInfoBuild(RmPdev* pdev, const DEVMODEW* caller, const PaperMarginTail* tail, GDIINFO* info) {
  if (pdev == nullptr || info == nullptr) return 0;
  *info = GDIINFO{};
  PhysicalPage page{};
  if (!PhysicalFromGeometry(pdev, caller, &page)) return 0;
  LONG printableWidth = page.width, printableLength = page.length;
  LONG offsetX = page.offsetX, offsetY = page.offsetY;
  // The tail applies only if the settings announce one and it was made for the paper now selected;
  // otherwise margins of another paper would be used.
  if (tail != nullptr && PdevGetItemWord(pdev, kItemMarginTail) == 1 &&
      tail->paperId == static_cast<WORD>(Item(pdev, kItemPaperSize))) {
    const LONG m0 = tail->margins[0], m1 = tail->margins[1], m2 = tail->margins[2],
               m3 = tail->margins[3];
    // A tail whose margins leave no sheet is not used.
    const bool landscape = Item(pdev, kItemOrientation) == DMORIENT_LANDSCAPE;
    // The first two margins lie across the upright sheet and the last two along it, so landscape
    // swaps the pairs. Margins 50, 50, 40, 60 on 2100 by 2970 leave 2000 by 2870 at offset 50, 40;
    // on the turned sheet they leave 2870 by 2000 at offset 60, 50.
    const LONG w = landscape ? page.width - m2 - m3 : page.width - m0 - m1;
    const LONG l = landscape ? page.length - m0 - m1 : page.length - m2 - m3;
    if (w > 0 && l > 0) {
      offsetX = landscape ? m3 : m0;
      offsetY = landscape ? m0 : m2;
      printableWidth = w;
      printableLength = l;
    }
  }
  const LONG dpi = Item(pdev, kItemResolution);
  if (dpi <= 0) return 0;
  LONG scale = Item(pdev, kItemScale);
  if (scale <= 0) scale = 100;  // a scale of 0 would divide by zero
  info->ulVersion = 0x400;
  info->ulTechnology = DT_RASPRINTER;
  // Tenths times 10 over the percentage gives millimetres: 2100 is 210 at scale 100 and 420 at
  // scale 50. The dot counts below are not scaled.
  info->ulHorzSize = static_cast<ULONG>(MulDivRound(printableWidth, 10, scale));
  info->ulVertSize = static_cast<ULONG>(MulDivRound(printableLength, 10, scale));
  info->ulHorzRes = static_cast<ULONG>(MulDivRound(printableWidth, dpi, 254));
  info->ulVertRes = static_cast<ULONG>(MulDivRound(printableLength, dpi, 254));
  info->cPlanes = 1;
  info->flRaster = 0x2AAB;
  info->ulLogPixelsX = static_cast<ULONG>(pdev->logicalResolution);
  info->ulLogPixelsY = static_cast<ULONG>(pdev->logicalResolution);
  info->flTextCaps = !OsIsWindowsVistaOrLater() && ComIsItem1341(pdev) == 0 ? 0x3807 : 0x1807;
  info->ulAspectX = static_cast<ULONG>(dpi);
  info->ulAspectY = static_cast<ULONG>(dpi);
  // 1414 / 1000 approximates the square root of 2 for the diagonal, and multiplying first keeps
  // the fraction: 600 gives 848.
  info->ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
  info->xStyleStep = 1;
  info->yStyleStep = 1;
  info->denStyleStep = dpi / 25;
  info->ptlPhysOffset = {MulDivRound(offsetX, dpi, 254), MulDivRound(offsetY, dpi, 254)};
  // The physical size covers the full sheet, while ulHorzRes and ulVertRes cover only the
  // printable part.
  info->szlPhysSize = {MulDivRound(page.width, dpi, 254), MulDivRound(page.length, dpi, 254)};
  info->ciDevice = kDeviceColours;
  info->ulHTPatternSize = static_cast<ULONG>(HtPatternSizeForResolution(dpi, dpi, FALSE));
  info->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  JobEscStateInit(pdev);
  if (ColourOutput(pdev)) {
    info->cBitsPixel = 24;
    info->ulNumColors = 16;
    info->ulHTOutputFormat = HT_FORMAT_24BPP;
  } else {
    info->cBitsPixel = 1;
    info->ulNumColors = 2;
    info->ulHTOutputFormat = HT_FORMAT_1BPP;
  }
  return 1;
}

int GdiInfoFill(RmPdev* pdev, const DEVMODEW* caller, const PaperMarginTail* tail, ULONG size,
                void* buffer) {
  if (buffer == nullptr) return 0;
  GDIINFO info{};
  if (!GdiInfoBuild(pdev, caller, tail, &info)) return 0;
  // Copying the smaller of the two sizes serves callers that know a shorter structure. On failure
  // the buffer is not touched.
  std::memcpy(buffer, &info, std::min<std::size_t>(size, sizeof info));
  return 1;
}

// ------------------------------------------------------------- DEVINFO

namespace {

void SetFont(LOGFONTW* font, LONG height, const char16_t* face, BYTE charSet, BYTE pitch) {
  font->lfHeight = height;
  font->lfWeight = 400;
  font->lfCharSet = charSet;
  font->lfPitchAndFamily = pitch;
  // At most 31 characters are copied and no terminator is written, so the font must be zeroed
  // beforehand, as DevInfoBuild does.
  for (int i = 0; face[i] != 0 && i < 31; ++i) font->lfFaceName[i] = face[i];
}

}  // namespace

int DevInfoBuild(RmPdev* pdev, DEVINFO* info) {
  if (pdev == nullptr || info == nullptr) return 0;
  *info = DEVINFO{};
  const LONG dpi = Item(pdev, kItemResolution);
  if (pdev->fontNameCount != 0) {
    const auto wanted = static_cast<DWORD>(
        ItemGetIntIfAvailable(&pdev->settings, pdev->deviceBlock, kItemDefaultFontId, 3) & 0xFFFF);
    const DeviceFontName* name = DeviceFontFindName(pdev, wanted);
    if (name == nullptr) return 0;
    // A negative height asks for the character height without internal leading. Ten points at 600
    // dpi give 6000 / 72 = 83, so -83.
    const LONG height = -(dpi * 10 / 72);
    SetFont(&info->lfDefaultFont, height, u"Courier", name->charSet, name->pitchAndFamily);
    SetFont(&info->lfAnsiVarFont, height, u"Helvetica", 0, 0x22);
    SetFont(&info->lfAnsiFixFont, height, u"Courier", 0, 0x31);
  }
  info->cFonts = 0;
  if (pdev->palette != nullptr) {
    EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    // Clearing the pointer keeps a deleted handle out of the pdev if creating the new palette
    // fails. Deleting the old one first lets this function run again for the same pdev.
    pdev->palette = nullptr;
  }
  HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (palette == nullptr) return 0;
  pdev->palette = palette;
  info->hpalDefault = palette;
  info->iDitherFormat = BMF_24BPP;
  FLONG caps = GCAPS_FONT_RASTERIZER | GCAPS_DONTJOURNAL | GCAPS_MONO_DITHER | GCAPS_HALFTONE;
  if (ComIsVectorPaths(pdev) != 0)
    caps |= GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
  // This comes after the flags are assembled because it takes one of them away again.
  if (UiComTestModeFlag(pdev->printer, kModeFlagJournal)) caps &= ~GCAPS_DONTJOURNAL;
  info->flGraphicsCaps = caps;
  return 1;
}

int DevInfoFill(RmPdev* pdev, ULONG size, void* buffer) {
  if (buffer == nullptr) return 0;
  DEVINFO info{};
  if (!DevInfoBuild(pdev, &info)) return 0;
  std::memcpy(buffer, &info, std::min<std::size_t>(size, sizeof info));
  return 1;
}
