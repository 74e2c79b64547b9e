/*
 * Moves data between the dialog objects and their controls. The procedure in PreviewDialog calls
 * Init once when a dialog opens, and Accept on each OK; a false from Accept keeps the dialog up
 * for another try. The Accept methods here check their numbers before they change a member, so a
 * refused OK or a Cancel leaves the object as it was.
 */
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

// The mode is tested first, so a fitted page that happens to stand at zoom 100 gives 4 and not 3.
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

void CViewDialog::Init(HWND dialog) {
  if (choice >= 0 && choice <= kLastRadio - kFirstRadio)
    CheckRadioButton(dialog, kFirstRadio, kLastRadio, kFirstRadio + choice);
  SetDlgItemInt(dialog, kPercentEdit, percent, FALSE);
}

bool CViewDialog::Accept(HWND dialog) {
  int checked = -1;
  for (int r = kFirstRadio; r <= kLastRadio; ++r)
    if (IsDlgButtonChecked(dialog, r) == BST_CHECKED) checked = r - kFirstRadio;
  BOOL translated = FALSE;
  const unsigned value = GetDlgItemInt(dialog, kPercentEdit, &translated, FALSE);
  const unsigned high = static_cast<unsigned>(max_zoom);
  // The percent is checked only when it is the choice.
  if (checked == 5 && (!translated || value < 1 || value > high)) {
    RefuseNumber(dialog, kPercentEdit, 1, high);
    return false;
  }
  choice = checked;
  // With another choice the field may hold anything: text that is no number gives 0, and a number
  // above max_zoom is kept. The percent is therefore within range only when choice is 5.
  percent = translated ? value : 0;
  return true;
}

void CViewDialog::OnCommand(HWND dialog, int id, WORD code) {
  // Focusing the percent chooses "Specified zoom".
  if (id == kPercentEdit && code == EN_SETFOCUS)
    CheckRadioButton(dialog, kFirstRadio, kLastRadio, kLastRadio);
}

void CMakeBmpDlg::Init(HWND dialog) {
  SetDlgItemTextW(dialog, kTotalText, total_text.substr(0, 32).c_str());
  SetDlgItemInt(dialog, kPageEdit, page, FALSE);
}

bool CMakeBmpDlg::Accept(HWND dialog) {
  BOOL translated = FALSE;
  const unsigned value = GetDlgItemInt(dialog, kPageEdit, &translated, FALSE);
  if (!translated || value < 1 || value > total) {
    RefuseNumber(dialog, kPageEdit, 1, total);
    return false;
  }
  page = value;
  return true;
}

void CMakeTfxpmDlg::Init(HWND dialog) {
  for (int g = 0; g < 8; ++g) {
    const int n = kGroups[g][1] - kGroups[g][0];
    // n is the highest index in the group: buttons 1040 to 1042 allow 0 to 2. A choice of -1
    // checks no button.
    if (choices[g] >= 0 && choices[g] <= n)
      CheckRadioButton(dialog, kGroups[g][0], kGroups[g][1], kGroups[g][0] + choices[g]);
  }
  SetDlgItemInt(dialog, kFgQuality, fg_quality, FALSE);
  SetDlgItemInt(dialog, kBgQuality, bg_quality, FALSE);
  SetDlgItemTextW(dialog, kOutput, output.substr(0, 256).c_str());
}

bool CMakeTfxpmDlg::Accept(HWND dialog) {
  // Both qualities wait here until both have passed, so a bad second one does not leave the first
  // already stored.
  unsigned quality[2] = {};
  const int edits[2] = {kFgQuality, kBgQuality};
  for (int i = 0; i < 2; ++i) {
    BOOL translated = FALSE;
    quality[i] = GetDlgItemInt(dialog, edits[i], &translated, FALSE);
    if (!translated || quality[i] < 1 || quality[i] > 100) {
      RefuseNumber(dialog, edits[i], 1, 100);
      return false;
    }
  }
  for (int g = 0; g < 8; ++g) {
    // Stays -1 when no button of the group is checked. Button 1045 in the group 1043 to 1047 gives
    // 2.
    choices[g] = -1;
    for (int b = kGroups[g][0]; b <= kGroups[g][1]; ++b)
      if (IsDlgButtonChecked(dialog, b) == BST_CHECKED) choices[g] = b - kGroups[g][0];
  }
  fg_quality = quality[0];
  bg_quality = quality[1];
  WCHAR name[257] = {};
  // The size of 257 includes the terminating null, so a longer name is cut to 256 characters; n
  // does not count the null.
  const UINT n = GetDlgItemTextW(dialog, kOutput, name, 257);
  output.assign(name, n);
  return true;
}

void CInfoDialog::Init(HWND dialog) {
  for (const auto& [id, text] : values) SetDlgItemTextW(dialog, id, text.c_str());
  // Written after the values, so this text wins if they also name its control.
  SetDlgItemTextW(dialog, kOtherText, other.c_str());
}

