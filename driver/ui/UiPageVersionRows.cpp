// The version information page (slot 9, template 539): the model's name and
// note from the driver data file's header, the driver's version number, and
// the model's read-me document.
#include <array>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiDspVer.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "driver/settings/base/PsMem.h"
#include "platform/text/wsprintf.h"

using namespace ui_pages;

// The picture row passes 24 as the count beside this array, so the bound and that count must
// change together.
extern const UiCtrlItemRef kUiPictureItems[24];

namespace {

constexpr unsigned kModelField = 32;
constexpr unsigned kNoteField = 33;
constexpr int kVersionChars = 32;  // three numbers of at most ten digits each
constexpr UiTextSpec kVersionLabel = {kUiTextString, 444};
constexpr UiCtrlItemRef k36877[] = {{36877, 0}};
// kReadMeButton holds the address of this value, so it has to be an object that outlives the
// table, not a literal.
constexpr LONG kDataDocument = kUiDocumentFromData;
constexpr UiButtonSpec kReadMeButton = {kUiButtonOpenDocument, &kDataDocument};

}  // namespace

// The three handler rows fill their text when the page becomes active; a row with a null handler
// has only its control type and spec to go by.
const UiCtrlRow kUiVersionInfoRows[] = {
    Row(1219, 0, nullptr, UICT_TEXT, VersionRowModelHandler, &kStateText),
    Row(1220, 0, nullptr, UICT_TEXT, VersionRowNumberHandler, &kStateText),
    Row(1223, 0, nullptr, UICT_TEXT, nullptr, &kVersionLabel),
    Row(1221, 0, nullptr, UICT_TEXT, VersionRowModelNoteHandler, &kStateText),
    Row(1644, 1, k36877, UICT_BUTTON, nullptr, &kReadMeButton),
    Row(kUiNoControl, 24, kUiPictureItems, UICT_PICTURE, nullptr, nullptr),
};
// The row count is published separately in the header, so adding or removing a row without
// changing it stops the build here.
static_assert(std::size(kUiVersionInfoRows) == kUiVersionInfoRowCount);

INT_PTR VersionInfoPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ReplacementPageProc(window, message, wParam, lParam);
}

// Numbers 1, 8 and 8 give "1.8.8". A null buffer or one under 32 characters is left untouched, so
// the caller clears it first.
void VersionNumberText(WCHAR* text, int chars) {
  if (text == nullptr || chars < kVersionChars) return;
  wsprintfW(text, u"%d.%d.%d", kUiVersionNumbers[0], kUiVersionNumbers[1],
            kUiVersionNumbers[2]);
}

// A `which` of 2 reads field 33, any other value field 32. The control keeps its text whenever 0
// is returned.
int VersionSetHeaderText(UiCtrlContext* context, const UiCtrlRow* row, int which) {
  if (context == nullptr || row == nullptr || context->instance == nullptr) return 0;
  DddWideText text{};
  const unsigned field = which == 2 ? kNoteField : kModelField;
  // The read returns 0 for success, but a null text still counts as missing.
  if (DAccessReadHeaderString(context->instance->model, field, 0, &text) != 0 ||
      text.text == nullptr)
    return 0;
  SetWindowTextW(ControlOf(context, row->controlId), text.text);
  // Freed only after SetWindowTextW, which makes its own copy for the control.
  PSMEM_FREE(text.text);
  return 1;
}

LONG_PTR VersionRowNumberHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  // PSN_SETACTIVE arrives on each activation, so the text is set again at every visit. The null
  // tests are needed because `row` is dereferenced here.
  if (context != nullptr && row != nullptr && UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    WCHAR text[kVersionChars] = {};
    VersionNumberText(text, kVersionChars);
    SetWindowTextW(ControlOf(context, row->controlId), text);
  }
  // The control type sees every message, including the one just handled, and its answer is the
  // row's.
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR VersionRowModelHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  // No null tests here: VersionSetHeaderText makes them before using either pointer.
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) VersionSetHeaderText(context, row, 1);
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR VersionRowModelNoteHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) VersionSetHeaderText(context, row, 2);
  return RunType(context, message, wParam, lParam, row, extra);
}
