// Forms of the model's papers.
#include "driver/ui/prt/UiForms.h"

#include "driver/settings/base/Lib.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/spooler/spooler_api.h"

namespace {

// Registers a spooler form for each paper record of the driver data whose id is 256 or higher.
// UiFormsAddPrinterForms reads the records by ordinal, hands each to AddPaperForm and frees it
// before the next read. A form name that already exists counts as success, so the walk can be
// repeated on the same printer. The first other failure ends it, and the forms added up to then
// stay.
constexpr unsigned kPaperKind = 10;
constexpr int kCustomNameChars = 16;  // at most 15 characters and the terminator
constexpr LONG kScale = 100;          // tenths to thousandths of a millimetre

bool FormExists(HANDLE printer, const WCHAR* name) {
  DWORD needed = 0;
  alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + 256] = {};
  // A failed call reads as absent, even when the form exceeds the buffer; AddFormW then reports
  // ERROR_FILE_EXISTS, which AddPaperForm accepts.
  return GetFormW(printer, name, 1, form, sizeof form, &needed) != FALSE;
}

// One paper's form: true when added, already there or not the driver's.
bool AddPaperForm(HANDLE printer, const DddRecord* paper) {
  const WORD id = paper->head.key;
  if (id < kUiFormsFirstDriverPaper) return true;
  WCHAR customName[kCustomNameChars] = {};
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  const int slot = LibCustomPaperIndex(id);
  if (slot >= 0) {
    if (!LibFormatCustomPaperName(slot, customName, kCustomNameChars)) return false;
    if (FormExists(printer, customName)) return true;
    form.pName = customName;
    form.Size = SIZEL{kUiFormsCustomWidth, kUiFormsCustomHeight};
  } else {
    const DddWideText* name = DAccessRecordName(paper);
    DddPair size{};
    if (name == nullptr || name->text == nullptr || DAccessPaperGetSize(paper, &size) != 0)
      return false;
    form.pName = name->text;
    form.Size = SIZEL{size.a * kScale, size.b * kScale};
  }
  DddPair leftTop{}, rightBottom{};
  DAccessPaperGetMargins(paper, &leftTop, &rightBottom);
  form.ImageableArea =
      RECTL{leftTop.a * kScale, leftTop.b * kScale, form.Size.cx - rightBottom.a * kScale,
            form.Size.cy - rightBottom.b * kScale};
  return AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form)) ||
         GetLastError() == ERROR_FILE_EXISTS;
}

}  // namespace

BOOL UiFormsAddPrinterForms(HANDLE printer, DddInstance* instance) {
  if (printer == nullptr || instance == nullptr) return FALSE;
  // Ordinals start at 1; after 65535 the WORD wraps to 0, which bounds the loop.
  for (WORD n = 1; n != 0; ++n) {
    DddRecord* paper = nullptr;
    if (DAccessReadRecordByOrdinal(TRUE, instance->model, instance->common, kPaperKind, n,
                                   &paper) != 0 ||
        paper == nullptr)
      break;
    const bool added = AddPaperForm(printer, paper);
    // form.pName may point into the record, so it is freed only after AddPaperForm returns, and
    // before the failure exit.
    DAccessFreeRecord(reinterpret_cast<void**>(&paper), kPaperKind);
    if (!added) return FALSE;
  }
  return TRUE;
}
