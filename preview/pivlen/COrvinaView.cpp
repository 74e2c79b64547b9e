/*
 * Runs a child window that shows the document's current page and turns commands into document
 * operations. Window messages go from WindowProc to Handle, while command ids go through
 * OnCommand, which looks up a table row, tests its rule and then calls a handler or SetFixedZoom.
 * The document holds page, zoom and render status; the view keeps the last zoom command, used for
 * check marks, and the scroll sizes. OnUpdate leads to LayOutPage, which sets the scroll bars and
 * invalidates the window, and the paint that follows reaches OnDraw. The zoom box and status bar
 * handles are shared by the views and must be given through Publish before they are written to.
 */
#include "preview/pivlen/COrvinaView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "preview/pivlen/COrvinaApp.h"
#include "preview/pivlen/PreviewDialogs.h"

namespace {

// Both handles stay null until Publish is called, and the code that uses them tests for null
// first, so a view also works without a toolbar or status bar.
HWND g_zoom_combo = nullptr;
HWND g_status_bar = nullptr;
constexpr const char16_t* kViewClass = u"OrvinaView";
// The three colour bytes are equal, so the byte order of COLORREF makes no difference here.
constexpr COLORREF kBackground = 0xC0C0C0;
// The pixels a scroll bar's arrow moves the page.
constexpr int kScrollLine = 16;

// The update rules of the command table.
enum class Rule {
  kAlways,
  kBack,           // more than one page and current page > 1
  kForward,        // more than one page and current page < page count
  kShownZoomed,    // shown and zoom != 0
  kShown,          // shown
  kZoomOut,        // shown and zoom > 25
  kZoomIn,         // shown, zoom != 0 and zoom < the largest zoom
  kFitCheck,       // shown; checked in zoom-command mode 2
  kZoomCheck,      // shown; checked when the zoom command is (zoom, mode)
  kShownManyPages  // shown and more than one page
};

// One row of the command table. A null handler means OnCommand calls SetFixedZoom with the row's
// zoom and mode, so such a row needs Rule::kZoomCheck and real values in both fields; the same
// pair decides the check mark.
struct Command {
  UINT id;
  void (COrvinaView::*handler)();
  Rule rule;
  int zoom;  // kZoomCheck: the command's zoom and mode
  int mode;
};

using namespace pivlen_id;

// Handlers that take no zoom; the fixed zooms are dispatched by their entry.
const Command kCommands[] = {
    {kStartPrinting, &COrvinaView::OnStartPrinting, Rule::kAlways, 0, 0},
    {kFirstPage, &COrvinaView::OnFirstPage, Rule::kBack, 0, 0},
    {kPrevPage, &COrvinaView::OnPrevPage, Rule::kBack, 0, 0},
    {kNextPage, &COrvinaView::OnNextPage, Rule::kForward, 0, 0},
    {kLastPage, &COrvinaView::OnLastPage, Rule::kForward, 0, 0},
    {kGoToPage, &COrvinaView::OnGoToPage, Rule::kShownZoomed, 0, 0},
    {kZoomDialog, &COrvinaView::OnZoomDialog, Rule::kShown, 0, 0},
    {kZoomOut, &COrvinaView::OnZoomOut, Rule::kZoomOut, 0, 0},
    {kFitWholePage, &COrvinaView::OnFitWholePage, Rule::kShownZoomed, 0, 0},
    {kZoomIn, &COrvinaView::OnZoomIn, Rule::kZoomIn, 0, 0},
    {kFitToWindow, &COrvinaView::OnFitToWindow, Rule::kFitCheck, 0, 0},
    {kUnscale100, nullptr, Rule::kZoomCheck, 100, 0},
    {kUnscale200, nullptr, Rule::kZoomCheck, 200, 0},
    {kUnscale400, nullptr, Rule::kZoomCheck, 400, 0},
    {kZoom25, nullptr, Rule::kZoomCheck, 25, 1},
    {kZoom50, nullptr, Rule::kZoomCheck, 50, 1},
    {kZoom75, nullptr, Rule::kZoomCheck, 75, 1},
    {kZoom100, nullptr, Rule::kZoomCheck, 100, 1},
    {kZoom150, nullptr, Rule::kZoomCheck, 150, 1},
    {kZoom200, nullptr, Rule::kZoomCheck, 200, 1},
    {kZoom400, nullptr, Rule::kZoomCheck, 400, 1},
    {kImageInfo, &COrvinaView::OnImageInfo, Rule::kAlways, 0, 0},
    {kMakeTIFFFX, &COrvinaView::OnMakeTIFFFX, Rule::kAlways, 0, 0},
    {kRotateReset, &COrvinaView::OnRotateReset, Rule::kShown, 0, 0},
    {kRotateRight90, &COrvinaView::OnRotateRight90, Rule::kShown, 0, 0},
    {kRotateLeft90, &COrvinaView::OnRotateLeft90, Rule::kShown, 0, 0},
    {kRotate180, &COrvinaView::OnRotate180, Rule::kShown, 0, 0},
    {kRotateRight90Mode1, &COrvinaView::OnRotateRight90Mode1, Rule::kShownManyPages, 0, 0},
    {kRotateLeft90Mode1, &COrvinaView::OnRotateLeft90Mode1, Rule::kShownManyPages, 0, 0},
    {kRotate180Mode1, &COrvinaView::OnRotate180Mode1, Rule::kShownManyPages, 0, 0},
    {kFilePrint, &COrvinaView::OnFilePrint, Rule::kAlways, 0, 0},
    {kFilePrintPreview, &COrvinaView::OnFilePrintPreview, Rule::kAlways, 0, 0},
};

// Searches from the top and returns the first match, so an id entered twice would use its upper
// row. The pointer leads into the constant table and stays valid; null means the id is not a
// command of the view.
const Command* FindCommand(UINT id) {
  for (const Command& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

// The wait cursor while a handler works; the previous cursor comes back on
// every path.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  // A copy would set the previous cursor back a second time, possibly while another handler is
  // still working.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// Gives the text of the zoom box, for example 75 becomes "75%".
std::u16string Percent(int zoom) { return platform::utf8_to_utf16(std::to_string(zoom) + "%"); }

// printf-style formatting of a resource string with int arguments.
std::u16string Format(const std::u16string& pattern, int a, int b = 0) {
  // The result is cut at 511 bytes of UTF-8. A pattern with one conversion leaves `b` unused,
  // which is why it can default to 0.
  char out[512];
  std::snprintf(out, sizeof out, platform::utf16_to_utf8(pattern).c_str(), a, b);
  return platform::utf8_to_utf16(out);
}

}  // namespace

// The view keeps a reference, so the document must outlive it: the destructor still calls
// RemoveView. Between this and Create there is no window, which is why OnUpdate and LayOutPage
// test window_ for null.
COrvinaView::COrvinaView(COrvinaDoc& doc, HINSTANCE resources) : doc_(doc), resources_(resources) {
  doc_.AddView(this);
}

COrvinaView::~COrvinaView() {
  doc_.RemoveView(this);
  // A parent window destroys its children with itself, so the handle may already be dead. Where it
  // is alive, the back pointer is cleared first: the messages DestroyWindow sends then go to
  // DefWindowProcW and not to an object half destroyed.
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void COrvinaView::Publish(HWND zoomCombo, HWND statusBar) {
  g_zoom_combo = zoomCombo;
  g_status_bar = statusBar;
}

bool COrvinaView::Create(HWND parent, const RECT& rect) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &COrvinaView::WindowProc;
  wc.lpszClassName = kViewClass;
  RegisterClassW(&wc);  // a second view finds the class made
  // For a child window the menu argument carries the control id, here kView. `rect` holds edges in
  // the parent's coordinates, so width and height are taken as differences.
  window_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, kViewClass, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
      rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kView)), nullptr, nullptr);
  if (window_ == nullptr) return false;
  // The messages sent during CreateWindowExW, the first WM_SIZE among them, found no view pointer
  // and got default handling. From here on Handle receives them, and OnInitialUpdate makes up for
  // the layout that was passed over.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  OnInitialUpdate();
  return true;
}

