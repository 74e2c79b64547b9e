// The preview's view and main frame: the command table's update rules over
// the document's states, and whole runs of the program with the scripted
// user (zoom box, status panes, zoom and go-to-page dialogs, placement kept
// between runs, the exit code).
#include "preview/pivlen/COrvinaView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/path_map.h"
#include "platform/files/profile.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/module_loader.h"
#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/bars.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window_agent.h"
#include "preview/pivlen/COrvinaApp.h"
#include "preview/pivlen/PivlenProgram.h"
#include "preview/pivlen/testing/PageFileFixture.h"

namespace {

using namespace pivlen_id;
using namespace page_test;

class PreviewView : public page_file_test::PageFileFixture {
 protected:
  void SetUp() override {
    PageFileFixture::SetUp();
    const std::string krs = KRT_PIVLEN_RESOURCES;
    platform::allow_folder(krs.substr(0, krs.find_last_of('/')));
    resources_ =
        LoadLibraryExW(platform::utf8_to_utf16(krs).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::reset_message_loop();
    ini_ = work_ + "/Marlet.ini";
  }
  void TearDown() override {
    platform::UserAgent::instance().reset();
    platform::reset_message_loop();
    if (resources_ != nullptr) FreeLibrary(resources_);
    PageFileFixture::TearDown();
  }

  // One run of the program on `job` with the scripted user; the exit code.
  int Run(const std::string& job, const std::string& script) {
    std::string error;
    EXPECT_TRUE(platform::UserAgent::instance().load_script(script, &error)) << error;
    const char* argv[] = {"pivlen", job.c_str()};
    const int code = RunPivlen(2, argv, resources_);
    // Every step scripted was done, as the program asks of a scripted run.
    EXPECT_EQ(platform::UserAgent::instance().script_failure(), "");
    return code;
  }
  platform::ShownWindow Window() const {
    const auto shown = platform::WindowAgent::instance().shown_windows();
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? platform::ShownWindow{} : shown.back();
  }
  std::vector<std::u16string> Messages() const {
    std::vector<std::u16string> texts;
    for (const auto& box : platform::UserAgent::instance().shown()) texts.push_back(box.text);
    return texts;
  }
  std::string Profile(const char* key) const {
    char value[64] = {};
    GetPrivateProfileStringA("WINDOWINFO", key, "", value, 64, ini_.c_str());
    return value;
  }
  // Three 160 x 120 pages at 72 dpi.
  std::string Three() { return multi(3, 160, 120, 72); }

  HINSTANCE resources_ = nullptr;
  std::string ini_;
};

// The update rules as one table over the document's states.
TEST_F(PreviewView, CommandRulesOverStates) {
  const std::string one = put(text_page(160, 120, 3), "one");
  const std::string three = Three();
  struct Case {
    const char* name;
    std::string file;
    int page;        // 0: stay on page 1
    int zoom, mode;  // a fixed zoom set through the view (0: none)
    std::vector<std::pair<UINT, std::pair<bool, bool>>> expected;  // id -> enabled, checked
  };
  const std::vector<Case> cases = {
      {"nothing shown",
       "",
       0,
       0,
       0,
       {{kStartPrinting, {true, false}},
        {kFirstPage, {false, false}},
        {kNextPage, {false, false}},
        {kGoToPage, {false, false}},
        {kZoomDialog, {false, false}},
        {kZoomIn, {false, false}},
        {kFitToWindow, {false, true}}}},
      {"one page",
       one,
       0,
       0,
       0,
       {{kFirstPage, {false, false}},
        {kPrevPage, {false, false}},
        {kNextPage, {false, false}},
        {kLastPage, {false, false}},
        {kZoomDialog, {true, false}},
        {kRotateRight90, {true, false}},
        {kRotateRight90Mode1, {false, false}}}},
      {"first page",
       three,
       1,
       0,
       0,
       {{kFirstPage, {false, false}},
        {kPrevPage, {false, false}},
        {kNextPage, {true, false}},
        {kLastPage, {true, false}},
        {kRotateRight90Mode1, {true, false}}}},
      {"middle page",
       three,
       2,
       0,
       0,
       {{kFirstPage, {true, false}},
        {kPrevPage, {true, false}},
        {kNextPage, {true, false}},
        {kLastPage, {true, false}}}},
      {"last page",
       three,
       3,
       0,
       0,
       {{kFirstPage, {true, false}}, {kNextPage, {false, false}}, {kLastPage, {false, false}}}},
      {"zoom 25",
       three,
       0,
       25,
       1,
       {{kZoomOut, {false, false}},
        {kZoomIn, {true, false}},
        {kZoom25, {true, true}},
        {kZoom50, {true, false}},
        {kFitToWindow, {true, false}},
        {kUnscale100, {true, false}}}},
      {"zoom 200",
       three,
       0,
       200,
       1,
       {{kZoomOut, {true, false}}, {kZoomIn, {false, false}}, {kZoom200, {true, true}}}},
      {"unscaled 100",
       three,
       0,
       100,
       0,
       {{kUnscale100, {true, true}}, {kZoom100, {true, false}}, {kZoomIn, {true, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COrvinaDoc doc(ini_, true);
    COrvinaView view(doc, resources_);
    if (!c.file.empty()) {
      ASSERT_TRUE(doc.OnOpenDocument(c.file.c_str()));
    }
    if (c.page > 1) {
      ASSERT_TRUE(doc.GoToPage(0, c.page));
    }
    if (c.zoom != 0) view.SetFixedZoom(c.zoom, c.mode);
    for (const auto& [id, state] : c.expected) {
      SCOPED_TRACE(id);
      const ViewCommandState s = view.GetCommandState(id);
      EXPECT_TRUE(s.known);
      EXPECT_EQ(s.enabled, state.first);
      EXPECT_EQ(s.checked, state.second);
    }
  }
  // Fit mode: the fit command is checked until a fixed zoom is chosen.
  COrvinaDoc doc(ini_, true);
  COrvinaView view(doc, resources_);
  ASSERT_TRUE(doc.OnOpenDocument(three.c_str()));
  view.OnFitToWindow();
  EXPECT_TRUE(view.GetCommandState(kFitToWindow).checked);
  view.SetFixedZoom(50, 1);
  EXPECT_FALSE(view.GetCommandState(kFitToWindow).checked);
  EXPECT_FALSE(view.GetCommandState(57600).known);
  // The framework's print commands are handled and always enabled; the
  // preparation gives the page range and stops them: the driver prints.
  for (UINT id : {kFilePrint, kFilePrintPreview}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(view.GetCommandState(id).known);
    EXPECT_TRUE(view.GetCommandState(id).enabled);
    EXPECT_TRUE(view.OnCommand(id));
  }
  CPrintInfo print;
  EXPECT_FALSE(view.OnPreparePrinting(&print));
  EXPECT_EQ(print.max_page, 3u);
  EXPECT_TRUE(Messages().empty());
  // The largest zoom of a page over 10000 mm (28400 pixels at 72 dpi,
  // shown with the size limit off) is 150: zoom in stops there, not at 200.
  {
    const std::string wide = pages_ + "/wide.tif";
    write_tiff(text_page(28400, 64, 5), wide, 72);
    COrvinaDoc big(ini_, false);
    COrvinaView big_view(big, resources_);
    ASSERT_TRUE(big.OnOpenDocument(wide.c_str()));
    ASSERT_EQ(big.GetMaxZoom(), 150);
    big_view.SetFixedZoom(125, 1);
    EXPECT_TRUE(big_view.GetCommandState(kZoomIn).enabled);
    big_view.SetFixedZoom(150, 1);
    EXPECT_FALSE(big_view.GetCommandState(kZoomIn).enabled);
    EXPECT_TRUE(big_view.GetCommandState(kZoomOut).enabled);
    EXPECT_TRUE(big_view.GetCommandState(kZoom150).checked);
  }
  // Turning: the drawn page's sides change places, and the reset turns back.
  view.SetFixedZoom(100, 1);
  view.OnCommand(kRotateRight90);
  EXPECT_EQ(doc.GetAngle(), 90);
  EXPECT_EQ(doc.GetRstInterface()->GetDisplayWidth(), 120u);
  EXPECT_EQ(doc.GetRstInterface()->GetDisplayHeight(), 160u);
  view.OnCommand(kRotateReset);
  EXPECT_EQ(doc.GetAngle(), 0);
  EXPECT_EQ(doc.GetRstInterface()->GetDisplayWidth(), 160u);
}

// The zoom box: a typed zoom applies, one out of range or not a number
// gives the message and restores the text; the fit line and the current
// zoom change nothing.
TEST_F(PreviewView, ZoomBoxTypedValues) {
  const std::string job = Three();
  using platform::WindowStep;
  // The user clears the box, types, and leaves it.
  std::vector<WindowStep> steps = {WindowStep::choose(kZoomCombo, 3)};  // 100 % in mode 1
  const char16_t* typed[] = {u"150%", u"250", u"abc", u"Fit to whole page", u"150"};
  for (const char16_t* text : typed) {
    steps.push_back(WindowStep::run(
        [](HWND window) { SetWindowTextW(platform::find_descendant(window, kZoomCombo), u""); }));
    steps.push_back(WindowStep::type(kZoomCombo, text));
    steps.push_back(WindowStep::focus(kView));
  }
  platform::WindowAgent::instance().script_window({u"Output preview", steps});
  EXPECT_EQ(Run(job, ""), PreviewExitClose);
  const platform::ShownWindow w = Window();
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
  ASSERT_EQ(w.after_step.size(), 16u);
  EXPECT_EQ(w.after_step[0].text(kZoomCombo), u"100%");
  // "150%" zooms; "250" and "abc" are refused, the fit line and the
  // current zoom change nothing; the box shows the zoom each time.
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.after_step[3 + 3 * i].text(kZoomCombo), u"150%");
  }
  const std::vector<std::u16string> messages = {u"Please enter an integer between 1 and 200.",
                                                u"Please enter an integer between 1 and 200."};
  EXPECT_EQ(Messages(), messages);
}

// Enter in the zoom box is the OK command: the view takes the focus and
// the typed zoom applies.
TEST_F(PreviewView, EnterInTheZoomBoxAppliesTheTypedZoom) {
  using platform::WindowStep;
  platform::WindowAgent::instance().script_window(
      {u"Output preview",
       {WindowStep::choose(kZoomCombo, 3), WindowStep::run([](HWND window) {
          SetWindowTextW(platform::find_descendant(window, kZoomCombo), u"");
        }),
        WindowStep::type(kZoomCombo, u"75"), WindowStep::key_press(VK_RETURN)}});
  EXPECT_EQ(Run(Three(), ""), PreviewExitClose);
  const platform::ShownWindow w = Window();
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
  ASSERT_EQ(w.after_step.size(), 4u);
  EXPECT_EQ(w.after_step[2].text(kZoomCombo), u"75");
  EXPECT_EQ(w.after_step[3].text(kZoomCombo), u"75%");
  EXPECT_TRUE(Messages().empty());
}

// Status panes and paging; the toolbar and menu follow the page.
TEST_F(PreviewView, StatusPanesFollowThePage) {
  const std::string job = Three();
  EXPECT_EQ(Run(job, R"(
window
  key NEXT
  key END
  key HOME
end
)"),
            PreviewExitClose);
  const platform::ShownWindow w = Window();
  ASSERT_EQ(w.after_step.size(), 3u);
  const char16_t* pages[] = {u"2/ 3", u"3/ 3", u"1/ 3"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(w.after_step[static_cast<std::size_t>(i)].panes.size(), 3u);
    EXPECT_EQ(w.after_step[static_cast<std::size_t>(i)].panes[1], u"Image size: 56mm * 42mm");
    EXPECT_EQ(w.after_step[static_cast<std::size_t>(i)].panes[2], pages[i]);
  }
  const platform::ShownToolButton* next = w.after_step[1].button(kNextPage);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->enabled);
  // Back on page 1 Previous page is disabled.
  const platform::ShownToolButton* previous = w.after_step[2].button(kPrevPage);
  ASSERT_NE(previous, nullptr);
  EXPECT_FALSE(previous->enabled);
  EXPECT_TRUE(w.errors.empty());
}

// Where the view is scrolled to, and its scroll ranges.
struct ViewScroll {
  int h = -1, v = -1;              // positions
  int h_page = 0, v_page = 0;      // the view's width and height
  int h_bottom = 0, v_bottom = 0;  // the last positions
  bool h_shown = false, v_shown = false;
};

ViewScroll ScrollOf(HWND window) {
  HWND view = platform::find_descendant(window, kView);
  ViewScroll s;
  SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
  if (!GetScrollInfo(view, SB_HORZ, &h) || !GetScrollInfo(view, SB_VERT, &v)) return s;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(view, GWL_STYLE));
  s = {h.nPos,
       v.nPos,
       static_cast<int>(h.nPage),
       static_cast<int>(v.nPage),
       h.nMax - static_cast<int>(h.nPage) + 1,
       v.nMax - static_cast<int>(v.nPage) + 1,
       (style & WS_HSCROLL) != 0,
       (style & WS_VSCROLL) != 0};
  return s;
}

platform::WindowStep Wheel(int delta) {
  return platform::WindowStep::run([delta](HWND window) {
    SendMessageW(platform::find_descendant(window, kView), WM_MOUSEWHEEL,
                 MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
  });
}

// The wheel and the scroll bars move a page larger than the view: three
// lines a notch, at most a page a turn, never past either end; sideways
// when the page is only too wide. A page newly shown starts at its top-left
// corner.
TEST_F(PreviewView, WheelAndScrollBarsMoveAZoomedPage) {
  using platform::WindowStep;
  const int notch = WHEEL_DELTA;
  // Where the view must be after each step, from its page sizes and last
  // positions.
  struct Step {
    const char* what;
    WindowStep step;
    int (*h)(const ViewScroll& first);
    int (*v)(const ViewScroll& first);
  };
  const auto zero = [](const ViewScroll&) { return 0; };
  const auto bottom = [](const ViewScroll& f) { return f.v_bottom; };
  const Step tall[] = {
      {"a notch down", Wheel(-notch), zero, [](const ViewScroll&) { return 48; }},
      {"two notches down", Wheel(-2 * notch), zero, [](const ViewScroll&) { return 144; }},
      {"a notch up", Wheel(notch), zero, [](const ViewScroll&) { return 96; }},
      {"a long turn down", Wheel(-100 * notch), zero,
       [](const ViewScroll& f) { return 96 + f.v_page; }},
      {"the bar to the bottom", WindowStep::scroll(kView, true, SB_BOTTOM), zero, bottom},
      {"a notch down at the bottom", Wheel(-notch), zero, bottom},
      {"a notch up from the bottom", Wheel(notch), zero,
       [](const ViewScroll& f) { return f.v_bottom - 48; }},
      {"the bar's arrow up", WindowStep::scroll(kView, true, SB_LINEUP), zero,
       [](const ViewScroll& f) { return f.v_bottom - 64; }},
      {"the bar's thumb dragged", WindowStep::scroll(kView, true, SB_THUMBTRACK, 100), zero,
       [](const ViewScroll&) { return 100; }},
      {"the bottom bar a page right", WindowStep::scroll(kView, false, SB_PAGEDOWN),
       [](const ViewScroll& f) { return std::min(f.h_page, f.h_bottom); },
       [](const ViewScroll&) { return 100; }},
      {"the next page", WindowStep::key_press(VK_NEXT), zero, zero},
      {"a notch down on it", Wheel(-notch), zero, [](const ViewScroll&) { return 48; }},
      {"the first page", WindowStep::key_press(VK_HOME), zero, zero},
      {"a long turn up at the top", Wheel(100 * notch), zero, zero},
  };
  // Only too wide: the wheel moves the page sideways.
  const Step wide[] = {
      {"a notch down", Wheel(-notch), [](const ViewScroll&) { return 48; }, zero},
      {"two notches up", Wheel(2 * notch), zero, zero},
  };
  const struct {
    const char* what;
    uint32_t width, height;
    const Step* steps;
    std::size_t count;
  } pages[] = {{"a page larger than the view", 1600, 3000, tall, std::size(tall)},
               {"a page only wider than the view", 3000, 200, wide, std::size(wide)}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    platform::UserAgent::instance().reset();
    // Unscaled 100 % (a command no menu item carries): the page's own
    // pixels. At 72 dpi that is a zoom of 100 %, which the view keeps when
    // it paints after the step (a zoom above 200 % it would set back).
    std::vector<ViewScroll> seen;
    const auto look = WindowStep::run([&seen](HWND window) { seen.push_back(ScrollOf(window)); });
    std::vector<WindowStep> steps = {
        WindowStep::run([](HWND window) { SendMessageW(window, WM_COMMAND, kUnscale100, 0); }),
        look};
    for (std::size_t i = 0; i < page.count; ++i) {
      steps.push_back(page.steps[i].step);
      steps.push_back(look);
    }
    platform::WindowAgent::instance().script_window({u"Output preview", steps});
    EXPECT_EQ(Run(multi(2, page.width, page.height, 72), ""), PreviewExitClose);
    const platform::ShownWindow w = Window();
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
    ASSERT_EQ(seen.size(), page.count + 1);
    const ViewScroll& first = seen[0];
    EXPECT_EQ(first.h, 0);
    EXPECT_EQ(first.v, 0);
    EXPECT_TRUE(first.h_shown);
    // The tall page spans more than two views and a bit; the wide one has
    // no vertical bar.
    if (page.steps == tall) {
      ASSERT_TRUE(first.v_shown);
      ASSERT_GT(first.v_bottom, first.v_page + 96);
    } else {
      ASSERT_FALSE(first.v_shown);
    }
    for (std::size_t i = 0; i < page.count; ++i) {
      SCOPED_TRACE(page.steps[i].what);
      EXPECT_EQ(seen[i + 1].h, page.steps[i].h(first));
      EXPECT_EQ(seen[i + 1].v, page.steps[i].v(first));
    }
  }
}

// The zoom dialog opens on the document's zoom; the go-to-page dialog
// refuses 0 and the page count + 1.
TEST_F(PreviewView, ZoomAndPageDialogs) {
  const std::string job = Three();
  EXPECT_EQ(Run(job, R"(
window
  command 32776
  choose 32826 #1
  command 32776
  key CTRL+J
  command 32776
end
dialog 130
  escape
end
dialog 130
  focus 1000
  set 1000 "60"
  enter
end
dialog 133
  set 1080 "0"
  enter
  set 1080 "4"
  enter
  set 1080 "3"
  enter
end
dialog 130
  escape
end
)"),
            PreviewExitClose);
  const auto dialogs = platform::UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  // At 60 %, on the last page: "Specified zoom(&S)" with 60.
  EXPECT_EQ(dialogs[3].control(1074, false)->check, 1);
  EXPECT_EQ(dialogs[3].control(1000, false)->text, u"60");
  // Opened fitted: "Fit to whole page" chosen.
  EXPECT_EQ(dialogs[0].control(1073, false)->check, 1);
  // Opened at 50 % in mode 1; focusing the percent chose "Specified zoom".
  EXPECT_EQ(dialogs[1].control(1070, false)->check, 1);
  EXPECT_EQ(dialogs[1].control(1074)->check, 1);
  EXPECT_EQ(dialogs[1].result, IDOK);
  EXPECT_EQ(dialogs[2].result, IDOK);
  const platform::ShownWindow w = Window();
  ASSERT_EQ(w.after_step.size(), 5u);
  EXPECT_EQ(w.after_step[2].text(kZoomCombo), u"60%");
  EXPECT_EQ(w.after_step[3].panes[2], u"3/ 3");
  EXPECT_EQ(Messages().size(), 2u);  // 0 and 4 refused
}

// An A4 page at 300 dpi fitted into the first fit box (752 x 660) is shown
// at 78 %: the zoom dialog opens on "Fit to whole page" with 78.
TEST_F(PreviewView, ZoomDialogOpensOnTheFitWithItsZoom) {
  const std::string a4 = pages_ + "/a4.tif";
  write_tiff(text_page(2480, 3508, 9), a4, 300);
  COrvinaDoc doc(ini_, true);
  COrvinaView view(doc, resources_);
  ASSERT_TRUE(doc.OnOpenDocument(a4.c_str()));
  ASSERT_EQ(doc.GetZoomPercent(), 78);
  std::string error;
  ASSERT_TRUE(platform::UserAgent::instance().load_script("dialog 130\n  escape\nend\n", &error))
      << error;
  view.OnCommand(kZoomDialog);
  const auto dialogs = platform::UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].control(1073, false)->check, 1);
  EXPECT_EQ(dialogs[0].control(1000, false)->text, u"78");
  EXPECT_EQ(view.GetZoomCommandValue(), -2);
}

// A whole run opens an A4 page at 300 dpi fitted into the first fit box of
// the settings ("XSIZE_IMAGE" - 8 by "YSIZE_IMAGE" - 100, 752 x 660 without
// them): the window made before the open does not change that box, so the
// whole page is in sight at the fit zoom.
TEST_F(PreviewView, FirstZoomFitsTheSettingsFitBox) {
  const std::string a4 = pages_ + "/a4.tif";
  write_tiff(text_page(2480, 3508, 9), a4, 300);
  const struct {
    const char* what;
    const char* width;  // "XSIZE_IMAGE", "YSIZE_IMAGE"; null: absent
    const char* height;
    int zoom;  // min(rx, ry) of the fit box
    int box_height;
  } cases[] = {
      {"no settings", nullptr, nullptr, 78, 660},
      // 992 x 1000: rx = 166.6, ry = 118.7.
      {"the outer size of the last run", "1000", "1100", 118, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(ini_.c_str());
    if (c.width != nullptr) {
      WritePrivateProfileStringA("WINDOWINFO", "XSIZE_IMAGE", c.width, ini_.c_str());
      WritePrivateProfileStringA("WINDOWINFO", "YSIZE_IMAGE", c.height, ini_.c_str());
    }
    platform::UserAgent::instance().reset();
    platform::WindowAgent::instance().reset();
    int zoom = 0, mode = 0;
    unsigned shown_height = 0;
    platform::WindowAgent::instance().script_window(
        {u"Output preview", {platform::WindowStep::run([&](HWND) {
           const COrvinaDoc* doc = COrvinaApp::Current()->GetDocument();
           zoom = doc->GetZoom();
           mode = doc->GetZoomMode();
           shown_height = doc->GetRstInterface()->GetDisplayHeight();
         })}});
    EXPECT_EQ(Run(a4, ""), PreviewExitClose);
    const platform::ShownWindow w = Window();
    ASSERT_EQ(w.after_step.size(), 1u);
    EXPECT_EQ(zoom, c.zoom);
    EXPECT_EQ(mode, COrvinaDoc::kModeFit);
    EXPECT_LE(shown_height, static_cast<unsigned>(c.box_height));
    EXPECT_EQ(w.after_step[0].text(kZoomCombo),
              platform::utf8_to_utf16(std::to_string(c.zoom) + "%"));
  }
}

// A dropped file that cannot be shown is named in a message with the
// reason; a missing one leaves the page shown before.
TEST_F(PreviewView, ADroppedFileThatCannotBeShownIsNamed) {
  const std::string job = Three();
  const std::string missing = pages_ + "/missing.tif";
  const std::string other = pages_ + "/notes.txt";
  std::ofstream(other) << "not an image";
  platform::WindowAgent::instance().script_window(
      {u"Output preview",
       {platform::WindowStep::drop(kView, {platform::utf8_to_utf16(missing)}),
        platform::WindowStep::drop(kView, {platform::utf8_to_utf16(other)})}});
  EXPECT_EQ(Run(job, ""), PreviewExitClose);
  const platform::ShownWindow w = Window();
  ASSERT_EQ(w.after_step.size(), 2u);
  EXPECT_EQ(w.after_step[0].panes[2], u"1/ 3");
  const std::vector<std::u16string> messages = {
      u"Cannot show the file\n" + platform::utf8_to_utf16(missing) +
          u"\n\nThe file does not exist.",
      u"Cannot show the file\n" + platform::utf8_to_utf16(other) +
          u"\n\nThe file is not an image the preview can show: it is neither a TIFF file nor a "
          u"page file."};
  EXPECT_EQ(Messages(), messages);
  for (const auto& box : platform::UserAgent::instance().shown()) {
    EXPECT_EQ(box.caption, u"Output preview");
  }
}

// Closing maximised keeps the flag and the restored rectangle; the next run
// opens maximised. Start printing gives 1, also after a dialog.
TEST_F(PreviewView, PlacementAndExitCode) {
  const std::string job = Three();
  EXPECT_EQ(Run(job, R"(
window
  command 32776
end
dialog 130
  escape
end
)"),
            PreviewExitClose);
  EXPECT_EQ(Profile("WINDOWFLAG"), "5");
  platform::UserAgent::instance().reset();
  bool zoomed = false;
  platform::WindowAgent::instance().script_window(
      {u"", {platform::WindowStep::run([](HWND window) { ShowWindow(window, SW_MAXIMIZE); })}});
  EXPECT_EQ(Run(job, ""), PreviewExitClose);
  EXPECT_EQ(Profile("WINDOWFLAG"), "3");
  EXPECT_EQ(Profile("XPOINT"), "80");
  EXPECT_EQ(Profile("XSIZE_WINDOW"), "768");
  platform::UserAgent::instance().reset();
  platform::WindowAgent::instance().script_window(
      {u"",
       {platform::WindowStep::run([&zoomed](HWND window) { zoomed = IsZoomed(window); }),
        platform::WindowStep::command(kZoomDialog),
        platform::WindowStep::key_press('P', platform::kKeyCtrl)}});
  EXPECT_EQ(Run(job, "dialog 130\n  escape\nend\n"), PreviewExitPrint);
  EXPECT_TRUE(zoomed);
}

// The Profile-M dialog starts with "out.tif" beside the job file; a choice
// the export cannot honour ("1/3") leaves no file; the first choices write
// a file libtiff reads.
TEST_F(PreviewView, ProfileMStartsBesideTheJob) {
  const std::string job = Three();
  const std::string out = pages_ + "/out.tif";
  const auto export_step = platform::WindowStep::run(
      [](HWND window) { SendMessageW(window, WM_COMMAND, kMakeTIFFFX, 0); });
  bool made_after_refusal = true;
  const auto look =
      platform::WindowStep::run([&](HWND) { made_after_refusal = std::filesystem::exists(out); });
  platform::WindowAgent::instance().script_window({u"", {export_step, look, export_step}});
  EXPECT_EQ(Run(job, R"(
dialog 132
  click 1034
  enter
end
dialog 132
  click 1033
  enter
end
)"),
            PreviewExitClose);
  const auto dialogs = platform::UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].control(1031, false)->text, platform::utf8_to_utf16(out));
  // The first choices: document type 2, MMR mask, reductions 1/2, JPEG.
  for (int id : {1042, 1046, 1033, 1052, 1059, 1037, 1055, 1063})
    EXPECT_EQ(dialogs[0].control(id, false)->check, 1) << id;
  EXPECT_EQ(dialogs[0].control(1065, false)->text, u"50");
  // "1/3" was remembered and refused before the file was made.
  EXPECT_EQ(dialogs[1].control(1034, false)->check, 1);
  EXPECT_FALSE(made_after_refusal);
  EXPECT_TRUE(std::filesystem::exists(out));
  const ToolRun info = ::run("tiffinfo '" + out + "'", pages_);
  EXPECT_EQ(info.exit_code, 0) << info.err;
}

