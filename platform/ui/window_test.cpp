/*
 * Checks the window layer by driving real windows and comparing what the calls answer, both
 * through the platform's own functions and through the Win32-style ones that take the same
 * handles. Tests built on the fixture get a fresh visible window whose procedure writes to g_log,
 * so the order of deliveries can be compared as a list of strings. That log and g_previous are
 * shared by the whole process, so the fixture empties the log before each test. Other tests cover
 * handle lifetime, text copying, invalidation and a library loaded at run time.
 */
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/modules/module_loader.h"
#include "platform/ui/control_messages.h"

namespace {

// The number stands in for a module; the tests compare it and never dereference it.
HINSTANCE Instance(ULONG_PTR n) { return reinterpret_cast<HINSTANCE>(n); }

// Builds the chain top, child, grandchild and destroys the middle one: the grandchild must go with
// it while top stays.
TEST(Window, TreeOwnersAndDestruction) {
  HWND top = platform::make_window(nullptr, Instance(0x4000));
  HWND child = platform::make_window(top, Instance(0x5000));
  HWND grandchild = platform::make_window(child, Instance(0x5000));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  struct Case {
    HWND window;
    HWND parent;
    LONG_PTR instance;
  } cases[] = {{top, nullptr, 0x4000}, {child, top, 0x5000}, {grandchild, child, 0x5000}};
  for (const Case& c : cases) {
    EXPECT_TRUE(IsWindow(c.window));
    EXPECT_EQ(GetParent(c.window), c.parent);
    EXPECT_EQ(GetWindowLongPtrW(c.window, GWLP_HINSTANCE), c.instance);
  }
  // 0 is also a legal stored value, so only the last error tells a bad index from a word that
  // holds 0.
  EXPECT_EQ(GetWindowLongPtrW(top, -100), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtrW(top, DWLP_USER), 0);  // no dialog words on a plain window
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(platform::make_window(nullptr, Instance(1), top), nullptr);  // handle in use
  ASSERT_TRUE(DestroyWindow(child));
  EXPECT_TRUE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HINSTANCE), 0);
  EXPECT_FALSE(DestroyWindow(child));
  // A destroyed window's handle may be given to another window.
  EXPECT_EQ(platform::make_window(nullptr, Instance(0x6000), child), child);
  // The reused handle must show the new window's 0x6000, not the 0x5000 of the window that had it
  // before.
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HINSTANCE), 0x6000);
  EXPECT_TRUE(DestroyWindow(child));
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(platform::make_window(top, Instance(1)), nullptr);  // parent gone
}

// A window procedure that logs what reaches it.
std::vector<std::string> g_log;

// Logs messages from WM_USER upwards, which keeps creation, painting and destruction messages out
// of the expected lists. The number is written relative to WM_USER: WM_USER + 4 with wparam 40
// becomes "base 4 40".
LRESULT Logging(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= WM_USER)
    g_log.push_back("base " + std::to_string(message - WM_USER) + " " + std::to_string(wparam));
  if (message == WM_USER + 1) {  // posts while handled: delivered after the outermost handler
    PostMessageW(window, WM_USER + 2, 20, 0);
    // A sent message runs nested, before this call returns, so "base 3 30" lands in the log ahead
    // of "end of 1".
    SendMessageW(window, WM_USER + 3, 30, 0);
    g_log.push_back("end of 1");
  }
  // A nonzero answer of its own lets a test tell that this procedure was reached.
  if (message == WM_USER + 9) return 99;
  return DefWindowProcW(window, message, wparam, lparam);
}

// Must hold the replaced procedure before any message reaches Subclass, which forwards through it.
WNDPROC g_previous = nullptr;

LRESULT Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 5) {
    g_log.push_back("sub 5");
    return 5;
  }
  return CallWindowProcW(g_previous, window, message, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Logging;
    wc.lpszClassName = u"LogWindow";
    RegisterClassW(&wc);  // once for the process; a second time fails
    // The class was registered as "LogWindow"; the different case here relies on class names
    // matching without regard to case.
    top_ = CreateWindowExW(0, u"logwindow", u"Top", WS_VISIBLE, 10, 20, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(top_, nullptr);
  }
  // Some tests destroy top_ themselves, so the handle may already be dead here.
  void TearDown() override {
    if (IsWindow(top_)) DestroyWindow(top_);
  }
  HWND top_ = nullptr;
};