std::u16string COrvinaView::LoadText(UINT id) const {
  WCHAR buffer[512];
  const int n = LoadStringW(resources_, id, buffer, 512);
  // LoadStringW returns the count of characters copied, 0 for a missing string. Text beyond 511
  // characters is cut to fit the buffer.
  return std::u16string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// `id` has no effect on the box; the caller brings the finished text. The call returns when the
// user closes the box, and the view can receive messages until then.
void COrvinaView::Message(UINT id, const std::u16string& text) {
  (void)id;
  MessageBoxW(window_, text.c_str(), LoadText(kTitle).c_str(), MB_OK);
}

// Gives screen coordinates of the whole window, with its border and scroll bars. The fit and step
// operations of the document receive these four edges.
RECT COrvinaView::WindowRectangle() const {
  RECT r{};
  GetWindowRect(window_, &r);
  return r;
}

LRESULT COrvinaView::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* view = reinterpret_cast<COrvinaView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return view->Handle(message, wparam, lparam);
}

LRESULT COrvinaView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window_, &paint);
      if (dc != nullptr) {
        // The scroll position moves the page's origin, as a scroll view does.
        SCROLLINFO h{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
        SCROLLINFO v{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(window_, SB_HORZ, &h);
        GetScrollInfo(window_, SB_VERT, &v);
        // The origin moves after BeginPaint because BeginPaint may send WM_ERASEBKGND, and
        // OnEraseBkgnd fills the client area in unshifted coordinates. With the vertical bar at
        // 300, page row 300 lands on the window's top row.
        SetViewportOrgEx(dc, -h.nPos, -v.nPos, nullptr);
        OnDraw(dc);
        EndPaint(window_, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(wparam));
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wparam));
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(static_cast<short>(HIWORD(wparam)));
      return 0;
    case WM_SIZE:
      // A new size moves the scroll bars only: the fit box is the
      // document's until it tells its views of a change.
      LayOutPage();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(wparam, lparam);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

// Serves both bars, since the horizontal codes have the same values as the vertical ones. It works
// out a wanted position that may lie outside the range and leaves the limiting to ScrollTo.
void COrvinaView::OnScroll(int bar, WORD code) {
  if (code == SB_ENDSCROLL) return;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window_, bar, &si)) return;
  int pos = si.nPos;
  switch (code) {
    case SB_LINEUP:
      pos -= kScrollLine;
      break;
    case SB_LINEDOWN:
      pos += kScrollLine;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The position comes from the scroll bar and not from the message, whose high word holds
      // just 16 bits and would be wrong for a long page.
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = si.nMin;
      break;
    case SB_BOTTOM:
      pos = si.nMax;
      // nMax is the last pixel of the page, beyond the furthest reachable position; the system
      // pulls it back so that the last screenful is shown.
      break;
    default:
      return;
  }
  ScrollTo(bar, pos);
}