// The image-information dialog shows the page shown; the about box opens
// on its command.
TEST_F(PreviewView, ImageInformationAndAbout) {
  const std::string job = Three();
  const auto command = [](UINT id) {
    return platform::WindowStep::run(
        [id](HWND window) { SendMessageW(window, WM_COMMAND, id, 0); });
  };
  platform::WindowAgent::instance().script_window(
      {u"", {platform::WindowStep::key_press(VK_NEXT), command(kImageInfo), command(kAppAbout)}});
  EXPECT_EQ(Run(job, "dialog 131\n  enter\nend\ndialog 100\n  enter\nend\n"), PreviewExitClose);
  const auto dialogs = platform::UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  const struct {
    int id;
    std::u16string text;
  } shown[] = {{1004, platform::utf8_to_utf16(job)},
               {1006, u"TIFF"},
               {1008, u"default_gray_reverse"},
               {1014, u"1"},
               {1015, u"1"},
               {1016, u"MMR"},
               {1017, u"72"},
               {1018, u"72"},
               {1022, u"160"},
               {1023, u"120"},
               {1027, u"2"},
               {1029, u"3"}};
  for (const auto& s : shown) EXPECT_EQ(dialogs[0].control(s.id, false)->text, s.text) << s.id;
  EXPECT_EQ(dialogs[1].template_id, 100);
}

