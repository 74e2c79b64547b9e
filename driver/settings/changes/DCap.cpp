/*
 * Answers capability queries by finding the query index in a table and calling that row's handler,
 * which takes its answer from the model data, the settings or a constant. The availability flags
 * tell a handler which of its inputs may be read; without them it gives a fixed fallback or
 * kDCapFailed. Paper and source queries build their list anew on every call and put each candidate
 * through the conflict rules. No list is kept between calls, so a count query and the fill query
 * after it agree only while the settings, the device block and the spooler's forms stay unchanged.
 */
#include "driver/settings/changes/DCap.h"

#include <algorithm>
#include <memory>

#include "driver/settings/base/DdmText.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/Os.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/text/wide_string.h"

namespace {

// Numbers of the setting items read below. They must match the item numbers in the compiled model
// data, since items are looked up by number alone.
constexpr WORD kFieldsItem = 6;
constexpr WORD kPaperSizeItem = 8;
constexpr WORD kSourceItem = 13;
constexpr WORD kResolutionItem = 14;
constexpr WORD kTrayItem = 265;
constexpr WORD kLongPaperLengthItem = 373;
// The three custom paper items are bases: the slot index is added to each. They lie ten apart, so
// a slot index above 9 would run from the widths into the lengths.
constexpr WORD kCustomWidthItem = 5407;
constexpr WORD kCustomLengthItem = 5417;
constexpr WORD kCustomNameItem = 5427;
constexpr WORD kLongPaperFlagItem = 1285;
constexpr WORD kScaleFlagItem = 1324;
constexpr WORD kStaplerFlagItem = 4101;
constexpr WORD kDuplexFlagItem = 4103;
constexpr WORD kStapleModeItem = 4622;
constexpr WORD kBannerPaperId = 317;
// In tenths of a millimetre, so 10000 is one metre. A paper of exactly this height gets its
// reported length from the long paper settings.
constexpr LONG kLongPaperHeight = 10000;
constexpr DWORD kFieldScale = 0x10;

// All three flags together, 1 + 2 + 4 = 7. The paper and bin lists need them all because the rule
// check takes the instance, the settings and the device block.
constexpr WORD kAllFlags = kDCapInstanceOpen | kDCapSettingsValid | kDCapDeviceValid;

// True only when every needed bit is set: flags 3 against needed 7 gives 3, which is not 7, so the
// answer is false.
bool Has(WORD flags, WORD needed) { return (flags & needed) == needed; }

// The number of entries in an item's value list; false when the item cannot
// be read.
bool EntryCount(DddInstance* instance, WORD item, DWORD* n) {
  DddRecord* record = nullptr;
  WORD error = 0;
  *n = 0;
  // The item's record comes along with the count; only the count is wanted, so the record is
  // released at once.
  if (!CdddGetItemInfo(instance, item, nullptr, n, nullptr, &record, &error)) return false;
  CdddFreeRecord(record);
  return true;
}

// The check of one value against the rules: excluded when they forbid it
// (handling mode 1 or 6); false when the check cannot be made.
bool Excluded(HANDLE printer, DddInstance* instance, void* settings, void* deviceBlock, WORD item,
              WORD type, const WORD* value, bool* excluded) {
  ConstraintResult* result = CnstAllocResult();
  if (result == nullptr) return false;
  // The value is tested as if it were chosen for the item, with the current settings around it;
  // the outcome comes back in the result's mode.
  const WORD code = CnstCheckItem(kCnstCheckOrdinary, printer, instance, settings, deviceBlock,
                                  nullptr, item, type, value, result, nullptr);
  *excluded = code == kCnstOk && (result->mode == 1 || result->mode == 6);
  // The mode has to be read before this call, as the result is gone afterwards.
  CnstFreeResult(result);
  return code == kCnstOk;
}

// Copies at most `chars` - 1 characters and terminates.
void CopyName(WCHAR* out, int chars, const WCHAR* text) {
  // The terminator is written even when nothing is copied, so `chars` must be at least 1. A null
  // text gives an empty string.
  int i = 0;
  for (; text != nullptr && i < chars - 1 && text[i] != 0; ++i) out[i] = text[i];
  out[i] = 0;
}

// The spooler's forms, released at the end of the scope.
struct Forms {
  FORM_INFO_1W* forms = nullptr;
  DWORD count = 0;
  bool ok = false;
  // The enumeration runs once per paper list, so that looking up every paper's name costs no
  // further spooler call. `ok` stays false on failure, and find() then matches nothing.
  explicit Forms(HANDLE printer) {
    DWORD needed = 0;
    ok = FormEnum(printer, &forms, &needed, &count) == kFormDone;
  }
  ~Forms() {
    if (forms != nullptr) PSMEM_FREE(forms);
  }
  // The object owns the forms array; a copy would free it a second time.
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;
  // The 0-based index of the first form of the name, or -1.
  long find(const WCHAR* name) const {
    for (DWORD i = 0; ok && name != nullptr && i < count; ++i) {
      // The comparison is case-sensitive, so a paper name must match the form's name in case as
      // well.
      if (forms[i].pName != nullptr && lstrcmpW(forms[i].pName, name) == 0)
        return static_cast<long>(i);
    }
    return -1;
  }
};

// A custom paper: the slot's name with the size in whole millimetres. The
// size is that of the form of the paper's name; without such a form, the
// slot's own custom size (never another paper's values).
bool FillCustom(const Forms& forms, const DddPaperRecord* paper, void* settings,
                void* deviceBlock, DCapPaperEntry* e) {
  // The paper id selects the slot, and the slot selects the name, width and length items. An id
  // without a slot fails the paper and with it the whole list.
  const int slot = LibCustomPaperIndex(paper->head.key);
  if (slot < 0) return false;
  const WCHAR* slotName = nullptr;
  if (!DdmReadText(static_cast<WORD>(kCustomNameItem + slot), settings, deviceBlock, &slotName))
    return false;
  const long form = forms.find(paper->name.text);
  if (form >= 0) {
    // The reported id is the form's position counted from 1, not the paper's key in the data: the
    // form at index 118 is reported as 119.
    e->id = static_cast<WORD>(form + 1);
    // Form sizes are in thousandths of a millimetre and entries in tenths: 210000 / 100 = 2100.
    e->width = forms.forms[form].Size.cx / 100;
    e->height = forms.forms[form].Size.cy / 100;
  } else {
    LONG width = 0, height = 0;
    if (!DdmReadInt(static_cast<WORD>(kCustomWidthItem + slot), settings, deviceBlock, &width) ||
        !DdmReadInt(static_cast<WORD>(kCustomLengthItem + slot), settings, deviceBlock, &height))
      return false;
    // Id 0 marks a paper that no spooler form stands for. The slot's width and length are already
    // in tenths of a millimetre and are taken as they are.
    e->id = 0;
    e->width = width;
    e->height = height;
  }
  // The size suffix always fits: the slot name is cut to make room for it.
  WCHAR suffix[kDCapPaperNameChars] = u" (";
  // Whole division drops the tenths: a width of 2159 is shown as 215.
  DdmAppendSigned(suffix, kDCapPaperNameChars, e->width / 10);
  DdmAppendText(suffix, kDCapPaperNameChars, u"x");
  DdmAppendSigned(suffix, kDCapPaperNameChars, e->height / 10);
  DdmAppendText(suffix, kDCapPaperNameChars, u"mm)");
  // For 3000 x 4500 the suffix is " (300x450mm)", 12 characters, so room is 64 - 12 = 52. CopyName
  // then takes at most 51 characters of the name, and 51 + 12 + the terminator fill the 64
  // exactly.
  const int room = kDCapPaperNameChars - lstrlenW(suffix);
  CopyName(e->name, room, slotName);
  DdmAppendText(e->name, kDCapPaperNameChars, suffix);
  return true;
}

// Here the form supplies only the id. The size comes from the paper record in the data, and the
// displayed name from the list entry, which may differ from the paper's own name used for the form
// lookup.
void FillPlain(const Forms& forms, const DddPaperRecord* paper, const DddRecord* entry,
               DCapPaperEntry* e) {
  const long form = forms.find(paper->name.text);
  e->id = form >= 0 ? static_cast<WORD>(form + 1) : 0;
  e->width = paper->size.a;
  e->height = paper->size.b;
  const DddWideText* name = DAccessRecordName(entry);
  CopyName(e->name, kDCapPaperNameChars, name != nullptr ? name->text : nullptr);
}

// The whole paper list in a new array (count entries); null on failure or
// for an empty list (count 0 then).
std::unique_ptr<DCapPaperEntry[]> PaperList(HANDLE printer, void* settings, void* deviceBlock,
                                             DddInstance* instance, DWORD* count) {
  *count = 0;
  DWORD n = 0;
  if (!EntryCount(instance, kPaperSizeItem, &n))
    return nullptr;
  // n counts the entries before the rules are applied, so the array has room even when nothing is
  // excluded. If the build then fails, the array is still returned with count 0, which is why
  // callers must test the count as well as the pointer.
  auto entries = std::make_unique<DCapPaperEntry[]>(n + 1);
  *count = DCapBuildPaperList(printer, settings, deviceBlock, instance, entries.get());
  return entries;
}

// Gives the fallback while no merged settings are available, otherwise the item's low 16 bits. The
// cut keeps a stored -1 at 0xFFFF, so that it cannot be mistaken for kDCapFailed.
DWORD Word16(WORD item, void* settings, DWORD fallback, WORD flags) {
  if (!Has(flags, kDCapSettingsValid)) return fallback;
  LONG v = 0;
  if (!DdmReadInt(item, settings, nullptr, &v)) return kDCapFailed;
  return static_cast<WORD>(v);
}

// Reads a number from the model's header; `size` is its width in bytes, 2 for a 16-bit field. The
// instance must be open, so callers test kDCapInstanceOpen first.
DWORD HeaderField(DddInstance* instance, unsigned field, unsigned size) {
  return DAccessGetHeaderInt(instance->model, field, size, 0);
}

// ----------------------------------------------------------------- handlers

DWORD Fields(HANDLE, WORD, void*, WORD flags, void* settings, void*, DddInstance* instance) {
  // The settings take precedence over the model data when both are available; the fixed mask at
  // the end serves a query that has neither.
  if (Has(flags, kDCapSettingsValid)) {
    LONG fields = 0, scale = 0;
    // A mask of -1 would be the same bits as kDCapFailed, so it is treated as a failure outright.
    if (!DdmReadInt(kFieldsItem, settings, nullptr, &fields) || fields == -1 ||
        !DdmReadInt(kScaleFlagItem, settings, nullptr, &scale))
      return kDCapFailed;
    const DWORD bits = static_cast<DWORD>(fields);
    // The scale bit follows the flag item alone, whatever the stored mask says: it is set when the
    // flag is on and cleared when it is off.
    return scale != 0 ? bits | kFieldScale : bits & ~kFieldScale;
  }
  if (Has(flags, kDCapInstanceOpen)) {
    DWORD mask = 0;
    return DdmGetSupportedFields(instance, &mask, kDdmFieldAccepted) ? mask : kDCapFailed;
  }
  return 0x1FF13;
}

// Serves five indexes from one filtered list, so ids, names and sizes keep the same order and the
// caller can match them by position. An empty list counts as a failure.
DWORD Papers(HANDLE printer, WORD index, void* output, WORD flags, void* settings,
             void* deviceBlock, DddInstance* instance) {
  if (!Has(flags, kAllFlags)) return kDCapFailed;
  // A plain count needs neither the array nor the spooler's forms. The two extent queries never
  // use `output`, so a null there does not make them count queries; they always go on to the full
  // list.
  if (output == nullptr && index != DC_MINEXTENT && index != DC_MAXEXTENT) {
    const DWORD n = DCapBuildPaperList(printer, settings, deviceBlock, instance, nullptr);
    return n == 0 ? kDCapFailed : n;
  }
  DWORD n = 0;
  const auto list = PaperList(printer, settings, deviceBlock, instance, &n);
  if (list == nullptr || n == 0) return kDCapFailed;
  LONG minW = 0x7FFFFFFF, minH = 0x7FFFFFFF, maxW = 0, maxH = 0;
  for (DWORD i = 0; i < n; ++i) {
    const DCapPaperEntry& e = list[i];
    switch (index) {
      case DC_PAPERS:
        static_cast<WORD*>(output)[i] = e.id;
        break;
      case DC_PAPERNAMES:
        // Names lie in fixed fields of 64 characters: name i starts at character i * 64, however
        // short the names before it are.
        CopyName(static_cast<WCHAR*>(output) + i * kDCapPaperNameChars, kDCapPaperNameChars,
                 e.name);
        break;
      case DC_PAPERSIZE: {
        LONG height = e.height;
        WORD paperId = 0;
        // Only a one-metre paper that is neither a custom slot nor the banner paper has its height
        // replaced. The entry holds the form-based id, so it is first turned back into a paper id
        // for those two tests.
        if (height == kLongPaperHeight && FormToPaperId(printer, e.id, &paperId) == 1 &&
            !LibIsCustomPaperId(paperId) && paperId != kBannerPaperId) {
          LONG longFlag = 0, length = 0;
          // The long flag wins over the length item. Without it the length is converted from
          // millimetres to tenths, 1200 giving 12000; if neither can be used, the height stays
          // 10000.
          if (DdmReadInt(kLongPaperFlagItem, settings, deviceBlock, &longFlag) && longFlag != 0)
            height = 250000;
          else if (DdmReadInt(kLongPaperLengthItem, settings, deviceBlock, &length))
            height = length * 10;
        }
        static_cast<POINT*>(output)[i] = POINT{e.width, height};
        break;
      }
      default:
        // Reached for the two extent queries. Width and height are tracked separately, so the
        // result may combine two papers: A4 (2100 x 2970) and Letter (2159 x 2794) give a minimum
        // of 2100 x 2794. The heights are the listed ones, without the long paper replacement.
        minW = std::min(minW, e.width);
        minH = std::min(minH, e.height);
        maxW = std::max(maxW, e.width);
        maxH = std::max(maxH, e.height);
        break;
    }
  }
  // The height goes into the high word and the width into the low word. The cast to WORD keeps the
  // width from spilling into the height. The list is known to hold at least one entry here, so the
  // start values are never returned.
  if (index == DC_MINEXTENT)
    return static_cast<DWORD>(static_cast<WORD>(minH)) << 16 | static_cast<WORD>(minW);
  if (index == DC_MAXEXTENT)
    return static_cast<DWORD>(static_cast<WORD>(maxH)) << 16 | static_cast<WORD>(maxW);
  return n;
}

// Builds the list for the count as well as for the fill, so both follow the same rules. DC_BINS
// writes one WORD per source, DC_BINNAMES one field of 24 characters. The built array belongs to
// this call and is freed before returning.
DWORD Bins(HANDLE printer, WORD index, void* output, WORD flags, void* settings,
           void* deviceBlock, DddInstance* instance) {
  if (!Has(flags, kAllFlags)) return kDCapFailed;
  DWORD n = 0;
  DCapBinEntry* bins = nullptr;
  if (!DCapBuildBinList(printer, instance, settings, deviceBlock, &n, &bins)) return kDCapFailed;
  for (DWORD i = 0; output != nullptr && i < n; ++i) {
    if (index == DC_BINS)
      static_cast<WORD*>(output)[i] = bins[i].value;
    else
      CopyName(static_cast<WCHAR*>(output) + i * kDCapBinNameChars, kDCapBinNameChars,
               bins[i].name);
  }
  if (bins != nullptr) PSMEM_FREE(bins);
  return n;
}

// Turns any non-zero flag into 1 and keeps an unreadable item apart as kDCapFailed, so a caller
// can tell "no" from "unknown".
DWORD FlagAnswer(WORD item, void* settings, void* deviceBlock) {
  LONG on = 0;
  if (!DdmReadInt(item, settings, deviceBlock, &on)) return kDCapFailed;
  return on != 0 ? 1 : 0;
}

DWORD Duplex(HANDLE, WORD, void*, WORD flags, void* settings, void* deviceBlock, DddInstance*) {
  if (!Has(flags, kDCapSettingsValid | kDCapDeviceValid)) return kDCapFailed;
  return FlagAnswer(kDuplexFlagItem, settings, deviceBlock);
}

// These four differ only in the item read and in the fallback given before merged settings exist.
DWORD Size(HANDLE, WORD, void*, WORD flags, void* settings, void*, DddInstance*) {
  return Word16(4, settings, 220, flags);
}
DWORD Extra(HANDLE, WORD, void*, WORD flags, void* settings, void*, DddInstance*) {
  return Word16(5, settings, 2664, flags);
}
DWORD Version(HANDLE, WORD, void*, WORD flags, void* settings, void*, DddInstance*) {
  return Word16(2, settings, 0x0500, flags);
}
DWORD Driver(HANDLE, WORD, void*, WORD flags, void* settings, void*, DddInstance*) {
  return Word16(3, settings, 0x1808, flags);
}

// Writes two LONGs per entry, so `output` needs room for 2 * n of them. With a null `output` the
// entries are only counted and their values are not read.
DWORD Resolutions(HANDLE, WORD, void* output, WORD flags, void*, void*, DddInstance* instance) {
  if (!Has(flags, kDCapInstanceOpen)) return kDCapFailed;
  DWORD n = 0;
  if (!EntryCount(instance, kResolutionItem, &n))
    return kDCapFailed;
  for (DWORD i = 0; output != nullptr && i < n; ++i) {
    DddWideText name{};
    DddValue value{};
    WORD type = 0;
    const int code = DAccessReadEntryValue(instance->model, instance->common, kResolutionItem,
                                           static_cast<WORD>(i + 1), &name, &value, &type);
    DWORD pair = 0;
    // The held size is checked before four bytes are read through the pointer. The pair is copied
    // out first because the value is freed before it is used.
    const bool ok = code == kDddOk && value.data != nullptr && value.heldSize >= 4;
    if (ok) pair = *static_cast<const DWORD*>(value.data);
    DddFreeText(&name);
    DddFreeValue(&value);
    if (!ok) return kDCapFailed;
    // The low word comes first: 0x025804B0 gives 0x04B0 = 1200, then 0x0258 = 600.
    static_cast<LONG*>(output)[2 * i] = static_cast<LONG>(pair & 0xFFFF);
    static_cast<LONG*>(output)[2 * i + 1] = static_cast<LONG>(pair >> 16);
  }
  return n == 0 ? kDCapFailed : n;
}

DWORD FileDependencies(HANDLE, WORD, void* output, WORD, void*, void*, DddInstance*) {
  // No dependent files are reported, but a caller that passes a buffer still finds a terminated
  // empty string in it.
  if (output != nullptr) static_cast<WCHAR*>(output)[0] = 0;
  return 0;
}

// Constant answers that look at no flag, so they hold even when neither data nor settings are
// available.
DWORD TrueType(HANDLE, WORD, void*, WORD, void*, void*, DddInstance*) { return 6; }
DWORD Orientation(HANDLE, WORD, void*, WORD, void*, void*, DddInstance*) { return 90; }

// Before the data is open a fixed limit is given instead of a failure; afterwards the model's
// header decides.
DWORD Copies(HANDLE, WORD, void*, WORD flags, void*, void*, DddInstance* instance) {
  if (!Has(flags, kDCapInstanceOpen)) return 999;
  return HeaderField(instance, 4, 2);
}

DWORD Collate(HANDLE, WORD, void*, WORD, void*, void*, DddInstance*) {
  return OsIsWindowsXpOrLater() ? 1 : kDCapFailed;
}

DWORD PrintRate(HANDLE, WORD, void*, WORD flags, void*, void*, DddInstance* instance) {
  if (!Has(flags, kDCapInstanceOpen)) return kDCapFailed;
  return HeaderField(instance, 16, 2);
}

DWORD PrintRateUnit(HANDLE, WORD, void*, WORD, void*, void*, DddInstance*) { return 1; }

// Lists every entry of the paper size item without asking the rules, which is why an open instance
// is enough. The count can therefore exceed that of DC_PAPERS, and an empty item gives 0, not a
// failure.
DWORD MediaReady(HANDLE, WORD, void* output, WORD flags, void*, void*, DddInstance* instance) {
  if (!Has(flags, kDCapInstanceOpen)) return kDCapFailed;
  DWORD n = 0;
  if (!EntryCount(instance, kPaperSizeItem, &n))
    return kDCapFailed;
  for (DWORD i = 0; output != nullptr && i < n; ++i) {
    DddWideText name{};
    DddValue value{};
    WORD type = 0;
    if (DAccessReadEntryValue(instance->model, instance->common, kPaperSizeItem,
                              static_cast<WORD>(i + 1), &name, &value, &type) != kDddOk)
      return kDCapFailed;
    CopyName(static_cast<WCHAR*>(output) + i * kDCapPaperNameChars, kDCapPaperNameChars,
             name.text);
    DddFreeText(&name);
    DddFreeValue(&value);
  }
  return n;
}

// Reports 1 only when the stapler flag is on and the staple mode is exactly 1; any other mode
// gives 0.
DWORD Staple(HANDLE, WORD, void*, WORD flags, void* settings, void* deviceBlock, DddInstance*) {
  if (!Has(flags, kDCapInstanceOpen | kDCapDeviceValid)) return kDCapFailed;
  LONG stapler = 0, mode = 0;
  if (!DdmReadInt(kStaplerFlagItem, settings, deviceBlock, &stapler) ||
      !DdmReadInt(kStapleModeItem, settings, deviceBlock, &mode))
    return kDCapFailed;
  return stapler != 0 && mode == 1 ? 1 : 0;
}

DWORD ColorDevice(HANDLE, WORD, void*, WORD flags, void*, void*, DddInstance* instance) {
  if (!Has(flags, kDCapInstanceOpen)) return kDCapFailed;
  // The model's code is mapped to the answer: 1 gives 0, while 2 and 18 give 1. An unlisted code
  // fails instead of being taken for either.
  switch (HeaderField(instance, 5, 1)) {
    case 1:
      return 0;
    case 2:
    case 18:
      return 1;
    default:
      return kDCapFailed;
  }
}

}  // namespace

