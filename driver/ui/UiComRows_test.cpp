/*
 * Runs the two row handlers directly on test dialog pages, without the message layer that would
 * normally call them. The unit tests send messages through a fixture and look at the buttons, the
 * labels, the document's flag and the re-check mark. The icon test writes a small resource file to
 * a temporary folder, points the module set-up at it and checks after each message whether the
 * static control holds an icon.
 */
#include "driver/ui/UiComRows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestSheet.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace {

using platform::testing::item;

int g_typeHandlerCalls = 0;
// The answer 7 differs from the 0 given without a type handler, so a test can tell that the answer
// was passed through.
LONG_PTR CountingTypeHandler(UiCtrlContext*, UINT, WPARAM, LPARAM, const UiCtrlRow*, const void*) {
  ++g_typeHandlerCalls;
  return 7;
}

constexpr LONG kUnitButtons[] = {1752, 1753};
// Button 1752 comes first and stands for millimetres, 1753 comes last and stands for inches; the
// handler relies on that order when it shows the unit.
constexpr UiRadioSpec kUnitSpec = {2, kUnitButtons};
constexpr UiCtrlItemRef kUnitItem[] = {{4628, 3}};
constexpr UiCtrlRow kUnitRow = {1752,
                                1,
                                kUnitItem,
                                UICT_RADIO_GROUP,
                                UiComUnitRadioHandler,
                                &kUnitSpec,
                                kUiNoControl,
                                kUiNoControl,
                                nullptr};

// Holds a page with the two unit buttons, the two labels and one button, 999, that belongs to no
// group. The context starts in the unit slot with the counting handler, and single tests change
// either one to reach the other paths.
class UiComUnitRadioTest : public testing::Test {
 protected:
  UiComUnitRadioTest()
      : sheet_({item(1752, u"Button", u"mm", BS_AUTORADIOBUTTON),
                item(1753, u"Button", u"inch", BS_AUTORADIOBUTTON), item(1208, u"Static", u"?", 0),
                item(1209, u"Static", u"?", 0), item(999, u"Button", u"other", BS_PUSHBUTTON)}) {}
  void SetUp() override {
    // The counter is global and would otherwise carry calls over from an earlier test.
    g_typeHandlerCalls = 0;
    context_.page = sheet_.page();
    context_.slot = kUiUnitSlot;
    context_.handler = CountingTypeHandler;
  }
  LONG_PTR Send(UINT message, WPARAM wParam = 0) {
    // Passes the row's extra record by hand, as the handler takes the group from that argument and
    // not from the row.
    return UiComUnitRadioHandler(&context_, message, wParam, 0, &kUnitRow, kUnitRow.extra);
  }
  UINT Checked(int id) { return IsDlgButtonChecked(sheet_.page(), id); }
  std::u16string Label(int id) {
    WCHAR text[16] = {};
    GetDlgItemTextW(sheet_.page(), id, text, 16);
    return text;
  }

  // Declared before the sheet, so it is set up first and torn down last.
  printer_test::ResourceFile resources_;
  ui_test::TestSheetPage sheet_;
  UiCtrlContext context_{};
};

TEST_F(UiComUnitRadioTest, ShowsTheSheetsUnit) {
  struct Case {
    UINT message;
    SHORT units;
    UINT mm, inch;
  };
  constexpr UINT kOn = 1;
  constexpr UINT kOff = 0;
  // The unit changes with each row, so a handler that left the buttons alone would fail. The last
  // row returns to millimetres to show that the inch button is cleared again.
  const Case cases[] = {
      {WM_INITDIALOG, 0, kOn, kOff}, {UIM_REFRESH, 1, kOff, kOn}, {UIM_REFRESH, 0, kOn, kOff}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.units);
    sheet_.document().unitsFlag = c.units;
    EXPECT_EQ(Send(c.message), 7);  // the type handler's answer
    EXPECT_EQ(Checked(1752), c.mm);
    EXPECT_EQ(Checked(1753), c.inch);
  }
  // One call for each of the three messages: the type's handler runs exactly once per message.
  EXPECT_EQ(g_typeHandlerCalls, 3);
}

TEST_F(UiComUnitRadioTest, ClicksOfTheGroupSwitchTheUnit) {
  struct Case {
    WORD button;
    SHORT units;
    const char16_t* label;
    DWORD recheck;
  };
  // The cases build on each other: button 999 expects unit 0 because the click before it chose
  // millimetres. Its labels stay "?" and no re-check is asked for, since it lies outside the
  // group.
  const Case cases[] = {{1753, 1, u"inch", 1}, {1752, 0, u"mm", 1}, {999, 0, u"?", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Put back before each click, so that a label left over from the previous case cannot pass for
    // a new one.
    SetDlgItemTextW(sheet_.page(), 1208, u"?");
    SetDlgItemTextW(sheet_.page(), 1209, u"?");
    context_.recheck = 0;
    Send(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED));
    EXPECT_EQ(sheet_.document().unitsFlag, c.units);
    EXPECT_EQ(Label(1208), c.label);
    EXPECT_EQ(Label(1209), c.label);
    EXPECT_EQ(context_.recheck, c.recheck);
  }
}