// The image information of a 400-dpi page-file page describes the page
// shown: the temporary TIFF made from it, PackBits, the planes' resolution.
TEST_F(PreviewView, ImageInformationOfAPageFilePage) {
  const std::string job = save(this->job({{text_page(240, 160, 1), text_page(240, 160, 2)}}));
  WritePrivateProfileStringA("SCALEINFO", "RESOLUTION", "400", ini_.c_str());
  platform::WindowAgent::instance().script_window({u"", {platform::WindowStep::run([](HWND window) {
                                                     SendMessageW(window, WM_COMMAND, kImageInfo,
                                                                  0);
                                                   })}});
  EXPECT_EQ(Run(job, "dialog 131\n  enter\nend\n"), PreviewExitClose);
  const auto dialogs = platform::UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const std::filesystem::path shown(platform::utf16_to_utf8(dialogs[0].control(1004, false)->text));
  EXPECT_EQ(shown.parent_path(), std::filesystem::path(job).parent_path());
  EXPECT_EQ(shown.filename().string().substr(0, 3), "MLT");
  EXPECT_EQ(shown.extension(), ".tmp");
  const struct {
    int id;
    std::u16string text;
  } values[] = {{1006, u"TIFF"}, {1016, u"PackBits"}, {1017, u"400"}, {1018, u"400"},
                {1022, u"240"},  {1023, u"160"},      {1027, u"1"},   {1029, u"1"}};
  for (const auto& v : values) EXPECT_EQ(dialogs[0].control(v.id, false)->text, v.text) << v.id;
  // The temporary file goes with the run.
  EXPECT_FALSE(std::filesystem::exists(shown));
}

