// The scrolling view of the preview's main window. It draws the page the
// document rendered on a light grey background, reports the size limit and
// failed renders, keeps the status bar's size and page panes and the
// toolbar's zoom box up to date, and turns the menu, keyboard and toolbar
// commands into document operations (paging, zooming, fitting, display
// rotation, the zoom and go-to-page dialogs, "Start printing").
//
// The commands are one table of {id, handler, update rule}: the rule gives
// whether a command is enabled and checked in the document's present state,
// and the frame applies it to its menu items and toolbar buttons.
#pragma once

#include <string>

#include "platform/gdi/gdi_api.h"
#include "platform/ui/program_window.h"
#include "platform/ui/window.h"
#include "preview/pivlen/COrvinaDoc.h"
#include "preview/pivlen/PreviewWindows.h"

// Command ids of the preview.
namespace pivlen_id {
inline constexpr UINT kStartPrinting = 57607;
inline constexpr UINT kFirstPage = 32783;
inline constexpr UINT kPrevPage = 32782;
inline constexpr UINT kNextPage = 32781;
inline constexpr UINT kLastPage = 32784;
inline constexpr UINT kGoToPage = 32796;
inline constexpr UINT kZoomDialog = 32776;
inline constexpr UINT kZoomOut = 32823;
inline constexpr UINT kFitWholePage = 32824;
inline constexpr UINT kZoomIn = 32825;
inline constexpr UINT kZoomCombo = 32826;
inline constexpr UINT kFitToWindow = 32774;
inline constexpr UINT kUnscale100 = 32777;
inline constexpr UINT kUnscale200 = 32778;
inline constexpr UINT kUnscale400 = 32779;
inline constexpr UINT kZoom25 = 32805;
inline constexpr UINT kZoom50 = 32806;
inline constexpr UINT kZoom75 = 32812;
inline constexpr UINT kZoom100 = 32808;
inline constexpr UINT kZoom150 = 32809;
inline constexpr UINT kZoom200 = 32810;
inline constexpr UINT kZoom400 = 32811;
inline constexpr UINT kImageInfo = 32780;
inline constexpr UINT kMakeTIFFFX = 32795;
inline constexpr UINT kRotateReset = 32798;
inline constexpr UINT kRotateRight90 = 32799;
inline constexpr UINT kRotateLeft90 = 32800;
inline constexpr UINT kRotate180 = 32801;
inline constexpr UINT kRotateRight90Mode1 = 32802;
inline constexpr UINT kRotateLeft90Mode1 = 32803;
inline constexpr UINT kRotate180Mode1 = 32804;
inline constexpr UINT kFilePrint = 57608;
inline constexpr UINT kFilePrintPreview = 57609;
inline constexpr UINT kAppExit = 57665;
inline constexpr UINT kAppAbout = 57664;
inline constexpr UINT kViewToolbar = 59392;
inline constexpr UINT kStatusBar = 59393;
inline constexpr UINT kView = 59648;
// Strings.
inline constexpr UINT kTitle = 57344;
inline constexpr UINT kPaneImageSample = 59143;
inline constexpr UINT kPanePageSample = 59144;
inline constexpr UINT kTotalPages = 59145;
inline constexpr UINT kSizeMessage = 59146;
inline constexpr UINT kPaneImageSize = 59147;
inline constexpr UINT kZoomRangeMessage = 59149;
inline constexpr UINT kFitText = 59150;
inline constexpr UINT kRenderFailedMessage = 59151;
// A file that cannot be shown: the message and its reasons.
inline constexpr UINT kOpenFailed = 59160;
inline constexpr UINT kOpenMissing = 59161;
inline constexpr UINT kOpenNoPermission = 59162;
inline constexpr UINT kOpenEmpty = 59163;
inline constexpr UINT kOpenNotSupported = 59164;
inline constexpr UINT kOpenDamaged = 59165;
inline constexpr UINT kOpenNoWorkFile = 59166;
inline constexpr UINT kOpenUnreadable = 59167;
inline constexpr UINT kOpenTiledPages = 59168;
}  // namespace pivlen_id

// What the print preparation fills in: the pages there are to print.
struct CPrintInfo {
  unsigned min_page = 1;
  unsigned max_page = 0;  // 0: not known
  bool preview = false;
};

// What the update rule of a command gives.
struct ViewCommandState {
  bool known = false;  // the view handles the id
  bool enabled = false;
  bool checked = false;
};

