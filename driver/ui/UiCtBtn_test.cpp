/*
 * Drives the button, check-box and state controls of a property page against a sample printer
 * model, with scripted dialogs, message boxes and file choosers answering in place of a user. A
 * constant control table gives the page eight rows; the fixture opens it, builds the table slots
 * and a context, and activates the rows. Tests then send clicks through the rows or call the
 * button functions directly with a spec. Outcomes are read from return values, the context's
 * result slot and the bytes of the working settings pair. The agents are shared instances, so a
 * loop over cases either resets them or counts from a remembered size.
 */
#include "driver/ui/UiCtBtn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/files/file_api.h"
#include "platform/text/wide_string.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;

// Item 18 of the sample model: "Off" 0, "On" 1; item 11: 25 to 400; item 13
// the paper source, item 8 the paper size.
constexpr UiCtrlItemRef kCollate[] = {{18, kBoth}};
constexpr UiCtrlItemRef kScale[] = {{11, kBoth}};
constexpr UiCtrlItemRef kSource[] = {{13, kBoth}};
constexpr UiCtrlItemRef kDuplex[] = {{16, kBoth}};
constexpr UiDecimalSpec kNoDecimals = {0, 0};
// Three characters are enough for the largest scale, 400. The two check bits make the edit
// validate its text on PSN_KILLACTIVE and on UIM_QUERY.
constexpr UiEditSpec kScaleSpec = {kUiEditNumeric, 3, nullptr, &kNoDecimals,
                                   kUiEditCheckKillActive | kUiEditCheckQuery};
// The edit handler reads its row data as a pointer to a spec pointer, so the row needs the address
// of this pointer and not that of the spec itself.
constexpr const UiEditSpec* kScaleEdit = &kScaleSpec;

