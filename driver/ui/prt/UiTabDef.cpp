// The page descriptors of the sheets, their page lists and the expansion of
// a list into pages and sub-slots.
#include "driver/ui/prt/UiTabDef.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPages.h"
#include "driver/ui/UiPagesConfig.h"
#include "platform/modules/resource_file.h"

namespace {

// Every page's dialog procedure until the page brings its own: the common
// message layer with the page's slot.
template <LONG Slot>
INT_PTR SlotPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The slot is a template argument because a dialog procedure's signature is fixed and has no
  // parameter to carry it.
  return UiMsgPageProc(window, message, wParam, lParam, Slot, kUiPageProperty);
}

// The order inside these arrays is the order in which PutPage lists the sub-slots behind their
// page.
constexpr DWORD kBasicSubSlots[] = {15};
constexpr DWORD kTraySubSlots[] = {10, 14, 20, 21, 22};
constexpr DWORD kAdvancedSubSlots[] = {8};
constexpr DWORD kConfigurationSubSlots[] = {25, 26, 23, 24};

// Taking the array by reference lets the compiler deduce its length, so a descriptor's count
// follows its array when entries are added.
template <std::size_t N>
constexpr WORD CountOf(const DWORD (&)[N]) {
  return static_cast<WORD>(N);
}

constexpr UiPageDesc kBasicPage = {
    520, BasicPageProc, 0, kUiTemplateTitle, kBasicSubSlots, CountOf(kBasicSubSlots)};
constexpr UiPageDesc kTrayOutputPage = {521,           TrayOutputPageProc,    1, kUiTemplateTitle,
                                        kTraySubSlots, CountOf(kTraySubSlots)};
constexpr UiPageDesc kGraphicsPage = {505, GraphicsPageProc, 2, kUiTemplateTitle, nullptr, 0};
constexpr UiPageDesc kHeaderFooterPage = {
    524, SlotPageProc<17>, 17, kUiStringHeaderFooterTitle, nullptr, 0};
// Differs from kHeaderFooterPage in the title alone. Slot, template and procedure must stay the
// same, since VariantPage swaps one for the other without changing the entry's place or control
// table.
constexpr UiPageDesc kHeaderFooterUntitledPage = {
    524, SlotPageProc<17>, 17, kUiTemplateTitle, nullptr, 0};
constexpr UiPageDesc kStampPage = {869, SlotPageProc<3>, 3, kUiTemplateTitle, nullptr, 0};
constexpr UiPageDesc kAdvancedPage = {
    502, AdvancedPageProc, 4, kUiTemplateTitle, kAdvancedSubSlots, CountOf(kAdvancedSubSlots)};
constexpr UiPageDesc kColourPage = {529, SlotPageProc<16>, 16, kUiTemplateTitle, nullptr, 0};
constexpr UiPageDesc kConfigurationPage = {501,
                                           ConfigurationPageProc,
                                           5,
                                           kUiTemplateTitle,
                                           kConfigurationSubSlots,
                                           CountOf(kConfigurationSubSlots)};

// The lists hold addresses, not copies, because VariantPage and DefOf recognise a page by
// comparing pointers.
constexpr const UiPageDesc* kDeviceList[] = {&kConfigurationPage};
// Neither the colour page nor the untitled Header/Footer page stands in a list; OptionalPage and
// VariantPage bring them in during expansion.
constexpr const UiPageDesc* kDocumentBoth[] = {
    &kBasicPage, &kTrayOutputPage, &kGraphicsPage, &kHeaderFooterPage, &kStampPage, &kAdvancedPage};
constexpr const UiPageDesc* kDocumentStamp[] = {&kBasicPage, &kTrayOutputPage, &kGraphicsPage,
                                                &kStampPage, &kAdvancedPage};
constexpr const UiPageDesc* kDocumentHeaderFooter[] = {
    &kBasicPage, &kTrayOutputPage, &kGraphicsPage, &kHeaderFooterPage, &kAdvancedPage};
constexpr const UiPageDesc* kDocumentPlain[] = {&kBasicPage, &kTrayOutputPage, &kGraphicsPage,
                                                &kAdvancedPage};

struct PageList {
  const UiPageDesc* const* pages;
  int count;
};

template <std::size_t N>
constexpr PageList ListOf(const UiPageDesc* const (&pages)[N]) {
  return PageList{pages, static_cast<int>(N)};
}

