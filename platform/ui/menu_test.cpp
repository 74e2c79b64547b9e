/*
 * Checks menu and accelerator templates, the menus and key tables made from them, and the message
 * loop that brings keys to commands. Sample() and Bytes() supply one serialised menu to the menu
 * and accelerator tests, so the ids, positions and byte offsets used there all depend on its
 * layout. The accelerator test runs a key from the queue through translation to a window procedure
 * that logs what arrives in g_log. The loop's queues and that log outlive a single case, so they
 * are cleared before each use.
 */
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/accelerator.h"
#include "platform/ui/testing/dialog_module.h"

namespace {

using Item = platform::MenuTemplateItem;

// Nine items on three levels: File and Help at the top, four items in File, two in Recent and one
// in Help. Changing the order or the first text moves the offsets that the refusal cases patch.
platform::MenuTemplate Sample() {
  platform::MenuTemplate m;
  Item file{MF_POPUP, 0, u"File(&F)", {}};
  Item recent{MF_POPUP, 0, u"Recent", {}};
  // Filled before file.items is set, because that list takes a copy of recent.
  recent.items = {{0, 201, u"a.tif", {}}, {MF_CHECKED, 202, u"b.tif", {}}};
  file.items = {{0, 101, u"Open\tCtrl+O", {}},
                {MF_SEPARATOR, 0, u"", {}},
                recent,
                {MF_GRAYED, 102, u"Exit", {}}};
  Item help{MF_POPUP, 0, u"Help", {}};
  help.items = {{0, 301, u"About", {}}};
  m.items = {file, help};
  return m;
}

std::vector<std::uint8_t> Bytes(const platform::MenuTemplate& m) {
  std::vector<std::uint8_t> b;
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. A failed write gives back an empty vector.
  EXPECT_TRUE(platform::write_menu_template(m, &b));
  return b;
}

TEST(MenuTemplate, RoundTripsAndRefusesWhatDoesNotFit) {
  const std::vector<std::uint8_t> good = Bytes(Sample());
  platform::MenuTemplate back;
  std::string error;
  ASSERT_TRUE(platform::parse_menu_template(good.data(), good.size(), &back, &error)) << error;
  // Writing the parsed menu again compares the whole tree at once, without a comparison of items.
  EXPECT_EQ(Bytes(back), good);
  ASSERT_EQ(back.items.size(), 2u);
  // The indexes lead through File (0) and Recent (2) to b.tif (1).
  EXPECT_EQ(back.items[0].items[2].items[1].id, 202u);
  // b.tif is the last of its level and so carries MF_END in the bytes; the parsed flags must not
  // show it.
  EXPECT_EQ(back.items[0].items[2].items[1].flags, MF_CHECKED);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The cuts leave nothing, the magic alone, half of the count, a header without items, and one
  // unit of the first text, which starts at byte 18.
  for (std::size_t n : {0u, 4u, 7u, 8u, 20u})
    cases.push_back({"truncated", {good.begin(), good.begin() + n}});
  // Takes away half of the last UTF-16 unit of "About", with everything before it intact.
  cases.push_back({"cut in the last item", {good.begin(), good.end() - 1}});
  std::vector<std::uint8_t> extra = good;
  extra.push_back(0);
  cases.push_back({"bytes after the end", extra});
  std::vector<std::uint8_t> magic = good;
  magic[0] = 'X';
  cases.push_back({"magic", magic});
  std::vector<std::uint8_t> count = good;
  // Byte 6 is the low half of the count. With 10 instead of 9, the top level ends while one item
  // is still owed.
  count[6] = static_cast<std::uint8_t>(count[6] + 1);  // one item more than there is
  cases.push_back({"count too high", count});
  std::vector<std::uint8_t> fewer = good;
  // With 8 instead of 9, the budget runs out before "About", so the level inside Help never
  // reaches its MF_END.
  fewer[6] = static_cast<std::uint8_t>(fewer[6] - 1);
  cases.push_back({"count too low", fewer});
  std::vector<std::uint8_t> flags = good;
  flags[8] |= 0x40;  // an unknown flag on the first item
  cases.push_back({"unknown flag", flags});
  std::vector<std::uint8_t> long_text = good;
  // The first item starts at byte 8 and its flags, zero and id take 8 bytes. The count becomes
  // 65535, far over kMenuMaxText.
  long_text[16] = 0xFF;  // the first text's length
  long_text[17] = 0xFF;
  cases.push_back({"text length", long_text});
  // A popup nested past the depth limit.
  Item deep{0, 1, u"x", {}};
  // Nine popups around one command make ten levels, two more than kMenuMaxDepth.
  for (int i = 0; i < 9; ++i) deep = Item{MF_POPUP, 0, u"p", {deep}};
  platform::MenuTemplate too_deep;
  too_deep.items = {deep};
  std::vector<std::uint8_t> unused;
  EXPECT_FALSE(platform::write_menu_template(too_deep, &unused));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MenuTemplate out;
    // A marker item, so that an output cleared or replaced by a failed parse would be noticed.
    out.items.push_back(Item{});
    EXPECT_FALSE(platform::parse_menu_template(c.bytes.data(), c.bytes.size(), &out, &error));
    EXPECT_EQ(out.items.size(), 1u);  // left as it was
  }
  platform::MenuTemplate empty_popup;
  empty_popup.items = {Item{MF_POPUP, 0, u"Empty", {}}};
  EXPECT_FALSE(platform::write_menu_template(empty_popup, &unused));
}

