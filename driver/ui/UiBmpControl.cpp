/*
 * Runs the picture controls of the settings pages: it takes over their window procedure, builds
 * the picture that belongs to a control id, and sets the icons that follow the settings.
 * PreviewControlHandler installs PreviewWndProc at WM_INITDIALOG and later invalidates controls
 * when a page is activated or refreshed. Each repaint builds a new list, draws it through
 * UiBmpDrawControl and frees it, so no picture is kept between paints. What stays is a snapshot of
 * the background in a control node, taken at WM_ERASEBKGND for pictures that are drawn over it.
 */
#include "driver/ui/UiBmpControl.h"

#include <algorithm>
#include <initializer_list>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiBmpGrp.h"
#include "driver/ui/UiBmpHw.h"
#include "driver/ui/UiBmpLay.h"
#include "driver/ui/UiBmpLcc.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspVer.h"
#include "driver/ui/UiMessages.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

// An id added here also needs a branch in build_picture; without one the result stays a failure
// and no picture is drawn.
constexpr DWORD kSubclassed[] = {1100, 1102, 1105, 1186, 1187, 1212, 1217, 1282, 1285, 1310,
                                 1340, 1527, 1534, 1556, 1762, 1763, 5231, 5232, 5435};
constexpr DWORD kStaticBitmaps[] = {1100, 1102, 1105, 1762, 1763};
constexpr DWORD kLayouts[] = {1186, 1212, 1340, 1534, 1556};
// The subclassed controls whose builders take the working settings. Static bitmaps, 1217 and 5435
// do not depend on them and are not repainted by UIM_REFRESH.
constexpr DWORD kRefreshed[] = {1186, 1187, 1212, 1282, 1285, 1310,
                                1340, 1527, 1534, 1556, 5231, 5232};
constexpr DWORD kIcons[] = {1199, 1205, 1508, 1531};
constexpr DWORD kDeviceOptions[] = {1187, 1310};
constexpr DWORD kModelPictureControl = 1217;
constexpr DWORD kPaperControl = 1527;
constexpr DWORD kFixedBitmapControl = 5435;
constexpr WORD kFixedBitmap = 226;

