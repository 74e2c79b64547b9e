/*
 * Runs the form functions against an installed sample printer with two added forms, one whose name
 * the driver data knows and one it does not. A single table walks the form numbers through flags,
 * name and paper id.
 */
#include "driver/settings/LibForm.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/PrinterTestSupport.h"
#include "driver/settings/PsMem.h"

namespace {

class LibFormTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
    AddForm(u"A6", 105000, 148000);   // 48: named like a driver paper
    AddForm(u"Odd", 123400, 234500);  // 49: unknown to the driver
  }
};

TEST_F(LibFormTest, FormsByIndex) {
  struct Case {
    DWORD index;
    DWORD flags;
    const char16_t* name;
    int idAnswer;
    WORD paperId;
  } cases[] = {
      {9, FORM_BUILTIN, u"A4", 1, 9},  {47, FORM_BUILTIN, u"Envelope Invite", 1, 47},
      {48, FORM_USER, u"A6", 1, 70},   {49, FORM_USER, u"Odd", 2, 0},
      {50, 0, nullptr, 10, 0},         {0, 0, nullptr, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(FormGetFlags(printer_, c.index), c.flags);
    WCHAR* name = FormGetName(printer_, c.index);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::u16string(name), c.name);
      PSMEM_FREE(name);
    }
    WORD id = 0;
    EXPECT_EQ(FormToPaperId(printer_, c.index, &id), c.idAnswer);
    // The paper id is compared only after a successful mapping; the 0 in the other rows is just a
    // filler.
    if (c.idAnswer == 1) {
      EXPECT_EQ(id, c.paperId);
    }
  }
  EXPECT_EQ(FormGetFlags(nullptr, 9), 0u);
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(FormEnum(printer_, &forms, &needed, &count), kFormDone);
  // 47 built-in forms and the two from SetUp.
  EXPECT_EQ(count, 49u);
  PSMEM_FREE(forms);
}

}  // namespace
