#include "preview/pivlen/PreviewDialogs.h"

#include <cstdio>

#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"

namespace {

// The range check of a dialog's number field: the message, and the field
// focused with its text selected.
void RefuseNumber(HWND dialog, int control, unsigned low, unsigned high) {
  char text[96];
  std::snprintf(text, sizeof text, "Please enter an integer between %u and %u.", low, high);
  MessageBoxW(dialog, platform::utf8_to_utf16(text).c_str(), nullptr, MB_OK);
  HWND edit = GetDlgItem(dialog, control);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

}  // namespace

int CViewDialog::ChoiceFor(int mode, int zoom) {
  if (mode == 2) return 4;
  switch (zoom) {
    case 25: return 0;
    case 50: return 1;
    case 75: return 2;
    case 100: return 3;
    default: return 5;
  }
}

INT_PTR CViewDialog::DoModal() {
  return DialogBoxParamW(resources_, MAKEINTRESOURCEW(kTemplate), parent_, &CViewDialog::Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CViewDialog::Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CViewDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CViewDialog*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    if (self->choice >= 0 && self->choice <= kLastRadio - kFirstRadio)
      CheckRadioButton(dialog, kFirstRadio, kLastRadio, kFirstRadio + self->choice);
    SetDlgItemInt(dialog, kPercentEdit, self->percent, FALSE);
    return TRUE;
  }
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (id == kPercentEdit && code == EN_SETFOCUS) {
    CheckRadioButton(dialog, kFirstRadio, kLastRadio, kLastRadio);
    return TRUE;
  }
  if (id == IDOK) {
    int choice = -1;
    for (int r = kFirstRadio; r <= kLastRadio; ++r)
      if (IsDlgButtonChecked(dialog, r) == BST_CHECKED) choice = r - kFirstRadio;
    BOOL translated = FALSE;
    const unsigned percent = GetDlgItemInt(dialog, kPercentEdit, &translated, FALSE);
    const unsigned high = static_cast<unsigned>(self->max_zoom);
    if (choice == 5 && (!translated || percent < 1 || percent > high)) {
      RefuseNumber(dialog, kPercentEdit, 1, high);
      return TRUE;
    }
    self->choice = choice;
    self->percent = translated ? percent : 0;
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CMakeBmpDlg::DoModal() {
  return DialogBoxParamW(resources_, MAKEINTRESOURCEW(kTemplate), parent_, &CMakeBmpDlg::Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CMakeBmpDlg::Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CMakeBmpDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CMakeBmpDlg*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    SetDlgItemTextW(dialog, kTotalText, self->total_text.substr(0, 32).c_str());
    SetDlgItemInt(dialog, kPageEdit, self->page, FALSE);
    return TRUE;
  }
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  if (id == IDOK) {
    BOOL translated = FALSE;
    const unsigned page = GetDlgItemInt(dialog, kPageEdit, &translated, FALSE);
    if (!translated || page < 1 || page > self->total) {
      RefuseNumber(dialog, kPageEdit, 1, self->total);
      return TRUE;
    }
    self->page = page;
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}