template <std::size_t N>
bool among(const DWORD (&ids)[N], DWORD id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

constexpr WORD kItem267 = 267;
constexpr WORD kItem322 = 322;
constexpr WORD kItem437 = 437;
constexpr WORD kItemFlag1291 = 1291;

void set_icons(HWND page) {
  UiSetDat working{};
  // Without working settings the icons stay as they are.
  if (UiGetWorkingSettings(page, &working.settings, &working.device) == 0) return;
  for (DWORD id : kIcons)
    if (GetDlgItem(page, static_cast<int>(id)) != nullptr)
      UiBmpIconSet(UiGetResourceModule(), page, &working, id);
}

// The bitmap id of a static picture: the extra record of its row on the
// page's slot; 0 when the page has no slot or row.
WORD static_bitmap_id(HWND page, DWORD controlId) {
  // The page writes its slot through the pointer. If it does not answer the message, -1 remains
  // and the range check below gives 0.
  LONG slot = -1;
  SendMessageW(page, UIM_QUERY_SLOT, 0, reinterpret_cast<LPARAM>(&slot));
  if (slot < 0 || slot > kUiLastSlot) return 0;
  const UiCtrlRow* row = UiCtrTblFindRow(page, slot, controlId);
  const auto* id = row != nullptr ? static_cast<const DWORD*>(UiCtrTblGetExtra(row)) : nullptr;
  // A larger number is refused, not cut to 16 bits: 0x10005 would otherwise load bitmap 5.
  return id != nullptr && *id <= 0xFFFF ? static_cast<WORD>(*id) : 0;
}

struct Painting {
  WORD result = kUiBmpFailure;
  BOOL offscreen = FALSE;  // also the fill and the transparency
  DWORD mode = kUiBmpBackSnapshot;
};

Painting build_picture(HINSTANCE module, HWND control, HWND page, DWORD id, const UiSetDat* working,
                       PreviewBitmapItem** list, HPALETTE* palette) {
  // Three kinds of picture keep the snapshot background together with `offscreen`: static bitmaps,
  // device options and 5435. They are the same controls for which PreviewWndProc takes a snapshot
  // at WM_ERASEBKGND, so both places must change together. 1285, 5231, 5232 and 1282 leave
  // `offscreen` off and are copied straight to the control, without fill or transparency.
  Painting p;
  if (among(kStaticBitmaps, id)) {
    const WORD bitmap = static_bitmap_id(page, id);
    if (bitmap != 0) p.result = UiBmpLoadList(module, page, id, bitmap, list, palette);
    p.offscreen = TRUE;
  } else if (among(kLayouts, id)) {
    p.result = UiBmpLayBuildPicture(module, page, id, working, list);
    p.offscreen = TRUE;
    p.mode = kUiBmpBackPattern;
  } else if (id == 1285) {
    p.result = UiBmpGrpColorPicture(module, control, id, working, list, palette);
  } else if (id == 5231) {
    p.result = UiBmpGrpPlusColorPicture(module, control, id, working, list, palette);
  } else if (id == 5232) {
    p.result = UiBmpGrpPlusLevelPicture(module, control, id, working, list, palette);
  } else if (id == 1282) {
    // The counterpart, UiBmpLccRelease, is called by PreviewWndProc once the drawing is over, also
    // when this call or the builder fails.
    p.result = UiBmpLccPrepare(module, page);
    if (p.result == kUiBmpOk)
      p.result = UiBmpLccBuildPicture(module, control, page, id, working, list, palette);
  } else if (among(kDeviceOptions, id)) {
    p.result = UiBmpHwBuildPicture(control, page, id, working, list);
    p.offscreen = TRUE;
  } else if (id == kModelPictureControl) {
    p.result = UiBmpModelPicture(module, page, control, id, UiGetPageData(page), list, palette);
    p.offscreen = TRUE;
    p.mode = kUiBmpBackButtonFace;
  } else if (id == kPaperControl) {
    p.result = UiBmpPaperPicture(working, list);
    p.offscreen = TRUE;
    p.mode = kUiBmpBackPattern;
  } else if (id == kFixedBitmapControl) {
    p.result = UiBmpLoadList(module, page, id, kFixedBitmap, list, palette);
    p.offscreen = TRUE;
  }
  return p;
}

}  // namespace

WORD UiBmpSnapshot(HWND control, LONG eraseFlag, LONG value) {
  HWND page = GetParent(control);
  const DWORD id = static_cast<DWORD>(GetDlgCtrlID(control));
  if (control == nullptr || UiGetPageData(page) == nullptr) return kUiBmpFailure;
  // An existing snapshot is kept and counts as success. To get a fresh one, the node must be
  // removed first, as the WM_ERASEBKGND branch does.
  if (UiDataFindCtrlNode(page, id) != nullptr) return kUiBmpOk;
  RECT rect{};
  if (!GetClientRect(control, &rect) || rect.right <= 0 || rect.bottom <= 0) return kUiBmpFailure;
  HDC screen = GetDC(control);
  if (screen == nullptr) return kUiBmpFailure;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rect.right, rect.bottom);
  bool copied = false;
  if (bitmap != nullptr) {
    HDC memory = CreateCompatibleDC(screen);
    if (memory != nullptr) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      // This copies whatever the control shows at the moment, so the call must come before the
      // picture is painted, or the picture would end up in its own background.
      copied = old != nullptr &&
               BitBlt(memory, 0, 0, rect.right, rect.bottom, screen, 0, 0, SRCCOPY) != FALSE;
      if (old != nullptr) SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  ReleaseDC(control, screen);
  // When the node is added it takes the bitmap over; on any failure the bitmap is still owned here
  // and is deleted. By now it is out of the memory context, so the deletion can succeed.
  if (!copied || UiDataAddCtrlNode(page, id, bitmap, nullptr, eraseFlag, value) == 0) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return kUiBmpFailure;
  }
  return kUiBmpOk;
}