// The output-note sub-dialog (slot 21) opened as action 4.
constexpr UiPageDesc kNotePage = {534, TrayOutputSubDlgProc, 21, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenNote = {&kNotePage, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenButton = {kUiButtonOpenDialog, &kOpenNote};
constexpr UiButtonSpec kNothingButton = {kUiButtonNone, nullptr};
constexpr UiButtonSpec kDefaultsButton = {kUiButtonDefaults, nullptr};

// Choosing a file: the name into item 297 (at most 32 bytes), the folder
// into item 1799.
constexpr UiFileChoiceSpec kChooser = {0,
                                       0,
                                       1,
                                       /*name*/ 8,
                                       /*folder*/ 200,
                                       /*path*/ 240,
                                       /*too long*/ kUiStringFolderLimits,
                                       kUiGivenText,
                                       /*name item*/ 0,
                                       /*folder string*/ kUiGivenText,
                                       0,
                                       0,
                                       kUiFileUsualFlags,
                                       0,
                                       nullptr,
                                       /*folder item*/ 1799,
                                       /*name item*/ 297,
                                       0,
                                       kUiFileLimitName | kUiFileLimitFolder | kUiFileDropExtension,
                                       nullptr,
                                       nullptr};
constexpr UiButtonSpec kChooseButton = {kUiButtonChooseFile, &kChooser};

// Builds a row with at most one item. The count follows from the pointer alone: kCollate gives 1,
// a null gives 0, so an array of two references would have its second entry ignored.
constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, std::int16_t type, const void* spec) {
  return UiCtrlRow{
      id,     items != nullptr ? 1 : 0, items, type, nullptr, spec, kUiNoControl, kUiNoControl,
      nullptr};
}
// The row references below and kRows[7] in a later test pick rows by position, so a new row
// belongs at the end.
constexpr UiCtrlRow kRows[] = {
    Row(1600, kCollate, UICT_CHECK_BOX, nullptr),
    Row(1601, kScale, UICT_EDIT, &kScaleEdit),
    Row(1602, nullptr, UICT_BUTTON, &kOpenButton),
    Row(1603, nullptr, UICT_BUTTON, &kNothingButton),
    Row(1604, nullptr, UICT_BUTTON, &kChooseButton),
    Row(1605, kSource, UICT_STATE, nullptr),
    Row(1606, nullptr, UICT_BUTTON, &kDefaultsButton),
    Row(1607, kDuplex, UICT_STATE, nullptr),
};
// The 8 is the number of rows above, written by hand; it has to grow together with the array.
constexpr UiCtrlTable kTable = {kRows, 8, 1000, nullptr, 0};
// These are references and not copies, because the edit control tells rows apart by address, as in
// its UIM_REFRESH branch.
const UiCtrlRow& kCheckRow = kRows[0];
const UiCtrlRow& kEditRow = kRows[1];
const UiCtrlRow& kOpenRow = kRows[2];
const UiCtrlRow& kNothingRow = kRows[3];
const UiCtrlRow& kChooseRow = kRows[4];
const UiCtrlRow& kDefaultsRow = kRows[6];

// The settings pair as bytes.
std::vector<unsigned char> Bytes(const UiSetDat& pair) {
  // Settings come first and the device part after them in one buffer, so a single comparison
  // notices a change in either half.
  std::vector<unsigned char> bytes(kUiSettingsBytes + kUiDeviceBytes);
  std::memcpy(bytes.data(), pair.settings, kUiSettingsBytes);
  std::memcpy(bytes.data() + kUiSettingsBytes, pair.device, kUiDeviceBytes);
  return bytes;
}

// Opens the same page for each test. The tests read and change param_->working, the settings pair
// behind the sheet, and pass context_ to functions they call directly.
class UiCtBtnTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    using platform::testing::item;
    // The control ids 1600 to 1607 have to match those in kRows, since rows find their windows by
    // id.
    OpenPage(&kTable,
             {item(1600, u"Button", u"Collate", BS_AUTOCHECKBOX), item(1601, u"Edit", u"", 0),
              item(1602, u"Button", u"Note", 0), item(1603, u"Button", u"Nothing", 0),
              item(1604, u"Button", u"File", 0), item(1605, u"Static", u"Source", 0),
              item(1606, u"Button", u"Defaults", 0), item(1607, u"Static", u"2-sided", 0)});
    // The output-note dialog's rows come with the sheet.
    UiCtrTblFreeSlots(param_->document.tables.slots);
    // Slot 0 serves the page under test. Slot 21 has to be present as well, because kNotePage
    // names it for the sub-dialog that the open button shows.
    const UiPageDef defs[] = {{0, &kTable, nullptr}, {21, UiCtrTblStaticTable(21), nullptr}};
    param_->document.tables.slots = UiCtrTblBuildSlots(defs, 2);
    ASSERT_NE(param_->document.tables.slots, nullptr);
    // The context takes the page's window, so the page has to be open by now.
    UiCtxInit(&context_, page(), nullptr, 0, 0);
    // Activation fills the controls and creates the edit's kept record, which needs both the slots
    // and the context to be ready.
    NotifyAll(PSN_SETACTIVE);
  }
  void TearDown() override {
    // PSN_APPLY makes the edit row drop its kept record. That record is looked up by page window
    // and control id, so this has to happen before the page closes.
    NotifyAll(PSN_APPLY);
    ClosePage();
    ModelSheet::TearDown();
  }
  LONG_PTR Click(const UiCtrlRow& row) { return Command(row, BN_CLICKED); }
  // Reads item 297 as text. Failures come back as marker texts, so a failed comparison shows what
  // went wrong instead of stopping here.
  std::u16string Text297() {
    WORD type = 0;
    DWORD size = 0;
    const char16_t* text = nullptr;
    if (ItemGetValue(297, param_->working.settings, param_->working.device, &type, &size, &text) !=
        kItemOk)
      return u"<unreadable>";
    return text != nullptr ? text : u"<null>";
  }
  static std::u16string SystemFolder() {
    // The zeroed buffer yields an empty string if the call writes nothing;
    // FolderVariablesExpandWithinTheBuffer rules that case out before it uses the length.
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return system;
  }
};

