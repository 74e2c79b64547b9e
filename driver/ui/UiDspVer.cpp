/*
 * Fills, sizes and paints the version dialog. On opening, the general sub-sheet set-up runs first,
 * then the model's picture decides the window size and control positions, and last the texts are
 * stored as window texts. Drawing builds the same two strings again and paints them in white with
 * the fonts in g_fonts, which are shared by the whole file, made when first needed and released on
 * WM_DESTROY. Text and picture buffers are PsMem memory and are freed after use; only the strings
 * from UiDspVerGetTexts pass to its caller.
 */
#include "driver/ui/UiDspVer.h"

#include <cstdlib>
#include <cwchar>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/system/critical_section.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

constexpr unsigned kModelField = 32;
constexpr unsigned kNoteField = 33;
constexpr UINT kStringVersion = 5156;
constexpr UINT kStringCopyright = 5218;
// One row for each font: the string with the face name, then the string with the size in points.
constexpr UINT kFontStrings[2][2] = {{5154, 5155}, {5438, 5439}};
constexpr int kTemplatePoints = 9;
constexpr int kPointsPerInch = 72;
constexpr COLORREF kWhite = 0xFFFFFF;

// The two fonts of the version texts: made at the first paint, kept until
// the dialog goes.
HFONT g_fonts[2] = {nullptr, nullptr};

// Returns the string of a header field, which the caller frees with PSMEM_FREE, or null without an
// instance or when the read fails.
WCHAR* HeaderText(DddInstance* instance, unsigned field) {
  DddWideText text{};
  if (instance == nullptr || DAccessReadHeaderString(instance->model, field, 0, &text) != 0)
    return nullptr;
  return text.text;
}

// Makes the fonts that are missing for the device context's resolution.
void MakeFonts(HDC dc) {
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  HINSTANCE module = UiGetResourceModule();
  for (int i = 0; i < 2; ++i) {
    // A font that exists is kept, so it stays at the resolution it was made for until
    // UiDspVerFreeFonts runs.
    if (g_fonts[i] != nullptr) continue;
    LOGFONTW font{};
    // A negative height asks for the character height without the internal leading. Nine points at
    // 96 dpi give -12; this stays when the size string is missing or has no leading digits.
    font.lfHeight = -MulDiv(kTemplatePoints, dpi, kPointsPerInch);
    WCHAR face[LF_FACESIZE] = {};
    if (module != nullptr && LoadStringW(module, kFontStrings[i][0], face, LF_FACESIZE) > 0) {
      for (std::size_t k = 0; k < LF_FACESIZE; ++k) font.lfFaceName[k] = face[k];
    }
    WCHAR size[16] = {};
    if (module != nullptr && LoadStringW(module, kFontStrings[i][1], size, 16) > 0) {
      int points = 0;
      // Reads leading digits only, and the limit keeps the number small: "12 pt" gives 12, and
      // "12345" stops at 1234.
      for (const WCHAR* p = size; *p >= u'0' && *p <= u'9' && points < 1000; ++p)
        points = points * 10 + (*p - u'0');
      if (points > 0) font.lfHeight = -MulDiv(points, dpi, kPointsPerInch);
    }
    g_fonts[i] = CreateFontIndirectW(&font);
  }
}

// Draws straight into the control's own device context. With a null font the context keeps the
// font it has.
void DrawInto(HWND control, HFONT font, const WCHAR* text, UINT format) {
  if (control == nullptr || text == nullptr) return;
  HDC dc = GetDC(control);
  if (dc == nullptr) return;
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, kWhite);
  SetBkMode(dc, TRANSPARENT);
  RECT client{};
  GetClientRect(control, &client);
  DrawTextW(dc, text, -1, &client, format);
  // The old font goes back before the release, because a font still selected into a device context
  // must not be deleted.
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(control, dc);
}

// A control's rectangle in the dialog's client coordinates.
RECT RectIn(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Moves a control by an offset and keeps its size; an id the dialog lacks is skipped.
void MoveBy(HWND dialog, int id, int dx, int dy) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  const RECT r = RectIn(dialog, control);
  SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

LONG_PTR FreeFontsOnDestroy(HWND, UINT, WPARAM, LPARAM, const UiMsgPage*, UiMsgRows*) {
  UiDspVerFreeFonts();
  return 0;
}

}  // namespace