// The page list of a sheet; an empty list for an unknown kind.
PageList SheetList(int kind, DWORD featureBits) {
  // The device sheet is settled before the feature bits are looked at, so they never change its
  // list.
  if (kind == kUiSheetKindDevice) return ListOf(kDeviceList);
  if (kind != kUiSheetKindDocument) return PageList{nullptr, 0};
  const bool stamp = (featureBits & kUiFeatureStampPage) != 0;
  const bool headerFooter = (featureBits & kUiFeatureHeaderFooterPage) != 0;
  if (stamp && headerFooter) return ListOf(kDocumentBoth);
  if (stamp) return ListOf(kDocumentStamp);
  if (headerFooter) return ListOf(kDocumentHeaderFooter);
  return ListOf(kDocumentPlain);
}

bool IsColourModel(WORD modelCode) {
  return modelCode == 2818 || modelCode == 2823 || modelCode == 2826;
}

// The optional page the entry of `slot` carries in front of it.
const UiPageDesc* OptionalPage(int kind, DWORD slot, WORD modelCode) {
  // The colour page is tied to the Advanced entry, which every document list contains, so it
  // appears once whichever feature bits are set.
  if (kind != kUiSheetKindDocument || slot != kAdvancedPage.slot) return nullptr;
  return IsColourModel(modelCode) ? &kColourPage : nullptr;
}

const UiPageDesc* VariantPage(const UiPageDesc* page, DWORD featureBits) {
  // Sub-slot entries have a null descriptor and so pass through here unchanged.
  if (page == &kHeaderFooterPage && (featureBits & kUiFeatureHeaderFooterUntitled) != 0) {
    return &kHeaderFooterUntitledPage;
  }
  return page;
}

// Appends one entry when it fits; counts it in any case.
void Put(UiPageDef* out, int capacity, int* n, DWORD slot, const UiPageDesc* page) {
  // The count goes on past the capacity, so a caller learns the full length from a null or short
  // array. With capacity 3 and a list of 14, three entries are written and n ends at 14.
  if (out != nullptr && *n < capacity) {
    out[*n] = UiPageDef{slot, UiCtrTblStaticTable(static_cast<int>(slot)), page};
  }
  ++*n;
}

// Only the page's own entry carries a descriptor; the null one of a sub-slot is what tells it from
// a page.
void PutPage(UiPageDef* out, int capacity, int* n, const UiPageDesc* page) {
  Put(out, capacity, n, page->slot, page);
  for (WORD i = 0; i < page->subSlotCount; ++i) {
    Put(out, capacity, n, page->subSlots[i], nullptr);
  }
}

// The one-entry lists UiTabDefVariant and UiTabDefOptional answer with.
// They hold pointers into constant data only, so one copy serves every
// sheet of the process.
const UiPageDef* DefOf(const UiPageDesc* page) {
  // The literals 17 and 16 must match the slots of the descriptors beside them. A further variant
  // or optional page needs its entry here too, otherwise DefOf answers null for it.
  static const UiPageDef kDefs[] = {
      {kHeaderFooterUntitledPage.slot, UiCtrTblStaticTable(17), &kHeaderFooterUntitledPage},
      {kColourPage.slot, UiCtrTblStaticTable(16), &kColourPage},
  };
  for (const UiPageDef& def : kDefs) {
    if (def.desc == page) return &def;
  }
  return nullptr;
}

}  // namespace

int UiTabDefExpand(int kind, DWORD featureBits, WORD modelCode, UiPageDef* out, int capacity) {
  // Checked first because SheetList gives an unknown kind an empty list, which would come out as 0
  // and not as -1.
  if (kind != kUiSheetKindDevice && kind != kUiSheetKindDocument) return -1;
  const PageList list = SheetList(kind, featureBits);
  int n = 0;
  for (int i = 0; i < list.count; ++i) {
    const UiPageDesc* page = list.pages[i];
    // The optional page goes in ahead of its carrier. For a document with both page bits and model
    // 2823, six listed pages, the colour page and 1 + 5 + 1 sub-slots make 14 entries.
    if (const UiPageDesc* optional = OptionalPage(kind, page->slot, modelCode)) {
      PutPage(out, capacity, &n, optional);
    }
    PutPage(out, capacity, &n, VariantPage(page, featureBits));
  }
  return n;
}