// Rows that share a handler rely on it to tell them apart by the index it is passed. The search
// stops at the row with a null handler, so that row must stay last, and a new query needs
// kDCapHandlerCount raised with it.
const DCapHandlerRow kDCapHandlerTable[kDCapHandlerCount + 1] = {
    {DC_FIELDS, Fields},
    {DC_PAPERS, Papers},
    {DC_PAPERSIZE, Papers},
    {DC_MINEXTENT, Papers},
    {DC_MAXEXTENT, Papers},
    {DC_BINS, Bins},
    {DC_DUPLEX, Duplex},
    {DC_SIZE, Size},
    {DC_EXTRA, Extra},
    {DC_VERSION, Version},
    {DC_DRIVER, Driver},
    {DC_BINNAMES, Bins},
    {DC_ENUMRESOLUTIONS, Resolutions},
    {DC_FILEDEPENDENCIES, FileDependencies},
    {DC_TRUETYPE, TrueType},
    {DC_PAPERNAMES, Papers},
    {DC_ORIENTATION, Orientation},
    {DC_COPIES, Copies},
    {DC_COLLATE, Collate},
    {DC_PRINTRATE, PrintRate},
    {DC_PRINTRATEUNIT, PrintRateUnit},
    {DC_MEDIAREADY, MediaReady},
    {DC_STAPLE, Staple},
    {DC_PRINTRATEPPM, PrintRate},
    {DC_COLORDEVICE, ColorDevice},
    {0, nullptr},
};