void COrvinaView::OnMouseWheel(short delta) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  // The style bits tell which bars the window has at the moment, so the wheel does nothing on a
  // page that fits in both directions.
  const int bar = (style & WS_VSCROLL) != 0 ? SB_VERT : (style & WS_HSCROLL) != 0 ? SB_HORZ : -1;
  if (bar < 0 || delta == 0) return;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window_, bar, &si)) return;
  // Three lines a notch, at most a page at a time.
  const int lines = 3 * kScrollLine * delta / WHEEL_DELTA;
  const int page = static_cast<int>(si.nPage);
  // A notch away from the user is 120, giving 3 * 16 * 120 / 120 = 48, and the position falls by
  // 48 pixels, towards the top. If the visible part is just 30 pixels high the step becomes 30, so
  // no rows are skipped unseen.
  ScrollTo(bar, si.nPos - std::clamp(lines, -page, page));
}

void COrvinaView::ScrollTo(int bar, int pos) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window_, bar, &si)) return;
  const int before = si.nPos;
  si.nPos = pos;
  // SetScrollInfo returns the position after limiting it to the range. Comparing that with the old
  // one, and not with `pos`, avoids a repaint when the view is already at the end.
  if (SetScrollInfo(window_, bar, &si, TRUE) != before) InvalidateRect(window_, nullptr, TRUE);
}

// ---------------------------------------------------------------- commands

