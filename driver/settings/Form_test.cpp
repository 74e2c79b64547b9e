/*
 * Tests form listing, lookup by number and the mapping to paper ids against a simulated spooler
 * under a test root. One printer has the sample model's driver data and the other names a file
 * that does not exist, which separates answers that need the data from those that do not. The
 * tests also compare the count of live tracked buffers before and after, so a leaked list or name
 * fails them.
 */
#include "driver/settings/Form.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/CdddTestModels.h"
#include "driver/settings/PsMem.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system.h"

namespace {

// A printer of the monochrome sample model, and one whose driver data file
// is missing, under a test root, with a few forms added.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = cddd_test::SampleDriverFolder(root_.path());
    ASSERT_TRUE(cddd_test::InstallPrinter(u"Office", folder, u"KRTM35.DDD"));
    ASSERT_TRUE(cddd_test::InstallPrinter(u"Broken", folder, u"MISSING.DDD"));
    ASSERT_TRUE(OpenPrinterW(u"Office", &office_, nullptr));
    ASSERT_TRUE(OpenPrinterW(u"Broken", &broken_, nullptr));
    ASSERT_TRUE(cddd_test::AddForms(office_, {u"A6", u"Custom Size 2", u"Poster"}));
  }
  // The handles are closed here, before the fixture's members, and with them the test root, are
  // destroyed.
  void TearDown() override {
    ClosePrinter(office_);
    ClosePrinter(broken_);
  }
  // The number of the form of that name, counted from 1; 0 when missing.
  DWORD IndexOf(const std::u16string& name) {
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    EXPECT_EQ(FormEnum(office_, &forms, &needed, &count), kFormOk);
    DWORD found = 0;
    // The array counts from 0 and form numbers from 1, hence the added one. If a name occurred
    // twice, the last would win.
    for (DWORD i = 0; i < count; ++i)
      if (forms[i].pName == name) found = i + 1;
    PsMemFree(forms, __FILE__, __LINE__);
    return found;
  }

  platform::ScopedTestRoot root_;
  HANDLE office_ = nullptr;
  HANDLE broken_ = nullptr;
};

TEST_F(FormTest, EnumeratesBuiltInAndAddedForms) {
  const LONG live = PsMemLiveCount();
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(FormEnum(office_, &forms, &needed, &count), kFormOk);
  EXPECT_EQ(count, 50u);  // 47 built-in and 3 added
  EXPECT_GE(needed, count * sizeof(FORM_INFO_1W));
  // Form 9 sits at index 8.
  EXPECT_EQ(std::u16string(forms[8].pName), u"A4");
  EXPECT_EQ(forms[8].Flags, FORM_BUILTIN);
  PsMemFree(forms, __FILE__, __LINE__);
  EXPECT_EQ(PsMemLiveCount(), live);
  // The pointer still holds the freed address from above, so this also shows that a failing call
  // clears the outputs.
  EXPECT_EQ(FormEnum(nullptr, &forms, &needed, &count), kFormSpoolerFailed);
  EXPECT_EQ(forms, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(FormTest, FlagsAndNamesByNumber) {
  const DWORD poster = IndexOf(u"Poster");
  // Added forms follow the 47 built-in ones. The check also catches the 0 that IndexOf gives for a
  // missing name.
  ASSERT_GT(poster, 47u);
  struct Case {
    HANDLE printer;
    DWORD n;
    DWORD flags;
    const char16_t* name;  // null: no name
  };
  // With 47 built-in and 3 added forms, 50 is the last valid number and 51 the first beyond it.
  const Case cases[] = {
      {office_, 1, FORM_BUILTIN, u"Letter"},
      {office_, 9, FORM_BUILTIN, u"A4"},
      {office_, poster, FORM_USER, u"Poster"},
      {office_, 0, 0, nullptr},
      {office_, 51, 0, nullptr},
      {nullptr, 9, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Taken anew for each case, so a leak is reported under the form number that caused it.
    const LONG live = PsMemLiveCount();
    EXPECT_EQ(FormGetFlags(c.printer, c.n), c.flags);
    WCHAR* name = FormGetName(c.printer, c.n);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::u16string(name), c.name);
      PsMemFree(name, __FILE__, __LINE__);
    }
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST_F(FormTest, FormsMapToTheDriversPaperIds) {
  struct Case {
    const char* what;
    HANDLE printer;
    DWORD form;
    int answer;
    WORD paper;
  };
  // Form 9 on the broken printer succeeds because a built-in form never needs driver data, while
  // A6 on the same printer fails because it must be found by name. The IndexOf calls run while
  // this table is built, before the live count is taken.
  const Case cases[] = {
      {"built-in A4 keeps its number", office_, 9, kFormOk, 9},
      {"built-in keeps its number without driver data", broken_, 9, kFormOk, 9},
      {"built-in the model lacks keeps its number", office_, 24, kFormOk, 24},
      {"added form found by name", office_, IndexOf(u"A6"), kFormOk, 70},
      {"custom paper found by name", office_, IndexOf(u"Custom Size 2"), kFormOk, 263},
      {"a name no paper has", office_, IndexOf(u"Poster"), 2, 0xBEEF},
      {"driver data missing", broken_, IndexOf(u"A6"), kFormNoMatch, 0xBEEF},
      {"form 0", office_, 0, kFormNoMatch, 0xBEEF},
      {"beyond the forms", office_, 51, kFormNoMatch, 0xBEEF},
      {"no printer", nullptr, 9, kFormNoMatch, 0xBEEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG live = PsMemLiveCount();
    // The marker value shows that a failing call leaves the paper id untouched.
    WORD paper = 0xBEEF;
    EXPECT_EQ(FormToPaperId(c.printer, c.form, &paper), c.answer);
    EXPECT_EQ(paper, c.paper);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  // The missing output is refused first, even for a built-in form that would otherwise map.
  EXPECT_EQ(FormToPaperId(office_, 9, nullptr), kFormNoMatch);
}

}  // namespace
