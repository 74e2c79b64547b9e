// The page lists of the sheets: which pages and sub-slots a sheet gets for
// its kind, feature bits and model, and the page records made from them.
#include "driver/ui/prt/UiTabDef.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/settings/base/PsMem.h"
#include "platform/modules/resource_file.h"

namespace {

// Checks the expansion of sheets into pages and sub-slots, and the property page records made from
// it. A table of expected lists drives the main test, which counts first and then fills, as
// callers do. The other tests cover the capacity limit, the Header/Footer title, the
// document-based calls, bad arguments and the records. Tests that allocate compare PsMemLiveCount
// before and after, so a forgotten release shows up.
constexpr DWORD kBoth = kUiFeatureStampPage | kUiFeatureHeaderFooterPage;

// The length of slots is also the expected count, and pages must be the subset of slots, in the
// same order, whose entries carry a descriptor.
struct ListCase {
  const char* name;
  int kind;
  DWORD featureBits;
  WORD modelCode;
  std::vector<DWORD> slots;  // the expanded list
  std::vector<DWORD> pages;  // the slots of it that are pages
};

// The device rows differ in bits and model code yet expect the same list, which shows that neither
// matters there. Among the document rows, 2819 lies between colour codes 2818 and 2823 and guards
// against a range test replacing the exact comparison.
const ListCase kListCases[] = {
    {"device sheet", kUiSheetKindDevice, kBoth, 2823, {5, 25, 26, 23, 24}, {5}},
    {"device sheet without bits", kUiSheetKindDevice, 0, 0, {5, 25, 26, 23, 24}, {5}},
    {"document, both bits, colour model",
     kUiSheetKindDocument,
     kBoth,
     2823,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 17, 3, 16, 4, 8},
     {0, 1, 2, 17, 3, 16, 4}},
    {"document, both bits",
     kUiSheetKindDocument,
     kBoth,
     1,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 17, 3, 4, 8},
     {0, 1, 2, 17, 3, 4}},
    {"document, stamp only",
     kUiSheetKindDocument,
     kUiFeatureStampPage,
     1,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 3, 4, 8},
     {0, 1, 2, 3, 4}},
    {"document, header/footer only",
     kUiSheetKindDocument,
     kUiFeatureHeaderFooterPage | kUiFeatureHeaderFooterUntitled,
     1,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 17, 4, 8},
     {0, 1, 2, 17, 4}},
    {"document, no bits",
     kUiSheetKindDocument,
     0,
     1,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 4, 8},
     {0, 1, 2, 4}},
    {"document, no bits, model 2818",
     kUiSheetKindDocument,
     0,
     2818,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 16, 4, 8},
     {0, 1, 2, 16, 4}},
    {"document, model 2826",
     kUiSheetKindDocument,
     kUiFeatureStampPage,
     2826,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 3, 16, 4, 8},
     {0, 1, 2, 3, 16, 4}},
    {"document, model 2819 has no colour page",
     kUiSheetKindDocument,
     0,
     2819,
     {0, 15, 1, 10, 14, 20, 21, 22, 2, 4, 8},
     {0, 1, 2, 4}},
};

TEST(UiTabDefTest, ExpandedListsFollowKindFeatureBitsAndModel) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    const int n = UiTabDefExpand(c.kind, c.featureBits, c.modelCode, nullptr, 0);
    ASSERT_EQ(n, static_cast<int>(c.slots.size()));
    ASSERT_LE(n, kUiMostPageDefs);
    std::vector<UiPageDef> defs(static_cast<std::size_t>(n));
    // A capacity equal to the counted length must be enough for the whole list and give the same
    // answer as the counting pass.
    ASSERT_EQ(UiTabDefExpand(c.kind, c.featureBits, c.modelCode, defs.data(), n), n);
    std::vector<DWORD> slots;
    std::vector<DWORD> pages;
    for (const UiPageDef& def : defs) {
      slots.push_back(def.slot);
      EXPECT_NE(def.table, nullptr) << "slot " << def.slot;
      // A null descriptor is legal and marks a sub-slot, so only the table is required of every
      // entry.
      if (def.desc != nullptr) {
        EXPECT_EQ(def.desc->slot, def.slot);
        EXPECT_NE(def.desc->procedure, nullptr);
        pages.push_back(def.slot);
      }
    }
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(pages, c.pages);
  }
}