ViewCommandState COrvinaView::GetCommandState(UINT id) const {
  const Command* c = FindCommand(id);
  if (c == nullptr) return {};
  const bool shown = Shown();
  const unsigned pages = doc_.GetPageCount();
  const unsigned page = doc_.GetCurrentPage();
  const int zoom = doc_.GetZoomPercent();
  // An id found in the table is known even when its rule disables it; an unknown id returned above
  // with the three flags false. On page 1 of 3, kBack gives disabled and kForward gives enabled.
  ViewCommandState s{true, false, false};
  switch (c->rule) {
    case Rule::kAlways:
      s.enabled = true;
      break;
    case Rule::kBack:
      s.enabled = pages > 1 && page > 1;
      break;
    case Rule::kForward:
      s.enabled = pages > 1 && page < pages;
      break;
    case Rule::kShownZoomed:
      s.enabled = shown && zoom != 0;
      break;
    case Rule::kShown:
      s.enabled = shown;
      break;
    case Rule::kZoomOut:
      s.enabled = shown && zoom > 25;
      break;
    case Rule::kZoomIn:
      s.enabled = shown && zoom != 0 && zoom < doc_.GetMaxZoom();
      break;
    case Rule::kFitCheck:
      s.enabled = shown;
      s.checked = zoom_command_mode_ == 2;
      break;
    case Rule::kZoomCheck:
      s.enabled = shown;
      // Zoom and mode must both match. After the command (100, 1), kZoom100 is checked but
      // kUnscale100 is not, as its mode is 0.
      s.checked = zoom_command_ == c->zoom && zoom_command_mode_ == c->mode;
      break;
    case Rule::kShownManyPages:
      s.enabled = shown && pages > 1;
      break;
  }
  return s;
}

// True means that the id belongs to the view, not that something was done: a disabled command also
// returns true, so the caller need not offer it elsewhere.
bool COrvinaView::OnCommand(UINT id) {
  const Command* c = FindCommand(id);
  if (c == nullptr) return false;
  // A command whose rule disables it does nothing (a key or a late click).
  if (!GetCommandState(id).enabled) return true;
  if (c->handler != nullptr) {
    (this->*(c->handler))();
  } else {
    SetFixedZoom(c->zoom, c->mode);
  }
  return true;
}

void COrvinaView::OnStartPrinting() {
  if (COrvinaApp* app = COrvinaApp::Current()) app->StartPrinting();
}

// `step` is relative: -1 and +1 for the neighbouring pages, -2 and +2 for the first and last. The
// 0 passed with it is the place of an absolute page number, which OnGoToPage uses instead with a
// step of 0.
void COrvinaView::GoToPage(int step) {
  WaitCursor wait;
  if (Shown()) doc_.GoToPage(step, 0);
  // The check marks follow what the document reports after the page change, since its zoom and
  // mode may differ from the last command.
  zoom_command_ = doc_.GetZoom();
  zoom_command_mode_ = doc_.GetZoomMode();
}

// `step` is -1 for out, +1 for in and 0 for the whole page. The window's edges go along with it,
// and the zoom the document arrives at is read back for the check marks.
void COrvinaView::StepZoom(int step) {
  WaitCursor wait;
  if (Shown()) {
    const RECT r = WindowRectangle();
    doc_.StepZoom(step, r.left, r.top, r.right, r.bottom);
  }
  zoom_command_ = doc_.GetZoom();
  zoom_command_mode_ = doc_.GetZoomMode();
}

void COrvinaView::SetFixedZoom(int zoom, int mode) {
  WaitCursor wait;
  // Remembers the command itself and not the zoom the document ends with, so the chosen menu entry
  // is the one checked.
  zoom_command_ = zoom;
  zoom_command_mode_ = mode;
  if (Shown()) doc_.SetZoom(zoom, mode, 0);
}

void COrvinaView::OnFitToWindow() {
  WaitCursor wait;
  if (!Shown()) return;
  const RECT r = WindowRectangle();
  doc_.FitToWindow(r.left, r.top, r.right, r.bottom);
  // No table row has a zoom of -1, so the fixed zooms lose their check mark, while mode 2 checks
  // the fit command.
  zoom_command_ = -1;
  zoom_command_mode_ = 2;
}

void COrvinaView::RotatePage(int angle, bool keep) {
  WaitCursor wait;
  if (Shown()) doc_.RotatePage(angle, keep);
}

void COrvinaView::OnGoToPage() {
  const int pages = static_cast<int>(doc_.GetPageCount());
  CMakeBmpDlg dialog(resources_, window_);
  dialog.total_text = Format(LoadText(kTotalPages), pages);
  dialog.page = doc_.GetCurrentPage();
  dialog.total = static_cast<unsigned>(pages);
  if (dialog.DoModal() != IDOK) return;
  // Pages count from 1. The dialog's answer is tested again here, so 0 or a number past the last
  // page changes nothing.
  if (dialog.page < 1 || dialog.page > static_cast<unsigned>(pages)) return;
  WaitCursor wait;
  doc_.GoToPage(0, static_cast<int>(dialog.page));
  zoom_command_ = doc_.GetZoom();
  zoom_command_mode_ = doc_.GetZoomMode();
}

