/*
 * Brings the paper items of a settings buffer (number, width, length and form name) into agreement
 * with one of the spooler's forms. The field bits decide which searches are tried and in what
 * order; the first form found is written back to all four items, and the length and width bits are
 * then set. Reconciling carries the paper from one buffer to another, while syncing and adjusting
 * work within a single buffer and fall back on the printer's default paper. A found form carries
 * its own copy of the name, which must be released with DdmFreePaperRequest, whereas names read
 * from settings are only borrowed.
 */
#include "driver/settings/reconcile/DdmPaperForm.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"

namespace {

constexpr WORD kFieldsItem = 6;
constexpr WORD kPaperSizeItem = 8;
constexpr WORD kPaperLengthItem = 9;
constexpr WORD kPaperWidthItem = 10;
constexpr WORD kFormNameItem = 19;
// First numbers of three runs of ten items, one per custom slot: slot 3 uses 5410, 5420 and 5430.
// The runs touch (5407 to 5416, then 5417), so more than ten slots would make them overlap.
constexpr WORD kCustomWidthItem = 5407;
constexpr WORD kCustomLengthItem = 5417;
constexpr WORD kCustomNameItem = 5427;
constexpr int kCustomSlots = 10;
constexpr LONG kUserPaper = 256;  // DMPAPER_USER

// These bits have the values of DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH and DM_FORMNAME in a
// devmode's dmFields.
constexpr DWORD kFieldPaperSize = 0x2;
constexpr DWORD kFieldPaperLength = 0x4;
constexpr DWORD kFieldPaperWidth = 0x8;
constexpr DWORD kFieldFormName = 0x10000;

// Two null texts do not match, so a request without a name cannot hit a form without one.
bool SameText(const WCHAR* a, const WCHAR* b) {
  return a != nullptr && b != nullptr && lstrcmpW(a, b) == 0;
}

// An empty prefix matches nothing; otherwise an unset custom name would match every text. A text
// shorter than the prefix fails at its terminating null, before anything past it is read.
bool StartsWith(const WCHAR* text, const WCHAR* prefix) {
  if (text == nullptr || prefix == nullptr || prefix[0] == 0) return false;
  for (std::size_t i = 0; prefix[i] != 0; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

// The request's fields in the way of the form matching: `form` the 1-based
// index into `forms`.
int FillFromForm(const FORM_INFO_1W* forms, DWORD index, PaperRequest* out) {
  const FORM_INFO_1W& f = forms[index];
  // Copied because the form list is released before the caller uses the result. When the copy
  // fails, `out` is left untouched.
  WCHAR* name = DdmCopyText(f.pName);
  if (name == nullptr) return 0;
  out->formNumber = static_cast<WORD>(index + 1);
  // Forms are measured in thousandths of a millimetre and devmodes in tenths: an A4 width of
  // 210000 becomes 2100. Fractions are cut off, not rounded.
  out->width = static_cast<WORD>(f.Size.cx / 100);
  out->length = static_cast<WORD>(f.Size.cy / 100);
  out->name = name;
  return 1;
}

// Must divide exactly as FillFromForm does, or a size taken from a form would not find that form
// again.
WORD FormWidth(const FORM_INFO_1W& f) { return static_cast<WORD>(f.Size.cx / 100); }
WORD FormLength(const FORM_INFO_1W& f) { return static_cast<WORD>(f.Size.cy / 100); }

// The spooler's forms, released at the end of the scope.
struct FormList {
  FORM_INFO_1W* forms = nullptr;
  DWORD count = 0;
  explicit FormList(HANDLE printer) {
    DWORD needed = 0;
    if (FormEnum(printer, &forms, &needed, &count) != kFormDone) {
      forms = nullptr;
      count = 0;
    }
  }
  ~FormList() {
    if (forms != nullptr) PSMEM_FREE(forms);
  }
  // A copy would release the same forms twice.
  FormList(const FormList&) = delete;
  FormList& operator=(const FormList&) = delete;
};

// Mode 2: among the forms of the request's size, by number or name, by the
// driver's paper of that size, by the built-in custom names, else the first.
int FindBySize(DddInstance* instance, const FormList& list, const PaperRequest* request,
               PaperRequest* out) {
  auto candidates = std::make_unique<DWORD[]>(list.count + 1);
  // Candidates keep the spooler's order, so the fallback at the end picks the lowest form number
  // of that size.
  DWORD count = 0;
  for (DWORD i = 0; i < list.count; ++i) {
    if (FormWidth(list.forms[i]) == request->width && FormLength(list.forms[i]) == request->length)
      candidates[count++] = i;
  }
  if (count == 0) return 0;
  // A request with a name is not tried by number, even when it carries both.
  if (request->name != nullptr) {
    if (DdmFindFormInCandidates(list.forms, candidates.get(), count, kDdmFormByName, request, out))
      return 1;
  } else if (request->formNumber != 0) {
    if (DdmFindFormInCandidates(list.forms, candidates.get(), count, kDdmFormByNumber, request,
                                out))
      return 1;
  }
  // Asks the driver which of its own papers has this size, then looks for a form with that paper's
  // name among the candidates.
  CdddPaperInfo wanted{0, request->width, request->length, nullptr};
  CdddPaperInfo found{};
  WORD error = 0;
  if (CdddFindPaper(instance, kPaperSizeItem, kCdddPaperBySize, &wanted, &found, &error)) {
    PaperRequest byName{0, 0, 0, found.name};
    const int hit =
        DdmFindFormInCandidates(list.forms, candidates.get(), count, kDdmFormByName, &byName, out);
    // Can be freed before the hit is returned, because `out` holds its own copy of the form's
    // name.
    CdddFreePaperInfo(&found);
    if (hit) return 1;
  }
  for (int slot = 0; slot < kCustomSlots; ++slot) {
    WCHAR name[kDdmCustomNameChars] = {};
    if (!LibFormatCustomPaperName(slot, name, kDdmCustomNameChars)) continue;
    PaperRequest custom{0, 0, 0, name};
    if (DdmFindFormInCandidates(list.forms, candidates.get(), count, kDdmFormByName, &custom, out))
      return 1;
  }
  return FillFromForm(list.forms, candidates[0], out);
}

// The request and the ways to search that a set of dmFields bits gives.
struct PaperFields {
  LONG size = 0, length = 0, width = 0;
  // Borrowed from the settings buffer or from a caller's copy; it is not freed through this
  // struct.
  const WCHAR* formName = nullptr;
};

// Stops at the first item that cannot be read and may leave the rest at zero, so both callers give
// up on false.
bool ReadPaperFields(void* settings, void* deviceBlock, PaperFields* f) {
  return DdmReadInt(kPaperLengthItem, settings, deviceBlock, &f->length) &&
         DdmReadInt(kPaperWidthItem, settings, deviceBlock, &f->width) &&
         DdmReadInt(kPaperSizeItem, settings, deviceBlock, &f->size) &&
         DdmReadText(kFormNameItem, settings, deviceBlock, &f->formName);
}

// Fills one request for all searches and lists them in the order number, name, size, returning how
// many there are. Bits 0x6 with size 9, length 2970 and width 2100 give two ways: number 9, then
// 2100 by 2970. The request's name is borrowed, so it must not be passed to DdmFreePaperRequest.
int BuildWays(void* settings, void* deviceBlock, const PaperFields& f, DWORD bits,
              PaperRequest* request, int ways[3]) {
  *request = PaperRequest{};
  int n = 0;
  if (bits & kFieldPaperSize) {
    request->formNumber = static_cast<WORD>(f.size);
    ways[n++] = kDdmFormByNumber;
  }
  if (bits & kFieldFormName) {
    request->name = const_cast<WCHAR*>(f.formName);
    ways[n++] = kDdmFormByName;
  }
  // Either bit is enough, but both measures must be nonzero. A form name that starts with one of
  // the settings' custom names rules the size search out, so such a paper is not swapped for a
  // form that merely has the same size.
  if ((bits & (kFieldPaperLength | kFieldPaperWidth)) && f.length != 0 && f.width != 0 &&
      !DdmMatchCustomPaperName(settings, deviceBlock, f.formName, 1)) {
    request->width = static_cast<WORD>(f.width);
    request->length = static_cast<WORD>(f.length);
    ways[n++] = kDdmFormBySize;
  }
  return n;
}

// A user-defined size with both measures given stands on its own, so the callers do not look for a
// form.
bool IsUserSize(const PaperFields& f) {
  return f.size == kUserPaper && f.length != 0 && f.width != 0;
}

// Writes the found form into the paper items, in the order given.
bool WritePaper(void* settings, void* deviceBlock, const PaperRequest& paper, bool nameFirst) {
  // Writing stops at the first failure, and items already written keep their new values.
  if (nameFirst && !DdmWriteText(kFormNameItem, settings, deviceBlock, paper.name)) return false;
  if (!DdmWriteInt(kPaperLengthItem, settings, deviceBlock, paper.length) ||
      !DdmWriteInt(kPaperWidthItem, settings, deviceBlock, paper.width) ||
      !DdmWriteInt(kPaperSizeItem, settings, deviceBlock, paper.formNumber))
    return false;
  return nameFirst || DdmWriteText(kFormNameItem, settings, deviceBlock, paper.name);
}

}  // namespace

// Releases the name only, not the struct. Nulling the pointer makes a second call do nothing.
void DdmFreePaperRequest(PaperRequest* paper) {
  if (paper == nullptr || paper->name == nullptr) return;
  PSMEM_FREE(paper->name);
  paper->name = nullptr;
}

// Each candidate is an index into `forms`, and a form's number is that index plus one. The first
// hit ends the search; a mode other than name or number finds nothing.
int DdmFindFormInCandidates(const FORM_INFO_1W* forms, const DWORD* candidates, DWORD count,
                            int mode, const PaperRequest* request, PaperRequest* out) {
  if (forms == nullptr || candidates == nullptr || request == nullptr || out == nullptr) return 0;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD index = candidates[i];
    const bool hit = mode == kDdmFormByName
                         ? SameText(forms[index].pName, request->name)
                         : mode == kDdmFormByNumber && index + 1 == request->formNumber;
    if (hit) return FillFromForm(forms, index, out);
  }
  return 0;
}

// `out` is cleared before the request is read, so the two must be different objects. After a
// failed search its name is null and there is nothing to release.
int DdmFindForm(DddInstance* instance, void*, void*, HANDLE printer, int mode,
                const PaperRequest* request, PaperRequest* out) {
  if (request == nullptr || out == nullptr) return 0;
  *out = PaperRequest{};
  const FormList list(printer);
  if (list.forms == nullptr) return 0;
  switch (mode) {
    case kDdmFormByName:
      for (DWORD i = 0; i < list.count; ++i) {
        if (SameText(list.forms[i].pName, request->name)) return FillFromForm(list.forms, i, out);
      }
      return 0;
    case kDdmFormByNumber:
      // Number 0 would wrap around when 1 is subtracted; number 3 reads entry 2.
      if (request->formNumber == 0 || request->formNumber > list.count) return 0;
      return FillFromForm(list.forms, request->formNumber - 1u, out);
    case kDdmFormBySize:
      return FindBySize(instance, list, request, out);
    default:
      return 0;
  }
}

// Tells whether the driver can use a form that was found by `mode`. In number mode it may replace
// `*paper` with another form, so the name in it must be an owned copy; when the answer is 0 the
// paper is unchanged.
int DdmCheckPaperKnown(DddInstance* instance, void* settings, void* deviceBlock, HANDLE printer,
                       int mode, PaperRequest* paper) {
  if (paper == nullptr) return 0;
  CdddPaperInfo found{};
  WORD error = 0;
  const CdddPaperInfo byName{0, 0, 0, paper->name};
  const CdddPaperInfo bySize{0, paper->width, paper->length, nullptr};
  // With `keep` true the paper found stays in `found` for a following search, and the caller has
  // to free it.
  auto has = [&](int how, const CdddPaperInfo& wanted, bool keep) {
    const int hit = CdddFindPaper(instance, kPaperSizeItem, how, &wanted, &found, &error);
    if (!keep) CdddFreePaperInfo(&found);
    return hit != 0;
  };
  switch (mode) {
    case kDdmFormByName:
      return paper->name != nullptr && has(kCdddPaperByName, byName, false) ? 1 : 0;
    case kDdmFormBySize:
      return has(kCdddPaperBySize, bySize, false) ? 1 : 0;
    case kDdmFormByNumber: {
      // A built-in form is accepted on its number alone. Other forms must match a driver paper by
      // name, or else by size.
      if (FormGetFlags(printer, paper->formNumber) == FORM_BUILTIN) return 1;
      if (paper->name != nullptr && has(kCdddPaperByName, byName, false)) return 1;
      if (!has(kCdddPaperBySize, bySize, true)) return 0;
      // The driver's paper of this size may carry another name, so the spooler must also have a
      // form under that name to take the old one's place.
      PaperRequest request{0, 0, 0, found.name};
      PaperRequest form{};
      const int hit =
          DdmFindForm(instance, settings, deviceBlock, printer, kDdmFormByName, &request, &form);
      CdddFreePaperInfo(&found);
      if (!hit) return 0;
      // The old name is released before the assignment overwrites its pointer; `paper` then owns
      // the new form's name.
      DdmFreePaperRequest(paper);
      *paper = form;
      return 1;
    }
    default:
      return 0;
  }
}

// Mode 1 compares with the names stored in the settings, mode 2 with the built-in ones, and other
// modes match nothing. The comparison is by prefix: a custom name "Abc" matches the text "Abc 2",
// but "Abc 2" does not match the text "Abc".
int DdmMatchCustomPaperName(void* settings, void* deviceBlock, const WCHAR* text, int mode) {
  if (text == nullptr) return 0;
  for (int slot = 0; slot < kCustomSlots; ++slot) {
    WCHAR builtIn[kDdmCustomNameChars] = {};
    const WCHAR* name = nullptr;
    if (mode == 1) {
      if (!DdmReadText(static_cast<WORD>(kCustomNameItem + slot), settings, deviceBlock, &name))
        return 0;
    } else if (mode == 2) {
      if (!LibFormatCustomPaperName(slot, builtIn, kDdmCustomNameChars)) return 0;
      name = builtIn;
    } else {
      return 0;
    }
    if (StartsWith(text, name)) return 1;
  }
  return 0;
}

// Turns a paper number into the items of its custom slot. Null output pointers are skipped, and
// none is written when no slot has that number. `builtInName` needs room for kDdmCustomNameChars
// characters.
int DdmFindCustomPaperSlot(const void* value, WORD type, WORD* widthItem, WORD* lengthItem,
                           WORD* nameItem, WCHAR* builtInName) {
  if (value == nullptr) return 0;
  const int id = DdmValueToInt(type, value);
  for (int slot = 0; slot < kCustomSlots; ++slot) {
    if (LibCustomPaperIdFromIndex(slot) != id) continue;
    if (widthItem) *widthItem = static_cast<WORD>(kCustomWidthItem + slot);
    if (lengthItem) *lengthItem = static_cast<WORD>(kCustomLengthItem + slot);
    if (nameItem) *nameItem = static_cast<WORD>(kCustomNameItem + slot);
    if (builtInName) LibFormatCustomPaperName(slot, builtInName, kDdmCustomNameChars);
    return 1;
  }
  return 0;
}

// On success the caller owns the name in `out`. On failure `out` is unchanged, though
// `builtInName` may already be filled, since the slot is found before its items are read.
int DdmGetCustomPaper(void* settings, void* deviceBlock, const void* value, WORD type,
                      PaperRequest* out, WCHAR* builtInName) {
  if (out == nullptr) return 0;
  WORD widthItem = 0, lengthItem = 0, nameItem = 0;
  if (!DdmFindCustomPaperSlot(value, type, &widthItem, &lengthItem, &nameItem, builtInName))
    return 0;
  LONG width = 0, length = 0;
  const WCHAR* name = nullptr;
  if (!DdmReadInt(widthItem, settings, deviceBlock, &width) ||
      !DdmReadInt(lengthItem, settings, deviceBlock, &length) ||
      !DdmReadText(nameItem, settings, deviceBlock, &name))
    return 0;
  WCHAR* copy = DdmCopyText(name);
  if (copy == nullptr) return 0;
  *out = PaperRequest{static_cast<WORD>(DdmValueToInt(type, value)), static_cast<WORD>(width),
                      static_cast<WORD>(length), copy};
  return 1;
}

// Answers 0 only when an item cannot be read or written. No paper bits, a user-defined size, no
// matching form and a paper the driver does not know all answer 1 and leave the target as it was.
int DdmReconcilePaperFields(DddInstance* instance, void* target, void* source, void* deviceBlock,
                            HANDLE printer) {
  PaperFields f;
  LONG sourceFields = 0, targetFields = 0;
  if (!ReadPaperFields(source, deviceBlock, &f) ||
      !DdmReadInt(kFieldsItem, source, deviceBlock, &sourceFields) ||
      !DdmReadInt(kFieldsItem, target, deviceBlock, &targetFields))
    return 0;
  const DWORD s = static_cast<DWORD>(sourceFields);
  const DWORD newFields = static_cast<DWORD>(targetFields) | (s & kDdmPaperFieldBits);
  if ((s & kDdmPaperFieldBits) == 0 || IsUserSize(f)) return 1;
  PaperRequest request{};
  int ways[3] = {};
  const int n = BuildWays(source, deviceBlock, f, s, &request, ways);
  PaperRequest form{};
  int way = 0;
  // `way` doubles as the found flag, so no search mode may have the value 0.
  for (int i = 0; i < n && way == 0; ++i) {
    if (DdmFindForm(instance, source, deviceBlock, printer, ways[i], &request, &form))
      way = ways[i];
  }
  if (way == 0) return 1;
  // The check gets the mode that succeeded, because a form found by number has to pass other tests
  // than one found by name or size.
  if (!DdmCheckPaperKnown(instance, source, deviceBlock, printer, way, &form)) {
    DdmFreePaperRequest(&form);
    return 1;
  }
  // The field bits go last and only after all four items were written, so a failed write does not
  // mark the paper as set.
  const bool written =
      WritePaper(target, deviceBlock, form, false) &&
      DdmWriteInt(kFieldsItem, target, deviceBlock,
                  static_cast<LONG>(newFields | kFieldPaperLength | kFieldPaperWidth));
  DdmFreePaperRequest(&form);
  return written ? 1 : 0;
}

// Treats the paper number as the truth and derives the rest from it. A built-in form is looked up
// by that number; for other papers the fitting name is written first and the form is then searched
// by that name.
int DdmSyncFormName(DddInstance* instance, HANDLE printer, void* settings, void* deviceBlock) {
  if (instance == nullptr) return 0;
  LONG size = 0;
  if (!DdmReadInt(kPaperSizeItem, settings, deviceBlock, &size)) return 0;
  DWORD mask = kFieldPaperSize;
  if (FormGetFlags(printer, static_cast<DWORD>(size)) != FORM_BUILTIN) {
    ULONGLONG slot = 0;
    // The slot lookup takes a typed value, so the number is packed as a 16-bit item first.
    DdmIntToValue(kItemTypeI16, &slot, size);
    WCHAR builtIn[kDdmCustomNameChars] = {};
    PaperRequest custom{};
    CdddPaperInfo found{};
    bool written = false;
    if (DdmGetCustomPaper(settings, deviceBlock, &slot, kItemTypeI16, &custom, builtIn)) {
      // The lookup only serves to tell whether this is a custom paper and to fill `builtIn`. The
      // name written is the built-in one, not the one stored in the settings.
      DdmFreePaperRequest(&custom);
      written = DdmWriteText(kFormNameItem, settings, deviceBlock, builtIn);
    } else {
      const CdddPaperInfo wanted{static_cast<WORD>(size), 0, 0, nullptr};
      WORD error = 0;
      if (!CdddFindPaper(instance, kPaperSizeItem, kCdddPaperByKey, &wanted, &found, &error))
        return 0;
      written = DdmWriteText(kFormNameItem, settings, deviceBlock, found.name);
      CdddFreePaperInfo(&found);
    }
    if (!written) return 0;
    // Limits the search to the name just written, so the old number, length and width play no
    // part.
    mask = kFieldFormName;
  }
  return DdmAdjustPaperFromForm(instance, settings, deviceBlock, printer, mask);
}

// `mask` says which fields may be used for the search; it need not equal the bits stored in the
// settings.
int DdmAdjustPaperFromForm(DddInstance* instance, void* settings, void* deviceBlock,
                           HANDLE printer, DWORD mask) {
  if ((mask & kDdmPaperFieldBits) == 0) return 1;
  PaperFields f;
  if (!ReadPaperFields(settings, deviceBlock, &f)) return 0;
  LONG fields = 0;
  if (IsUserSize(f)) {
    // The size stays and only the form name bit is cleared: 0x1000E becomes 0xE.
    if (!DdmReadInt(kFieldsItem, settings, deviceBlock, &fields)) return 0;
    return DdmWriteInt(kFieldsItem, settings, deviceBlock,
                       static_cast<LONG>(static_cast<DWORD>(fields) & ~kFieldFormName))
               ? 1
               : 0;
  }
  // The form name is read from the buffer the writes change: keep a copy.
  WCHAR* formName = DdmCopyText(f.formName);
  if (formName == nullptr) return 0;
  f.formName = formName;
  PaperRequest request{};
  int ways[3] = {};
  const int n = BuildWays(settings, deviceBlock, f, mask, &request, ways);
  PaperRequest form{};
  bool found = false;
  for (int i = 0; i < n && !found; ++i)
    found = DdmFindForm(instance, settings, deviceBlock, printer, ways[i], &request, &form) != 0;
  // The request still points at this copy, so it can go only after the last search. The found form
  // has a name of its own.
  PSMEM_FREE(formName);
  if (!found) return DdmPaperFromPrinterDefault(instance, settings, deviceBlock, printer);
  const bool written = WritePaper(settings, deviceBlock, form, true);
  DdmFreePaperRequest(&form);
  if (!written) return 0;
  if (!DdmReadInt(kFieldsItem, settings, deviceBlock, &fields)) return 1;
  return DdmWriteInt(kFieldsItem, settings, deviceBlock,
                     static_cast<LONG>(static_cast<DWORD>(fields) | kFieldPaperLength |
                                       kFieldPaperWidth))
             ? 1
             : 0;
}

// Copies the four paper items from the printer's default devmode into the settings. An item that
// cannot be copied makes the answer 0, but those copied before it stay.
int DdmPaperFromPrinterDefault(DddInstance*, void* settings, void* deviceBlock, HANDLE printer) {
  DWORD needed = 0;
  // Called without a buffer just to learn the size needed; if that stays 0 there is nothing to
  // read.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  auto* info = static_cast<BYTE*>(PSMEM_ALLOC(needed));
  if (info == nullptr) return 0;
  int answer = 0;
  const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info);
  auto* defaults = static_cast<BYTE*>(PSMEM_ALLOC(kSettingsBufferSize));
  if (defaults != nullptr && GetPrinterW(printer, 2, info, needed, &needed) &&
      printerInfo->pDevMode != nullptr) {
    const DEVMODEW* dm = printerInfo->pDevMode;
    // The devmode lies in the block the spooler filled; never read past it.
    const auto* at = reinterpret_cast<const BYTE*>(dm);
    // Bytes from the devmode to the end of the block, or 0 when the pointer lies outside it: in a
    // block of 1000 with the devmode at 300, 700 are held.
    const std::size_t held =
        at >= info && at < info + needed ? static_cast<std::size_t>(info + needed - at) : 0;
    // The fixed part must be there in full before its size fields are read.
    if (held >= sizeof(DEVMODEW)) {
    // The declared length is cut to the settings buffer and then to what is held: 220 plus 1000
    // extra with 700 held copies at most 700 bytes.
    std::size_t bytes = std::min<std::size_t>(
        static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra, kSettingsBufferSize);
    bytes = std::min(bytes, held);
    std::memcpy(defaults, dm, bytes);
    answer = 1;
    for (WORD item : {kPaperSizeItem, kPaperLengthItem, kPaperWidthItem, kFormNameItem}) {
      if (!DdmCopyItem(item, defaults, deviceBlock, settings, deviceBlock)) {
        answer = 0;
        break;
      }
    }
    }
  }
  // Every path after both allocations ends here, so failures inside must not return early.
  if (defaults != nullptr) PSMEM_FREE(defaults);
  PSMEM_FREE(info);
  return answer;
}