TEST(UiTabDefTest, ExpansionNeverWritesPastTheCapacity) {
  UiPageDef defs[4] = {};
  UiPageDef guard{99, nullptr, nullptr};
  // The last element is a sentinel behind the capacity of 3 passed below; its slot 99 must
  // survive.
  defs[3] = guard;
  EXPECT_EQ(UiTabDefExpand(kUiSheetKindDocument, kBoth, 2823, defs, 3), 14);
  // The list starts 0, 15, 1, so the third and last entry that fits is slot 1.
  EXPECT_EQ(defs[2].slot, 1u);
  EXPECT_EQ(defs[3].slot, 99u);
  // Kinds 0 and 3 lie just outside the valid 1 and 2, and are refused with an array as well as
  // without one.
  EXPECT_EQ(UiTabDefExpand(0, 0, 0, defs, 4), -1);
  EXPECT_EQ(UiTabDefExpand(3, 0, 0, nullptr, 0), -1);
}

TEST(UiTabDefTest, HeaderFooterTitleDependsOnFeatureBit9) {
  struct Case {
    DWORD bits;
    LONG title;
  };
  for (const Case& c : {Case{kBoth, kUiStringHeaderFooterTitle},
                        Case{kBoth | kUiFeatureHeaderFooterUntitled, kUiTemplateTitle}}) {
    SCOPED_TRACE(c.bits);
    UiPageDef defs[kUiMostPageDefs] = {};
    const int n = UiTabDefExpand(kUiSheetKindDocument, c.bits, 1, defs, kUiMostPageDefs);
    const UiPageDef* headerFooter = nullptr;
    for (int i = 0; i < n; ++i) {
      // Looked up by slot, because the position depends on how many sub-slots the earlier pages
      // have.
      if (defs[i].slot == 17) headerFooter = &defs[i];
    }
    ASSERT_NE(headerFooter, nullptr);
    ASSERT_NE(headerFooter->desc, nullptr);
    EXPECT_EQ(headerFooter->desc->titleStringId, c.title);
    EXPECT_EQ(headerFooter->desc->templateId, 524);

    UiDocument document{};
    document.featureBits = c.bits;
    // With bit 9 set the expansion has already swapped the page, so asking for the variant again
    // must change nothing. The document needs no driver data, as only its feature bits are read.
    const UiPageDef* shown = UiTabDefVariant(headerFooter, &document);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->desc->titleStringId, c.title);
  }
}

TEST(UiTabDefTest, VariantOfABitSetKeepsOtherEntries) {
  UiDocument document{};
  document.featureBits = kBoth | kUiFeatureHeaderFooterUntitled;
  UiPageDef defs[kUiMostPageDefs] = {};
  // Expanded without bit 9 while the document has it, so the list still holds the titled page and
  // the swap is left to UiTabDefVariant.
  const int n = UiTabDefExpand(kUiSheetKindDocument, kBoth, 1, defs, kUiMostPageDefs);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(defs[i].slot);
    const UiPageDef* shown = UiTabDefVariant(&defs[i], &document);
    if (defs[i].slot == 17) {
      // The answer must be another entry, since the list itself is constant to the call and keeps
      // its titled page.
      EXPECT_NE(shown, &defs[i]);
      EXPECT_EQ(shown->slot, 17u);
      EXPECT_EQ(shown->desc->titleStringId, kUiTemplateTitle);
    } else {
      // Identity is checked, not equal content: entries without a variant are handed back as they
      // came.
      EXPECT_EQ(shown, &defs[i]);
    }
  }
}

