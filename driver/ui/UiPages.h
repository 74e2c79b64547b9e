// The four pages every document sheet shows (Basic, Tray/Output, Graphics,
// Advanced), the sub-dialogs of the Tray/Output page (slots 10, 14 and 20)
// and the margin and print position dialog (slot 15): their control rows,
// their page procedures and the row handlers of their own. Everything else
// a row does is its control type's behaviour.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// ------------------------------------------------------------ row tables
// The rows of each slot, in table order, and their counts.
extern const UiCtrlRow kUiBasicRows[];
extern const UiCtrlRow kUiTrayOutputRows[];
extern const UiCtrlRow kUiGraphicsRows[];
extern const UiCtrlRow kUiAdvancedRows[];
extern const UiCtrlRow kUiRasterImageRows[];
extern const UiCtrlRow kUiTraySub14Rows[];
extern const UiCtrlRow kUiMarginRows[];
extern const UiCtrlRow kUiTraySub20Rows[];
inline constexpr WORD kUiBasicRowCount = 34;
inline constexpr WORD kUiTrayOutputRowCount = 26;
inline constexpr WORD kUiGraphicsRowCount = 15;
inline constexpr WORD kUiAdvancedRowCount = 7;
inline constexpr WORD kUiRasterImageRowCount = 10;
inline constexpr WORD kUiTraySub14RowCount = 16;
inline constexpr WORD kUiMarginRowCount = 22;
inline constexpr WORD kUiTraySub20RowCount = 11;

// ------------------------------------------------------- page procedures

INT_PTR BasicPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR TrayOutputPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR GraphicsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AdvancedPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RasterImageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR TrayOutputSub14DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR TrayOutputSub20DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR MarginPositionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The secure-print dialog's procedure (slot 22) until its rows come.
INT_PTR SecurePrintDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ------------------------------------------------------------ Basic page

// A paper's extent for the computed zoom: tenths of a millimetre; a height
// of 10000 stands for a paper without a fixed height. `free` marks a custom
// paper or paper 317, whose height counts even then.
inline constexpr LONG kUiEndlessHeight = 10000;
struct UiPaperExtent {
  LONG width;
  LONG height;
  bool free;
};
// The zoom (per mille) that fits `source` onto `target` by their extents:
// 1, or 0 when a source side is 0 or less (no zoom written).
int ZoomForPaperExtents(const UiPaperExtent& source, const UiPaperExtent& target, LONG* zoom);
// The zoom from paper `source` to paper `target`: a fixed target, the
// table of the five standard papers, the list of paper pairs, else the
// papers' extents from the driver data (a custom paper: its slot's size
// less the paper's margins, limited to its largest size). 1 with the
// zoom; 0 when a size cannot be read or is 0 or less.
int ZoomForPapers(const UiCtrlContext* context, WORD source, WORD target, LONG* zoom);

LONG_PTR BasicPaperListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);
LONG_PTR BasicCopiesHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiCtrlRow* row, const void* extra);
LONG_PTR BasicCopiesSpinHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);
LONG_PTR BasicZoomHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra);
LONG_PTR BasicSecurePrintButtonHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                       LPARAM lParam, const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ Tray/Output page

LONG_PTR TrayOutputAutoDialogHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR TrayOutputItemChoiceHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR AdjustGroupHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiCtrlRow* row, const void* extra);
LONG_PTR TrayOutputFeatureRowHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR TrayOutputPaperAllHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR TrayOutputHintHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);
// The string id of the hint text from paper, orientation, item 328 and
// feature bit 0x20; -3 for no text.
LONG TrayOutputHintString(LONG paper, LONG orientation, LONG item328, bool bit20);

// --------------------------------------------------------- Graphics page

LONG_PTR GraphicsDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);
LONG_PTR GraphicsRangeLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);

// --------------------------------------------------------- Advanced page

LONG_PTR AdvancedListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra);
// Shows the scale edit for the selected line (see the page's file).
void AdvancedUpdateScale(UiCtrlContext* context);
LONG_PTR AdvancedValueHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
LONG_PTR AdvancedScaleHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
// The field record of the user-details dialog that the password character
// depends on.
struct UiUserDetailsField {
  DWORD flag;
};
// Sets "*" as the password character of control `controlId` when device
// flag 4660 + (2 for control 5416) + (1 when the field's flag is 0) is on,
// else none. 1, or 0 when the flag cannot be read.
int UserDetailsSetPasswordChar(HWND dialog, const UiUserDetailsField* field, int controlId);
// The same over a settings pair the caller gives (a dialog without a sheet).
int UserDetailsSetPasswordCharIn(HWND dialog, void* settings, void* device,
                                 const UiUserDetailsField* field, int controlId);

// ------------------------------------------- margin and print position

// The icon of picture `controlId`: 0 with the icon, 1 the control has no
// icon, 3 a setting cannot be read, 6 the value list is missing.
int MarginPositionIconChoice(const UiCtrlContext* context, WORD itemId, DWORD controlId,
                             LONG* iconId);
LONG_PTR MarginPositionIconHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR MarginPositionLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra);
