// The control tables of the 20 page slots that have controls, with their row
// counts and help topics. An inert row belongs to no control, carries no
// items and has a type without a handler, so no message reaches it.
#include <cstdint>

#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtText.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiPages.h"
#include "driver/ui/UiPagesConfig.h"

namespace {

constexpr UiCtrlRow kInertRow = {
    kUiNoControl, 0, nullptr, UICT_CUSTOM, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr};

constexpr UiCtrlRow Row(DWORD controlId, LONG itemCount, const UiCtrlItemRef* items,
                        std::int16_t type, UiCtrlHandler handler, const void* extra) {
  return UiCtrlRow{controlId, itemCount,    items,        type,   handler,
                   extra,     kUiNoControl, kUiNoControl, nullptr};
}

constexpr WORD kChecked = kUiCheckEveryValue | kUiCheckCurrentValue;
constexpr UiTextSpec kStateText = {kUiTextStateOnly, 0};
constexpr LONG kDataDocument = kUiDocumentFromData;
constexpr UiButtonSpec kReadMeButton = {kUiButtonOpenDocument, &kDataDocument};

// Slot 8, the version dialog: the model picture, the two texts drawn over
// it and the model's read-me document.
constexpr UiCtrlRow kVersionRows[] = {
    Row(1217, 0, nullptr, UICT_CUSTOM, PreviewControlHandler, nullptr),
    Row(5150, 0, nullptr, UICT_TEXT, nullptr, &kStateText),
    Row(1792, 0, nullptr, UICT_TEXT, nullptr, &kStateText),
    Row(1353, 0, nullptr, UICT_BUTTON, nullptr, &kReadMeButton),
};

// Slot 21, the output note: the note follows the output settings.
constexpr UiCtrlItemRef kOutputItem[] = {{388, kChecked}};
constexpr UiCtrlRow kOutputNoteRows[] = {
    Row(1572, 1, kOutputItem, UICT_TEXT, UiDspComNoteVisibilityHandler, &kStateText),
    kInertRow,
    kInertRow,
    kInertRow,
    kInertRow,
    kInertRow,
};

constexpr UiCtrlTable Rows(const UiCtrlRow* rows, WORD rowCount, DWORD helpId) {
  return UiCtrlTable{rows, rowCount, helpId, nullptr, 0};
}

struct SlotTable {
  int slot;
  UiCtrlTable table;
};

constexpr SlotTable kSlotTables[] = {
    {0, Rows(kUiBasicRows, kUiBasicRowCount, 1000)},
    {1, Rows(kUiTrayOutputRows, kUiTrayOutputRowCount, 1100)},
    {2, Rows(kUiGraphicsRows, kUiGraphicsRowCount, 1200)},
    {3, Rows(kUiStampRows, kUiStampRowCount, 1600)},
    {4, Rows(kUiAdvancedRows, kUiAdvancedRowCount, 1800)},
    {5, Rows(kUiConfigurationRows, kUiConfigurationRowCount, 1400)},
    {8, Rows(kVersionRows, 4, 2300)},
    {9, Rows(kUiVersionInfoRows, kUiVersionInfoRowCount, kUiNoHelpTopic)},
    {10, Rows(kUiRasterImageRows, kUiRasterImageRowCount, 2400)},
    {14, Rows(kUiTraySub14Rows, kUiTraySub14RowCount, kUiNoHelpTopic)},
    {15, Rows(kUiMarginRows, kUiMarginRowCount, 2000)},
    {16, Rows(kUiColourRows, kUiColourRowCount, 1700)},
    {17, Rows(kUiHeaderFooterRows, kUiHeaderFooterRowCount, 1300)},
    {20, Rows(kUiTraySub20Rows, kUiTraySub20RowCount, kUiNoHelpTopic)},
    {21, Rows(kOutputNoteRows, 6, kUiNoHelpTopic)},
    {22, Rows(kUiSecurePrintRows, kUiSecurePrintRowCount, 2500)},
    {23, Rows(kUiUserDetailsRows, kUiUserDetailsRowCount, 2600)},
    {24, Rows(kUiCustomPaperRows, kUiCustomPaperRowCount, 2800)},
    {25, Rows(kUiPaperOutputRows, kUiPaperOutputRowCount, 2200)},
    {26, Rows(kUiPrintToFileRows, kUiPrintToFileRowCount, 2100)},
};

}  // namespace

const UiCtrlTable* UiCtrTblStaticTable(int slot) {
  for (const SlotTable& t : kSlotTables) {
    if (t.slot == slot) return &t.table;
  }
  return nullptr;
}