// A page that cannot be rendered fitted (a 1-pixel-wide strip, 3000 pixels
// long at 72 dpi: its fit zoom of 21 % draws it 0 pixels wide): message
// 59151 once, then one more render at the document's zoom (100 %) in mode
// 1, and the status is cleared whether that render works or not. A whole
// run shows the message once and ends.
TEST_F(PreviewView, FailedRenderIsReportedOnceAndRetried) {
  const std::string strip = pages_ + "/strip.tif";
  const ToolRun made = ::run(
      "convert-im6.q16 -size 1x3000 xc:black -monochrome -density 72 "
      "-units PixelsPerInch -compress Group4 '" +
          strip + "'",
      pages_);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::u16string failed =
      u"Cannot display output preview.  Specified image exceeds the "
      u"maximum size to be displayed.  ";
  const std::string job = work_ + "/job.tif";
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the file is gone before the retry" : "the retry renders");
    platform::UserAgent::instance().reset();
    std::filesystem::copy_file(strip, job, std::filesystem::copy_options::overwrite_existing);
    COrvinaDoc doc(ini_, true);
    COrvinaView view(doc, resources_);
    ASSERT_TRUE(doc.OnOpenDocument(job.c_str()));
    EXPECT_EQ(doc.GetRenderStatus(), COrvinaDoc::kRenderFailed);
    EXPECT_EQ(doc.GetShownState(), COrvinaDoc::kShownNone);
    if (gone) std::filesystem::remove(job);
    view.OnDraw(dc);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{failed});
    EXPECT_EQ(doc.GetRenderStatus(), COrvinaDoc::kRenderOk);
    if (gone) {
      EXPECT_EQ(doc.GetShownState(), COrvinaDoc::kShownNone);
    } else {
      EXPECT_EQ(doc.GetShownState(), COrvinaDoc::kShownReshown);
      EXPECT_EQ(doc.GetZoom(), 100);
      EXPECT_EQ(doc.GetZoomMode(), COrvinaDoc::kModeFixed);
      EXPECT_EQ(doc.GetRstInterface()->GetDisplayWidth(), 1u);
      EXPECT_EQ(doc.GetRstInterface()->GetDisplayHeight(), 3000u);
    }
    view.OnDraw(dc);
    EXPECT_EQ(Messages().size(), 1u);
  }
  DeleteDC(dc);
  platform::UserAgent::instance().reset();
  std::filesystem::copy_file(strip, job, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(Run(job, ""), PreviewExitClose);
  EXPECT_EQ(Messages(), std::vector<std::u16string>{failed});
}