DWORD DCapDispatch(HANDLE printer, WORD index, void* output, WORD flags, void* settings,
                   void* deviceBlock, DddInstance* instance) {
  for (const DCapHandlerRow* row = kDCapHandlerTable; row->handler != nullptr; ++row) {
    if (row->index == index)
      return row->handler(printer, index, output, flags, settings, deviceBlock, instance);
  }
  return kDCapFailed;
}

DWORD DCapBuildPaperList(HANDLE printer, void* settings, void* deviceBlock, DddInstance* instance,
                         DCapPaperEntry* entries) {
  if (instance == nullptr) return 0;
  DWORD n = 0;
  if (!EntryCount(instance, kPaperSizeItem, &n)) return 0;
  std::unique_ptr<Forms> forms;
  // Forms are needed only to fill in ids and custom sizes, so a count does without them. When
  // writing, a failed enumeration fails the list before any entry is touched.
  if (entries != nullptr) {
    forms = std::make_unique<Forms>(printer);
    if (!forms->ok) return 0;
  }
  DWORD written = 0;
  // Entries are numbered from 1 in the data. Each one links to a paper record, whose key is the
  // value put to the rules; a link to another kind of record fails the list.
  for (DWORD i = 1; i <= n; ++i) {
    DddRecord* entry = nullptr;
    DddRecord* linked = nullptr;
    WORD kind = 0, linkedKind = 0;
    bool ok = DAccessReadItemEntry(FALSE, instance->model, instance->common, kPaperSizeItem,
                                   static_cast<WORD>(i), &kind, &entry) == kDddOk &&
              DAccessReadLinkedRecord(TRUE, instance->model, instance->common, entry,
                                      &linkedKind, &linked) == kDddOk &&
              linkedKind == kDddPaper;
    bool excluded = false;
    const auto* paper = reinterpret_cast<const DddPaperRecord*>(linked);
    // A paper the rules cannot judge fails the list whether it is counted
    // or written, so that the count and the written list always agree.
    if (ok)
      ok = Excluded(printer, instance, settings, deviceBlock, kPaperSizeItem, kItemTypeI16,
                    &paper->head.key, &excluded);
    if (ok && !excluded && entries != nullptr) {
      // The index is `written`, not i, so excluded papers leave no gaps: with the third of five
      // excluded, the fourth goes to position 2.
      DCapPaperEntry* e = &entries[written];
      *e = DCapPaperEntry{};
      if (LibIsCustomPaperId(paper->head.key))
        ok = FillCustom(*forms, paper, settings, deviceBlock, e);
      else
        FillPlain(*forms, paper, entry, e);
    }
    if (ok && !excluded) ++written;
    // Both records are released before the failure test, so an early return leaves neither behind.
    DAccessFreeRecord(reinterpret_cast<void**>(&linked), -1);
    DAccessFreeRecord(reinterpret_cast<void**>(&entry), -1);
    if (!ok) return 0;
  }
  return written;
}

