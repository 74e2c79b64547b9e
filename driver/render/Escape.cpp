#include "driver/render/Escape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/render/EscExtended.h"
#include "driver/render/EscJobInfo.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/render/SheetStamp.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DmSettings.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_errors.h"

namespace {

constexpr WORD kItemResolution = 20;
constexpr unsigned kHeaderFieldCopies = 4;
constexpr DWORD kDeviceBlockBytes = sizeof(DeviceSettingsBlock);
constexpr char kTechnology[4] = {'K', 'R', 'T', 0};

// The caller's buffers: a size and an address, which may be null.
struct Buffer {
  DWORD size;
  BYTE* bytes;
  bool has(DWORD n) const { return bytes != nullptr && size >= n; }
  bool is(DWORD n) const { return bytes != nullptr && size == n; }
  DWORD u32() const {
    DWORD v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  void put(DWORD v) const { std::memcpy(bytes, &v, sizeof v); }
};

bool Overlap(const Buffer& a, const Buffer& b) {
  if (a.bytes == nullptr || b.bytes == nullptr || a.size == 0 || b.size == 0) return false;
  const auto a0 = reinterpret_cast<std::uintptr_t>(a.bytes);
  const auto b0 = reinterpret_cast<std::uintptr_t>(b.bytes);
  return a0 < b0 + b.size && b0 < a0 + a.size;
}

ULONG Code(int result) { return static_cast<ULONG>(result); }

ULONG InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

bool IsPrivate(WORD code) {
  switch (code) {
    case DRVESC_QUERY_ANNOTATIONS:
    case DRVESC_GET_SETTINGS:
    case DRVESC_HEADER_FOOTER_DRAWING:
    case DRVESC_SET_STAMP_POSITION:
    case DRVESC_SET_SETTINGS:
    case DRVESC_GET_JOB_INFO:
    case DRVESC_SET_JOB_INFO:
    case DRVESC_ANNOTATION_DRAWING:
    case DRVESC_GET_FAX_JOB:
    case DRVESC_QUERY_DEVICE_BLOCK:
    case DRVESC_SET_DEVICE_BLOCK:
    case DRVESC_SET_PAPER_MARGINS:
      return true;
    default:
      return false;
  }
}

// The four extended escapes by code.
using ExtendedEscape = int (*)(RmPdev*, DWORD, const void*, DWORD, void*, int);
ExtendedEscape Extended(WORD code) {
  switch (code) {
    case EXTESC_ENABLE:
      return &EscExtEnable;
    case EXTESC_BITMAP:
      return &EscExtBitmap;
    case EXTESC_SUBMODE:
      return &EscExtSubMode;
    case EXTESC_JOB_SETTING:
      return &EscExtJobSetting;
    default:
      return nullptr;
  }
}

ULONG QuerySupport(RmPdev* pdev, const Buffer& in) {
  if (!in.has(sizeof(WORD))) return kEscBadArguments;
  WORD code = 0;
  std::memcpy(&code, in.bytes, sizeof code);
  if (code == kEscSetCopyCount) return kEscCopyCountLimit;
  if (code == kEscGetTechnology) return kEscTechnologyAnswer;
  if (code == EXTESC_ENABLE) return 1;
  if (ExtendedEscape escape = Extended(code)) {
    // Only a PDEV that passes the test is read.
    return Code(escape(PdevIsValid(pdev) ? pdev : nullptr, 0, nullptr, 0, nullptr, 1));
  }
  return IsPrivate(code) ? 1 : 0;
}

ULONG SetCopyCount(RmPdev* pdev, const Buffer& in, const Buffer& out) {
  if (!in.has(sizeof(DWORD))) return kEscBadArguments;
  const DWORD limit = pdev->modelFile != nullptr
                          ? DAccessGetHeaderInt(pdev->modelFile, kHeaderFieldCopies, 2, 0)
                          : 0;
  if (limit != 0) {
    const DWORD wanted = in.u32();
    pdev->copies = static_cast<INT>(wanted < limit ? wanted : limit);
  }
  if (pdev->copies == 0) pdev->copies = 1;
  if (out.has(sizeof(DWORD))) out.put(static_cast<DWORD>(pdev->copies));
  return 1;
}

ULONG GetTechnology(const Buffer& in, const Buffer& out) {
  if (in.bytes == nullptr) return 0;
  if (!out.has(sizeof kTechnology)) return InvalidParameter();
  std::memcpy(out.bytes, kTechnology, sizeof kTechnology);
  return 1;
}

// DRVESC_HEADER_FOOTER_DRAWING and DRVESC_ANNOTATION_DRAWING.
ULONG DrawingState(RmPdev* pdev, const Buffer& in, const Buffer& out, bool header) {
  if (out.is(sizeof(DWORD)))
    out.put(header ? static_cast<DWORD>(JobIsHeaderDrawing(pdev))
                   : pdev->job.state.annotationDrawing);
  if (!in.is(sizeof(DWORD))) return 1;
  const int on = in.u32() == 1 ? 1 : 0;
  const int set = header ? JobSetDrawingState(pdev, on, 0) : JobSetDrawingState(pdev, 0, on);
  return set == 0 ? 1 : kEscBadArguments;
}

ULONG SetStampPosition(RmPdev* pdev, const Buffer& in) {
  if (!in.is(2 * sizeof(LONG))) return 1;
  LONG xy[2] = {};
  std::memcpy(xy, in.bytes, sizeof xy);
  LayoutTransform placed{};
  LayoutTransform copy{};
  static_assert(sizeof(LayoutTransform) == 6 * sizeof(LONG));
  LONG from[6] = {};
  LONG to[6] = {};
  if (JobSetStampPosition(pdev, &placed, xy[0], xy[1], JobIsBackFace(pdev)) != 0)
    return kEscBadArguments;
  std::memcpy(from, &placed, sizeof from);
  if (CopySixInts(from, to) != 0) return kEscBadArguments;
  std::memcpy(&copy, to, sizeof copy);
  if (VpSetTransform(pdev->objects.virtualPrinter, &copy) != 0) return kEscBadArguments;
  // The bands are drawn in the sender's device pixels, so the text that
  // follows moves by the position as sent (on the whole N-up sheet, for
  // what is drawn once for the sheet: its box is the sheet's).
  JobState& state = pdev->job.state;
  state.stampPlaced = 1;
  state.stampShift = POINTL{xy[0], xy[1]};
  return 1;
}

ULONG GetSettings(RmPdev* pdev, const Buffer& out) {
  if (!out.is(DmGetSettingsSize(0))) return kEscBadArguments;
  DmCopySettings(out.bytes, &pdev->settings, 0);
  return 1;
}

ULONG SetSettings(RmPdev* pdev, const Buffer& in) {
  if (!in.is(DmGetSettingsSize(0))) return kEscBadArguments;
  // The paths among the settings (profiles, non-device files) are opened
  // only by their readers, each of which confines them to the driver's
  // folders.
  DmCopySettings(&pdev->settings, in.bytes, 0);
  return 1;
}

ULONG GetJobInfo(RmPdev* pdev, const Buffer& out) {
  if (!out.is(sizeof(JobInfoRecord))) return kEscBadArguments;
  JobInfoRecord record;
  std::memcpy(&record, out.bytes, sizeof record);
  const int result = EscJobInfoGet(pdev, &record);
  std::memcpy(out.bytes, &record, sizeof record);
  return Code(result);
}

ULONG SetJobInfo(RmPdev* pdev, const Buffer& in) {
  if (!in.is(sizeof(JobInfoRecord))) return kEscBadArguments;
  JobInfoRecord record;
  std::memcpy(&record, in.bytes, sizeof record);
  return Code(EscJobInfoSet(pdev, &record));
}

ULONG GetFaxJob(RmPdev* pdev, const Buffer& out) {
  if (!out.has(sizeof(DWORD))) return InvalidParameter();
  out.put(pdev->job.fax.faxMode);
  return 1;
}

ULONG QueryDeviceBlock(RmPdev* pdev, const Buffer& out) {
  if (!out.has(sizeof(DWORD))) return kEscBadArguments;
  out.put(pdev->job.state.counters.sheets);
  return 1;
}

ULONG SetDeviceBlock(RmPdev* pdev, const Buffer& in) {
  if (!in.is(kDeviceBlockBytes) || pdev->deviceBlock == nullptr) return kEscBadArguments;
  std::memcpy(pdev->deviceBlock, in.bytes, kDeviceBlockBytes);
  return 1;
}

ULONG SetPaperMargins(RmPdev* pdev, const Buffer& in) {
  if (!in.is(sizeof(PaperMarginTail))) return kEscBadArguments;
  PaperMarginTail tail;
  std::memcpy(&tail, in.bytes, sizeof tail);
  JobPageSetup& setup = pdev->job.pageSetup;
  setup.lastMarginTail = tail;
  for (int i = 0; i < 4; ++i) setup.explicitMargins[i] = static_cast<SHORT>(tail.margins[i]);
  setup.deliveredPaperId = static_cast<SHORT>(tail.paperId);
  return 1;
}

ULONG QueryAnnotations(RmPdev* pdev, const Buffer& in, const Buffer& out) {
  if (!out.is(sizeof(AnnotationQuery))) return kEscBadArguments;
  const DWORD end = in.is(sizeof(DWORD)) ? in.u32() : 0;
  AnnotationQuery answer{};
  const int result = EscQueryAnnotations(pdev, end, &answer);
  if (result == 1) std::memcpy(out.bytes, &answer, sizeof answer);
  return Code(result);
}

float Pixels(LONG units, LONG dpi) { return static_cast<float>(UnitsToPixels(units, dpi)); }

// The device surface on the document's paper, in pixels: its corner on the
// paper and its size, as DrvEnableSurface makes it.
struct DeviceArea {
  float left, top, width, height;
  // A length along x or y measured from the paper's corner, as a device
  // coordinate within the surface.
  float x(float paperX) const { return std::clamp(paperX - left, 0.0f, width); }
  float y(float paperY) const { return std::clamp(paperY - top, 0.0f, height); }
};

DeviceArea DeviceAreaOf(const PageGeometry& document, LONG dpi) {
  return DeviceArea{Pixels(document.imageableLeft, dpi), Pixels(document.imageableTop, dpi),
                    std::max(0.0f, Pixels(document.imageableRight - document.imageableLeft, dpi)),
                    std::max(0.0f, Pixels(document.imageableBottom - document.imageableTop, dpi))};
}

}  // namespace

int EscQueryAnnotations(RmPdev* pdev, DWORD endOfDocument, AnnotationQuery* out) {
  if (pdev == nullptr || out == nullptr) return -1;
  *out = AnnotationQuery{};
  constexpr LONG kOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
  const JobState& state = pdev->job.state;
  if ((state.flags & kOpen) != kOpen) return 1;
  const JobSettings& job = pdev->job.settings;
  // Sheets as the output holds them: eight pages a side come as sheets of
  // fewer pages, each stamped.
  const DWORD n = SheetStampPagesPerSheet(pdev);
  if (n == 0) return -1;
  DWORD pages = state.counters.logicalPages;
  DWORD sheets = SheetStampSheetsDone(pdev);
  const bool pageEnd = endOfDocument == 0;
  if (pageEnd) {
    ++pages;
    if (pages % n == 0) ++sheets;
  } else if (pages % n != 0) {
    ++sheets;
  }
  const bool full = pages % n == 0;
  bool pageFlag = pageEnd;
  bool sheetFlag = pageEnd ? full : !full;
  const bool firstOnly = job.overlayFirstPageOnly != 0;
  if (!(job.overlayPerPage != 0 && (!firstOnly || pages == 1))) pageFlag = false;
  out->stampValue = sheetFlag ? 1 : 0;
  if (sheetFlag) {
    out->stampValue = static_cast<uint32_t>(job.jobInfoPresent);
    if (!(job.overlayPerSheet != 0 && (!firstOnly || sheets == 1))) sheetFlag = false;
  }
  out->drawSheetHeader = sheetFlag ? 1 : 0;
  out->drawPageHeader = pageFlag ? 1 : 0;
  const LONG dpi = static_cast<SHORT>(PdevGetItemWord(pdev, kItemResolution));
  const PageGeometry& document = pdev->documentGeometry;
  // The boxes are measured on the paper and answered in device units: the
  // surface the text is drawn on is the printable area, its origin at the
  // printable area's corner, so each box is moved by that corner and kept
  // within the area; text placed at a box's far edge then lands on the page.
  const DeviceArea area = DeviceAreaOf(document, dpi);
  if (pageFlag) {
    const JobPageSetup& setup = pdev->job.pageSetup;
    const SHORT* e = setup.layoutEdges;  // x0, y0, x1, x2, y1, y2
    const LONG x0 = e[0], y0 = e[1], x1 = e[2], x2 = e[3], y1 = e[4], y2 = e[5];
    LONG edges[4] = {x1 - x0, x2 - x0, y1 - y0, y2 - y0};  // left, right inset, top, bottom inset
    if (setup.layoutRotated != 0) {
      edges[0] = y2 - y0;
      edges[1] = y1 - y0;
      edges[2] = x1 - x0;
      edges[3] = x2 - x0;
    }
    for (LONG& edge : edges) edge = MicronsToUnits(edge * 100);
    out->areaLeft = area.x(Pixels(edges[0], dpi));
    out->areaRight = area.x(Pixels(document.paperWidth - edges[1], dpi));
    out->areaTop = area.y(Pixels(edges[2], dpi));
    out->areaBottom = area.y(Pixels(document.paperLength - edges[3], dpi));
  } else {
    out->areaRight = area.x(Pixels(document.paperWidth, dpi));
    out->areaBottom = area.y(Pixels(document.paperLength, dpi));
  }
  // A page that becomes a cell of an N-up sheet has the whole sheet as its
  // page: what is drawn once for the sheet is drawn on it.
  LONG nupWidth = 0, nupLength = 0;
  if (SheetStampSheet(pdev, &nupWidth, &nupLength)) {
    out->sheetWidth = static_cast<float>(nupWidth);
    out->sheetLength = static_cast<float>(nupLength);
    return 1;
  }
  // The sheet is the paper this page prints on, its own: after a change of
  // paper the job's output geometry stays the first page's, but the page
  // comes out on the paper of its own device. It lies as the document's
  // paper does: a landscape document turns it with the surface.
  const bool turned = document.landscape != 0 && pdev->outputGeometry.landscape == 0;
  const LONG width = pdev->sheetPaperWidth, length = pdev->sheetPaperLength;
  out->sheetWidth = area.x(Pixels(turned ? length : width, dpi));
  out->sheetLength = area.y(Pixels(turned ? width : length, dpi));
  // A back face is drawn on the same surface as a front face, so its sheet
  // box is not turned: turned, a text at its right or bottom edge would
  // land past the page.
  return 1;
}

ULONG DrvEscapeImpl(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pso == nullptr) return kEscBadArguments;
  auto* pdev = reinterpret_cast<RmPdev*>(pso->dhpdev);
  const Buffer in{cjIn, static_cast<BYTE*>(pvIn)};
  const Buffer out{cjOut, static_cast<BYTE*>(pvOut)};
  if (Overlap(in, out)) return kEscBadArguments;
  const WORD code = static_cast<WORD>(iEsc & 0xFFFF);
  if (code == QUERYESCSUPPORT) return QuerySupport(pdev, in);
  if (!PdevIsValid(pdev)) return InvalidParameter();
  if (ExtendedEscape escape = Extended(code))
    return Code(escape(pdev, cjIn, pvIn, cjOut, pvOut, 0));
  switch (code) {
    case kEscSetCopyCount:
      return SetCopyCount(pdev, in, out);
    case kEscGetTechnology:
      return GetTechnology(in, out);
    case DRVESC_QUERY_ANNOTATIONS:
      return QueryAnnotations(pdev, in, out);
    case DRVESC_GET_SETTINGS:
      return GetSettings(pdev, out);
    case DRVESC_HEADER_FOOTER_DRAWING:
      return DrawingState(pdev, in, out, true);
    case DRVESC_SET_STAMP_POSITION:
      return SetStampPosition(pdev, in);
    case DRVESC_SET_SETTINGS:
      return SetSettings(pdev, in);
    case DRVESC_GET_JOB_INFO:
      return GetJobInfo(pdev, out);
    case DRVESC_SET_JOB_INFO:
      return SetJobInfo(pdev, in);
    case DRVESC_ANNOTATION_DRAWING:
      return DrawingState(pdev, in, out, false);
    case DRVESC_GET_FAX_JOB:
      return GetFaxJob(pdev, out);
    case DRVESC_QUERY_DEVICE_BLOCK:
      return QueryDeviceBlock(pdev, out);
    case DRVESC_SET_DEVICE_BLOCK:
      return SetDeviceBlock(pdev, in);
    case DRVESC_SET_PAPER_MARGINS:
      return SetPaperMargins(pdev, in);
    default:
      return 0;
  }
}