TEST_F(UiCtBtnTest, ActionSevenOnlyClearsTheValueSlot) {
  const std::vector<unsigned char> before = Bytes(param_->working);
  // The markers 5 and 77 show which slot the click touches: the value has to become 0 while the
  // result stays 77.
  UiCtxSetValue(&context_, 5);
  UiCtxSetResult(&context_, 77);
  EXPECT_EQ(Click(kNothingRow), 0);
  EXPECT_EQ(UiCtxGetValue(&context_), 0);
  EXPECT_EQ(UiCtxGetResult(&context_), 77u);
  EXPECT_EQ(Bytes(param_->working), before);
  EXPECT_TRUE(platform::UserAgent::instance().shown_dialogs().empty());
  EXPECT_TRUE(platform::ChooserAgent::instance().shown().empty());
}

// The text in the scale edit decides whether the page can be left. The answer is 1 in both cases,
// so the number of dialogs shown is what tells them apart.
TEST_F(UiCtBtnTest, SubDialogOpensOnlyWhenThePageCanBeLeft) {
  struct Case {
    const char* what;
    const char16_t* typed;
    int answer;
    size_t dialogs;
  };
  const Case cases[] = {
      {"an invalid number keeps the user on the page", u"abc", 1, 0},
      {"a valid number lets the dialog open", u"100", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    SetWindowTextW(Control(1601), c.typed);
    // The function is called without the click handler here, so the test puts the action into the
    // value slot itself and clears it again afterwards.
    UiCtxSetValue(&context_, kUiButtonOpenDialog);
    EXPECT_EQ(UiCtBtnOpenSub(page(), &context_, &kOpenRow, &kOpenButton), c.answer);
    UiCtxSetValue(&context_, 0);
    const auto shown = platform::UserAgent::instance().shown_dialogs();
    ASSERT_EQ(shown.size(), c.dialogs);
    if (c.dialogs == 1) {
      EXPECT_EQ(shown[0].template_id, 534);
      EXPECT_EQ(shown[0].result, 1);  // its OK button ended it
    }
  }
}

TEST_F(UiCtBtnTest, SubDialogChangesReachTheSheetOnlyThroughOk) {
  // The dialog changes item 18 and is closed by OK or by Cancel.
  struct Case {
    const char* what;
    int button;
    LONGLONG stored;
  };
  const Case cases[] = {{"OK keeps the change", 1092, 2}, {"Cancel drops it", 1091, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The OK case leaves 2 in item 18. Without this reset the Cancel case would start from that 2
    // and its expected 1 would mean nothing.
    Set(param_->working, 18, 1);
    Reload();
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::DialogScript script;
    script.template_id = 534;
    script.steps.push_back(platform::AgentStep::run([](HWND dialog) {
      // This step runs while the dialog is open and writes to the parameter block the dialog
      // itself works on. The check after the dialog reads param_->working, so it sees 2 only if
      // the change was carried over.
      UiSheetParam* copy = UiGetSheetParam(dialog);
      ASSERT_NE(copy, nullptr);
      ULONGLONG two = 2;
      ASSERT_EQ(
          ItemSetValue(18, copy->working.settings, copy->working.device, kItemTypeI16, 2, &two),
          kItemOk);
    }));
    script.steps.push_back(platform::AgentStep::click(c.button));
    platform::UserAgent::instance().script_dialog(script);
    // A valid number, so that the scale edit does not keep the dialog from opening.
    SetWindowTextW(Control(1601), u"100");
    EXPECT_EQ(UiCtBtnOpenSub(page(), &context_, &kOpenRow, &kOpenButton), 1);
    const auto shown = platform::UserAgent::instance().shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    // The dialog's own result follows the button, 1 for 1092 and 2 for 1091, while UiCtBtnOpenSub
    // answers 1 either way.
    EXPECT_EQ(shown[0].result, c.button == 1092 ? 1 : 2);
    for (const auto& e : shown[0].errors) ADD_FAILURE() << e;
    EXPECT_EQ(Get(param_->working, 18), c.stored);
  }
}

TEST_F(UiCtBtnTest, FolderVariablesExpandWithinTheBuffer) {
  const std::u16string system = SystemFolder();
  ASSERT_FALSE(system.empty());
  // Prefix and system folder together are 300 characters whatever the folder's own length, and
  // "\Spool\Drivers\Color" adds 20. The last case therefore asks for 320 characters and expects
  // them not to fit.
  const std::u16string longPrefix(300 - system.size(), u'x');
  struct Case {
    const char* what;
    std::u16string text;
    int answer;
    std::u16string expanded;
  };
  const Case cases[] = {
      {"the colour-profile folder", u"%ICM%", 1, system + u"\\Spool\\Drivers\\Color"},
      {"text after the closing sign is dropped", u"%ICM%\\sRGB.icm", 1,
       system + u"\\Spool\\Drivers\\Color"},
      {"text before the variable is kept", u"pre%SYSTEM%", 1, u"pre" + system},
      {"the driver folder", u"%DRIVER%", 1, system + u"\\Spool\\Drivers\\x64\\3"},
      {"a text without variable", u"plain\\folder", 1, u"plain\\folder"},
      {"an unknown name", u"%TEMP%", 0, u""},
      {"an empty name", u"%%", 0, u""},
      {"no closing sign", u"%ICM", 0, u""},
      {"a result longer than the buffer fails", longPrefix + u"%ICM%", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR out[kUiExpandChars];
    // The buffer starts without any terminator, so a failing case that expects an empty text shows
    // that the function ended the buffer itself.
    std::fill(out, out + kUiExpandChars, u'?');
    EXPECT_EQ(UiCtBtnExpandFolder(c.text.c_str(), out), c.answer);
    EXPECT_EQ(std::u16string(out), c.expanded);
  }
}

TEST_F(UiCtBtnTest, AChosenFileIsStoredInItsItems) {
  const std::u16string folder = SystemFolder();
  platform::ChooserAgent::instance().script(platform::ChooserAnswer::file(folder + u"/REPORT.TXT"));
  EXPECT_EQ(Click(kChooseRow), 0);
  // The result slot holds 1 for a file taken and 2 for a cancelled chooser.
  EXPECT_EQ(UiCtxGetResult(&context_), 1u);
  EXPECT_EQ(Text297(), u"REPORT");  // the extension cut
  WORD type = 0;
  DWORD size = 0;
  const char16_t* stored = nullptr;
  ASSERT_EQ(
      ItemGetValue(1799, param_->working.settings, param_->working.device, &type, &size, &stored),
      kItemOk);
  // The folder part keeps its closing slash, because the path is split where the file name begins.
  EXPECT_EQ(std::u16string(stored), folder + u"/");
  const auto choosers = platform::ChooserAgent::instance().shown();
  // One chooser means that the first answer was accepted; a refused name would have opened a
  // second.
  ASSERT_EQ(choosers.size(), 1u);
}

TEST_F(UiCtBtnTest, ATooLongNameShowsItsMessageAndTheChooserOpensAgain) {
  const std::vector<unsigned char> before = Bytes(param_->working);
  const std::u16string folder = SystemFolder();
  // NINECHARS has 9 characters and the name limit is 8, so this answer is refused. The cancel
  // scripted next is for the chooser that opens again.
  platform::ChooserAgent::instance().script(
      platform::ChooserAnswer::file(folder + u"/NINECHARS.TXT"));
  platform::ChooserAgent::instance().script(
      platform::ChooserAnswer::cancel(platform::ChooserKind::kOpenFile));
  EXPECT_EQ(Click(kChooseRow), 0);
  EXPECT_EQ(UiCtxGetResult(&context_), 2u);  // cancelled at last
  EXPECT_EQ(platform::ChooserAgent::instance().shown().size(), 2u);
  const auto boxes = platform::UserAgent::instance().shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"at most 8 bytes"), std::u16string::npos);
  // Neither the refused file nor the cancel changed a byte.
  EXPECT_EQ(Bytes(param_->working), before);
}

TEST_F(UiCtBtnTest, CancellingTheChooserChangesNothing) {
  const std::vector<unsigned char> before = Bytes(param_->working);
  platform::ChooserAgent::instance().script(
      platform::ChooserAnswer::cancel(platform::ChooserKind::kOpenFile));
  // A direct call, so the answer 2 is seen as the return value and not through the result slot.
  EXPECT_EQ(UiCtBtnChooseFile(page(), &context_, &kChooseRow, &kChooser), 2);
  EXPECT_EQ(Bytes(param_->working), before);
  EXPECT_TRUE(platform::UserAgent::instance().shown().empty());
}

TEST_F(UiCtBtnTest, CheckBoxShowsAndOffersItsTwoValues) {
  // Item 18: entry 0 "On" (1), entry 1 "Off" (0); entry 0 checks the box,
  // so a ticked Collate collates.
  struct Case {
    const char* what;
    LONGLONG value;
    LRESULT shown;
  };
  for (const Case& c :
       {Case{"entry 0 checks", 1, BST_CHECKED}, Case{"entry 1 clears", 0, BST_UNCHECKED}}) {
    SCOPED_TRACE(c.what);
    Set(param_->working, 18, c.value);
    Reload();
    Send(kCheckRow, UIM_REFRESH, 0, 0);
    EXPECT_EQ(SendMessageW(Control(1600), BM_GETCHECK, 0, 0), c.shown);
  }
  // A click that checks the box chooses entry 0, one that clears it entry 1.
  SendMessageW(Control(1600), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Click(kCheckRow), 0);
  EXPECT_EQ(Get(param_->working, 18), 1);
  SendMessageW(Control(1600), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Click(kCheckRow), 0);
  EXPECT_EQ(Get(param_->working, 18), 0);
  // Other notifications are not the box's.
  EXPECT_EQ(Command(kCheckRow, 5), 1);
}

TEST_F(UiCtBtnTest, DeclinedDefaultsLeaveTheSettingsAsTheyWere) {
  // Envelope paper fed from the bypass tray: resetting the source alone
  // breaks the envelope rule, so the paper has to follow and the user is
  // asked; declining restores everything.
  Set(param_->working, 8, 20);
  Set(param_->working, 13, 4);
  Reload();
  const std::vector<unsigned char> before = Bytes(param_->working);
  // One answer is scripted for the one question the click is expected to raise.
  platform::UserAgent::instance().script_answers({IDCANCEL});
  EXPECT_EQ(Click(kDefaultsRow), 0);
  const auto boxes = platform::UserAgent::instance().shown();
  ASSERT_EQ(boxes.size(), 1u);  // the question about the items that follow
  EXPECT_EQ(Bytes(param_->working), before);
  // Accepting keeps the defaults.
  platform::UserAgent::instance().reset();
  platform::UserAgent::instance().set_echo(false);
  platform::UserAgent::instance().script_answers({IDOK});
  // Declining put the old settings back, so this second click starts from the same conflict and
  // raises the question again.
  EXPECT_EQ(Click(kDefaultsRow), 0);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
  EXPECT_NE(Bytes(param_->working), before);
  EXPECT_EQ(Get(param_->working, 13),
            7);  // the page's item at its default ("Automatically Select")
  // Item 8 belongs to no row of the page table, so its change comes from the rule between paper
  // and source and not from the page's own defaults.
  EXPECT_NE(Get(param_->working, 8), 20);  // the paper followed
}

TEST_F(UiCtBtnTest, OkStaysWhileARowObjects) {
  // The scale edit holds text that is no number: asked with UIM_QUERY it
  // objects (a first answer would take the text back), the dialog stays and
  // the settings are untouched.
  const std::vector<unsigned char> before = Bytes(param_->working);
  SetWindowTextW(Control(1601), u"abc");
  // The value slot names the OK action while the rows are asked. With kUiButtonCancel in it the
  // edit would skip its validation and raise no objection.
  UiCtxSetValue(&context_, kUiButtonOk);
  EXPECT_EQ(UiCtBtnCloseOk(page(), &context_, nullptr), 0);
  UiCtxSetValue(&context_, 0);
  EXPECT_TRUE(IsWindow(page()));
  EXPECT_EQ(Bytes(param_->working), before);
}

TEST_F(UiCtBtnTest, StateRowsFollowTheirItemsState) {
  // 2-sided printing is shown disabled without the duplex unit (state 1),
  // enabled with it, in an editable and a read-only sheet alike.
  const UiCtrlRow& state = kRows[7];
  struct Case {
    const char* what;
    LONGLONG unit;
    DWORD editable;
    bool enabled;
  };
  const Case cases[] = {
      {"no unit", 0, 1, false},
      {"the unit", 1, 1, true},
      {"the unit, read-only", 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Item 4103 carries the unit that the state of item 16 depends on; the row itself refers to
    // item 16 alone.
    Set(param_->working, 4103, c.unit);
    Reload();
    context_.editable = c.editable;
    // The control is put into the opposite state first, so the expected one can come only from the
    // refresh.
    EnableWindow(Control(1607), c.enabled ? FALSE : TRUE);
    EXPECT_EQ(Send(state, UIM_REFRESH, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(Control(1607)));
    EXPECT_EQ(IsWindowEnabled(Control(1607)) != FALSE, c.enabled);
  }
  // Back to an editable context before TearDown notifies the rows.
  context_.editable = 1;
}

TEST_F(UiCtBtnTest, TakenPartsStayWithinTheirItems) {
  // No length checks asked for: a folder longer than its item takes is
  // refused as a failure and nothing is stored.
  UiFileChoiceSpec unchecked = kChooser;
  // Zero removes kUiFileDropExtension together with the two limits, so a name would be stored as
  // given; the last case has no extension to cut.
  unchecked.checkFlags = 0;
  struct Case {
    const char* what;
    const UiFileChoiceSpec* spec;
    std::u16string folder;
    std::u16string name;
    int answer;
  };
  // With its two slashes the folder is 212 characters long, 12 more than the 200 that kChooser
  // allows for the folder.
  const std::u16string longFolder = u"/" + std::u16string(210, u'f') + u"/";
  // The answers are -1 for a failure, 1 for a name refused by its check and 0 for parts that were
  // stored. NINECHARS gives -1 or 1 depending on the check flags alone.
  const Case cases[] = {
      {"a folder beyond its item fails", &unchecked, longFolder, u"A.TXT", -1},
      {"a name beyond its item fails", &unchecked, u"/tmp/", u"NINECHARS", -1},
      {"a checked name beyond its limit is refused", &kChooser, u"/tmp/", u"NINECHARS", 1},
      {"parts that fit are stored", &unchecked, u"/tmp/", u"EIGHTCH", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    const std::vector<unsigned char> before = Bytes(param_->working);
    UiFileDialogBlock block{};
    const std::u16string path = c.folder + c.name;
    // A path strictly shorter than the buffer leaves a zero of the cleared block behind it as
    // terminator; std::copy writes none.
    ASSERT_LT(path.size(), static_cast<size_t>(kUiFileBufferChars));
    std::copy(path.begin(), path.end(), block.file);
    // These are the offsets a file chooser would fill in: the name begins at 5 after "/tmp/". The
    // extension offset is put at the end of the path, A.TXT included.
    block.dialog.nFileOffset = static_cast<WORD>(c.folder.size());
    block.dialog.nFileExtension = static_cast<WORD>(path.size());
    EXPECT_EQ(UiCtBtnTakeFile(page(), &context_, c.spec, &block), c.answer);
    if (c.answer != 0) {
      EXPECT_EQ(Bytes(param_->working), before);
    } else {
      EXPECT_EQ(Text297(), c.name);
    }
  }
}

TEST_F(UiCtBtnTest, DocumentsOpenOnlyWhenTheyExist) {
  // Header string 30 of the sample model names "KRTM35.TXT", a file of the
  // driver folder (the folder of the printer's driver data file); string
  // 461 names no file at all.
  constexpr LONG kFromData = kUiDocumentFromData;
  constexpr LONG kNoFile = 461;
  const UiButtonSpec fromData = {kUiButtonOpenDocument, &kFromData};
  const UiButtonSpec noFile = {kUiButtonOpenDocument, &kNoFile};
  const UiButtonSpec none = {kUiButtonOpenDocument, nullptr};
  WCHAR where[MAX_PATH] = {};
  ASSERT_EQ(UiDataDriverFolderFile(page(), u"KRTM35.TXT", where, MAX_PATH), 1);
  const std::filesystem::path readme = platform::utf16_to_utf8(where);
  bool dataFileBeside = false;
  // A .DDD file in the same folder ties the folder found to the one that holds the printer's data
  // file.
  for (const auto& entry : std::filesystem::directory_iterator(readme.parent_path()))
    dataFileBeside = dataFileBeside || entry.path().extension() == ".DDD";
  EXPECT_TRUE(dataFileBeside) << readme;
  // The text behind string 461 is expected to be taken for a file name, so the message has to name
  // "inch" inside the driver folder.
  WCHAR inch[MAX_PATH] = {};
  ASSERT_EQ(UiDataDriverFolderFile(page(), u"inch", inch, MAX_PATH), 1);
  const std::u16string missing = u"The document " + std::u16string(where) + u" was not found.";
  const std::u16string noSuchFile = u"The document " + std::u16string(inch) + u" was not found.";
  struct Case {
    const char* what;
    const UiButtonSpec* spec;
    bool present;
    size_t calls;
    const std::u16string* told;  // the message, or none
  };
  // Cases with a missing document expect a message and no launch, the existing document one launch
  // and no message, and a null document neither.
  const Case cases[] = {
      {"the model's document is missing", &fromData, false, 0, &missing},
      {"a text that names no file", &noFile, true, 0, &noSuchFile},
      {"no document", &none, true, 0, nullptr},
      {"the model's document is there", &fromData, true, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::reset_desktop();
    // Launches are recorded and nothing is started, which lets the test read the arguments.
    platform::set_desktop_launch(platform::DesktopLaunch::kRecordOnly);
    if (c.present)
      std::ofstream(readme) << "read me\n";
    else
      std::filesystem::remove(readme);
    // The user agent is not reset in this loop, so new boxes are counted from this size.
    const std::size_t boxes = platform::UserAgent::instance().shown().size();
    // The spec passed last decides the action; kNothingRow merely supplies a row.
    EXPECT_EQ(UiCtBtnOnClick(&context_, WM_COMMAND, 0, 0, &kNothingRow, c.spec), 0);
    const auto shown = platform::UserAgent::instance().shown();
    ASSERT_EQ(shown.size(), boxes + (c.told != nullptr ? 1 : 0));
    if (c.told != nullptr) {
      EXPECT_EQ(shown.back().text, *c.told);
    }
    const auto calls = platform::opener_calls();
    EXPECT_EQ(calls.size(), c.calls);
    if (!calls.empty()) {
      ASSERT_EQ(calls[0].args.size(), 1u);  // the one file, no shell
      EXPECT_EQ(calls[0].args[0], readme.string());
    }
  }
  // The file lies in the driver folder and would outlive the test if it stayed.
  std::filesystem::remove(readme);
  platform::reset_desktop();
}

}  // namespace