// The toolbar paints itself, then covers the zoom box's slot with the 3-D
// face colour; the other slots keep what they had.
TEST_F(PreviewView, ToolbarPaintsTheZoomBoxSlotInTheFaceColour) {
  COLORREF slot0 = CLR_INVALID, slot2 = CLR_INVALID;
  RECT zoom_slot{};
  platform::WindowAgent::instance().script_window(
      {u"", {platform::WindowStep::run([&](HWND window) {
         HWND toolbar = platform::find_descendant(window, kViewToolbar);
         ASSERT_NE(toolbar, nullptr);
         RECT client{};
         GetClientRect(toolbar, &client);
         HDC dc = GetDC(toolbar);
         HBRUSH black = CreateSolidBrush(0);
         FillRect(dc, &client, black);
         DeleteObject(black);
         ReleaseDC(toolbar, dc);
         InvalidateRect(toolbar, nullptr, TRUE);
         UpdateWindow(toolbar);
         RECT first{};
         SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
         SendMessageW(toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&zoom_slot));
         dc = GetDC(toolbar);
         slot0 = GetPixel(dc, first.left + 1, first.top + 1);
         slot2 = GetPixel(dc, zoom_slot.left + 1, zoom_slot.bottom - 2);
         ReleaseDC(toolbar, dc);
       })}});
  EXPECT_EQ(Run(Three(), ""), PreviewExitClose);
  EXPECT_EQ(zoom_slot.right - zoom_slot.left, 110);
  EXPECT_EQ(slot2, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(slot0, 0u);
}