void COrvinaView::OnZoomDialog() {
  if (!Shown()) return;
  CViewDialog dialog(doc_.GetMaxZoom(), resources_, window_);
  const int zoom = doc_.GetZoomPercent();
  // The percent field takes 1 to 200, and 0 stands for a zoom outside it: 150 is passed on as 150,
  // while 400 becomes 0.
  dialog.percent = (zoom < 1 || zoom > 200) ? 0u : static_cast<unsigned>(zoom);
  dialog.choice = CViewDialog::ChoiceFor(doc_.GetZoomMode(), zoom);
  if (dialog.DoModal() == IDOK) {
    WaitCursor wait;
    static constexpr int kFixed[] = {25, 50, 75, 100};
    // Choices 0 to 3 index kFixed, 4 fits the page to the window and 5 takes the typed percent. A
    // typed value outside 1 to 200 leaves the zoom as it was.
    if (dialog.choice >= 0 && dialog.choice <= 3) {
      doc_.SetZoom(kFixed[dialog.choice], COrvinaDoc::kModeFixed, 0);
    } else if (dialog.choice == 4) {
      const RECT r = WindowRectangle();
      doc_.FitToWindow(r.left, r.top, r.right, r.bottom);
    } else if (dialog.choice == 5 && dialog.percent >= 1 && dialog.percent <= 200) {
      doc_.SetZoom(static_cast<int>(dialog.percent), COrvinaDoc::kModeFixed, 0);
    }
  }
  // The pair (-2, 1) equals no row of the table and is not mode 2, so no zoom or fit command is
  // checked after the dialog has been open, whichever way it was closed.
  zoom_command_ = -2;
  zoom_command_mode_ = 1;
}

void COrvinaView::OnImageInfo() {
  if (!Shown()) return;
  CRstInterface* bridge = doc_.GetRstInterface();
  RstImageInfo* info = bridge != nullptr ? bridge->GetImageInfo() : nullptr;
  // A null bridge also gives a null `info`, so this one test covers both and `bridge` can be used
  // below.
  if (info == nullptr) return;
  const auto u16 = [](const std::string& s) { return platform::utf8_to_utf16(s); };
  const auto number = [](long long v) { return platform::utf8_to_utf16(std::to_string(v)); };
  CInfoDialog dialog(resources_, window_);
  dialog.values = {{1004, u16(doc_.GetPathName())},       {1006, u16(info->format_name())},
                   {1008, u16(info->color_space_name())}, {1014, number(info->samples_per_pixel)},
                   {1015, number(info->bits_per_sample)}, {1016, u16(info->compression_name())},
                   {1017, number(info->x_resolution)},    {1018, number(info->y_resolution)},
                   {1022, number(info->width)},           {1023, number(info->height)},
                   {1027, number(doc_.GetCurrentPage())}, {1029, number(doc_.GetPageCount())}};
  dialog.other = u16(bridge->GetInfoText());
  dialog.DoModal();
}