namespace {

// A paper source while the bin list is being built. The name is owned by the entry and released by
// FreeSources.
struct Source {
  WCHAR* name;
  WORD value;
  WORD flags;  // 1: also in item 265's list; 2: allowed
};

// The entries of an item's value list; false on a read failure or for an
// empty list.
bool ReadSources(DddInstance* instance, WORD item, Source** list, DWORD* count) {
  *list = nullptr;
  *count = 0;
  DWORD n = 0;
  if (!EntryCount(instance, item, &n)) return false;
  if (n == 0) return false;
  auto* sources = static_cast<Source*>(PSMEM_ALLOC(n * sizeof(Source)));
  if (sources == nullptr) return false;
  *list = sources;
  for (DWORD i = 0; i < n; ++i) {
    DddWideText name{};
    DddValue value{};
    WORD type = 0;
    const int code = DAccessReadEntryValue(instance->model, instance->common, item,
                                           static_cast<WORD>(i + 1), &name, &value, &type);
    const bool ok = code == kDddOk && value.data != nullptr && value.heldSize >= 2;
    if (ok) {
      sources[i].value = *static_cast<const WORD*>(value.data);
      // Clearing the pointer keeps DddFreeText from releasing the name now held by the list. The
      // count is raised entry by entry, so after a failure the caller frees just the names that
      // were stored.
      sources[i].name = name.text;  // taken over
      name.text = nullptr;
      *count = i + 1;
    }
    DddFreeText(&name);
    DddFreeValue(&value);
    if (!ok) return false;
  }
  return true;
}

// Takes a null list too, which is what remains when an item could not be read or the second item
// was never reached.
void FreeSources(Source* list, DWORD count) {
  if (list == nullptr) return;
  for (DWORD i = 0; i < count; ++i) {
    if (list[i].name != nullptr) PSMEM_FREE(list[i].name);
  }
  PSMEM_FREE(list);
}

}  // namespace

