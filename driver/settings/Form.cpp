/*
 * Reads the spooler's form list and turns a form number into the driver's paper id. Each query
 * fetches the whole list anew through FormEnum and frees it before returning, so nothing is cached
 * between calls. Built-in forms are settled by their flags alone; only other forms open the
 * printer's driver data.
 */
#include "driver/settings/Form.h"

#include "driver/settings/Cddd.h"
#include "driver/settings/PsMem.h"
#include "platform/spooler/spooler_api.h"

namespace {

constexpr WORD kPaperSizeItem = 8;

// The forms and their count, freed at the end of the scope.
struct FormList {
  FORM_INFO_1W* forms = nullptr;
  DWORD count = 0;
  ~FormList() {
    if (forms != nullptr) PSMEM_FREE(forms);
  }
  // Form n counted from 1, or null.
  const FORM_INFO_1W* Get(HANDLE printer, DWORD n) {
    DWORD needed = 0;
    if (printer == nullptr || n == 0) return nullptr;
    if (FormEnum(printer, &forms, &needed, &count) != kFormOk || n > count) return nullptr;
    // Points into the list, so it is valid only while this FormList lives; FormGetName returns a
    // copy for that reason.
    return &forms[n - 1];
  }
};

}  // namespace

int FormEnum(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (forms == nullptr || needed == nullptr || count == nullptr) return kFormSpoolerFailed;
  *forms = nullptr;
  *count = 0;
  *needed = 0;
  // The first call only asks for the size and is expected to fail with ERROR_INSUFFICIENT_BUFFER.
  // Success without a buffer means there is nothing to list and is answered as a failure too.
  if (EnumFormsW(printer, 1, nullptr, 0, needed, count) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || *needed == 0)
    return kFormSpoolerFailed;
  auto* buffer = static_cast<FORM_INFO_1W*>(PSMEM_ALLOC(*needed));
  if (buffer == nullptr) return kFormNoMatch;
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(buffer), *needed, needed, count)) {
    PSMEM_FREE(buffer);
    *count = 0;
    return kFormSpoolerFailed;
  }
  *forms = buffer;
  return kFormOk;
}

DWORD FormGetFlags(HANDLE printer, DWORD n) {
  FormList list;
  const FORM_INFO_1W* form = list.Get(printer, n);
  return form != nullptr ? form->Flags : 0;
}

WCHAR* FormGetName(HANDLE printer, DWORD n) {
  FormList list;
  const FORM_INFO_1W* form = list.Get(printer, n);
  return form != nullptr ? CdddCopyText(form->pName) : nullptr;
}

int FormToPaperId(HANDLE printer, DWORD formIndex, WORD* paperId) {
  if (paperId == nullptr) return kFormNoMatch;
  // A failed lookup gives flags 0, the same as FORM_USER. It falls through to the name, which is
  // then null and ends in kFormNoMatch.
  if (FormGetFlags(printer, formIndex) == FORM_BUILTIN) {
    *paperId = static_cast<WORD>(formIndex);
    return kFormOk;
  }
  WCHAR* name = FormGetName(printer, formIndex);
  if (name == nullptr) return kFormNoMatch;
  DddInstance* instance = CdddOpen(printer);
  int code = kFormNoMatch;
  if (instance != nullptr) {
    const int found = CdddFindPaperIdByName(instance, kPaperSizeItem, name, paperId);
    // Codes other than kDddOk go to the caller unchanged.
    code = found == kDddOk ? kFormOk : found;
    CdddClose(instance);
  }
  PSMEM_FREE(name);
  return code;
}