void UiBmpInvalidate(HWND page, DWORD controlId) {
  HWND control = GetDlgItem(page, static_cast<int>(controlId));
  if (control == nullptr) return;
  if (UiGdiNode* node = UiDataFindCtrlNode(page, controlId)) {
    // value1 is a request that counts once: it moves to value2, where the WM_ERASEBKGND branch
    // reads it, and is cleared. A second call without a new request finds 0 and repaints the
    // control alone.
    const LONG erase = node->value1;
    node->value2 = erase;
    node->value1 = 0;
    if (erase != 0) {
      RECT rect{};
      GetWindowRect(control, &rect);
      // The window rectangle is in screen coordinates; its two corners are mapped to the page,
      // whose background under the control is to be erased and painted again.
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
      InvalidateRect(page, &rect, TRUE);
      return;
    }
  }
  // Without erasing, the control gets no WM_ERASEBKGND, and an existing snapshot stays in use.
  InvalidateRect(control, nullptr, FALSE);
}

WORD UiBmpLoadList(HINSTANCE module, HWND page, DWORD controlId, WORD bitmapId,
                   PreviewBitmapItem** list, HPALETTE* paletteSlot) {
  (void)controlId;
  if (list == nullptr) return kUiBmpFailure;
  *list = nullptr;
  HBITMAP bitmap = nullptr;
  // All loading errors become one code. A palette made before the failure stays in the slot, and
  // the caller still has to delete it.
  if (UiBmpLoad(module, page, bitmapId, paletteSlot, &bitmap) != kUiBmpOk) return kUiBmpFailure;
  return UiBmpOneItemList(bitmap, list);
}

WORD UiBmpModelPicture(HINSTANCE module, HWND page, HWND control, DWORD controlId,
                       const UiDocument* document, PreviewBitmapItem** list,
                       HPALETTE* paletteSlot) {
  (void)page;
  (void)controlId;
  if (list == nullptr) return kUiBmpMissingArgument;
  *list = nullptr;
  if (control == nullptr || document == nullptr || document->instance == nullptr)
    return kUiBmpMissingArgument;
  DWORD bytes = 0;
  BYTE* dib = DAccessGetModelPicture(document->instance->model, document->instance->common, nullptr,
                                     nullptr, &bytes);
  if (dib == nullptr) return kUiBmpFailure;
  HBITMAP bitmap = nullptr;
  const WORD made = UiBmpFromDib(module, control, reinterpret_cast<const BITMAPINFOHEADER*>(dib),
                                 bytes, paletteSlot, &bitmap);
  // The device bitmap holds its own pixels, so the DIB buffer can go at once, whether or not the
  // conversion worked.
  PSMEM_FREE(dib);
  // Only a shortage of memory keeps its code; the other results are reported as a general failure.
  if (made != kUiBmpOk) return made == kUiBmpNoMemory ? kUiBmpNoMemory : kUiBmpFailure;
  return UiBmpOneItemList(bitmap, list);
}

WORD UiBmpPaperPicture(const UiSetDat* working, PreviewBitmapItem** list) {
  if (list != nullptr) *list = nullptr;
  if (working != nullptr && UiSetDatValid(working)) {
    LONG value = 0;
    for (WORD item : {WORD{7}, WORD{328}, WORD{8}}) UiBmpReadValue(working, item, &value);
  }
  return kUiBmpReadFailure;
}

