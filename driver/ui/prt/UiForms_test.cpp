// The printer's forms for the model's papers: the driver's own papers get
// forms, the system's never, and a form made once is kept.
#include "driver/ui/prt/UiForms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/spooler/spooler_api.h"

namespace {

class UiFormsTest : public ui_test::ModelSheet {
 protected:
  // The added forms by name, with their sizes.
  std::map<std::u16string, SIZEL> AddedForms() const {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    std::map<std::u16string, SIZEL> forms;
    if (!EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count)) return forms;
    const auto* entries = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if ((entries[i].Flags & FORM_BUILTIN) == 0) forms[entries[i].pName] = entries[i].Size;
    }
    return forms;
  }
  static std::u16string CustomName(int slot) {
    WCHAR name[32] = {};
    LibFormatCustomPaperName(slot, name, 32);
    return name;
  }
};

TEST_F(UiFormsTest, OnlyTheDriversPapersGetFormsAndOnlyOnce) {
  AddForm(CustomName(1).c_str(), 210000, 297000);  // made earlier, another size
  ASSERT_EQ(UiFormsAddPrinterForms(printer_, instance_), TRUE);
  const auto forms = AddedForms();
  // The model's papers above the system's ids are its three custom papers.
  ASSERT_EQ(forms.size(), 3u);
  for (int slot : {0, 2}) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(forms.count(CustomName(slot)), 1u);
    EXPECT_EQ(forms.at(CustomName(slot)).cx, kUiFormsCustomWidth);
    EXPECT_EQ(forms.at(CustomName(slot)).cy, kUiFormsCustomHeight);
  }
  ASSERT_EQ(forms.count(CustomName(1)), 1u);
  EXPECT_EQ(forms.at(CustomName(1)).cx, 210000);  // kept as it was
  EXPECT_EQ(forms.count(u"A4"), 0u);

  ASSERT_EQ(UiFormsAddPrinterForms(printer_, instance_), TRUE);
  EXPECT_EQ(AddedForms().size(), 3u);
}

TEST_F(UiFormsTest, MissingArgumentsAddNothing) {
  EXPECT_EQ(UiFormsAddPrinterForms(nullptr, instance_), FALSE);
  EXPECT_EQ(UiFormsAddPrinterForms(printer_, nullptr), FALSE);
  EXPECT_TRUE(AddedForms().empty());
}

}  // namespace