void COrvinaView::OnMakeTIFFFX() {
  static constexpr int kInitial[8] = {2, 3, 1, 1, 2, 1, 1, 2};
  static constexpr int kLast[8] = {2, 4, 3, 2, 3, 3, 2, 3};
  CMakeTfxpmDlg dialog(resources_, window_);
  // The first target is "out.tif" in the job file's folder: a fixed drive
  // path would write outside the job's place.
  std::string path = tfx_path_;
  if (path.empty()) {
    const std::string& job = doc_.GetPathName();
    // Both kinds of separator count, and the last one found is kept in the folder: "C:/jobs/a.tif"
    // gives "C:/jobs/out.tif". A job name without a folder gives plain "out.tif".
    const std::size_t sep = job.find_last_of("\\/");
    path = (sep == std::string::npos ? std::string() : job.substr(0, sep + 1)) + "out.tif";
  }
  dialog.output = platform::utf8_to_utf16(path);
  for (int g = 0; g < 8; ++g) {
    const int v = tfx_choices_[g];
    // Each choice must lie between 0 and its kLast entry, otherwise it falls back to the initial
    // one. For group 3 the last is 2, so a stored 3 opens the dialog with 1.
    dialog.choices[g] = (v < 0 || v > kLast[g]) ? kInitial[g] : v;
  }
  for (int q = 0; q < 2; ++q) {
    const int v = tfx_quality_[q];
    (q == 0 ? dialog.fg_quality : dialog.bg_quality) =
        static_cast<unsigned>((v < 1 || v > 100) ? 50 : v);
  }
  // Nothing is remembered on cancel; the path, choices and qualities are stored only after OK and
  // then fill the dialog the next time.
  if (dialog.DoModal() != IDOK) return;
  WaitCursor wait;
  tfx_path_ = platform::utf16_to_utf8(dialog.output);
  for (int g = 0; g < 8; ++g) tfx_choices_[g] = dialog.choices[g];
  tfx_quality_[0] = static_cast<int>(dialog.fg_quality);
  tfx_quality_[1] = static_cast<int>(dialog.bg_quality);
  const int* c = tfx_choices_;
  // The writer's argument order is not the array's. After document type and mask coding it takes
  // pairs, foreground before background: the codings (3, 6), the reductions (2, 5) and the
  // samplings (4, 7). Passing the array straight through would mix them up.
  doc_.WriteTIFFFXProfileM(tfx_path_, c[0], c[1], c[3], c[6], c[2], c[5], c[4], c[7],
                           tfx_quality_[0], tfx_quality_[1]);
}

// ---------------------------------------------------------------- drawing

void COrvinaView::OnInitialUpdate() {
  DragAcceptFiles(window_, TRUE);
  // The window is made before the first file is open: the document keeps
  // its first fit box from the settings (an update with nothing shown would
  // set it to 768 x 768), and the first full update comes with the opened
  // file.
  LayOutPage();
}