LONG UiBmpIconId(DWORD controlId, LONG item437, LONG item267, BOOL flag1291, LONG item322) {
  // Icons of item 267 (rows 0-8) for control 1199 (columns A, B) and 1205.
  static constexpr LONG kRows[9] = {0, 1, 2, 1, 2, 3, 4, 4, 3};
  static constexpr LONG kIcons1199[5][2] = {
      {358, 1000}, {359, 999}, {360, 997}, {361, 996}, {362, 998}};
  static constexpr LONG kIcons1205[5][2] = {
      {363, 368}, {364, 369}, {365, 370}, {366, 372}, {367, 371}};
  switch (controlId) {
    case 1199:
    case 1205: {
      if (item267 < 0 || item267 > 8) return -1;
      // The same item437 can mean different columns. With item437 = 2 and item267 = 5 the row is
      // 3; control 1199 takes column B and icon 996, control 1205 takes column A and icon 366.
      const bool columnB =
          controlId == 1199 ? (item437 == 2 || item437 == 3) : (item437 == 1 || item437 == 3);
      const LONG row = kRows[item267];
      return (controlId == 1199 ? kIcons1199 : kIcons1205)[row][columnB ? 1 : 0];
    }
    case 1508:
      // Only zero or non-zero matters for both inputs: flag set and item322 = 0 gives 804 here and
      // 808 for control 1531.
      return flag1291 ? (item322 != 0 ? 803 : 804) : (item322 != 0 ? 805 : 806);
    case 1531:
      return flag1291 ? (item322 != 0 ? 802 : 808) : (item322 != 0 ? 801 : 807);
    default:
      return -1;
  }
}

WORD UiBmpIconSet(HINSTANCE module, HWND page, const UiSetDat* working, DWORD controlId) {
  if (working == nullptr || !UiSetDatValid(working)) return kUiBmpReadFailure;
  // The two values change meaning with the control: items 437 and 267 for 1199 and 1205, otherwise
  // item 1291 and item 322. Both are read before the control is touched, so a failed read leaves
  // its present icon.
  LONG a = 0;
  LONG b = 0;
  if (controlId == 1199 || controlId == 1205) {
    if (!UiBmpReadValue(working, kItem437, &a) || !UiBmpReadValue(working, kItem267, &b))
      return kUiBmpReadFailure;
  } else if (!UiBmpReadValue(working, kItemFlag1291, &a) ||
             !UiBmpReadValue(working, kItem322, &b)) {
    return kUiBmpReadFailure;
  }
  const bool iconsOf267 = controlId == 1199 || controlId == 1205;
  const LONG id =
      iconsOf267 ? UiBmpIconId(controlId, a, b, FALSE, 0) : UiBmpIconId(controlId, 0, 0, a != 0, b);
  if (id < 0) return kUiBmpMissingArgument;
  // With LR_SHARED the system owns the icon and gives the same handle for repeated loads. It must
  // not be destroyed here, and the previous icon that STM_SETICON answers can be ignored.
  HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), IMAGE_ICON, 0, 0,
                           LR_DEFAULTSIZE | LR_SHARED);
  if (icon == nullptr) return kUiBmpMissingResource;
  SendDlgItemMessageW(page, static_cast<int>(controlId), STM_SETICON,
                      reinterpret_cast<WPARAM>(icon), 0);
  return kUiBmpOk;
}

LONG_PTR PreviewControlHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra) {
  (void)wParam;
  (void)extra;
  if (row == nullptr) row = UiCtxGetRow(context);
  HWND page = UiCtxGetWindow(context);
  if (row == nullptr || page == nullptr) return 0;
  const DWORD id = row->controlId;
  if (message == WM_INITDIALOG) {
    HWND control = among(kSubclassed, id) ? GetDlgItem(page, static_cast<int>(id)) : nullptr;
    UiDocument* document = UiGetPageData(page);
    if (control != nullptr && document != nullptr) {
      const LONG_PTR own = GetWindowLongPtrW(control, GWLP_WNDPROC);
      // A control that is already subclassed must be skipped: storing PreviewWndProc as the kept
      // procedure would make it call itself without end.
      if (own != reinterpret_cast<LONG_PTR>(&PreviewWndProc)) {
        // One procedure is kept for the whole document, that of the first control. The others are
        // passed on to it too, so all subclassed controls need the same original procedure.
        if (document->pictureProc == 0) document->pictureProc = own;
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewWndProc));
      }
    }
    return 0;
  }
  const bool setActive = message == WM_NOTIFY && lParam != 0 &&
                         reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE;
  if (setActive) {
    if (among(kIcons, id)) set_icons(page);
    // The request makes the following UiBmpInvalidate erase the page under the control, which
    // leads to a new background when the page is shown again. Before the first snapshot there is
    // no node, and only the control is repainted.
    if (id == 1187)
      if (UiGdiNode* node = UiDataFindCtrlNode(page, id)) node->value1 = 1;
    if (id == 1186 || id == 1187) UiBmpInvalidate(page, id);
  } else if (message == UIM_REFRESH) {
    if (among(kRefreshed, id)) UiBmpInvalidate(page, id);
    if (among(kIcons, id)) set_icons(page);
  }
  return 0;
}