TEST(Menu, ItemsStatesAndTheWindowsMenu) {
  const std::vector<std::uint8_t> bytes = Bytes(Sample());
  HMENU menu = LoadMenuIndirectW(bytes.data(), bytes.size());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);                     // separator
  EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(-1));  // popup
  EXPECT_EQ(GetMenuItemID(file, 9), static_cast<UINT>(-1));
  WCHAR text[8];
  // A null buffer asks for the length alone: 4 for "Open", 1 for the tab and 6 for "Ctrl+O". The
  // item is found from the top menu although it lies inside File.
  EXPECT_EQ(GetMenuStringW(menu, 101, nullptr, 0, MF_BYCOMMAND), 11);
  // One of the 8 units goes to the terminator, which leaves 7 for text.
  EXPECT_EQ(GetMenuStringW(menu, 101, text, 8, MF_BYCOMMAND), 7);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"Open\tCt");
  struct Case {
    const char* call;
    UINT answer;
  };
  // The calls run while this array is initialised, in the order written, and several change the
  // menu. Each row therefore depends on those above it, and moving one changes the answers.
  const Case cases[] = {
      {"state of a grayed item", GetMenuState(menu, 102, MF_BYCOMMAND)},
      {"disable a nested item", static_cast<UINT>(EnableMenuItem(menu, 201, MF_GRAYED))},
      {"its state", GetMenuState(menu, 201, MF_BYCOMMAND)},
      {"enable it again", static_cast<UINT>(EnableMenuItem(menu, 201, MF_ENABLED))},
      {"check by position", CheckMenuItem(file, 0, MF_BYPOSITION | MF_CHECKED)},
      {"checked", GetMenuState(file, 0, MF_BYPOSITION)},
      {"uncheck a checked item", CheckMenuItem(menu, 202, MF_UNCHECKED)},
      {"no such item", static_cast<UINT>(EnableMenuItem(menu, 999, MF_GRAYED))},
      {"a popup's state holds its count", GetMenuState(file, 2, MF_BYPOSITION)},
  };
  // EnableMenuItem and CheckMenuItem answer with the state before the call, so disabling 201 gives
  // 0 and enabling it again gives MF_GRAYED. The last value packs the 2 items of Recent above the
  // low byte: 0x200 | 0x10 = 0x210.
  const UINT expected[] = {MF_GRAYED,
                           0,
                           MF_GRAYED,
                           MF_GRAYED,
                           0,
                           MF_CHECKED,
                           MF_CHECKED,
                           static_cast<UINT>(-1),
                           (2u << 8) | MF_POPUP};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].call);
    EXPECT_EQ(cases[i].answer, expected[i]);
  }
  std::vector<std::pair<HMENU, int>> path;
  bool enabled = true;
  ASSERT_TRUE(platform::find_menu_command(menu, 202, &path, &enabled));
  // Two popups lead to command 202: File, then Recent, which stands at position 2 in File.
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].first, file);
  EXPECT_EQ(path[1].second, 2);
  EXPECT_TRUE(enabled);
  // A window's menu goes with the window.
  HWND window = platform::make_window(nullptr, nullptr);
  ASSERT_TRUE(SetMenu(window, menu));
  EXPECT_EQ(GetMenu(window), menu);
  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST(Menu, LoadedByNumberFromAModule) {
  platform::testing::Resource r{kResTypeMenu, 128, Bytes(Sample())};
  // Ends after the format number, so header() fails on the missing count.
  platform::testing::Resource broken{kResTypeMenu, 129, {'K', 'M', 'N', 'U', 1, 0}};
  platform::testing::DialogModule module({r, broken});
  HMENU menu = LoadMenuW(module.instance(), MAKEINTRESOURCEW(128));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  DestroyMenu(menu);
  // A number the module does not have and a resource that does not parse both give null; only the
  // last error tells them apart.
  EXPECT_EQ(LoadMenuW(module.instance(), MAKEINTRESOURCEW(130)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadMenuW(module.instance(), MAKEINTRESOURCEW(129)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

// A window that logs the commands and menu openings it gets.
std::vector<std::string> g_log;
// The low word of a command is its id, and the high word is 1 when it came from an accelerator.
// For a popup the low word of lparam is its position in the parent menu. Both messages still go on
// to the default procedure.
LRESULT Logging(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND)
    g_log.push_back("COMMAND " + std::to_string(LOWORD(wparam)) + " " +
                    std::to_string(HIWORD(wparam)));
  if (message == WM_INITMENUPOPUP) g_log.push_back("POPUP " + std::to_string(LOWORD(lparam)));
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(Accelerators, KeysWithTheirModifiersReachTheirCommands) {
  // The '+' entry has no FVIRTKEY, so it is matched as a character and not as a key.
  const std::vector<ACCEL> table = {{FVIRTKEY | FCONTROL, 'P', 57607},
                                    {FVIRTKEY, VK_HOME, 32783},
                                    {FVIRTKEY | FCONTROL | FSHIFT, 'S', 900},
                                    {FVIRTKEY | FALT, 'X', 901},
                                    {0, '+', 902},
                                    {FVIRTKEY, VK_END, 102}};  // a grayed menu item
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(platform::write_accelerator_template(table, &bytes));
  std::vector<ACCEL> back;
  ASSERT_TRUE(platform::parse_accelerator_template(bytes.data(), bytes.size(), &back));
  ASSERT_EQ(back.size(), table.size());
  EXPECT_EQ(back[2].fVirt, FVIRTKEY | FCONTROL | FSHIFT);
  // The last entry loses one byte of its closing zero field, so the table is refused as truncated.
  bytes.pop_back();
  EXPECT_FALSE(platform::parse_accelerator_template(bytes.data(), bytes.size(), &back));

  HACCEL accelerators = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
  ASSERT_NE(accelerators, nullptr);
  // A null destination asks for the number of entries.
  EXPECT_EQ(CopyAcceleratorTableW(accelerators, nullptr, 0), 6);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Logging;
  wc.lpszClassName = u"KrtAcceleratorWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"KrtAcceleratorWindow", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const std::vector<std::uint8_t> menu_bytes = Bytes(Sample());
  // The window needs this menu for the End case: 102 is the grayed "Exit" item in it.
  SetMenu(window, LoadMenuIndirectW(menu_bytes.data(), menu_bytes.size()));
  struct Case {
    const char* name;
    UINT vk;
    unsigned modifiers;
    int taken;
    std::vector<std::string> log;
  };
  // Modifiers have to match exactly, so Ctrl+Shift+P does not trigger the Ctrl+P entry. End is
  // taken although its item is grayed: the popup at position 0 is announced, but no command is
  // sent.
  const Case cases[] = {
      {"Ctrl+P", 'P', platform::kKeyCtrl, 1, {"COMMAND 57607 1"}},
      {"P alone", 'P', 0, 0, {}},
      {"Ctrl+Shift+P", 'P', platform::kKeyCtrl | platform::kKeyShift, 0, {}},
      {"Home", VK_HOME, 0, 1, {"COMMAND 32783 1"}},
      {"Ctrl+Home", VK_HOME, platform::kKeyCtrl, 0, {}},
      {"Ctrl+Shift+S", 'S', platform::kKeyCtrl | platform::kKeyShift, 1, {"COMMAND 900 1"}},
      {"Alt+X", 'X', platform::kKeyAlt, 1, {"COMMAND 901 1"}},
      {"End on a grayed item", VK_END, 0, 1, {"POPUP 0"}},
  };
  // The window's own table tells a display which keys its loop takes
  // before the focused control; another window has none.
  platform::set_window_accelerators(window, accelerators);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::is_window_accelerator(window, c.vk, c.modifiers), c.taken == 1);
    EXPECT_FALSE(platform::is_window_accelerator(nullptr, c.vk, c.modifiers));
    g_log.clear();
    // queue_key() queues a press and a release, and only the press is read below. Without the
    // reset, the next case would read the old release first.
    platform::reset_message_loop();
    platform::queue_key(window, c.vk, c.modifiers);
    MSG msg;
    // Reading the press also makes its modifiers the held ones that GetKeyState() reports;
    // queueing it does not.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateAcceleratorW(window, accelerators, &msg), c.taken);
    EXPECT_EQ(g_log, c.log);
  }
  EXPECT_FALSE(platform::is_window_accelerator(window, '+', 0));  // a character, not a key
  // A character accelerator matches the WM_CHAR of its key.
  g_log.clear();
  platform::reset_message_loop();
  // Made by hand because the loop's own translation types no character for '+'.
  MSG msg{window, WM_CHAR, '+', 0, 0, {}, 0};
  EXPECT_EQ(TranslateAcceleratorW(window, accelerators, &msg), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"COMMAND 902 1"});
  EXPECT_TRUE(DestroyAcceleratorTable(accelerators));
  EXPECT_EQ(TranslateAcceleratorW(window, accelerators, &msg), 0);
  // A destroyed table is the window's no longer.
  EXPECT_FALSE(platform::is_window_accelerator(window, VK_HOME, 0));
  DestroyWindow(window);
}

// Follows two key presses, a posted message and a quit through one loop. The quit is delivered
// only once nothing else waits, so everything queued is still seen.
TEST(MessageLoop, KeysTranslateToCharactersAndQuitEndsTheLoop) {
  platform::reset_message_loop();
  HWND window = platform::make_window(nullptr, nullptr);
  platform::queue_key(window, 'A', platform::kKeyShift);
  platform::queue_key(window, 'B', platform::kKeyCtrl);
  PostMessageW(window, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  std::vector<std::string> seen;
  MSG msg;
  // Ends on 0 for the quit as well as on -1 for an error; the quit itself is not added to the
  // list.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    seen.push_back(std::to_string(msg.message) + ":" + std::to_string(msg.wParam));
    // Puts the character at the front of the input queue, so it comes between the press and the
    // release of its key.
    TranslateMessage(&msg);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  // 256, 258 and 257 are WM_KEYDOWN, WM_CHAR and WM_KEYUP. Ctrl+B gives 'B' - 'A' + 1 = 2.
  const std::vector<std::string> expected = {
      std::to_string(WM_USER + 1) + ":0",  // posted messages come first
      "256:65",
      "258:65",
      "257:65",  // Shift+A types "A"
      "256:66",
      "258:2",
      "257:66",  // Ctrl+B types control-B
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  DestroyWindow(window);
}

}  // namespace