// Painting may also change the document: a failed render and the size limit are dealt with here,
// after the page is drawn. SetZoom can therefore be called from within a paint.
void COrvinaView::OnDraw(HDC dc) {
  CRstInterface* bridge = doc_.GetRstInterface();
  if (bridge != nullptr) {
    // Only the part of the page the window shows: the client area moved by
    // the scroll position, as the painting's origin is.
    RECT shown{};
    if (window_ != nullptr && GetClientRect(window_, &shown)) {
      SCROLLINFO h{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      SCROLLINFO v{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(window_, SB_HORZ, &h);
      GetScrollInfo(window_, SB_VERT, &v);
      // With a client height of 600 and a vertical position of 300, the part asked for is page
      // rows 300 to 900.
      shown.left += h.nPos;
      shown.right += h.nPos;
      shown.top += v.nPos;
      shown.bottom += v.nPos;
      bridge->DrawPage(dc, 0, 0, &shown);
    } else {
      bridge->DrawPage(dc, 0, 0);
    }
  }
  const int widthMm = doc_.WidthMillimetres();
  const int heightMm = doc_.HeightMillimetres();
  const int zoom = doc_.GetZoomPercent();
  if (Shown() && g_zoom_combo != nullptr) SetWindowTextW(g_zoom_combo, Percent(zoom).c_str());
  if (doc_.GetRenderStatus() == COrvinaDoc::kRenderFailed) {
    // The failure is taken before it is told: on a display the message
    // box's loop paints this view again, and that drawing must not report
    // the same failure a second time.
    doc_.SetRenderStatus(COrvinaDoc::kRenderOk);
    Message(kRenderFailedMessage, LoadText(kRenderFailedMessage));
    {
      WaitCursor wait;
      doc_.SetZoom(doc_.GetZoom(), COrvinaDoc::kModeFixed, 1);
    }
    // Whatever status the repeated zoom left is dropped too, so the next paint does not open the
    // message again on its account.
    doc_.SetRenderStatus(COrvinaDoc::kRenderOk);
  }
  if (doc_.IsSizeLimited()) {
    if ((widthMm > COrvinaDoc::kSizeLimitMillimetres ||
         heightMm > COrvinaDoc::kSizeLimitMillimetres)) {
      if (!size_message_shown_) {
        // Set before the box opens, because its message loop can paint the view and enter OnDraw
        // again. The message appears once for each view object.
        size_message_shown_ = true;
        Message(kSizeMessage, LoadText(kSizeMessage));
      }
    } else if (Shown() && (zoom < 1 || zoom > 200)) {
      // With the size limit on and the page within it, a zoom outside 1 to 200 is put back to 100,
      // so 400 becomes 100.
      doc_.SetZoom(100, COrvinaDoc::kModeFixed, 0);
    }
  }
}

void COrvinaView::OnUpdate() {
  if (!Shown()) {
    doc_.SetFitBox(768, 768);
  } else if (doc_.GetShownState() == COrvinaDoc::kShownNewPage) {
    // Removes the check mark from the fixed zooms, as no row has -1. The mode is left alone, so a
    // fit command that was checked stays checked.
    zoom_command_ = -1;
    // A page newly shown starts at its top-left corner, not where the
    // last page was scrolled to.
    if (window_ != nullptr) {
      // FALSE leaves the bars undrawn here; LayOutPage below sets their new ranges with a redraw
      // and invalidates the window.
      for (const int bar : {SB_HORZ, SB_VERT}) SetScrollPos(window_, bar, 0, FALSE);
    }
  }
  LayOutPage();
}

void COrvinaView::LayOutPage() {
  CRstInterface* bridge = doc_.GetRstInterface();
  if (Shown() && bridge != nullptr) {
    scroll_width_ = static_cast<int>(bridge->GetDisplayWidth());
    scroll_height_ = static_cast<int>(bridge->GetDisplayHeight());
  } else {
    scroll_width_ = 768;
    scroll_height_ = 768;
  }
  if (window_ != nullptr) {
    // The page is seen in the view less its scroll bars: a bar takes its
    // thickness off the other direction, and a bar is needed where the page
    // is longer than what is left for it, so that every pixel of the page
    // can be scrolled into view.
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
    const int bar_height = GetSystemMetrics(SM_CYHSCROLL);
    bool across = scroll_width_ > width, down = scroll_height_ > height;
    // One bar can make the other necessary. Take a client area of 800 x 600, bars 17 thick and a
    // page of 900 x 590: the width needs a bar, which leaves 583 rows, and as 590 is more than
    // that the vertical bar is needed as well.
    if (across && !down) down = scroll_height_ > height - bar_height;
    if (down && !across) across = scroll_width_ > width - bar_width;
    const int sizes[2] = {scroll_width_, scroll_height_};
    const int pages[2] = {width - (down ? bar_width : 0), height - (across ? bar_height : 0)};
    for (int bar = 0; bar < 2; ++bar) {
      // The range is inclusive, hence size - 1. A page 900 wide with 783 visible has the range 0
      // to 899 and can scroll to 117, where the last column is in view. The position is not in the
      // mask, so the page stays where it was as far as the new range allows. The system hides a
      // bar whose page covers its range.
      SCROLLINFO si{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE,
                    0,
                    std::max(sizes[bar] - 1, 0),
                    static_cast<UINT>(std::max(pages[bar], 0)),
                    0,
                    0};
      SetScrollInfo(window_, bar == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
    }
    InvalidateRect(window_, nullptr, TRUE);
  }
  if (g_status_bar != nullptr) {
    const int widthMm = doc_.WidthMillimetres();
    const int heightMm = doc_.HeightMillimetres();
    const std::u16string size = Format(LoadText(kPaneImageSize), widthMm, heightMm);
    const std::u16string page = platform::utf8_to_utf16(std::to_string(doc_.GetCurrentPage()) +
                                                        "/ " + std::to_string(doc_.GetPageCount()));
    // SendMessageW returns after the status bar has handled the text, so the local strings live
    // long enough. Part 1 gets the size in millimetres and part 2 the page, such as "3/ 12".
    SendMessageW(g_status_bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(size.c_str()));
    SendMessageW(g_status_bar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(page.c_str()));
  }
}

BOOL COrvinaView::OnEraseBkgnd(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  HBRUSH brush = CreateSolidBrush(kBackground);
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top,
         PATCOPY);
  // The old brush must go back before the deletion, because GDI does not delete an object that is
  // still selected into a device context.
  SelectObject(dc, old);
  DeleteObject(brush);
  // TRUE tells the system that the background is done, so it does not erase it again.
  return TRUE;
}

void COrvinaView::OnDropFiles(HDROP drop) {
  WCHAR name[256] = {};
  // Index 0 takes the first file of the drop; further files are ignored. The name has to be copied
  // out before DragFinish frees the handle.
  const UINT n = DragQueryFileW(drop, 0, name, 256);
  DragFinish(drop);
  if (n == 0) return;
  // The file system's bytes, also of a name that is not UTF-8.
  const std::string path = platform::name_to_utf8(std::u16string(name, n));
  if (COrvinaApp* app = COrvinaApp::Current()) app->OpenDocumentFile(path.c_str());
}

// ---------------------------------------------------------------- zoom box

void COrvinaView::OnZoomComboSelEndOk() {
  if (g_zoom_combo == nullptr) return;
  WaitCursor wait;
  // Without a selection the message gives CB_ERR, which is -1 and matches neither branch, so the
  // zoom stays and just the text is written anew.
  const int item = static_cast<int>(SendMessageW(g_zoom_combo, CB_GETCURSEL, 0, 0));
  static constexpr int kFixed[] = {25, 50, 75, 100};
  if (item >= 0 && item <= 3) {
    doc_.SetZoom(kFixed[item], COrvinaDoc::kModeFixed, 0);
  } else if (item == 4) {
    const RECT r = WindowRectangle();
    doc_.FitToWindow(r.left, r.top, r.right, r.bottom);
  }
  // Shows the zoom the document really has, replacing the text of the chosen line, such as the fit
  // line.
  SetWindowTextW(g_zoom_combo, Percent(doc_.GetZoomPercent()).c_str());
}

void COrvinaView::OnZoomComboKillFocus() {
  if (g_zoom_combo == nullptr) return;
  WaitCursor wait;
  WCHAR buffer[64] = {};
  const int n = GetWindowTextW(g_zoom_combo, buffer, 64);
  std::u16string typed(buffer, static_cast<std::size_t>(std::max(n, 0)));
  std::u16string text = typed;
  if (!text.empty() && text.back() == u'%') text.pop_back();
  const std::string narrow = platform::utf16_to_utf8(text);
  const int value = std::atoi(narrow.c_str());
  const int zoom = doc_.GetZoomPercent();
  const int max = doc_.GetMaxZoom();
  bool error = false;
  // Turning the number back into text finds input that atoi would let pass: "75%" loses its sign
  // and matches, while "75x", "075" and an empty box do not.
  if (narrow != std::to_string(value)) {
    // The fit line chosen and left is no error; nothing is applied.
    error = typed != LoadText(kFitText);
  } else if (value == zoom) {
  } else if (value <= 0 || value > max) {
    error = true;
  } else {
    doc_.SetZoom(value, COrvinaDoc::kModeFixed, 0);
    // The box is not rewritten here; OnDraw puts the document's zoom into it when the page is
    // painted.
    return;
  }
  SetZoomComboText(zoom, max, error);
}

void COrvinaView::SetZoomComboText(int zoom, int maxZoom, bool error) {
  // After the message the box returns to `zoom`, the value in force, so a rejected entry does not
  // stay visible.
  if (error) Message(kZoomRangeMessage, Format(LoadText(kZoomRangeMessage), maxZoom));
  if (g_zoom_combo != nullptr) SetWindowTextW(g_zoom_combo, Percent(zoom).c_str());
}

// Giving the view the focus takes it from the control that had it, so the keyboard works on the
// page again.
void COrvinaView::OnOK() { SetFocus(window_); }

void COrvinaView::OnMouseMove(WPARAM flags, LPARAM point) {
  DefWindowProcW(window_, WM_MOUSEMOVE, flags, point);
}

// ---------------------------------------------------------------- printing

BOOL COrvinaView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

BOOL COrvinaView::DoPreparePrinting(CPrintInfo* info) {
  if (info == nullptr) return FALSE;
  // The page count is filled in even though the answer is FALSE, so a caller can still read how
  // many pages there are.
  info->max_page = doc_.GetPageCount();
  // The job is printed by the driver once the preview ends with "Start
  // printing"; the window has no printer of its own to choose, so printing
  // from it stops here.
  return FALSE;
}

// The framework's print and print-preview commands: nothing is drawn for a
// printer unless the preparation agrees.
void COrvinaView::OnFilePrint() {
  // The result is not needed: the preparation refuses, and `info` ends with this call.
  CPrintInfo info;
  OnPreparePrinting(&info);
}

void COrvinaView::OnFilePrintPreview() {
  CPrintInfo info;
  info.preview = true;
  OnPreparePrinting(&info);
}
