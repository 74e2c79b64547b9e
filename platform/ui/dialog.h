// Dialogs made from templates (dialog_template.h): DialogBoxParamW (modal,
// driven by the user agent until EndDialog), CreateDialogParamW (modeless),
// the dialog manager's keys (Tab over visible, enabled WS_TABSTOP controls in
// template order, Enter for the default button or IDOK, Escape for
// IDCANCEL) and the item calls. Dialog units map to pixels on a fixed base: 4
// horizontal units are 6 pixels, 8 vertical units 13 pixels.
#pragma once

#include "platform/modules/resource_file.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

// -1 (nothing shown) when the template is missing or malformed, or a control
// cannot be made; otherwise the EndDialog value.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();

namespace platform {

// Loads template `name` (a MAKEINTRESOURCE id) of a resource module and gives
// its id; false with ERROR_RESOURCE_NAME_NOT_FOUND (or the module's error)
// when it is missing, ERROR_INVALID_DATA when it is malformed.
bool load_dialog_template(HINSTANCE instance, LPCWSTR name, DialogTemplate* dialog, int* id);
// Makes a dialog from a template (what CreateDialogParamW does after loading
// it); null when a control cannot be made. `template_id` is kept for the user
// agent's scripts.
HWND create_dialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                   LPARAM param, int template_id, bool modal);
// Runs a made modal dialog to its end (the user agent's steps, then the
// default button) and destroys it; answers the EndDialog value.
INT_PTR run_modal_dialog(HWND dialog, HWND owner);
// The dialog manager's answer to a key pressed in the dialog.
void dialog_key(HWND dialog, UINT vk, bool shift = false);
// The up-down control that Up and Down step while `control` has the focus:
// one with arrow keys whose buddy it is, or that up-down itself; null for
// none.
HWND arrow_key_spin(HWND control);
// Moves the focus to a control as the dialog manager does (an edit gets its
// whole text selected).
void focus_dialog_control(HWND control);
// The control a static label's underlined letter moves the focus to: the
// first control after the label among its siblings that is neither a static
// nor a group box (the control the label names); null for none.
HWND label_target(HWND label);
bool dialog_ended(HWND dialog);
int dialog_template_id(HWND dialog);

}  // namespace platform
