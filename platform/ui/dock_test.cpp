// Docked toolbars: the frame's layout per dock side (the bar, the view, the
// buttons and the control in a slot), re-docking by dragging the gripper
// with the scripted user's mouse, and the sides a bar or frame refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/agent_script.h"
#include "platform/ui/bars.h"
#include "platform/ui/program_window.h"
#include "platform/ui/testing/toolbar_slot.h"
#include "platform/ui/window_agent.h"

namespace {

constexpr int kBarId = 59392, kStatusId = 59393, kViewId = 59648, kComboId = 32826;
constexpr int kWidth = 500, kHeight = 300;

HWND g_view = nullptr;

// The frame lays out its bars and gives the view what is left.
LRESULT FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SIZE) {
    const RECT rest = platform::reposition_bars(window);
    if (g_view != nullptr)
      MoveWindow(g_view, rest.left, rest.top, rest.right - rest.left, rest.bottom - rest.top, TRUE);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

struct Frame {
  HWND frame = nullptr, bar = nullptr, combo = nullptr, status = nullptr, view = nullptr;
};

// A 500 x 300 frame with a status bar, a view and the preview's toolbar:
// buttons 31 x 30, separators of 5, slot 2 holding a 110-pixel combo box.
Frame MakeFrame(DWORD bar_sides, DWORD frame_sides) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"KrtDockFrame";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  Frame f;
  f.frame = CreateWindowExW(0, u"KrtDockFrame", u"Dock", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                            nullptr, nullptr, nullptr);
  f.bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | CCS_TOP, 0, 0, 0,
                          0, f.frame, reinterpret_cast<HMENU>(kBarId), nullptr, nullptr);
  SendMessageW(f.bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(31, 30));
  const auto button = [](int image, int id) {
    return TBBUTTON{image, id, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  };
  const TBBUTTON separator{5, 0, 0, TBSTYLE_SEP, {}, 0, 0};
  const TBBUTTON buttons[] = {button(0, 57607), separator,        button(1, kComboId),
                              button(2, 32823), button(3, 32824), button(4, 32825),
                              separator,        button(5, 32783), button(6, 32782),
                              button(7, 32781), button(8, 32784)};
  SendMessageW(f.bar, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
  f.status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                             f.frame, reinterpret_cast<HMENU>(kStatusId), nullptr, nullptr);
  f.view = g_view = CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                    f.frame, reinterpret_cast<HMENU>(kViewId), nullptr, nullptr);
  EXPECT_TRUE(platform::enable_bar_docking(f.bar, bar_sides));
  EXPECT_TRUE(platform::enable_frame_docking(f.frame, frame_sides));
  // The combo box takes slot 2, 5 pixels below the slot's top.
  f.combo =
      CreateWindowExW(0, WC_COMBOBOXW, nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, -110, -200,
                      110, 200, f.bar, reinterpret_cast<HMENU>(kComboId), nullptr, nullptr);
  platform::testing::place_in_toolbar_slot(f.bar, f.combo, 2, kComboId, 110);
  return f;
}