TEST(UiTabDefTest, CountAndFillAgreeOverADocument) {
  const long live = PsMemLiveCount();
  for (DWORD bits : {DWORD{0}, kUiFeatureStampPage, kBoth}) {
    for (int kind : {kUiSheetKindDevice, kUiSheetKindDocument}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " bits " << bits);
      UiDocument document{};
      document.featureBits = bits;
      int count = -1;
      UiPageDef* defs = UiTabDefCount(kind, &document, &count);
      ASSERT_NE(defs, nullptr);
      // The document has no instance, so its model code is 0, and the direct expansion has to be
      // asked with 0 to match.
      EXPECT_EQ(count, UiTabDefExpand(kind, bits, 0, nullptr, 0));
      EXPECT_EQ(UiTabDefFill(kind, &document, defs), count);
      // Configuration, slot 5, leads the device sheet and Basic, slot 0, the document sheet.
      EXPECT_EQ(defs[0].slot, kind == kUiSheetKindDevice ? 5u : 0u);
      PsMemFree(defs, "test", 0);
    }
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(UiTabDefTest, BadArgumentsAnswerNothing) {
  UiDocument document{};
  // Preset to 7 here and before later calls, so that a 0 afterwards proves the call wrote it.
  int count = 7;
  EXPECT_EQ(UiTabDefCount(kUiSheetKindDocument, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  count = 7;
  EXPECT_EQ(UiTabDefCount(9, &document, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(UiTabDefFill(kUiSheetKindDocument, &document, nullptr), -1);
  UiPageDef defs[kUiMostPageDefs] = {};
  EXPECT_EQ(UiTabDefFill(kUiSheetKindDocument, nullptr, defs), -1);
  EXPECT_EQ(UiTabDefVariant(nullptr, &document), nullptr);
  // A document without driver data has model code 0: no colour page.
  EXPECT_EQ(UiTabDefModelCode(&document), 0);
  count = 7;
  // Slot 4 in a document sheet is the one place that can carry the colour page, so the null comes
  // from model code 0 and not from a wrong slot or kind.
  EXPECT_EQ(UiTabDefOptional(4, &document, &count, kUiSheetKindDocument), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(UiTabDefOptional(4, nullptr, &count, kUiSheetKindDocument), nullptr);
}

TEST(UiTabDefTest, PageRecordsCarryTemplateProcedureAndTitle) {
  struct Expected {
    WORD templateId;
    bool titled;
  };
  UiPageDef defs[kUiMostPageDefs] = {};
  // Both bits and a colour model bring in all seven document pages, so every document template is
  // covered in one list of 14 entries.
  const int n = UiTabDefExpand(kUiSheetKindDocument, kBoth, 2823, defs, kUiMostPageDefs);
  const long live = PsMemLiveCount();
  int count = 0;
  PROPSHEETPAGEW* pages = UiPrpDatBuildPages(defs, n, &count);
  ASSERT_NE(pages, nullptr);
  // Seven records from 14 entries: the sub-slots drop out and the pages keep their order, with 529
  // ahead of 502. Only Header/Footer, 524, has a title of its own.
  const Expected expected[] = {{520, false}, {521, false}, {505, false}, {524, true},
                               {869, false}, {529, false}, {502, false}};
  ASSERT_EQ(count, static_cast<int>(std::size(expected)));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const PROPSHEETPAGEW& page = pages[i];
    EXPECT_EQ(page.dwSize, 88u);
    // Resource ids travel as pointer values, so this compares numbers and not text.
    EXPECT_EQ(page.pszTemplate, MAKEINTRESOURCEW(expected[i].templateId));
    EXPECT_NE(page.pfnDlgProc, nullptr);
    if (expected[i].titled) {
      EXPECT_EQ(page.dwFlags, PSP_HASHELP | PSP_USETITLE);
      EXPECT_EQ(page.pszTitle, MAKEINTRESOURCEW(481));
    } else {
      EXPECT_EQ(page.dwFlags, PSP_HASHELP);
      EXPECT_EQ(page.pszTitle, nullptr);
    }
  }
  UiPrpDatFree(pages);
  // Also covers the temporary descriptor array, which UiPrpDatBuildPages has to release itself.
  EXPECT_EQ(PsMemLiveCount(), live);

  UiPageDef device[kUiMostPageDefs] = {};
  const int d = UiTabDefExpand(kUiSheetKindDevice, 0, 0, device, kUiMostPageDefs);
  pages = UiPrpDatBuildPages(device, d, &count);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(pages[0].pszTemplate, MAKEINTRESOURCEW(501));
  UiPrpDatFree(pages);

  // Sub-slots alone make no page.
  pages = UiPrpDatBuildPages(device + 1, d - 1, &count);
  // Starting at device + 1 skips the Configuration entry and leaves slots 25, 26, 23 and 24, none
  // with a descriptor. The count still holds 1 from the call before and must be reset.
  EXPECT_EQ(pages, nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