TEST_F(WindowTest, PostedMessagesComeAfterTheOutermostHandler) {
  // Message 1 posts 2 and sends 3. The posted one waits until the handler of 1 has finished, yet
  // arrives before this outer SendMessageW returns, with no message loop involved.
  SendMessageW(top_, WM_USER + 1, 10, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"base 1 10", "base 3 30", "end of 1", "base 2 20"}));
  g_log.clear();
  // Posted from outside any handler: waits for a message loop.
  PostMessageW(top_, WM_USER + 4, 40, 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(platform::posted_message_count(), 1);
  EXPECT_EQ(platform::deliver_posted_messages(), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"base 4 40"});
}

// The posted message must vanish with its window, so the later delivery finds 0 messages and the
// log stays empty.
TEST_F(WindowTest, DestroyedWindowsAnswerZeroAndLoseTheirQueue) {
  HWND child =
      CreateWindowExW(0, WC_STATICW, u"x", WS_CHILD, 0, 0, 10, 10, top_, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  PostMessageW(top_, WM_USER + 6, 1, 0);
  DestroyWindow(top_);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(platform::deliver_posted_messages(), 0);
  EXPECT_TRUE(g_log.empty());
  struct Case {
    const char* call;
    LONG_PTR answer;
  };
  WCHAR buffer[8] = u"keep";
  RECT rc;
  // The calls run here, in order, while the array is filled; the loop below just compares the
  // saved answers. WM_USER + 9 would give 99 if Logging were still reached, so 0 proves it is not.
  const Case cases[] = {
      {"SendMessageW", SendMessageW(top_, WM_USER + 9, 0, 0)},
      {"PostMessageW", PostMessageW(top_, WM_USER, 0, 0)},
      {"GetWindowTextW", GetWindowTextW(child, buffer, 8)},
      {"SetWindowTextW", SetWindowTextW(child, u"y")},
      {"EnableWindow", EnableWindow(child, FALSE)},
      {"GetWindowRect", GetWindowRect(child, &rc)},
      {"SetWindowLongPtrW", SetWindowLongPtrW(child, GWL_STYLE, 0)},
      {"GetParent", reinterpret_cast<LONG_PTR>(GetParent(child))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.answer, 0);
  }
  // Cleared so that the code read below must come from this SendMessageW and not from a call in
  // the table.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The capacity includes the terminating zero, so the answer is the smaller of capacity - 1 and the
// length 6: capacity 4 copies "abc" and answers 3, 7 is the first to fit the whole text. Capacity
// 0 writes nothing, not even the terminator.
TEST_F(WindowTest, TextCopiesKeepToTheCapacity) {
  SetWindowTextW(top_, u"abcdef");
  struct Case {
    int capacity;
    int answer;
  } cases[] = {{0, 0}, {1, 0}, {4, 3}, {6, 5}, {7, 6}, {50, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    WCHAR buffer[64];
    // The filler makes a stray write visible. The buffer's 64 units exceed the largest capacity,
    // 50, so the check at buffer[capacity] stays in bounds.
    std::fill(std::begin(buffer), std::end(buffer), u'z');
    EXPECT_EQ(GetWindowTextW(top_, buffer, c.capacity), c.answer);
    EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(c.answer)),
              std::u16string(u"abcdef").substr(0, c.answer));
    if (c.capacity > 0) {
      EXPECT_EQ(buffer[c.answer], 0);
    }
    EXPECT_EQ(buffer[c.capacity], u'z');  // nothing written past the capacity
  }
  EXPECT_EQ(GetWindowTextLengthW(top_), 6);
}

TEST_F(WindowTest, SubclassingReturnsThePreviousProcedure) {
  const LONG_PTR before = GetWindowLongPtrW(top_, GWLP_WNDPROC);
  EXPECT_EQ(before, reinterpret_cast<LONG_PTR>(&Logging));
  g_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(top_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  EXPECT_EQ(g_previous, &Logging);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 5, 0, 0), 5);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 9, 7, 0), 99);  // reached through CallWindowProcW
  EXPECT_EQ(g_log, (std::vector<std::string>{"sub 5", "base 9 7"}));
  // Puts Logging back; the answer is the procedure being replaced, now Subclass.
  EXPECT_EQ(SetWindowLongPtrW(top_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous)),
            reinterpret_cast<LONG_PTR>(&Subclass));
}