void UiDspVerFreeFonts() {
  for (HFONT& font : g_fonts) {
    if (font != nullptr) DeleteObject(font);
    // Cleared after deletion, so a second call does nothing and the next draw makes new fonts.
    font = nullptr;
  }
}

// Gives both texts or neither: on 0 both outputs are null, provided both pointers were given. The
// window is not used.
int UiDspVerGetTexts(HWND, DddInstance* instance, WCHAR** text1, WCHAR** text2) {
  if (text1 == nullptr || text2 == nullptr) return 0;
  *text1 = nullptr;
  *text2 = nullptr;
  WCHAR* model = HeaderText(instance, kModelField);
  WCHAR* note = HeaderText(instance, kNoteField);
  WCHAR* version = nullptr;
  WCHAR copyright[kUiVerTextChars] = {};
  HINSTANCE module = UiGetResourceModule();
  int ok = 0;
  // The conditions run in order, so the version string is made only once the other parts are
  // there. Whatever was obtained before a failure is freed at the end.
  if (model != nullptr && note != nullptr && module != nullptr &&
      LoadStringW(module, kStringCopyright, copyright, kUiVerTextChars) > 0 &&
      UiComLoadFormat(&version, kUiVerTextChars, kStringVersion,
                      {kUiVersionNumbers[0], kUiVersionNumbers[1], kUiVersionNumbers[2]})) {
    *text1 = UiComFormatText(u"%s\n%s %s", kUiVerTextChars, {model, version, copyright});
    *text2 = UiComFormatText(u"%s", kUiVerTextChars, {note});
    ok = *text1 != nullptr && *text2 != nullptr ? 1 : 0;
    // One of the two may have been made, so it is freed here and the caller never has to clean up
    // after a 0.
    if (!ok) {
      if (*text1 != nullptr) PSMEM_FREE(*text1);
      if (*text2 != nullptr) PSMEM_FREE(*text2);
      *text1 = *text2 = nullptr;
    }
  }
  if (version != nullptr) PSMEM_FREE(version);
  if (model != nullptr) PSMEM_FREE(model);
  if (note != nullptr) PSMEM_FREE(note);
  return ok;
}

int UiDspVerSetSummary(HWND dialog, UiCtrlContext* context) {
  HWND frame = GetDlgItem(dialog, kUiVerFrame);
  // A given context decides the instance, even when it holds null; the dialog's own data is asked
  // only without a context.
  DddInstance* instance = context != nullptr ? context->instance : UiDataGetDdd(dialog);
  WCHAR* text1 = nullptr;
  WCHAR* text2 = nullptr;
  if (frame == nullptr || !UiDspVerGetTexts(dialog, instance, &text1, &text2)) return 0;
  // Room for both texts at their limit, the line break between them and one more character.
  WCHAR* summary = UiComFormatText(u"%s\n%s", 2 * kUiVerTextChars + 2, {text1, text2});
  if (summary != nullptr) SetWindowTextW(frame, summary);
  // The controls the texts are drawn in carry them too, as their text.
  if (HWND first = GetDlgItem(dialog, kUiVerText1)) SetWindowTextW(first, text1);
  if (HWND second = GetDlgItem(dialog, kUiVerText2)) SetWindowTextW(second, text2);
  PSMEM_FREE(text1);
  PSMEM_FREE(text2);
  // The two text controls have their texts by now even if the joined summary could not be made.
  if (summary == nullptr) return 0;
  PSMEM_FREE(summary);
  return 1;
}

// The passed device context only supplies the resolution for the fonts; the drawing uses the
// controls' own contexts.
int UiDspVerDrawText(HDC dc, HWND dialog, const UiDocument* document) {
  if (dc == nullptr || dialog == nullptr || document == nullptr) return 0;
  HWND first = GetDlgItem(dialog, kUiVerText1);
  HWND second = GetDlgItem(dialog, kUiVerText2);
  if (first == nullptr || second == nullptr) return 0;  // not the version dialog
  WCHAR* text1 = nullptr;
  WCHAR* text2 = nullptr;
  if (!UiDspVerGetTexts(dialog, document->instance, &text1, &text2)) return 0;
  if (g_fonts[0] == nullptr || g_fonts[1] == nullptr) MakeFonts(dc);
  // The first text contains a line break, which DT_SINGLELINE would not honour; the second is
  // drawn on one line.
  DrawInto(first, g_fonts[0], text1, DT_WORDBREAK);
  DrawInto(second, g_fonts[1], text2, DT_SINGLELINE);
  PSMEM_FREE(text1);
  PSMEM_FREE(text2);
  return 1;
}