RECT Rect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT Slot(HWND bar, int index) {
  RECT r{};
  SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The combo box in the bar's client area.
RECT ComboInBar(const Frame& f) {
  RECT r = Rect(f.combo);
  MapWindowPoints(nullptr, f.bar, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The centre of the gripper in the frame's client area.
POINT GripperInFrame(const Frame& f) {
  const RECT g = platform::toolbar_gripper(f.bar);
  POINT p{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
  MapWindowPoints(f.bar, f.frame, &p, 1);
  return p;
}

TEST(Dock, EachSideLaysOutTheBarTheViewAndTheSlots) {
  const Frame f = MakeFrame(CBRS_ALIGN_ANY, CBRS_ALIGN_ANY);
  ASSERT_TRUE(platform::dock_control_bar(f.frame, f.bar, CBRS_ALIGN_TOP, nullptr));
  const RECT status = Rect(f.status);
  const LONG s = status.bottom - status.top;
  ASSERT_GT(s, 0);
  EXPECT_EQ(status.bottom, kHeight);  // the status bar keeps the bottom
  const LONG above = kHeight - s;
  struct Case {
    DWORD side;
    RECT bar, view;
    RECT slot0, slot1, slot2, slot3;  // a button, a gap, the combo's slot, a button
    RECT gripper;
  };
  // A row is 34 high (30 and 2 above and below), a column 114 wide (the
  // 110-pixel slot and 2 on each side); the gripper takes the first 8.
  const Case cases[] = {
      {CBRS_ALIGN_TOP,
       {0, 0, kWidth, 34},
       {0, 34, kWidth, above},
       {8, 2, 39, 32},
       {39, 2, 44, 32},
       {44, 2, 154, 32},
       {154, 2, 185, 32},
       {0, 2, 8, 32}},
      {CBRS_ALIGN_BOTTOM,
       {0, above - 34, kWidth, above},
       {0, 0, kWidth, above - 34},
       {8, 2, 39, 32},
       {39, 2, 44, 32},
       {44, 2, 154, 32},
       {154, 2, 185, 32},
       {0, 2, 8, 32}},
      {CBRS_ALIGN_LEFT,
       {0, 0, 114, above},
       {114, 0, kWidth, above},
       {2, 8, 33, 38},
       {2, 38, 33, 43},
       {2, 43, 112, 73},
       {2, 73, 33, 103},
       {2, 0, 112, 8}},
      {CBRS_ALIGN_RIGHT,
       {kWidth - 114, 0, kWidth, above},
       {0, 0, kWidth - 114, above},
       {2, 8, 33, 38},
       {2, 38, 33, 43},
       {2, 43, 112, 73},
       {2, 73, 33, 103},
       {2, 0, 112, 8}},
  };
  // Round the sides twice: each layout comes back the same after the others.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.side) + " round " + std::to_string(round));
      std::string why;
      ASSERT_TRUE(platform::dock_control_bar(f.frame, f.bar, c.side, &why)) << why;
      EXPECT_EQ(platform::bar_dock_side(f.bar), c.side);
      EXPECT_EQ(Text(Rect(f.bar)), Text(c.bar));
      EXPECT_EQ(Text(Rect(f.view)), Text(c.view));
      EXPECT_EQ(Text(Slot(f.bar, 0)), Text(c.slot0));
      EXPECT_EQ(Text(Slot(f.bar, 1)), Text(c.slot1));
      EXPECT_EQ(Text(Slot(f.bar, 2)), Text(c.slot2));
      EXPECT_EQ(Text(Slot(f.bar, 3)), Text(c.slot3));
      EXPECT_EQ(Text(platform::toolbar_gripper(f.bar)), Text(c.gripper));
      // The combo box stays at its slot's left, 5 below its top, inside it.
      const RECT combo = ComboInBar(f);
      EXPECT_EQ(combo.left, c.slot2.left);
      EXPECT_EQ(combo.top, c.slot2.top + 5);
      EXPECT_LE(combo.right, c.slot2.right);
      // What the agent shows of the buttons agrees with the slots.
      const std::vector<platform::ShownToolButton> shown = platform::toolbar_buttons(f.bar);
      ASSERT_EQ(shown.size(), 11u);
      EXPECT_EQ(Text(shown[3].rect), Text(c.slot3));
      EXPECT_EQ(Text(Rect(f.status)), Text(status));
    }
  DestroyWindow(f.frame);
  g_view = nullptr;
}

// The scripted user drags the gripper from wherever the bar is to a point
// near an edge; a click on the gripper or a drop far from every edge leaves
// the bar where it is.
TEST(Dock, DraggingTheGripperToAnEdgeDocksTheBarThere) {
  const Frame f = MakeFrame(CBRS_ALIGN_ANY, CBRS_ALIGN_ANY);
  ASSERT_TRUE(platform::dock_control_bar(f.frame, f.bar, 0, nullptr));
  EXPECT_EQ(platform::bar_dock_side(f.bar), CBRS_ALIGN_TOP);  // the first side: top
  struct Case {
    POINT to;  // relative to the frame's client area; -1: the gripper itself
    DWORD side;
  };
  const Case cases[] = {
      {{3, 150}, CBRS_ALIGN_LEFT},
      {{kWidth - 2, 150}, CBRS_ALIGN_RIGHT},
      {{250, kHeight - 3}, CBRS_ALIGN_BOTTOM},
      {{250, 150}, CBRS_ALIGN_BOTTOM},
      {{-1, -1}, CBRS_ALIGN_BOTTOM},
      {{250, 1}, CBRS_ALIGN_TOP},
      {{-40, 100}, CBRS_ALIGN_LEFT},  // let go outside the frame, beyond its left edge
      {{30, 10}, CBRS_ALIGN_LEFT},    // on the bar itself: a near edge, but the same bar
      {{200, 20}, CBRS_ALIGN_TOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
    const POINT from = GripperInFrame(f);
    const POINT to = c.to.x == -1 ? from : c.to;
    EXPECT_EQ(platform::run_window_step(f.frame, platform::WindowStep::drag(from, to)), "");
    EXPECT_EQ(platform::bar_dock_side(f.bar), c.side);
    EXPECT_EQ(GetCapture(), nullptr);
    const RECT bar = Rect(f.bar), view = Rect(f.view);
    switch (c.side) {
      case CBRS_ALIGN_LEFT:
        EXPECT_EQ(view.left, bar.right);
        break;
      case CBRS_ALIGN_RIGHT:
        EXPECT_EQ(view.right, bar.left);
        break;
      case CBRS_ALIGN_TOP:
        EXPECT_EQ(view.top, bar.bottom);
        break;
      default:
        EXPECT_EQ(view.bottom, bar.top);
        break;
    }
    const RECT combo = ComboInBar(f), slot = Slot(f.bar, 2);
    EXPECT_EQ(combo.left, slot.left);
    EXPECT_EQ(combo.top, slot.top + 5);
  }
  // A press on a button, not the gripper, drags nothing.
  const RECT button = Slot(f.bar, 3);
  POINT on_button{button.left + 3, button.top + 3};
  MapWindowPoints(f.bar, f.frame, &on_button, 1);
  EXPECT_EQ(platform::run_window_step(f.frame, platform::WindowStep::drag(on_button, {3, 150})),
            "");
  EXPECT_EQ(platform::bar_dock_side(f.bar), CBRS_ALIGN_TOP);
  DestroyWindow(f.frame);
  g_view = nullptr;
}

TEST(Dock, SidesTheBarOrTheFrameDoNotTakeAreRefused) {
  struct Case {
    DWORD bar_sides, frame_sides, side;
    bool docked;
    const char* why;
  };
  const Case cases[] = {
      {CBRS_ALIGN_ANY, CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT, true, ""},
      {CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM, CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT, false,
       "the bar does not dock at that side"},
      {CBRS_ALIGN_ANY, CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, false,
       "the frame takes no bar at that side"},
      {CBRS_ALIGN_RIGHT, CBRS_ALIGN_LEFT, 0, false, "no side both the bar and the frame accept"},
      {0, CBRS_ALIGN_ANY, CBRS_ALIGN_TOP, false, "the bar does not dock at that side"},
      {CBRS_ALIGN_ANY, CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP, false, "not one side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bar_sides) + " " + std::to_string(c.frame_sides) + " " +
                 std::to_string(c.side));
    const Frame f = MakeFrame(c.bar_sides, c.frame_sides);
    const RECT before = Rect(f.bar);
    std::string why;
    EXPECT_EQ(platform::dock_control_bar(f.frame, f.bar, c.side, &why), c.docked);
    EXPECT_EQ(why, c.why);
    if (!c.docked) {
      EXPECT_EQ(platform::bar_dock_side(f.bar), CBRS_ALIGN_TOP);
      EXPECT_EQ(Text(Rect(f.bar)), Text(before));
    }
    DestroyWindow(f.frame);
    g_view = nullptr;
  }
  // A dragged gripper let go near an edge that is refused stays where it was.
  const Frame f = MakeFrame(CBRS_ALIGN_ANY, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  ASSERT_TRUE(platform::dock_control_bar(f.frame, f.bar, CBRS_ALIGN_TOP, nullptr));
  EXPECT_EQ(
      platform::run_window_step(f.frame, platform::WindowStep::drag(GripperInFrame(f), {3, 150})),
      "");
  EXPECT_EQ(platform::bar_dock_side(f.bar), CBRS_ALIGN_TOP);
  // Not a toolbar of the frame.
  std::string why;
  EXPECT_FALSE(platform::dock_control_bar(f.frame, f.status, CBRS_ALIGN_TOP, &why));
  EXPECT_FALSE(platform::enable_bar_docking(f.status, CBRS_ALIGN_ANY));
  DestroyWindow(f.frame);
  g_view = nullptr;
}

TEST(Dock, TheScriptTextHasADragStep) {
  std::vector<platform::DialogScript> dialogs;
  std::vector<int> answers;
  std::vector<platform::WindowScript> windows;
  std::string error;
  ASSERT_TRUE(platform::parse_agent_script("window\n  drag 4 17 3 150\nend\n", &dialogs, &answers,
                                           &error, nullptr, &windows))
      << error;
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(windows[0].steps.size(), 1u);
  const platform::WindowStep& s = windows[0].steps[0];
  EXPECT_EQ(s.kind, platform::WindowStepKind::kDrag);
  EXPECT_EQ(s.from.x, 4);
  EXPECT_EQ(s.from.y, 17);
  EXPECT_EQ(s.to.x, 3);
  EXPECT_EQ(s.to.y, 150);
  EXPECT_FALSE(platform::parse_agent_script("window\n  drag 4 17 3\nend\n", &dialogs, &answers,
                                            &error, nullptr, &windows));
}

}  // namespace