class COrvinaView : public IPreviewView {
 public:
  // The view of `doc`, with the program's resources in `resources` (strings
  // and dialog templates). It attaches itself to the document.
  COrvinaView(COrvinaDoc& doc, HINSTANCE resources);
  ~COrvinaView() override;
  COrvinaView(const COrvinaView&) = delete;
  COrvinaView& operator=(const COrvinaView&) = delete;

  // Makes the view window as a child of `parent`; false when it cannot.
  bool Create(HWND parent, const RECT& rect);
  HWND GetSafeHwnd() const { return window_; }

  // The zoom box and the status bar the main frame made.
  static void Publish(HWND zoomCombo, HWND statusBar);

  // Runs the command `id`; false when the view has no handler for it.
  bool OnCommand(UINT id);
  // The update rule of `id` in the present state.
  ViewCommandState GetCommandState(UINT id) const;

  void OnUpdate() override;
  void OnInitialUpdate();
  void OnDraw(HDC dc);
  BOOL OnEraseBkgnd(HDC dc);
  void OnDropFiles(HDROP drop);
  void OnZoomComboSelEndOk();
  void OnZoomComboKillFocus();
  void SetZoomComboText(int zoom, int maxZoom, bool error);
  void OnOK();
  void OnMouseMove(WPARAM flags, LPARAM point);
  // The framework's print preparation: false stops the print or print
  // preview before anything is drawn.
  BOOL OnPreparePrinting(CPrintInfo* info);
  void OnFilePrint();
  void OnFilePrintPreview();

  // Handlers of the command table.
  void OnStartPrinting();
  void OnFirstPage() { GoToPage(-2); }
  void OnPrevPage() { GoToPage(-1); }
  void OnNextPage() { GoToPage(+1); }
  void OnLastPage() { GoToPage(+2); }
  void OnGoToPage();
  void OnZoomDialog();
  void OnZoomOut() { StepZoom(-1); }
  void OnFitWholePage() { StepZoom(0); }
  void OnZoomIn() { StepZoom(+1); }
  void OnFitToWindow();
  void OnMakeTIFFFX();
  void OnImageInfo();
  void OnRotateReset() { RotatePage(1, false); }
  void OnRotateRight90() { RotatePage(90, false); }
  void OnRotateLeft90() { RotatePage(-90, false); }
  void OnRotate180() { RotatePage(180, false); }
  void OnRotateRight90Mode1() { RotatePage(90, true); }
  void OnRotateLeft90Mode1() { RotatePage(-90, true); }
  void OnRotate180Mode1() { RotatePage(180, true); }

  void SetFixedZoom(int zoom, int mode);
  void GoToPage(int step);
  void StepZoom(int step);
  void RotatePage(int angle, bool keep);

  int GetZoomCommandValue() const { return zoom_command_; }
  int GetZoomCommandMode() const { return zoom_command_mode_; }
  bool SizeMessageShown() const { return size_message_shown_; }
  COrvinaDoc& GetDocument() const { return doc_; }

  // A string of the program's resources ("" when missing).
  std::u16string LoadText(UINT id) const;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnScroll(int bar, WORD code);
  // The wheel turned by `delta` (WHEEL_DELTA a notch, away from the user
  // positive): the page moves up or down, or sideways when it has no
  // vertical scroll bar.
  void OnMouseWheel(short delta);
  // Moves the view on scroll bar `bar` to `pos` (kept in its range) and
  // repaints it when it moved.
  void ScrollTo(int bar, int pos);
  // Scroll sizes, a repaint and the status panes for what is shown now.
  void LayOutPage();
  bool Shown() const { return doc_.GetShownState() != COrvinaDoc::kShownNone; }
  RECT WindowRectangle() const;
  void Message(UINT id, const std::u16string& text);
  BOOL DoPreparePrinting(CPrintInfo* info);

  COrvinaDoc& doc_;
  HINSTANCE resources_;
  HWND window_ = nullptr;
  int zoom_command_ = 0;
  int zoom_command_mode_ = 2;
  bool size_message_shown_ = false;
  // The Profile-M choices remembered for the run: document type, mask
  // coding, foreground reduction, coding, sampling, background reduction,
  // coding, sampling; the qualities and the output path.
  int tfx_choices_[8] = {2, 3, 1, 1, 2, 1, 1, 2};
  int tfx_quality_[2] = {50, 50};
  std::string tfx_path_;
  int scroll_width_ = 768;
  int scroll_height_ = 768;
};