TEST_F(UiComUnitRadioTest, OtherPagesOnlyRunTheTypeHandler) {
  context_.slot = 1;
  // Starting from inches, a click on the millimetre button would set the flag to 0 if the slot
  // were ignored.
  sheet_.document().unitsFlag = 1;
  EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(1752, BN_CLICKED)), 7);
  EXPECT_EQ(Send(UIM_REFRESH), 7);
  EXPECT_EQ(sheet_.document().unitsFlag, 1);
  // The refresh left the inch button unchecked although the flag says inches.
  EXPECT_EQ(Checked(1753), 0u);
  EXPECT_EQ(context_.recheck, 0u);
  context_.handler = nullptr;
  EXPECT_EQ(Send(UIM_REFRESH), 0);
}

// A 1 x 1 icon of 32 bits (ICONDIR, one entry, the DIB with its mask).
std::vector<std::uint8_t> TinyIcon() {
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0,  // one icon
                                   1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
  const std::uint8_t header[40] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
  ico.insert(ico.end(), header, header + 40);
  const std::uint8_t pixel[4] = {0x10, 0x20, 0x30, 0xFF};
  ico.insert(ico.end(), pixel, pixel + 4);
  // One pixel needs a single mask bit, but bitmap rows are padded to four bytes.
  ico.insert(ico.end(), 4, 0);  // the mask row
  return ico;
}

// Takes the id from the context's value, so each case picks its icon by setting that field. A zero
// id answers 1, the "not found" path of the handler.
int IconOfRow(UiCtrlContext* context, const UiCtrlRow*, LONG* iconId) {
  *iconId = static_cast<LONG>(context->value);
  return *iconId == 0 ? 1 : 0;
}

constexpr UiComIconRowSpec kIconSpec = {IconOfRow};
constexpr UiCtrlRow kIconRow = {
    1300,         0,      nullptr, UICT_STATE, UiComSetIconHandler, &kIconSpec, kUiNoControl,
    kUiNoControl, nullptr};

TEST(UiComSetIcon, ShowsTheIconOfTheCurrentValue) {
  // The process id keeps test runs that happen at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("uicomrows_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    const std::vector<std::uint8_t> bytes = platform::testing::resource_file_bytes(
        {{kResTypeIcon, 501, TinyIcon()}, platform::testing::string_resource(1, u"x")});
    // The stream is closed at the end of this block, so the file is complete on disk before the
    // module is initialised.
    std::ofstream out(folder / "Ivrel.krs", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  LibResetModule();
  // The test puts only Ivrel.krs into the folder; the library path passed here serves to name that
  // folder.
  LibInitModule(nullptr, (folder / "libemberlu.so").u16string().c_str());
  {
    ui_test::TestSheetPage sheet({item(1300, u"Static", u"", SS_ICON)});
    UiCtrlContext context{};
    context.page = sheet.page();
    struct Case {
      UINT message;
      LONG_PTR notify;  // an NMHDR code for WM_NOTIFY
      LONG icon;
      bool set;
    };
    // The set-active code counts both as a message of its own and as the code inside a WM_NOTIFY
    // header. Id 777 gets past the callback and the range check but is not in the file, which
    // holds icon 501 alone.
    const Case cases[] = {
        {UIM_REFRESH, 0, 501, true},
        {kUiNotifySetActive, 0, 501, true},
        {WM_NOTIFY, static_cast<LONG>(kUiNotifySetActive), 501, true},
        {WM_NOTIFY, -201, 501, false},  // another notification
        {WM_COMMAND, 0, 501, false},
        {UIM_REFRESH, 0, 0, false},    // the callback finds none
        {UIM_REFRESH, 0, 777, false},  // no such icon
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.message << " " << c.icon);
      // Cleared before each case; otherwise the icon of an earlier case would make the refused
      // ones look successful.
      SendDlgItemMessageW(sheet.page(), 1300, STM_SETICON, 0, 0);
      context.value = c.icon;
      NMHDR header{sheet.page(), 0, static_cast<UINT>(c.notify)};
      // Only WM_NOTIFY carries a header; the other messages get 0, so the handler must not read
      // through `lParam` for them.
      const LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
      EXPECT_EQ(UiComSetIconHandler(&context, c.message, 0, lParam, &kIconRow, kIconRow.extra), 0);
      const LRESULT icon = SendDlgItemMessageW(sheet.page(), 1300, STM_GETICON, 0, 0);
      EXPECT_EQ(icon != 0, c.set);
    }
  }
  // Runs after the sheet has gone out of scope and before the folder is deleted, so later tests do
  // not start with a module set up on a folder that no longer exists.
  LibResetModule();
  std::filesystem::remove_all(folder);
}

}  // namespace