WORD UiTabDefModelCode(const UiDocument* document) {
  if (document == nullptr || document->instance == nullptr) return 0;
  ULONGLONG value = 0;
  WORD type = 0;
  WORD error = 0;
  if (CdddGetItemDefault(document->instance, kUiModelCodeItem, &value, &type, &error) != 1) {
    return 0;
  }
  // The number is taken before the value is freed. A text default counts as code 0, which is no
  // colour model; other values keep their low 16 bits.
  const WORD code = type == kItemTypeText ? 0 : static_cast<WORD>(value);
  CdddFreeItemValue(&value, type);
  return code;
}

UiPageDef* UiTabDefCount(int kind, const UiDocument* document, int* count) {
  if (count != nullptr) *count = 0;
  if (document == nullptr || count == nullptr) return nullptr;
  // Counting pass: the null array makes UiTabDefExpand measure the list without writing. An
  // unknown kind gives -1 and leaves before the size is computed.
  const int n =
      UiTabDefExpand(kind, document->featureBits, UiTabDefModelCode(document), nullptr, 0);
  if (n <= 0) return nullptr;
  auto* defs = static_cast<UiPageDef*>(PSMEM_ALLOC(sizeof(UiPageDef) * static_cast<unsigned>(n)));
  if (defs == nullptr) return nullptr;
  *count = n;
  // The array is only sized here; its entries are written by UiTabDefFill.
  return defs;
}

int UiTabDefFill(int kind, const UiDocument* document, UiPageDef* defs) {
  if (document == nullptr || defs == nullptr) return -1;
  // Read once so that the counting and the writing pass work with the same code.
  const WORD modelCode = UiTabDefModelCode(document);
  const int n = UiTabDefExpand(kind, document->featureBits, modelCode, nullptr, 0);
  if (n < 0) return -1;
  // The capacity is the list's own length, not the array's, which this method cannot know. The
  // array must therefore come from UiTabDefCount for the same kind, feature bits and model code.
  return UiTabDefExpand(kind, document->featureBits, modelCode, defs, n);
}

const UiPageDef* UiTabDefVariant(const UiPageDef* entry, const UiDocument* document) {
  if (entry == nullptr || document == nullptr) return entry;
  const UiPageDesc* variant = VariantPage(entry->desc, document->featureBits);
  // An unchanged entry is returned as the same pointer, so callers can detect a swap by comparing
  // addresses. A swapped one lies in DefOf's static table and must not be freed.
  if (variant == entry->desc) return entry;
  return DefOf(variant);
}

const UiPageDef* UiTabDefOptional(DWORD slot, const UiDocument* document, int* count, int kind) {
  if (count != nullptr) *count = 0;
  if (document == nullptr) return nullptr;
  const UiPageDesc* page = OptionalPage(kind, slot, UiTabDefModelCode(document));
  if (page == nullptr) return nullptr;
  if (count != nullptr) *count = 1;
  // Points into static data shared by all callers; unlike an array of UiTabDefCount it is not to
  // be freed.
  return DefOf(page);
}

PROPSHEETPAGEW* UiPrpDatBuildPages(const UiPageDef* defs, int defCount, int* count) {
  if (count != nullptr) *count = 0;
  int n = 0;
  const UiPageDesc** descs = UiCtrTblCollectPageDescs(defs, defCount, &n);
  if (descs == nullptr) return nullptr;
  auto* pages =
      static_cast<PROPSHEETPAGEW*>(PSMEM_ALLOC(sizeof(PROPSHEETPAGEW) * static_cast<unsigned>(n)));
  if (pages != nullptr) {
    for (int i = 0; i < n; ++i) {
      PROPSHEETPAGEW& page = pages[i];
      page.dwSize = sizeof(PROPSHEETPAGEW);
      page.dwFlags = PSP_HASHELP;
      page.pszTemplate = MAKEINTRESOURCEW(descs[i]->templateId);
      page.pfnDlgProc = descs[i]->procedure;
      // kUiTemplateTitle is a marker, not a string id. Without PSP_USETITLE the property sheet
      // takes the caption from the dialog template.
      if (descs[i]->titleStringId != kUiTemplateTitle) {
        page.dwFlags |= PSP_USETITLE;
        page.pszTitle = MAKEINTRESOURCEW(static_cast<WORD>(descs[i]->titleStringId));
      }
    }
    // Set only once the records exist, so a failed allocation leaves the count at 0.
    if (count != nullptr) *count = n;
  }
  // Freed on success and on failure alike; the records hold values copied out of the descriptors
  // and no pointer into this array.
  PSMEM_FREE(descs);
  return pages;
}

void UiPrpDatFree(PROPSHEETPAGEW* pages) {
  if (pages != nullptr) PSMEM_FREE(pages);
}
