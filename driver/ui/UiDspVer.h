// The version dialog (page slot 8, template 510): the model picture of the
// driver data file, the dialog fitted to the picture's size, with the
// model's header texts and the driver's version line drawn over it in white.
#pragma once

#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMsg.h"
#include "platform/win/win_types.h"

struct DddInstance;

// Controls of the dialog.
inline constexpr int kUiVerPicture = 1217;
inline constexpr int kUiVerText1 = 5150;
inline constexpr int kUiVerText2 = 1792;
inline constexpr int kUiVerFrame = 5151;
inline constexpr int kUiVerButton = 1353;
inline constexpr int kUiVerOk = 1092;
inline constexpr LONG kUiVerSlot = 8;
inline constexpr WORD kUiVerTemplate = 510;

// The driver's version, shown whatever the driver data file says.
inline constexpr LONG kUiVersionNumbers[3] = {1, 8, 8};
inline constexpr int kUiVerTextChars = 128;

INT_PTR VersionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_INITDIALOG of the version dialog: the common sub-dialog start, then
// the dialog and its controls fitted to the model picture (left at the
// template size without one), then the summary.
LONG_PTR VersionDlgOnInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiMsgPage* pageInfo, UiMsgRows* rows);
// Text 1: header string 32, the version line and string 5218; text 2:
// header string 33. 1 with two new tracked texts, 0 (both null) when a
// string is missing.
int UiDspVerGetTexts(HWND window, DddInstance* instance, WCHAR** text1, WCHAR** text2);
// The two texts, one line each, as the window text of the hidden control
// 5151, and each as the window text of the control it is drawn in (5150,
// 1792), for readers of the dialog's texts. 1, or 0.
int UiDspVerSetSummary(HWND dialog, UiCtrlContext* context);
// Draws text 1 into control 5150 and text 2 into control 1792, white on
// the picture. 1, or 0 when a window, the document or a text is missing.
int UiDspVerDrawText(HDC dc, HWND dialog, const UiDocument* document);
// Deletes the two version fonts (the dialog's WM_DESTROY).
void UiDspVerFreeFonts();
