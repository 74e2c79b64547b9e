/*
 * Tests form lookup by index and its mapping to paper ids against a printer set up from a sample
 * model. The fixture adds two user forms behind the 118 built-in ones, so the indexes in the
 * tables depend on the order of those two calls. A second printer without its driver data file
 * shows which mappings need that data.
 */
#include "driver/settings/defaults/LibForm.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"

namespace {

class LibFormTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
    AddForm(u"Custom Size1", 105000, 148000);  // 119: named like a driver paper
    AddForm(u"Odd", 123400, 234500);           // 120: unknown to the driver
  }
};

// Covers a built-in form, which keeps its index, a user form matched by name (119 becomes 262),
// one that matches no paper (2), and indexes outside the list (10).
TEST_F(LibFormTest, FormsByIndex) {
  struct Case {
    DWORD index;
    DWORD flags;
    const char16_t* name;
    int idAnswer;
    WORD paperId;
  } cases[] = {
      {9, FORM_BUILTIN, u"A4", 1, 9},
      {47, FORM_BUILTIN, u"Envelope Invite", 1, 47},
      {70, FORM_BUILTIN, u"A6", 1, 70},
      {118, FORM_BUILTIN, u"PRC Envelope #10 Rotated", 1, 118},
      {119, FORM_USER, u"Custom Size1", 1, 262},
      {120, FORM_USER, u"Odd", 2, 0},
      {121, 0, nullptr, 10, 0},
      {0, 0, nullptr, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(FormGetFlags(printer_, c.index), c.flags);
    WCHAR* name = FormGetName(printer_, c.index);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      // Stops the test here on null, since the string built below needs a valid pointer.
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::u16string(name), c.name);
      PSMEM_FREE(name);
    }
    WORD id = 0;
    EXPECT_EQ(FormToPaperId(printer_, c.index, &id), c.idAnswer);
    if (c.idAnswer == 1) {
      EXPECT_EQ(id, c.paperId);
    }
  }
  EXPECT_EQ(FormGetFlags(nullptr, 9), 0u);
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(FormEnum(printer_, &forms, &needed, &count), kFormDone);
  EXPECT_EQ(count, 120u);
  PSMEM_FREE(forms);
}

// A built-in form keeps its number without the driver data; any other form
// needs the driver data to be mapped.
TEST_F(LibFormTest, BuiltInFormsNeedNoDriverData) {
  ASSERT_TRUE(cddd_test::InstallPrinter(u"Broken", folder_, u"MISSING.DDD"));
  HANDLE broken = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Broken", &broken, nullptr));
  struct Case {
    HANDLE printer;
    DWORD index;
    int answer;
    WORD paperId;
  } cases[] = {
      {broken, 9, 1, 9},
      {broken, 119, 10, 0xBEEF},
      {nullptr, 9, 10, 0xBEEF},
      {printer_, 24, 1, 24},  // a built-in form the model has no paper for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // FormToPaperId hands out no memory, so the live block count must be the same after success
    // and failure.
    const LONG live = PsMemLiveCount();
    // The preset 0xBEEF shows that a failed mapping leaves the caller's id untouched.
    WORD id = 0xBEEF;
    EXPECT_EQ(FormToPaperId(c.printer, c.index, &id), c.answer);
    EXPECT_EQ(id, c.paperId);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  ClosePrinter(broken);
  // Starts from a non-null pointer and a count of 1 to show that FormEnum clears them even when
  // the spooler call fails.
  FORM_INFO_1W* forms = reinterpret_cast<FORM_INFO_1W*>(this);
  DWORD needed = 1, count = 1;
  EXPECT_EQ(FormEnum(nullptr, &forms, &needed, &count), kFormSpoolerFailed);
  EXPECT_EQ(forms, nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace
