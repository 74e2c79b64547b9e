/*
 * Looks up forms of a printer through the spooler and returns a form, its position or its
 * measurements. A lookup by name asks the spooler for that one form, while a lookup by position
 * and the search for a built-in form fetch the whole list, take what they need and free it. The
 * area query uses one of the two lookups and frees the form itself; otherwise the caller owns the
 * returned block.
 */
#include "driver/job/Form.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/LibForm.h"
#include "platform/text/wide_string.h"

namespace {

// The block FormGetByIndex hands out: the record, its name right behind it.
struct FormWithName {
  // The form has to stay the first member: callers free the block through the pointer to it.
  FORM_INFO_1W form;
  WCHAR name[kFormNameChars];
};

}  // namespace

int FormGetByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form) {
  // A null argument returns before *form is cleared, so the caller's pointer keeps its old value.
  if (printer == nullptr || name == nullptr || form == nullptr) return kFormNoMemory;
  *form = nullptr;
  DWORD needed = 0;
  // Asks only for the size, so a success without a buffer gives nothing to work with and counts as
  // a failure.
  if (GetFormW(printer, name, 1, nullptr, 0, &needed)) return kFormSpoolerFailed;
  // Has to follow GetFormW directly, since another call could replace the error code.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return kFormNotFound;
  if (needed == 0) return kFormSpoolerFailed;
  // The size covers the strings behind the record as well, so pName points into this block and one
  // free releases both.
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(needed));
  if (block == nullptr) return kFormNoMemory;
  // The form can change or go away between the two calls, so the second one may still fail.
  if (!GetFormW(printer, name, 1, block, needed, &needed)) {
    PSMEM_FREE(block);
    return kFormSpoolerFailed;
  }
  *form = reinterpret_cast<FORM_INFO_1W*>(block);
  return kFormDone;
}

int FormGetByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form) {
  if (printer == nullptr || form == nullptr || index == 0) return kFormNoMemory;
  *form = nullptr;
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  const int listed = FormEnum(printer, &forms, &needed, &count);
  if (listed != kFormDone) return listed;
  int result = kFormDone;
  // Tested before the index; otherwise an empty list would answer "not found" for every index.
  if (count == 0) {
    result = kFormSpoolerFailed;
  } else if (index > count) {
    result = kFormNotFound;
  } else if (auto* copy = static_cast<FormWithName*>(PSMEM_ALLOC(sizeof(FormWithName)))) {
    // This also copies pName, which still points into the list freed below, so it is set to the
    // block's own name afterwards.
    copy->form = forms[index - 1];
    if (forms[index - 1].pName != nullptr)
      lstrcpynW(copy->name, forms[index - 1].pName, static_cast<int>(kFormNameChars));
    copy->form.pName = copy->name;
    *form = &copy->form;
  } else {
    result = kFormNoMemory;
  }
  PSMEM_FREE(forms);
  return result;
}

DWORD FormFindByName(HANDLE printer, const WCHAR* name) {
  if (printer == nullptr || name == nullptr) return 0;
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  if (FormEnum(printer, &forms, &needed, &count) != kFormDone) return 0;
  DWORD position = 0;
  // Stops at the first match. A user form of the same name is passed over and the search goes on.
  for (DWORD i = 0; i < count && position == 0; ++i) {
    if (forms[i].pName != nullptr && lstrcmpW(forms[i].pName, name) == 0 &&
        (forms[i].Flags & FORM_BUILTIN) != 0)
      position = i + 1;
  }
  PSMEM_FREE(forms);
  return position;
}

int FormGetImageableArea(HANDLE printer, const WCHAR* name, DWORD index, FormArea* area) {
  if (area == nullptr) return kFormNoMemory;
  FORM_INFO_1W* form = nullptr;
  // A name wins over the index, which is then ignored.
  const int found =
      name != nullptr ? FormGetByName(printer, name, &form) : FormGetByIndex(printer, index, &form);
  if (found != kFormDone) return found;
  // The spooler measures in thousandths of a millimetre: 210000 becomes 2100. The division drops
  // any remainder.
  area->width = form->Size.cx / 100;
  area->length = form->Size.cy / 100;
  area->left = form->ImageableArea.left / 100;
  area->top = form->ImageableArea.top / 100;
  area->right = form->ImageableArea.right / 100;
  area->bottom = form->ImageableArea.bottom / 100;
  PSMEM_FREE(form);
  return found;
}
