/*
 * Reads a printer's form list from the spooler and turns a form number into a driver paper id.
 * WithForm takes a fresh list from FormEnum for each lookup and hands one entry to the getters or
 * to FormToPaperId, which searches the driver data by name when the form is not built in. The
 * caller owns the list from FormEnum and the name from FormGetName.
 */
#include "driver/settings/defaults/LibForm.h"

#include <cstring>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/text/wide_string.h"

namespace {

constexpr WORD kPaperSizeItem = 8;

// Form n (1-based) of a fresh form list; false when it cannot be had.
template <typename Use>
bool WithForm(HANDLE printer, DWORD n, Use use) {
  // Index 0 would pass the n <= count test below and then wrap in n - 1.
  if (printer == nullptr || n == 0) return false;
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  if (FormEnum(printer, &forms, &needed, &count) != kFormDone) return false;
  const bool found = n <= count;
  // The entry and its strings live in the block freed next, so `use` must copy what it keeps.
  if (found) use(forms[n - 1]);
  PSMEM_FREE(forms);
  return found;
}

}  // namespace

int FormEnum(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (forms == nullptr || needed == nullptr || count == nullptr) return kFormSpoolerFailed;
  *forms = nullptr;
  *needed = 0;
  *count = 0;
  DWORD size = 0, returned = 0;
  // This sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER and put the bytes needed
  // in size. Success means there was nothing to return, so an empty list also answers
  // kFormSpoolerFailed.
  if (EnumFormsW(printer, 1, nullptr, 0, &size, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
    return kFormSpoolerFailed;
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(size));
  if (block == nullptr) return kFormNoMemory;
  // This fails if the list has outgrown the block since the sizing call; the outputs then keep
  // their null and zeros.
  if (!EnumFormsW(printer, 1, block, size, &size, &returned)) {
    PSMEM_FREE(block);
    return kFormSpoolerFailed;
  }
  *forms = reinterpret_cast<FORM_INFO_1W*>(block);
  *needed = size;
  *count = returned;
  return kFormDone;
}

DWORD FormGetFlags(HANDLE printer, DWORD n) {
  DWORD flags = 0;
  WithForm(printer, n, [&](const FORM_INFO_1W& form) { flags = form.Flags; });
  return flags;
}

WCHAR* FormGetName(HANDLE printer, DWORD n) {
  WCHAR* name = nullptr;
  WithForm(printer, n, [&](const FORM_INFO_1W& form) { name = DdmCopyText(form.pName); });
  return name;
}

int FormFindPaperByName(DddInstance* instance, const WCHAR* name, WORD* paperId) {
  if (instance == nullptr || name == nullptr || paperId == nullptr) return kDddError;
  for (WORD n = 1;; ++n) {
    DddRecord* entry = nullptr;
    WORD kind = 0;
    // No count bounds the walk: the first code other than kDddOk ends it and becomes the result.
    const int code =
        DAccessReadItemEntry(TRUE, instance->model, instance->common, kPaperSizeItem, n, &kind,
                             &entry);
    if (code != kDddOk) return code;
    DddRecord* linked = nullptr;
    WORD linkedKind = 0;
    const int linkCode =
        DAccessReadLinkedRecord(TRUE, instance->model, instance->common, entry, &linkedKind,
                                &linked);
    bool match = false;
    if (linkCode == kDddOk && linkedKind == kDddPaper) {
      const auto* paper = reinterpret_cast<const DddPaperRecord*>(linked);
      match = paper->name.text != nullptr && lstrcmpW(paper->name.text, name) == 0;
    }
    if (match) {
      // The id is taken before entry is freed. Up to 8 bytes go into a zeroed slot, so a short
      // value is zero-extended: on a little-endian machine the bytes 06 01 give 0x0106 = 262.
      const DddValue& value = reinterpret_cast<const DddValueEntry*>(entry)->value;
      ULONGLONG slot = 0;
      if (value.data != nullptr)
        std::memcpy(&slot, value.data, value.heldSize < sizeof slot ? value.heldSize : sizeof slot);
      *paperId = static_cast<WORD>(slot);
    }
    DAccessFreeRecord(reinterpret_cast<void**>(&linked), -1);
    DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
    if (linkCode != kDddOk) return linkCode;
    if (match) return kDddOk;
  }
}

int FormToPaperId(HANDLE printer, DWORD formIndex, WORD* paperId) {
  if (paperId == nullptr) return kFormNoMemory;
  // One reading of the form list gives the form's flags and, for a form of
  // its own, its name.
  DWORD flags = 0;
  WCHAR* name = nullptr;
  WithForm(printer, formIndex, [&](const FORM_INFO_1W& form) {
    flags = form.Flags;
    if (flags != FORM_BUILTIN) name = DdmCopyText(form.pName);
  });
  // If no form was read, flags is 0, which is not FORM_BUILTIN, and the null name then gives
  // kFormNoMemory.
  if (flags == FORM_BUILTIN) {
    *paperId = static_cast<WORD>(formIndex);
    return 1;
  }
  if (name == nullptr) return kFormNoMemory;
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) {
    PSMEM_FREE(name);
    return kFormNoMemory;
  }
  const int code = FormFindPaperByName(instance, name, paperId);
  CdddClose(instance);
  PSMEM_FREE(name);
  return code == kDddOk ? 1 : code;
}
