// Tests of the user details setup dialog (slot 23, template 5396): the
// dialog runs through its own procedure and the message layer over a sheet
// of the monochrome sample model, the scripted user agent acts in it, and
// the sheet's working settings are checked after it closes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiPagesConfig.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPageSheet.h"
#include "platform/system/system_info.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

using platform::AgentStep;
using platform::UserAgent;

constexpr DWORD kZeroKind = 0x80000;
constexpr DWORD kSwitchRule = 0x100000;
constexpr DWORD kCoded = 0x200000;

// The user agent is one shared instance, so it is reset before and after each test to keep scripts
// and recorded boxes from reaching the next one.
class UserDetailsSetupTest : public ui_test::ModelSheet {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    // A fixed name makes the login name rows predictable; TearDown removes it again.
    platform::set_user_name(u"alice");
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
  }
  void TearDown() override {
    platform::set_user_name(std::nullopt);
    UserAgent::instance().reset();
    ModelSheet::TearDown();
  }

  // A sheet of the given features with the set and kind chosen.
  void Prepare(DWORD features, LONGLONG set, LONGLONG kind, DWORD editable = 1) {
    // Builds a new parameter block on each call, so a test can run several cases in a loop. The
    // kind goes to the item of the chosen set: 4647 for set 0, 4648 for set 1.
    param_ = MakeParam({{23, UiCtrTblStaticTable(23), nullptr}}, editable);
    ASSERT_NE(param_, nullptr);
    param_->document.featureBits = features;
    Set(param_->working, 4645, set);
    Set(param_->working, static_cast<WORD>(4647 + set), kind);
  }
  // Opens the dialog as the Configuration page's button does; the steps
  // act in it. Its result.
  INT_PTR Run(std::vector<AgentStep> steps) {
    HWND host = create_dialog(nullptr, platform::testing::dialog(u"Sheet", {}), nullptr, Quiet, 0,
                              0, false);
    EXPECT_NE(host, nullptr);
    // The script must be in place before DialogBoxParamW, which returns only once the dialog has
    // closed.
    UserAgent::instance().script_dialog({5396, u"", std::move(steps)});
    const INT_PTR result =
        DialogBoxParamW(UiGetResourceModule(), MAKEINTRESOURCEW(5396), host,
                        UserDetailsSetupDlgProc, reinterpret_cast<LPARAM>(param_));
    DestroyWindow(host);
    return result;
  }
  static INT_PTR Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

  // Answers "?" when the item cannot be read or has no text pointer, so that a failure is not
  // mistaken for an empty text.
  std::u16string TextOf(WORD item) const {
    const WCHAR* text = nullptr;
    return DdmReadText(item, param_->working.settings, param_->working.device, &text) &&
                   text != nullptr
               ? std::u16string(text)
               : u"?";
  }
  void SetText(WORD item, const char16_t* text) {
    ASSERT_TRUE(DdmWriteText(item, param_->working.settings, param_->working.device, text));
  }
  // Texts of the boxes shown since the last reset. Prepare does not reset the agent, so in a loop
  // the boxes of earlier cases count too.
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const platform::ShownMessageBox& box : UserAgent::instance().shown())
      out.push_back(box.text);
    return out;
  }

  UiSheetParam* param_ = nullptr;
};

