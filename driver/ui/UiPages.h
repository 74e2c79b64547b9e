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

// ------------------------------------------------------ secure print (22)

struct UiMsgPage;
struct UiMsgRows;
struct UiEditSpec;
extern const UiCtrlRow kUiSecurePrintRows[];
inline constexpr WORD kUiSecurePrintRowCount = 10;
// The common sub-dialog start, then the note of the current mode (the part
// of its value name after the last line break) in control 1555.
LONG_PTR UiDspSecInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiDspSecHeadingHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspSecDeviceFieldHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspSecTextHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspSecPasscodeHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspSecIdHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra);
// true when the identification typed in the row's control is accepted;
// a refused text is told once, and the control shows the setting again.
bool UiDspSecCheckId(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec);
// Turns secure printing off (item 334 = 0) after telling the user: 1 when
// it was turned off, 0 when the message cannot be made (nothing changes).
int UiDspSecTurnOff(UiCtrlContext* context);

// -------------------------------------------------------------- Stamp (3)

extern const UiCtrlRow kUiStampRows[];
inline constexpr WORD kUiStampRowCount = 19;
INT_PTR StampPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The page-level row: hides control 5326 on model codes 2824 and 2826, and
// controls 5376 and 5377 on any other model. Always 0.
LONG_PTR UiDspFtsStampPageHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ Header/Footer (17)

struct StampEntry;
struct DddInstance;
extern const UiCtrlRow kUiHeaderFooterRows[];
inline constexpr WORD kUiHeaderFooterRowCount = 8;
INT_PTR HeaderFooterPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The common page start, then the reconciliation of the settings' entry
// with the store; the common start's answer.
LONG_PTR UiDspStpOnInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiMsgPage* pageInfo, UiMsgRows* rows);
// Makes the store hold the settings' entry with the same contents, asking
// or telling the user as needed. 1 done or nothing to do, 0 failure.
int UiDspStpReconcileStamp(HWND page);
// The nine items of the settings' entry as a stored entry: 1, or 0 when an
// item cannot be read.
int UiDspStpStampFromSettings(HWND page, DddInstance* dataFile, void* settings, void* device,
                              StampEntry* entry);
// Sets the nine items from the stored entry `name` (none: the built-in
// default; mode 2 reads built-in entries only; mode 0 clears name and
// text). 0 ok, -3 the entry cannot be read, -1 an item cannot be set.
int UiDspStpStampToSettings(const WCHAR* name, HWND page, int mode, DddInstance* dataFile,
                            void* settings, void* device);
LONG_PTR UiDspStpPreviewHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);
// Shows the composed line in control 1551: 1, or 0 (the control as it was)
// when a setting cannot be read.
int UiDspStpComposePreview(UiCtrlContext* context);
// The user identification by device item 4615 (0 the job's user name, 1
// item 4609, else item 4638) into `out` of 256 characters. 1, or 0.
int UiDspStpGetUserText(void* settings, void* device, WCHAR* out);

// ------------------------------------------------------ second colour (16)

extern const UiCtrlRow kUiColourRows[];
inline constexpr WORD kUiColourRowCount = 43;
INT_PTR PlusColorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The scroll bar moves item 443 or 444 as item 442 chooses (0 or 1).
LONG_PTR UiDspPboLevelBarHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiCtrlRow* row, const void* extra);
// The level labels: the item's name, the row's mnemonic and string 5234.
LONG_PTR UiDspPboLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
// Paints a colour slot's swatch: the button face while the slot is off or
// the sheet is read only; a colour not chosen yet (-1) becomes the button
// face and is stored so. Always 0.
LONG_PTR UiDspPboSwatchHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);
// The switch item of swatch control 5244 + 3k: 1330 + k; 0 for others.
WORD UiDspPboSwitchItemOf(DWORD controlId);
// Fills the row's control, one pixel in from its edges, with `colour`.
void UiDspPboPaintSwatch(UINT message, HWND page, const UiCtrlRow* row, COLORREF colour);
// The colour button: the system colour dialog over the slot's colour; OK
// stores the choice and re-checks the page. 1 once the dialog was offered,
// 0 when a row refused first.
LONG_PTR UiDspPboChooseColorHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra);
