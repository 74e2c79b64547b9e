// The preview's modal dialogs from the program's templates, each with the
// data it exchanges: the zoom dialog (130) and the go-to-page dialog (133).
// Data is written into the controls when the dialog opens and read back on
// OK; a value outside its range is refused with a message and the dialog
// stays open, its control focused.
#pragma once

#include <string>
#include <vector>

#include "platform/modules/resource_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

// What every dialog here shares: the program's resources and the parent,
// and a modal run over one procedure that keeps the dialog object in
// DWLP_USER, fills the controls at WM_INITDIALOG (Init) and ends on OK only
// when the data is accepted (Accept). DoModal answers IDOK or IDCANCEL (-1
// when the dialog cannot be made).
template <class Dialog>
class PreviewDialog {
 public:
  PreviewDialog(HINSTANCE resources, HWND parent) : resources_(resources), parent_(parent) {}
  INT_PTR DoModal() {
    return DialogBoxParamW(resources_, MAKEINTRESOURCEW(static_cast<WORD>(Dialog::kTemplate)),
                           parent_, &Proc, reinterpret_cast<LPARAM>(static_cast<Dialog*>(this)));
  }
  void Init(HWND) {}
  bool Accept(HWND) { return true; }
  void OnCommand(HWND, int, WORD) {}

 protected:
  HINSTANCE resources_;
  HWND parent_;

 private:
  static INT_PTR Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
      self = reinterpret_cast<Dialog*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      self->Init(dialog);
      return TRUE;
    }
    if (self == nullptr || message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wparam);
    if (id == IDOK || id == IDCANCEL) {
      if (id == IDCANCEL || self->Accept(dialog)) EndDialog(dialog, id);
      return TRUE;
    }
    self->OnCommand(dialog, id, HIWORD(wparam));
    return FALSE;
  }
};

// Zoom setting: a choice of 25, 50, 75, 100 %, fit to whole page or a
// specified percent, which must lie in 1 to the largest zoom when chosen.
class CViewDialog : public PreviewDialog<CViewDialog> {
 public:
  static constexpr int kTemplate = 130;
  static constexpr int kFirstRadio = 1069;  // "25%(&1)" .. 1074 "Specified zoom(&S)"
  static constexpr int kLastRadio = 1074;
  static constexpr int kPercentEdit = 1000;

  CViewDialog(int maxZoom, HINSTANCE resources, HWND parent)
      : PreviewDialog(resources, parent), max_zoom(maxZoom) {}
  // The choice the dialog opens on for the document's mode and zoom: 4 for
  // fit (mode 2); 0 to 3 for 25, 50, 75, 100 %; 5 for any other zoom.
  static int ChoiceFor(int mode, int zoom);

  unsigned percent = 100;
  int choice = 4;
  int max_zoom;

  // Data exchange: into the controls, and back on OK (false: refused).
  void Init(HWND dialog);
  bool Accept(HWND dialog);
  void OnCommand(HWND dialog, int id, WORD code);
};

// Specified page: a page number from 1 to the page count.
class CMakeBmpDlg : public PreviewDialog<CMakeBmpDlg> {
 public:
  static constexpr int kTemplate = 133;
  static constexpr int kPageEdit = 1080;
  static constexpr int kTotalText = 1081;

  using PreviewDialog::PreviewDialog;

  std::u16string total_text;  // at most 32 characters are shown
  unsigned page = 1;
  unsigned total = 1;

  void Init(HWND dialog);
  bool Accept(HWND dialog);
};

// TIFF-FX Profile-M: eight radio groups (each exchanged as the index of the
// checked button), the two JPEG qualities (1 to 100) and the output file
// name (at most 256 characters).
class CMakeTfxpmDlg : public PreviewDialog<CMakeTfxpmDlg> {
 public:
  static constexpr int kTemplate = 132;
  static constexpr int kFgQuality = 1065;
  static constexpr int kBgQuality = 1066;
  static constexpr int kOutput = 1031;
  // The groups by their first and last button, in the order of `choices`:
  // document type, mask coding, foreground reduction, coding, sampling,
  // background reduction, coding, sampling.
  static constexpr int kGroups[8][2] = {{1040, 1042}, {1043, 1047}, {1032, 1035}, {1051, 1053},
                                        {1057, 1060}, {1036, 1039}, {1054, 1056}, {1061, 1064}};

  using PreviewDialog::PreviewDialog;

  std::u16string output;
  int choices[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  unsigned fg_quality = 0;
  unsigned bg_quality = 0;

  void Init(HWND dialog);
  bool Accept(HWND dialog);
};

// Image attribute information: the page's file, format, colour space,
// channels, bits, compression, resolution, pixels, page number and count,
// filled in when it opens, and the other-information text.
class CInfoDialog : public PreviewDialog<CInfoDialog> {
 public:
  static constexpr int kTemplate = 131;
  static constexpr int kOtherText = 1067;

  using PreviewDialog::PreviewDialog;

  // {control id, text} shown when the dialog opens (the view fills them from
  // its document and bridge).
  std::vector<std::pair<int, std::u16string>> values;
  std::u16string other;

  void Init(HWND dialog);
};

// The version information box.
class CAboutDlg : public PreviewDialog<CAboutDlg> {
 public:
  static constexpr int kTemplate = 100;
  using PreviewDialog::PreviewDialog;
};