// The frame docks the toolbar at the top and takes it at any side: the user
// drags its gripper to the left edge, then to the bottom; the view keeps the
// rest of the client area and the zoom box its slot.
TEST_F(PreviewView, ToolbarDocksWhereItsGripperIsDragged) {
  struct Seen {
    DWORD side = 0;
    RECT bar{}, view{}, combo{}, slot{}, status{};
  };
  std::vector<Seen> seen;
  const auto look = platform::WindowStep::run([&seen](HWND window) {
    HWND toolbar = platform::find_descendant(window, kViewToolbar);
    Seen s;
    s.side = platform::bar_dock_side(toolbar);
    GetWindowRect(toolbar, &s.bar);
    GetWindowRect(platform::find_descendant(window, kView), &s.view);
    GetWindowRect(platform::find_descendant(window, kZoomCombo), &s.combo);
    GetWindowRect(platform::find_descendant(window, kStatusBar), &s.status);
    SendMessageW(toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&s.slot));
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&s.slot), 2);
    seen.push_back(s);
  });
  // The gripper is the bar's first 8 pixels; the client area is 768 x 768.
  platform::WindowAgent::instance().script_window(
      {u"",
       {look, platform::WindowStep::drag({4, 17}, {2, 300}), look,
        platform::WindowStep::drag({50, 4}, {300, 766}), look}});
  EXPECT_EQ(Run(Three(), ""), PreviewExitClose);
  EXPECT_TRUE(Window().errors.empty());
  ASSERT_EQ(seen.size(), 3u);
  const DWORD sides[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_LEFT, CBRS_ALIGN_BOTTOM};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const Seen& s = seen[i];
    EXPECT_EQ(s.side, sides[i]);
    EXPECT_EQ(s.status.bottom, seen[0].status.bottom);  // the status bar keeps the bottom
    EXPECT_EQ(s.combo.left, s.slot.left);
    EXPECT_EQ(s.combo.top, s.slot.top + 5);
    EXPECT_EQ(s.combo.right - s.combo.left, 110);
    const LONG view_area = (s.view.right - s.view.left) * (s.view.bottom - s.view.top);
    const LONG bar_area = (s.bar.right - s.bar.left) * (s.bar.bottom - s.bar.top);
    // Above the status bar, the bar and the view fill the client area.
    const LONG above = (s.status.right - s.status.left) * (s.status.top - seen[0].bar.top);
    EXPECT_EQ(view_area + bar_area, above);
  }
  EXPECT_EQ(seen[0].view.top, seen[0].bar.bottom);
  EXPECT_EQ(seen[1].view.left, seen[1].bar.right);
  EXPECT_EQ(seen[1].bar.right - seen[1].bar.left, 114);
  EXPECT_EQ(seen[2].view.bottom, seen[2].bar.top);
  EXPECT_EQ(seen[2].bar.bottom, seen[2].status.top);
}

}  // namespace

