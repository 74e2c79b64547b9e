// The Stamp page (slot 3): the printer's two stamps, each with its switch,
// number, colour, optional label and date form. Both groups are ordinary
// rows; one page-level row hides the template's controls that the model
// does not have.
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"

using namespace ui_pages;

namespace {

// Supplies the rows, the dialog procedure and one page handler for slot 3. StampPageProc passes
// each message on with the slot number, and the lookup in UiPageTables.cpp returns kUiStampRows
// for that slot. Rows that name a control describe it as plain data and have no handler of their
// own. The first row names no control and leads to UiDspFtsStampPageHandler, which keeps no state
// and reads the model code afresh at each call.
constexpr WORD kItemModelCode = 4625;

// kLabelClass takes bare pointers to this array and the next, without a length, so the {0, 0}
// entry has to stay last in both.
constexpr UiComByteRange kLabelSingles[] = {{0x20, 0x7E}, {0xA1, 0xDF}, {0, 0}};
constexpr UiComPairRange kLabelPairs[] = {{0x8140, 0xFCFC}, {0, 0}};
constexpr UiCharClass kLabelClass = {kLabelSingles, kLabelPairs, nullptr, nullptr, 5334};
constexpr BYTE kCheckAll = kUiEditCheckKillActive | kUiEditCheckQuery;
constexpr UiEditSpec kLabelSpec = {kUiEditLiveText | kUiEditLenient, 12, &kLabelClass, nullptr,
                                   kCheckAll};
constexpr UiEditSpec kStampNumberSpec = {kUiEditNumeric, 2, nullptr, &kNoDecimals, kCheckAll};
// Rows pass the address of this pointer, not of the spec itself. Handlers receive the extra as
// const void*, so the compiler cannot notice a row that passes &kLabelSpec by mistake.
constexpr const UiEditSpec* kLabelEdit = &kLabelSpec;
constexpr const UiEditSpec* kStampNumberEdit = &kStampNumberSpec;

constexpr UiCtrlItemRef k454[] = {{454, kChecked}};
constexpr UiCtrlItemRef k457[] = {{457, kChecked}};
constexpr UiCtrlItemRef k455[] = {{455, kChecked}};
constexpr UiCtrlItemRef k1339[] = {{1339, kChecked}};
constexpr UiCtrlItemRef k456[] = {{456, kChecked}};
constexpr UiCtrlItemRef k460[] = {{460, kChecked}};
constexpr UiCtrlItemRef k481[] = {{481, kChecked}};
constexpr UiCtrlItemRef k467[] = {{467, kChecked}};
constexpr UiCtrlItemRef k468[] = {{468, kChecked}};
constexpr UiCtrlItemRef k469[] = {{469, kChecked}};
constexpr UiCtrlItemRef k1344[] = {{1344, kChecked}};
constexpr UiCtrlItemRef k470[] = {{470, kChecked}};
constexpr UiCtrlItemRef k471[] = {{471, kChecked}};
constexpr UiCtrlItemRef k482[] = {{482, kChecked}};

}  // namespace

// The edit, spin and text rows of a stamp number share one item: 5342, 5343 and 5341 all use 457,
// and 5369, 5370 and 5368 all use 468. Change the item for the three together.
const UiCtrlRow kUiStampRows[] = {
    Row(kUiNoControl, 0, nullptr, UICT_CUSTOM, UiDspFtsStampPageHandler, nullptr),
    // Stamp 1.
    LabelRow(5328, 1, k454, UICT_COMBO_BOX, nullptr, &kValueList, 5327, 403),
    Row(5342, 1, k457, UICT_EDIT, nullptr, &kStampNumberEdit),
    LabelRow(5343, 1, k457, UICT_SPIN, nullptr, &kSpinPlain, 5341, 405),
    Row(5341, 1, k457, UICT_TEXT, nullptr, &kStateText),
    LabelRow(5330, 1, k455, UICT_COMBO_BOX, nullptr, &kValueList, 5329, 421),
    LabelRow(5331, 1, k1339, UICT_CHECK_BOX, nullptr, nullptr, 5331, 416),
    LabelRow(5332, 1, k456, UICT_EDIT, nullptr, &kLabelEdit, 5333, 408),
    LabelRow(5353, 1, k460, UICT_COMBO_BOX, nullptr, &kValueList, 5352, 409),
    LabelRow(5441, 1, k481, UICT_COMBO_BOX, nullptr, &kValueList, 5440, 404),
    // Stamp 2: the same rows over its own items.
    LabelRow(5362, 1, k467, UICT_COMBO_BOX, nullptr, &kValueList, 5361, 410),
    Row(5369, 1, k468, UICT_EDIT, nullptr, &kStampNumberEdit),
    LabelRow(5370, 1, k468, UICT_SPIN, nullptr, &kSpinPlain, 5368, 415),
    Row(5368, 1, k468, UICT_TEXT, nullptr, &kStateText),
    LabelRow(5364, 1, k469, UICT_COMBO_BOX, nullptr, &kValueList, 5363, 407),
    LabelRow(5365, 1, k1344, UICT_CHECK_BOX, nullptr, nullptr, 5365, 411),
    LabelRow(5367, 1, k470, UICT_EDIT, nullptr, &kLabelEdit, 5366, 413),
    LabelRow(5372, 1, k471, UICT_COMBO_BOX, nullptr, &kValueList, 5371, 406),
    LabelRow(5443, 1, k482, UICT_COMBO_BOX, nullptr, &kValueList, 5442, 462),
};
// UiPageTables.cpp hands out the table with this constant as its length, so a row added without
// raising the constant stops the build.
static_assert(std::size(kUiStampRows) == kUiStampRowCount);

INT_PTR StampPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 3, kUiPageProperty);
}

LONG_PTR UiDspFtsStampPageHandler(UiCtrlContext* context, UINT, WPARAM, LPARAM, const UiCtrlRow*,
                                  const void*) {
  void* settings = nullptr;
  void* device = nullptr;
  // The null test has to come first, because the calls after it use the context.
  if (context == nullptr || UiCtxGetSettings(context, &settings, &device) == 0 ||
      settings == nullptr)
    return 0;
  LONG model = 0;
  // When the model code cannot be read, neither set of controls is hidden.
  if (!ReadNumber(context, kItemModelCode, &model)) return 0;
  // Control 5326 belongs to the models without the second stamp's extra
  // controls 5376 and 5377, and the other way round.
  if (model == 2824 || model == 2826) {
    // Code 2824 hides 5326 and leaves 5376 and 5377 alone; code 2825 does the reverse. Nothing
    // here shows a control again.
    UiCtrlShowByState(ControlOf(context, 5326), kUiStateHidden);
  } else {
    UiCtrlShowByState(ControlOf(context, 5376), kUiStateHidden);
    UiCtrlShowByState(ControlOf(context, 5377), kUiStateHidden);
  }
  return 0;
}
