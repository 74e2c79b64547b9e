/*
 * Checks the form queries against a test printer that has the built-in forms and one user form
 * added for each test. That form has a long name and margins of its own, so it shows the name cut,
 * the built-in filter and the change of units. Forms returned by a lookup are freed by the test
 * that asked for them.
 */
#include "driver/job/Form.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"

namespace {

class FormTest : public ::testing::Test {
 protected:
  // Adding the form comes first and counting second, so count_ includes the new form and can serve
  // as its position.
  void SetUp() override {
    // A user form with a name longer than 31 characters and a margin.
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(kLongName);
    // Thousandths of a millimetre: 105 by 148 mm.
    form.Size = {105000, 148000};
    form.ImageableArea = {5000, 6000, 100000, 140000};
    ASSERT_TRUE(AddFormW(printer_.handle(), 1, reinterpret_cast<const BYTE*>(&form)));
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    ASSERT_EQ(FormEnum(printer_.handle(), &forms, &needed, &count_), kFormDone);
    PsMemFree(forms, "test", 0);
  }
  // 40 characters, 9 more than a lookup by position keeps; the cut name ends with the "c" of
  // "characters".
  static constexpr WCHAR kLongName[] = u"Postcard with a name of forty characters";
  settings_test::TestPrinter printer_;
  DWORD count_ = 0;
};

TEST_F(FormTest, ByNameGivesTheSpoolerRecordOrItsCode) {
  struct Case {
    const char* name;
    const WCHAR* form;
    bool withPrinter;
    int code;
  };
  const Case cases[] = {
      {"built-in", u"A4", true, kFormDone},
      {"user form", kLongName, true, kFormDone},
      {"missing", u"No Such Form", true, kFormNotFound},
      {"null name", nullptr, true, kFormNoMemory},
      {"no printer", u"A4", false, kFormNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a pointer that is not null, so finding null afterwards proves that the call
    // cleared it.
    FORM_INFO_1W* form = reinterpret_cast<FORM_INFO_1W*>(1);
    EXPECT_EQ(FormGetByName(c.withPrinter ? printer_.handle() : nullptr, c.form, &form), c.code);
    if (c.code != kFormDone) {
      // Only calls with valid arguments clear the pointer. With a null printer or name it keeps
      // the value 1, which must not be read or freed.
      if (c.withPrinter && c.form != nullptr) {
        EXPECT_EQ(form, nullptr);
      }
      continue;
    }
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::u16string(form->pName), c.form);
    PsMemFree(form, "test", 0);
  }
}

TEST_F(FormTest, ByIndexCopiesTheEntryWithItsNameCut) {
  FORM_INFO_1W* form = nullptr;
  ASSERT_EQ(FormGetByIndex(printer_.handle(), 9, &form), kFormDone);
  EXPECT_EQ(std::u16string(form->pName), u"A4");
  EXPECT_EQ(form->Size.cx, 210000);
  PsMemFree(form, "test", 0);
  // Relies on the added form being the last of the list.
  const DWORD last = count_;
  ASSERT_EQ(FormGetByIndex(printer_.handle(), last, &form), kFormDone);
  // The comparison ends at 31 characters because the block has room for 32 with the terminator.
  EXPECT_EQ(std::u16string(form->pName), std::u16string(kLongName).substr(0, 31));
  EXPECT_EQ(form->ImageableArea.left, 5000);
  PsMemFree(form, "test", 0);
  struct Case {
    DWORD index;
    int code;
  };
  // One past the end is "not found", while 0 is a bad argument because positions start at 1.
  for (Case c : {Case{last + 1, kFormNotFound}, Case{0, kFormNoMemory}}) {
    SCOPED_TRACE(c.index);
    form = nullptr;
    EXPECT_EQ(FormGetByIndex(printer_.handle(), c.index, &form), c.code);
    EXPECT_EQ(form, nullptr);
  }
}

TEST_F(FormTest, FindByNameCountsOnlyBuiltInFormsMatchedExactly) {
  struct Case {
    const WCHAR* name;
    DWORD position;
  };
  // "a4" fails on case alone. The long name is in the list, but it belongs to a user form and so
  // gives 0 as well.
  const Case cases[] = {{u"A4", 9}, {u"Letter", 1}, {u"a4", 0}, {kLongName, 0}, {u"None", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.name));
    EXPECT_EQ(FormFindByName(printer_.handle(), c.name), c.position);
  }
  EXPECT_EQ(FormFindByName(nullptr, u"A4"), 0u);
}

TEST_F(FormTest, ImageableAreaInTenthsOfAMillimetre) {
  FormArea area{};
  // The index 0 is harmless here because a name is given; with a null name, as further down, it is
  // a bad argument.
  ASSERT_EQ(FormGetImageableArea(printer_.handle(), kLongName, 0, &area), kFormDone);
  EXPECT_EQ(area.width, 1050);
  EXPECT_EQ(area.length, 1480);
  EXPECT_EQ(area.left, 50);
  EXPECT_EQ(area.top, 60);
  EXPECT_EQ(area.right, 1000);
  EXPECT_EQ(area.bottom, 1400);
  // Position 9 is A4, the same place the search by name reports.
  ASSERT_EQ(FormGetImageableArea(printer_.handle(), nullptr, 9, &area), kFormDone);
  EXPECT_EQ(area.width, 2100);
  EXPECT_EQ(area.length, 2970);
  EXPECT_EQ(FormGetImageableArea(printer_.handle(), nullptr, 0, &area), kFormNoMemory);
  EXPECT_EQ(FormGetImageableArea(printer_.handle(), u"None", 0, &area), kFormNotFound);
}

}  // namespace