int DCapBuildBinList(HANDLE printer, DddInstance* instance, void* settings, void* deviceBlock,
                     DWORD* count, DCapBinEntry** entries) {
  if (count == nullptr || entries == nullptr || instance == nullptr) return 0;
  *count = 0;
  *entries = nullptr;
  Source* a = nullptr;
  Source* b = nullptr;
  DWORD na = 0, nb = 0;
  // Both items must be readable and non-empty; a model without any tray entries therefore gets no
  // bin list at all.
  bool ok = ReadSources(instance, kSourceItem, &a, &na) &&
            ReadSources(instance, kTrayItem, &b, &nb);
  DWORD allowed = 0;
  for (DWORD i = 0; ok && i < na; ++i) {
    for (DWORD j = 0; j < nb; ++j) {
      // A source that also appears in the tray item is judged by that item's rules and type
      // instead of the source item's. The match is by value; names are not compared.
      if (a[i].value == b[j].value) a[i].flags |= 1;
    }
    bool excluded = false;
    const bool tray = (a[i].flags & 1) != 0;
    ok = Excluded(printer, instance, settings, deviceBlock, tray ? kTrayItem : kSourceItem,
                  tray ? kItemTypeU16 : kItemTypeI16, &a[i].value, &excluded);
    if (ok && !excluded) {
      a[i].flags |= 2;
      ++allowed;
    }
  }
  if (ok) {
    // The extra entry keeps the request above zero bytes when every source is excluded; the call
    // then succeeds with count 0.
    auto* out = static_cast<DCapBinEntry*>(PSMEM_ALLOC((allowed + 1) * sizeof(DCapBinEntry)));
    ok = out != nullptr;
    DWORD k = 0;
    for (DWORD i = 0; ok && i < na; ++i) {
      if ((a[i].flags & 2) == 0) continue;
      out[k].value = a[i].value;
      // Names are copied, cut to 23 characters, so the result does not depend on the source lists
      // freed below.
      CopyName(out[k].name, kDCapBinNameChars, a[i].name);
      ++k;
    }
    if (ok) {
      *entries = out;
      *count = allowed;
    }
  }
  FreeSources(a, na);
  FreeSources(b, nb);
  return ok ? 1 : 0;
}