namespace {

// What the view's scroll bars let the user reach of a page unscaled.
struct Reach {
  ViewScroll scroll;
  int width = 0, height = 0;  // the view's client area
};

}  // namespace

// Every pixel of the page can be scrolled into view: a bar shows where the
// page is longer than the view less the other bar, its page is the view
// inside the bars, and its last position shows the page's last pixels at
// the inner edge. A page a few pixels narrower than the view but taller
// needs the horizontal bar too (the vertical one covers its right edge);
// one a bar's thickness shorter than the view needs none.
TEST_F(PreviewView, EveryPixelOfThePageCanBeScrolledIntoView) {
  using platform::WindowStep;
  const auto look = [](Reach* seen) {
    return WindowStep::run([seen](HWND window) {
      // Unscaled 100 %: at 72 dpi the page's own pixels.
      SendMessageW(window, WM_COMMAND, kUnscale100, 0);
      seen->scroll = ScrollOf(window);
      RECT client{};
      GetClientRect(platform::find_descendant(window, kView), &client);
      seen->width = client.right;
      seen->height = client.bottom;
    });
  };
  // The view's size, from a page that fits it.
  Reach view;
  platform::WindowAgent::instance().script_window({u"Output preview", {look(&view)}});
  EXPECT_EQ(Run(multi(1, 160, 120, 72), ""), PreviewExitClose);
  ASSERT_GT(view.width, 200);
  ASSERT_GT(view.height, 200);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(bar, 0);
  const int w = view.width, h = view.height;
  const struct {
    const char* what;
    int width, height;
    bool across, down;  // the bars shown
  } cases[] = {
      {"as large as the view", w, h, false, false},
      {"a bar narrower and shorter than the view", w - bar, h - bar, false, false},
      {"a little narrower than the view and taller", w - 3, h + 50, true, true},
      {"a little shorter than the view and wider", w + 50, h - 3, true, true},
      {"wider, and shorter than the view less a bar", w + 50, h - bar, true, false},
      {"taller, and narrower than the view less a bar", w - bar, h + 50, false, true},
      {"larger both ways", 2 * w, 2 * h, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UserAgent::instance().reset();
    Reach seen;
    platform::WindowAgent::instance().script_window({u"Output preview", {look(&seen)}});
    EXPECT_EQ(
        Run(multi(1, static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), 72), ""),
        PreviewExitClose);
    const ViewScroll& s = seen.scroll;
    EXPECT_EQ(s.h_shown, c.across);
    EXPECT_EQ(s.v_shown, c.down);
    // The view inside the bars (a bar's page is at most its range), and
    // what the last position shows of it.
    const int inner_width = w - (c.down ? bar : 0), inner_height = h - (c.across ? bar : 0);
    EXPECT_EQ(s.h_page, std::min(inner_width, c.width));
    EXPECT_EQ(s.v_page, std::min(inner_height, c.height));
    if (c.across) {
      EXPECT_EQ(s.h_bottom + s.h_page, c.width);
    } else {
      EXPECT_LE(c.width, inner_width);
    }
    if (c.down) {
      EXPECT_EQ(s.v_bottom + s.v_page, c.height);
    } else {
      EXPECT_LE(c.height, inner_height);
    }
  }
}

