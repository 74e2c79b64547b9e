/*
 * Loads the font-substitution table, which the caller then owns until RegdatFree, and finds values
 * in it as pointers into the table, valid only while it lives.
 */
#include "driver/job/Regdat.h"

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "platform/text/wide_string.h"

WCHAR* RegdatLoadFontSubTable(HANDLE printer) {
  if (WCHAR* stored = RegdatReadFontSubTable(printer)) return stored;
  DddInstance* dataFile = CdddOpen(printer);
  if (dataFile == nullptr) return nullptr;
  WCHAR* built = RegdatBuildFontSubTable(dataFile);
  CdddClose(dataFile);
  return built;
}

void RegdatFree(void* table) {
  if (table != nullptr) PSMEM_FREE(table);
}

const WCHAR* RegdatFindPairName(const WCHAR* list, const WCHAR* name) {
  if (list == nullptr || name == nullptr) return nullptr;
  for (const WCHAR* at = list; *at != 0;) {
    const WCHAR* value = at + lstrlenW(at) + 1;
    if (*value == 0) return nullptr;  // a name without a value ends the list
    if (lstrcmpW(at, name) == 0) return value;
    // Steps over the value too, so a text standing as a value is never compared as a name.
    at = value + lstrlenW(value) + 1;
  }
  return nullptr;
}