// What a control looks like while the dialog is open.
struct Seen {
  std::u16string text;
  bool enabled = false;
  bool visible = false;
  bool readOnly = false;
};
// Builds a step that copies the control's state into *seen when the script reaches it. The struct
// must therefore outlive Run, and is read after it. Text beyond 63 characters is cut.
AgentStep Look(int control, Seen* seen) {
  return AgentStep::run([control, seen](HWND dialog) {
    HWND edit = GetDlgItem(dialog, control);
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    seen->text = text;
    seen->enabled = IsWindowEnabled(edit) != FALSE;
    seen->visible = IsWindowVisible(edit) != FALSE;
    // EM_SETREADONLY shows up as this style bit, which is separate from the enabled state.
    seen->readOnly = (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0;
  });
}

TEST_F(UserDetailsSetupTest, NameRowEditsTheItemOfTheSetAndKind) {
  struct Case {
    const char* what;
    LONGLONG set, kind;
    DWORD features;
    std::u16string typed;
    WORD item;  // where the typed name lands; 0: nowhere
    std::u16string shown;
    bool readOnly;
  };
  // The login name cases need kZeroKind, since kind 0 maps to no item without it. Their item 0
  // matches neither name item, so both must stay empty.
  const Case cases[] = {
      {"set 1, typed name", 1, 7, kCoded, u"bob", 4650, u"", false},
      {"set 0, typed name", 0, 7, kCoded, u"carol", 4649, u"", false},
      {"set 1, login name", 1, 0, kCoded | kZeroKind, u"", 0, u"alice", true},
      {"set 0, login name", 0, 0, kZeroKind, u"", 0, u"alice", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.features, c.set, c.kind);
    Seen seen;
    std::vector<AgentStep> steps = {Look(5405, &seen)};
    // The login name row is read-only, so those cases only look and press OK.
    if (!c.typed.empty()) steps.push_back(AgentStep::set_text(5405, c.typed));
    steps.push_back(AgentStep::click(5436));
    EXPECT_EQ(Run(steps), 1);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.text, c.shown);
    EXPECT_EQ(seen.readOnly, c.readOnly);
    // Checks both sets' items, so a name stored in the wrong set fails. The second case expects
    // 4650 empty although the first stored "bob" there, which holds only because Prepare starts
    // from fresh settings.
    for (WORD item : {4649, 4650}) EXPECT_EQ(TextOf(item), item == c.item ? c.typed : u"") << item;
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(UserDetailsSetupTest, NameWithABlankIsRefusedUntilMended) {
  Prepare(kCoded, 0, 7);
  // The first OK is refused and leaves the dialog open, so the same script can mend the name and
  // press OK again; exactly one box may have appeared.
  EXPECT_EQ(Run({AgentStep::set_text(5405, u"a b"), AgentStep::click(5436),
                 AgentStep::set_text(5405, u"ab"), AgentStep::click(5436)}),
            1);
  EXPECT_EQ(TextOf(4649), u"ab");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find(u"no blanks"), std::u16string::npos);
}

TEST_F(UserDetailsSetupTest, ChangingTheKindEmptiesTheIdentification) {
  struct Case {
    const char* what;
    int line;  // the kind chosen: 0 login name, 1 typed name
    std::u16string left;
  };
  const Case cases[] = {{"another kind", 0, u""}, {"the same kind", 1, u"id1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // kZeroKind matters here: without it kind 0 maps to no item, and the handler empties the
    // identification only when there is one.
    Prepare(kZeroKind, 0, 7);
    SetText(4651, u"id1");
    Seen seen;
    EXPECT_EQ(Run({Look(5407, &seen), AgentStep::choose(5399, c.line), AgentStep::click(5436)}), 1);
    EXPECT_EQ(seen.text, u"id1");
    EXPECT_EQ(TextOf(4651), c.left);
  }
}

TEST_F(UserDetailsSetupTest, IdentificationIsKeptCodedOnModelsThatAskForIt) {
  struct Case {
    const char* what;
    DWORD features;
    WORD item, other;
  };
  const Case cases[] = {{"coded", kCoded, 4653, 4636}, {"plain", 0, 4636, 4653}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.features, 1, 7);
    // The blank is deliberate: the identification accepts one, unlike the name.
    EXPECT_EQ(Run({AgentStep::set_text(5407, u"s3cret 1"), AgentStep::click(5436)}), 1);
    EXPECT_EQ(TextOf(c.other), u"");
    const std::u16string stored = TextOf(c.item);
    if (c.features == kCoded) {
      // Looks for a part of the text, so a stored form that kept only a piece of it readable would
      // fail too.
      EXPECT_EQ(stored.find(u"s3cret"), std::u16string::npos);
      WCHAR* plain = nullptr;
      ASSERT_EQ(LibCodeStoredString(2, stored.c_str(), &plain), 1);
      EXPECT_EQ(std::u16string(plain), u"s3cret 1");
      PSMEM_FREE(plain);
      // Shown decoded when the dialog opens again.
      Seen seen;
      // Runs again without Prepare, so the dialog opens on the coded value just stored.
      EXPECT_EQ(Run({Look(5407, &seen), AgentStep::click(5436)}), 1);
      EXPECT_EQ(seen.text, u"s3cret 1");
    } else {
      EXPECT_EQ(stored, u"s3cret 1");
    }
    for (const auto& text : Boxes()) EXPECT_EQ(text.find(u"s3cret"), std::u16string::npos);
  }
}

// On a read-only sheet set 0 is shown disabled and set 1 stays editable;
// with feature 0x100000 the switch of set 1 (item 4657) decides between the
// detail rows and the prompt's check boxes.
TEST_F(UserDetailsSetupTest, ReadOnlySheetFollowsTheSetAndTheSwitch) {
  struct Case {
    const char* what;
    LONGLONG set;
    DWORD features;
    LONGLONG asks;            // item 4657
    bool details, boxes, ok;  // 5409 (and 5399), 5401, OK enabled
  };
  // Without the feature set 1 keeps everything enabled, because neither read-only rule applies.
  // With it, 4657 = 1 disables 5399 and 5409 and enables 5401, and 0 does the reverse.
  const Case cases[] = {
      {"set 0", 0, 0, 0, false, false, false},
      {"set 1", 1, 0, 0, true, true, true},
      {"set 1, jobs ask", 1, kSwitchRule, 1, false, true, true},
      {"set 1, jobs do not ask", 1, kSwitchRule, 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.features, c.set, 7, 0);
    Set(param_->working, 4657, c.asks);
    Seen text, kind, keep, ok;
    // Only looks at the controls and does not press OK, which is disabled in the first case; the
    // result is therefore not checked.
    Run({Look(5409, &text), Look(5399, &kind), Look(5401, &keep), Look(5436, &ok)});
    EXPECT_EQ(text.enabled, c.details);
    EXPECT_EQ(kind.enabled, c.details);
    EXPECT_EQ(keep.enabled, c.boxes);
    EXPECT_EQ(ok.enabled, c.ok);
  }
}

TEST_F(UserDetailsSetupTest, EmptyUserNameIsRefusedWhenJobsDoNotAsk) {
  Prepare(kSwitchRule, 0, 7);
  // Set 0 reads its switch from 4656. Together with kSwitchRule the value 0 makes an empty name a
  // reason to refuse OK.
  Set(param_->working, 4656, 0);
  EXPECT_EQ(
      Run({AgentStep::click(5436), AgentStep::set_text(5405, u"dave"), AgentStep::click(5436)}), 1);
  EXPECT_EQ(TextOf(4649), u"dave");
  ASSERT_EQ(Boxes().size(), 1u);
  WCHAR expected[256] = {};
  // The expected text is loaded from the same string resource the handler uses, so the test does
  // not depend on its wording.
  LoadStringW(UiGetResourceModule(), 4733, expected, 256);
  EXPECT_EQ(Boxes()[0], std::u16string(expected));
}

// The Configuration page's button 5381 opens the dialog on a copy of the
// sheet's settings; what OK stores comes back to the sheet.
class ConfigurationButtonTest : public ui_test::PageSheet {
 protected:
  ConfigurationButtonTest() { subSlots_ = {23}; }
};

TEST_F(ConfigurationButtonTest, OpensTheSetupDialogAndKeepsWhatOkStores) {
  Open(5, 501);
  // Scripted before the command, because the button's dialog runs to its end inside Command.
  UserAgent::instance().script_dialog(
      {5396, u"", {AgentStep::set_text(5409, u"Dept 7"), AgentStep::click(5436)}});
  Command(5381, BN_CLICKED);
  const auto dialogs = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].template_id, 5396);
  EXPECT_TRUE(dialogs[0].errors.empty());
  const WCHAR* text = nullptr;
  // 4654 is the text item of set 0. The test never writes 4645, so it relies on the opened sheet
  // being in set 0.
  ASSERT_TRUE(DdmReadText(4654, param_->working.settings, param_->working.device, &text));
  EXPECT_EQ(std::u16string(text), u"Dept 7");
}

}  // namespace