// Prompts in the status bar's first pane: the pointer on a toolbar button
// or a menu item shows its command's prompt (the string's text before the
// line break, as it stands); leaving the buttons, a popup's item and the
// menus closed show the idle text, a single space.
TEST_F(PreviewView, PromptsOfMenuItemsAndToolbarButtonsInTheFirstPane) {
  using platform::WindowStep;
  const auto button = [](int id) {
    return WindowStep::run([id](HWND window) {
      std::string why;
      EXPECT_TRUE(platform::user_hover_toolbar_button(
          platform::find_descendant(window, kViewToolbar), id, &why))
          << why;
    });
  };
  const auto item = [](UINT id, bool popup) {
    return WindowStep::run(
        [id, popup](HWND window) { platform::user_hover_menu_item(window, id, popup); });
  };
  const struct {
    const char* what;
    WindowStep step;
    std::u16string pane;
  } cases[] = {
      {"Next page button", button(kNextPage), u"Goes to the next page."},
      {"Zoom in button", button(kZoomIn), u"Magnifies the image view."},
      {"off the buttons", button(0), u" "},
      {"Start printing button", button(kStartPrinting),
       u"Closes output preview and starts printing."},
      {"Last page item", item(kLastPage, false), u"Goes to the last page.  "},
      {"Zoom item", item(kZoomDialog, false), u"Displays at specified magnification."},
      {"Toolbar item", item(kViewToolbar, false), u"Shows or hides the toolbar."},
      {"Close item", item(kAppExit, false), u"Exit output preview."},
      {"a popup's item", item(0, true), u" "},
      {"Specified page item", item(kGoToPage, false), u"Goes to the specified page."},
      {"the menus closed", item(0, false), u" "},
  };
  std::vector<WindowStep> steps;
  for (const auto& c : cases) steps.push_back(c.step);
  platform::WindowAgent::instance().script_window({u"Output preview", steps});
  EXPECT_EQ(Run(Three(), ""), PreviewExitClose);
  const platform::ShownWindow w = Window();
  ASSERT_EQ(w.after_step.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_FALSE(w.after_step[i].panes.empty());
    EXPECT_EQ(platform::utf16_to_utf8(w.after_step[i].panes[0]),
              platform::utf16_to_utf8(cases[i].pane));
  }
  EXPECT_TRUE(w.errors.empty());
}