TEST_F(WindowTest, WindowWordsAndState) {
  // With WS_CHILD the menu argument carries the control's id, read back through GWLP_ID.
  HWND child = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 6, 50, 12,
                               top_, reinterpret_cast<HMENU>(1234), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1234);
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE),
            static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 77);
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(top_, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));  // a hidden parent hides its children
  ShowWindow(top_, SW_SHOW);
  EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
  // The answer tells whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_TRUE(EnableWindow(child, FALSE) != 0);
  EXPECT_EQ(SetFocus(child), nullptr);  // a disabled window takes no focus
  EnableWindow(child, TRUE);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(GetFocus(), nullptr);  // hiding the focus loses it
  RECT rc;
  // Screen coordinates: top_ lies at (10, 20) and the child at (5, 6) within it, giving left 15,
  // top 26 and, with width 50, right 65.
  ASSERT_TRUE(GetWindowRect(child, &rc));
  EXPECT_EQ(rc.left, 15);
  EXPECT_EQ(rc.top, 26);
  EXPECT_EQ(rc.right, 65);
  POINT p{0, 0};
  MapWindowPoints(child, top_, &p, 1);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  EXPECT_TRUE(MoveWindow(child, 1, 2, 3, 4, TRUE));
  ASSERT_TRUE(GetClientRect(child, &rc));
  EXPECT_EQ(rc.right, 3);
  EXPECT_EQ(rc.bottom, 4);
  bool erase = false;
  RECT bounds;
  // Moving with repaint set leaves the child invalid and asks for its background to be erased.
  EXPECT_TRUE(platform::window_invalid(child, &bounds, &erase));
  EXPECT_TRUE(erase);
  ValidateRect(child, nullptr);
  InvalidateRect(top_, nullptr, FALSE);
  RECT part{10, 10, 20, 20};
  ValidateRect(top_, &part);  // a part does not validate the whole
  EXPECT_TRUE(GetUpdateRect(top_, &bounds, FALSE));
  // Painting now validates the region, so the next query finds nothing left to update.
  EXPECT_TRUE(UpdateWindow(top_));
  EXPECT_FALSE(GetUpdateRect(top_, &bounds, FALSE));
}

// A driver library links the same platform library: a child it makes of a
// program's window, and the last error it leaves, are seen by the program.
TEST_F(WindowTest, ALoadedLibrarySharesWindowsAndLastError) {
  HMODULE library = LoadLibraryW(u"KrtUiProbe.dll");
  ASSERT_NE(library, nullptr);
  using Make = HWND (*)(HWND, DWORD);
  auto make = reinterpret_cast<Make>(GetProcAddress(library, "krt_ui_probe_make_child"));
  ASSERT_NE(make, nullptr);
  SetLastError(0);
  HWND child = make(top_, 4242);
  // Read straight after make, before another call can replace the code that the library left.
  EXPECT_EQ(GetLastError(), 4242u);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), top_);
  EXPECT_EQ(GetWindow(top_, GW_CHILD), child);
  EXPECT_EQ(platform::window_text(child), u"made by the library");
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 77);
  FreeLibrary(library);
}

// What a display draws again by: every invalidation of a part of the
// client area counts, also one painted at once (UpdateWindow validates the
// region, not the count); a rectangle outside the client area does not.
TEST_F(WindowTest, InvalidationsAreCountedWhateverPaintsThem) {
  struct Case {
    const char* what;
    RECT rect;
    bool paint;
    unsigned added;
  };
  const Case cases[] = {
      {"the whole window", {0, 0, 300, 200}, false, 1},
      {"a part, painted at once", {10, 10, 20, 20}, true, 1},
      {"a part beyond the client area", {400, 10, 420, 20}, false, 0},
      {"an empty rectangle", {10, 10, 10, 20}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken afresh for each case, since the count keeps growing and only the difference is of
    // interest.
    const unsigned before = platform::window_invalidations(top_);
    InvalidateRect(top_, &c.rect, FALSE);
    if (c.paint) {
      UpdateWindow(top_);
      EXPECT_FALSE(platform::window_invalid(top_, nullptr, nullptr));
    }
    EXPECT_EQ(platform::window_invalidations(top_), before + c.added);
    // Unpainted cases leave a region behind; clearing it lets the next case start valid.
    ValidateRect(top_, nullptr);
  }
  HWND gone = top_;
  DestroyWindow(gone);
  EXPECT_EQ(platform::window_invalidations(gone), 0u);
}

}  // namespace