LRESULT PreviewWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page = GetParent(control);
  const UiDocument* document = UiGetPageData(page);
  const auto kept =
      reinterpret_cast<WNDPROC>(document != nullptr ? document->pictureProc : LONG_PTR{0});
  auto pass_on = [&]() {
    return kept != nullptr ? CallWindowProcW(kept, control, message, wParam, lParam)
                           : DefWindowProcW(control, message, wParam, lParam);
  };
  const DWORD id = static_cast<DWORD>(GetDlgCtrlID(control));
  if (message == WM_ERASEBKGND) {
    const UiGdiNode* node = UiDataFindCtrlNode(page, id);
    LONG erase = 0;
    // The flag is worked out before the node is removed, as the pointer is not valid afterwards.
    // value2 = 1, left by UiBmpInvalidate, gives 0; value2 = 0 gives 1. At the first erase there
    // is no node and the flag stays 0.
    if (among(kDeviceOptions, id) && node != nullptr) {
      erase = node->value2 == 0 ? 1 : 0;
    } else if (!among(kStaticBitmaps, id) && id != kFixedBitmapControl &&
               !among(kDeviceOptions, id)) {
      // Answering 1 without drawing tells the system that the erasing is done; the old content
      // stays until the picture covers it.
      return 1;
    }
    UiDataRemoveCtrlNode(page, id);
    UiBmpSnapshot(control, erase, 0);
    return 1;
  }
  if (message != WM_PAINT) return pass_on();

  PAINTSTRUCT paint{};
  // BeginPaint comes before the settings are checked, because it validates the update region.
  // Returning without it would bring WM_PAINT back again and again.
  BeginPaint(control, &paint);
  UiSetDat working{};
  if (UiGetWorkingSettings(page, &working.settings, &working.device) == 0) {
    EndPaint(control, &paint);
    return 0;
  }
  HINSTANCE module = UiGetResourceModule();
  PreviewBitmapItem* list = nullptr;
  HPALETTE palette = nullptr;
  const Painting p = build_picture(module, control, page, id, &working, &list, &palette);
  if (p.result == kUiBmpOk && list != nullptr) {
    // `offscreen` is passed twice, since it also decides about the background fill. The drawing
    // uses a context of its own for the whole client area, not the clipped one in `paint`.
    UiBmpDrawControl(module, control, list, palette, p.offscreen, p.offscreen, p.mode);
    // The version dialog's texts go over its model picture.
    if (id == kModelPictureControl) UiDspVerDrawText(paint.hdc, page, document);
  }
  // The cleanup also runs after a failed build: a palette may have been made before the error, and
  // UiBmpFreeList accepts null. The drawing has already taken the palette out of its context.
  if (palette != nullptr) DeleteObject(palette);
  UiBmpFreeList(list);
  if (id == 1282) UiBmpLccRelease(page);
  EndPaint(control, &paint);
  // The kept procedure sees WM_PAINT after EndPaint, when the update region is already empty, so
  // painting through its own BeginPaint does not cover the picture.
  return pass_on();
}