LONG_PTR VersionDlgOnInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiMsgPage* pageInfo, UiMsgRows* rows) {
  // Runs before anything else because the page data read next and the layout below build on the
  // set-up dialog.
  const LONG_PTR answer = UiMsgOnInitSubSheet(page, message, wParam, lParam, pageInfo, rows);
  const UiDocument* document = UiGetPageData(page);
  HWND picture = GetDlgItem(page, kUiVerPicture);
  HWND frame = GetDlgItem(page, kUiVerFrame);
  BYTE* dib = document != nullptr && document->instance != nullptr
                  ? DAccessGetModelPicture(document->instance->model, document->instance->common,
                                           nullptr, nullptr, nullptr)
                  : nullptr;
  if (dib != nullptr && picture != nullptr && frame != nullptr) {
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    const LONG width = header->biWidth;
    const LONG height = std::labs(header->biHeight);
    // Both rectangles and the client area are measured before anything moves, since the offsets
    // refer to the template's layout.
    const RECT pictureRect = RectIn(page, picture);
    const RECT frameRect = RectIn(page, frame);
    RECT client{};
    GetClientRect(page, &client);
    const LONG controlWidth = pictureRect.right - pictureRect.left;
    const LONG controlHeight = pictureRect.bottom - pictureRect.top;
    // Keeps the divisions below away from a zero control size and ignores an empty picture.
    if (width > 0 && height > 0 && controlWidth > 0 && controlHeight > 0) {
      const double sy = static_cast<double>(height) / controlHeight;
      const double sx = static_cast<double>(width) / controlWidth;
      const double s = sy < sx ? sy : sx;
      // The dialog becomes as wide as the picture, and the summary line's bottom edge lands on the
      // picture's height. A picture of 440 x 225 with a client width of 300 and a frame bottom of
      // 200 gives dx 140 and dy 25.
      const int dx = static_cast<int>(width - (client.right - client.left));
      const int dy = static_cast<int>(height - frameRect.bottom);
      RECT outer{};
      GetWindowRect(page, &outer);
      // The offsets are added to the outer size, so borders and caption keep their share.
      SetWindowPos(page, nullptr, 0, 0, outer.right - outer.left + dx,
                   outer.bottom - outer.top + dy, SWP_NOMOVE | SWP_NOZORDER);
      SetWindowPos(picture, nullptr, 0, 0, controlWidth + dx, controlHeight + dy,
                   SWP_NOMOVE | SWP_NOZORDER);
      for (int id : {kUiVerText1, kUiVerText2}) {
        HWND control = GetDlgItem(page, id);
        if (control == nullptr) continue;
        const RECT r = RectIn(page, control);
        // Only the position is scaled: with s = 1.5 a left edge at 20 moves to 30, and the size
        // stays.
        SetWindowPos(control, nullptr, static_cast<int>(r.left * s), static_cast<int>(r.top * s), 0,
                     0, SWP_NOSIZE | SWP_NOZORDER);
      }
      for (int id : {kUiVerFrame, kUiVerButton, kUiVerOk}) MoveBy(page, id, dx, dy);
      ShowWindow(frame, SW_HIDE);
    }
  }
  if (dib != nullptr) PSMEM_FREE(dib);
  // Runs with or without a picture, so the summary line has its text even when hidden.
  UiDspVerSetSummary(page, rows != nullptr ? rows->context : nullptr);
  return answer;
}

INT_PTR VersionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgHandler handler = nullptr;
  int found = -1;
  // A message without a handler gets 0, which leaves it to the dialog's default processing.
  if (!UiMsgGetHandler(message, wParam, lParam, kUiPageSubSheet, &handler, &found)) return 0;
  // The set-up and the font release replace the general handlers only for their own entries in the
  // message map, matched against the entry just found.
  UiMsgOverrideHandler(VersionDlgOnInit, UiMsgMapLookup(WM_INITDIALOG, 0), &handler, found);
  UiMsgOverrideHandler(FreeFontsOnDestroy, UiMsgMapLookup(WM_DESTROY, 0), &handler, found);
  return UiMsgDispatch(window, message, wParam, lParam, kUiVerSlot, kUiPageSubSheet, handler);
}
