/*
 * Repairs stored settings records written by another driver version. Both repairs take the same
 * path: build the model's defaults, read a short summary of the old and the current record through
 * the item functions, and compare the two. Equal versions and formats give a plain copy, a
 * mismatch gives the defaults. An older record is copied over the defaults and then changed by
 * steps chosen from its format and driver version. The steps read old values from a separate view,
 * since the new record is already being rewritten; a failed step puts the defaults back.
 */
#include "driver/settings/defaults/DmVerUp.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/text/wide_string.h"

namespace {

// Copies the two bytes out instead of casting the pointer, so the address need not be aligned for
// a WORD.
WORD Load16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr std::size_t kSizeOffset = 68;
constexpr std::size_t kDriverExtraOffset = 70;
constexpr std::size_t kVersionFieldsEnd = 72;  // the public part reaches at least dmFields

// Items a common copy must not take from the old devmode.
constexpr WORD kKeptPublic[] = {2, 3, 4, 5};
// These lie in the private part, so they are put back after the private copy and not together with
// the public ones.
constexpr WORD kKeptPrivate[] = {257, 258};

// Slot i belongs to ids[i] of the list it was filled from. There are four slots, so an id list may
// have at most four entries. It suits number items: for a text item the value is an address inside
// the record, which the copy would overwrite.
struct Kept {
  ULONGLONG value[4] = {};
  WORD type[4] = {};
  DWORD size[4] = {};
};

template <std::size_t N>
bool Remember(const WORD (&ids)[N], void* devmode, Kept* kept) {
  // Stops at the first item that cannot be read; the caller then gives up before it has written
  // anything.
  for (std::size_t i = 0; i < N; ++i) {
    if (ItemGetValue(ids[i], devmode, nullptr, &kept->type[i], &kept->size[i], &kept->value[i]) !=
        kItemOk)
      return false;
  }
  return true;
}

template <std::size_t N>
void Restore(const WORD (&ids)[N], void* devmode, const Kept& kept) {
  for (std::size_t i = 0; i < N; ++i)
    ItemSetValue(ids[i], devmode, nullptr, kept.type[i], kept.size[i], &kept.value[i]);
}

}  // namespace

// The key is the pair, not the paper alone: 274 has one row for output 66 and another for 276.
// Zooms are per mille, so 9 onto 257 gives 4000, four times the size, and 257 onto 9 gives 250, a
// quarter. Not every pair has its reverse: 270 onto 8 is there, 8 onto 270 is not.
const DmVerUpZoomRow kDmVerUpZoomTable[kDmVerUpZoomRows] = {
    {257, 66, 500},   {257, 9, 250},    {270, 8, 500},    {66, 257, 2000},  {9, 257, 4000},
    {260, 12, 500},   {317, 319, 500},  {318, 42, 500},   {319, 317, 2000}, {296, 258, 500},
    {297, 268, 500},  {274, 66, 500},   {274, 276, 500},  {276, 257, 2000}, {276, 274, 2000},
    {279, 12, 500},   {279, 281, 500},  {281, 260, 2000}, {281, 279, 2000}, {320, 319, 500},
    {320, 322, 500},  {322, 317, 2000}, {322, 320, 2000}, {283, 258, 500},  {283, 300, 500},
    {300, 296, 2000}, {300, 283, 2000},
};

bool DmVerUpFindZoom(WORD paper, WORD output, WORD* zoom) {
  for (const DmVerUpZoomRow& row : kDmVerUpZoomTable) {
    if (row.paper == paper && row.output == output) {
      // A null `zoom` asks only whether the pair exists. Without a match the caller's variable
      // keeps its value.
      if (zoom) *zoom = row.zoom;
      return true;
    }
  }
  return false;
}

DWORD DmVerUpCopyDevmodeCommon(const void* oldDevmode, std::size_t oldBytes, void* newDevmode) {
  if (oldDevmode == nullptr || newDevmode == nullptr || oldBytes < kVersionFieldsEnd) return 0;
  const auto* oldDm = static_cast<const BYTE*>(oldDevmode);
  auto* newDm = static_cast<BYTE*>(newDevmode);
  // All four lengths are read before the copy, because the public copy overwrites the header words
  // of the new devmode that they come from.
  const std::size_t oldSize = Load16(oldDm + kSizeOffset);
  const std::size_t oldExtra = Load16(oldDm + kDriverExtraOffset);
  const std::size_t newSize = Load16(newDm + kSizeOffset);
  const std::size_t newExtra = Load16(newDm + kDriverExtraOffset);
  // The old devmode must hold what it claims; the new one is a driver
  // devmode whose parts lie inside its 2884 bytes.
  if (oldSize < kVersionFieldsEnd || oldSize + oldExtra > oldBytes) return 0;
  if (newSize < kVersionFieldsEnd || newSize + newExtra > kDriverDevmodeSize) return 0;

  // Both sets are read before the first byte is written, so a failed read leaves the new devmode
  // as it was.
  Kept publicKept, privateKept;
  if (!Remember(kKeptPublic, newDevmode, &publicKept) ||
      !Remember(kKeptPrivate, newDevmode, &privateKept))
    return 0;
  // Where the old public part is the shorter one, the rest of the new part keeps what the caller
  // put there.
  const std::size_t publicBytes = std::min(oldSize, newSize);
  std::memmove(newDm, oldDm, publicBytes);
  Restore(kKeptPublic, newDevmode, publicKept);
  const std::size_t privateBytes = std::min(oldExtra, newExtra);
  // Each private part starts behind its own public part. With public parts of 200 and 220 bytes,
  // the bytes from offset 200 go to offset 220, so private fields keep their place within the
  // part.
  std::memmove(newDm + newSize, oldDm + oldSize, privateBytes);
  Restore(kKeptPrivate, newDevmode, privateKept);
  // The caller compares this sum with the old length to see whether anything was cut off. An old
  // devmode of 220 + 1000 bytes copied whole answers 1220.
  return static_cast<DWORD>(publicBytes + privateBytes);
}

namespace {

constexpr WCHAR kEmpty[] = u"";
constexpr WCHAR kDummyName[] = u"DummyName";

// Private format versions the devmode steps name.
constexpr WORD kFormat5A00 = 23040;
// The names carry the hexadecimal digits of the values: 26880 is 0x6900, and driver version 6149
// is 0x1805. Steps compare them as plain numbers, so a greater value counts as newer.
constexpr WORD kFormat6900 = 26880;
constexpr WORD kFormat6910 = 26896;
constexpr WORD kFormat6920 = 26912;
constexpr WORD kFormat6940 = 26944;
constexpr WORD kFormat6960 = 26976;
constexpr WORD kFormat6980 = 27008;
constexpr WORD kFormat6990 = 27024;
constexpr WORD kDriverVersion1700 = 5888;
constexpr WORD kDriverVersion1800 = 6144;
constexpr WORD kDriverVersion1805 = 6149;
// The dmFields bit that marks the devmode's scale field as set.
constexpr DWORD kDmScale = 0x10;
constexpr std::size_t kModelNameOffset = 4;  // in the private part
constexpr std::size_t kModelNameChars = 32;
// The model name ends at byte 4 + 32 * 2 = 68 of the private part, so a part of at least 69 bytes
// holds it whole.
constexpr WORD kMinDriverExtra = 69;
// A devmode has one item for the plain pass code and another for its coded form. The device block
// has a single item, which changes from plain to coded in place.
constexpr WORD kPlainPassCode = 476;
constexpr WORD kCodedPassCode = 483;
constexpr WORD kBlockPassCode = 4652;

WORD TypeOf(WORD id) {
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return 0;
  // The presented type wins because values are handed in and out in that type; the stored type
  // serves where no other is given.
  return row->presentedType != 0 ? row->presentedType : row->type;
}

// Reads an item as a number (0 when it cannot be read).
LONG_PTR Get(void* settings, void* device, WORD id, bool* ok = nullptr) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  const bool read = ItemGetValue(id, settings, device, &type, &size, &value) == kItemOk;
  // The flag is what tells a stored 0 from an item that could not be read.
  if (ok) *ok = read;
  if (!read) return 0;
  // Text and struct items hand out an address, which is passed on as it is and must not be decoded
  // as a number. The address points into the record, so the record has to outlive its use.
  if (type == kItemTypeText || type == kItemTypeStruct) return static_cast<LONG_PTR>(value);
  return DdmValueToUInt(type, &value);
}

// Writes a number (or a text pointer) to an item in its handed-out type.
bool Put(void* settings, void* device, WORD id, LONG_PTR value) {
  const WORD type = TypeOf(id);
  ULONGLONG slot = 0;
  if (!DdmIntToValue(type, &slot, value)) return false;
  return DdmStoreValue(id, settings, device, -1, type, &slot) == 1;
}

bool PutText(void* settings, void* device, WORD id, const WCHAR* text) {
  return Put(settings, device, id, reinterpret_cast<LONG_PTR>(text));
}

// Copies an item's value from one record to another.
bool Take(void* fromSettings, void* fromDevice, void* toSettings, void* toDevice, WORD id) {
  // One side of each record pair may be null: devmode steps pass only settings, block steps only
  // device records.
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(id, fromSettings, fromDevice, &type, &size, &value) != kItemOk) return false;
  return ItemSetValue(id, toSettings, toDevice, type, size, &value) == kItemOk;
}

// Compares without regard to case, up to n characters. It stops at a shared terminator, so
// leftovers behind the end of a name do not count; names that fill all n characters without one
// can still be equal.
bool EqualNames(const WCHAR* a, const WCHAR* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const WCHAR x = platform::fold_case(a[i]);
    const WCHAR y = platform::fold_case(b[i]);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// True when the model keeps pass codes in coded form.
bool CodesPassCodes(DddInstance* dataFile) {
  // Without a data file the answer is false, and pass codes then stay as they are.
  return dataFile != nullptr && LibHasModelFeature(dataFile->model, kLibFeatureCodedPassCode);
}

// A text item's value, copied and terminated within the item's field.
struct PlainText {
  WCHAR text[40] = {};
  ~PlainText() {
    // A pass code leaves no copy behind.
    volatile WCHAR* p = text;
    // The writes go through a volatile pointer because a compiler may drop plain writes to an
    // object that is about to end.
    for (std::size_t i = 0; i < sizeof text / sizeof *text; ++i) p[i] = 0;
  }
};

// The characters a text item holds besides its terminator.
std::size_t TextRoom(WORD id) {
  const SettingItemDef* row = ItemFindRow(id);
  // One character is set aside for the terminator: a field of 26 bytes has room for 12. An unknown
  // id or a field below two bytes gives 0, which also keeps the subtraction from wrapping.
  return row != nullptr && row->size >= sizeof(WCHAR) ? row->size / sizeof(WCHAR) - 1 : 0;
}

bool ReadText(void* settings, void* device, WORD id, PlainText* out) {
  const SettingItemDef* row = ItemFindRow(id);
  const LONG_PTR address = row != nullptr ? Get(settings, device, id) : 0;
  if (address == 0) return false;
  const auto* field = reinterpret_cast<const WCHAR*>(address);
  // Copied within the field, whose last character is its terminator.
  const std::size_t room = sizeof out->text / sizeof *out->text - 1;
  // The smaller of the two rooms counts, so neither the item's field nor the 40-character copy is
  // overrun. The copy starts zeroed and is therefore terminated wherever the loop ends. An empty
  // text is a successful read.
  const std::size_t chars = std::min<std::size_t>(TextRoom(id), room);
  for (std::size_t i = 0; i < chars && field[i] != 0; ++i) out->text[i] = field[i];
  return true;
}

// Codes the pass code `plain` into item `coded`: a coding that fails, or
// whose result the item cannot hold whole (a cut coded form could never be
// read back), leaves the item alone; only a failed write fails.
bool StoreCoded(void* settings, void* device, WORD coded, const PlainText& plain) {
  WCHAR* text = nullptr;
  if (LibCodeStoredString(1, plain.text, &text) != 1) return true;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  // The length test comes first, so a text that is too long skips the write and still counts as
  // success. With room for 16 characters, 16 are stored and 17 leave the item alone.
  const bool ok = length > TextRoom(coded) || PutText(settings, device, coded, text);
  PSMEM_FREE(text);
  return ok;
}

// The default settings buffer of the printer's model.
struct Defaults {
  // Owned here and released on every way out of the repair, so results must be copied from it
  // before the function returns.
  BYTE* settings = nullptr;
  ~Defaults() {
    if (settings) PSMEM_FREE(settings);
  }
};

// The devmode summary of a record: header fields, item 257 and model name.
struct DevmodeSummary {
  WORD size = 0, spec = 0, driver = 0, extra = 0, format = 0;
  // One character longer than the stored name, which may fill its 32 characters without a
  // terminator.
  WCHAR model[kModelNameChars + 1] = {};
};

bool Summarise(const BYTE* devmode, std::size_t bytes, DriverDevmode* view, DevmodeSummary* out) {
  // Bytes 68 to 71 hold the two length words, so nothing shorter can be measured at all.
  if (bytes < 72) return false;
  const WORD size = Load16(devmode + kSizeOffset);
  const WORD extra = Load16(devmode + kDriverExtraOffset);
  // A devmode must be exactly as long as its header claims.
  if (extra < kMinDriverExtra || size < 72 || std::size_t{size} + extra != bytes) return false;
  // Items are read from a full-size copy, so no read reaches past the
  // devmode as handed over.
  std::memset(view, 0, sizeof *view);
  // A longer devmode is cut to the size of the view, and behind a shorter one the zeros remain.
  // The view stays with the caller, which reads the old items from it during the steps.
  std::memcpy(view, devmode, std::min<std::size_t>(bytes, sizeof *view));
  bool ok = true, each = true;
  // `each` is overwritten by every read, so `ok` gathers the results and one unreadable item fails
  // the whole summary.
  out->size = static_cast<WORD>(Get(view, nullptr, 4, &each));
  ok &= each;
  out->spec = static_cast<WORD>(Get(view, nullptr, 2, &each));
  ok &= each;
  out->driver = static_cast<WORD>(Get(view, nullptr, 3, &each));
  ok &= each;
  out->extra = static_cast<WORD>(Get(view, nullptr, 5, &each));
  ok &= each;
  out->format = static_cast<WORD>(Get(view, nullptr, 257, &each));
  ok &= each;
  // Read from the bytes as handed over. The checks on the lengths above guarantee that all 64
  // bytes of the name are there.
  std::memcpy(out->model, devmode + size + kModelNameOffset, kModelNameChars * sizeof(WCHAR));
  out->model[kModelNameChars] = 0;
  return ok;
}

// Row 4 of the devmode steps: three steps that stop at the first failure.
bool Row4(void* dm, void* old, WORD oldFormat) {
  // The steps add up: a format below 26896 goes through all three, 26896 starts at the second,
  // 26912 at the third, and 26944 or later changes nothing. The flag is read from the old record
  // and written inverted, but the second step follows for the same formats and leaves 1311 at 1.
  if (oldFormat < kFormat6910) {
    const bool oldFlag = Get(old, nullptr, 1311) != 0;
    bool ok = Put(dm, nullptr, 1326, 0) && Put(dm, nullptr, 1311, oldFlag ? 0 : 1) &&
              Put(dm, nullptr, 458, 0) && Put(dm, nullptr, 1328, 0) && Put(dm, nullptr, 442, 0) &&
              Put(dm, nullptr, 443, 255) && Put(dm, nullptr, 444, 255) &&
              Put(dm, nullptr, 459, 0) && Put(dm, nullptr, 445, 255);
    // The loop condition holds `ok`, so the first failed write ends the run and the writes behind
    // it are skipped as well.
    for (WORD id = 446; ok && id <= 453; ++id) ok = Put(dm, nullptr, id, 0xFFFFFFFF);
    ok = ok && Put(dm, nullptr, 1330, 1);
    for (WORD id = 1331; ok && id <= 1338; ++id) ok = Put(dm, nullptr, id, 0);
    // No model of this product line keeps item 455 on.
    ok = ok && Put(dm, nullptr, 454, 99) && Put(dm, nullptr, 457, 1) && Put(dm, nullptr, 455, 0) &&
         Put(dm, nullptr, 1339, 0) && PutText(dm, nullptr, 456, kEmpty);
    if (!ok) return false;
  }
  if (oldFormat < kFormat6920) {
    // This empties item 476 in the new record only. The old view still has the text, from which
    // the later pass code step makes the coded form.
    const bool ok = Put(dm, nullptr, 1340, 0) && Put(dm, nullptr, 460, 0) &&
                    Put(dm, nullptr, 1311, 1) && Put(dm, nullptr, 1323, 0) &&
                    PutText(dm, nullptr, 435, kEmpty) && PutText(dm, nullptr, 476, kEmpty) &&
                    Put(dm, nullptr, 335, 1) && PutText(dm, nullptr, 347, kEmpty);
    if (!ok) return false;
  }
  if (oldFormat < kFormat6940) {
    return Put(dm, nullptr, 275, 10) && Put(dm, nullptr, 276, 10) && Put(dm, nullptr, 277, 10) &&
           Put(dm, nullptr, 274, 10);
  }
  return true;
}

// Row 7: a devmode of driver 5888 whose zoom came from the fixed table gets
// the zoom of its document and output paper.
bool TableZoom(HANDLE printer, void* dm, void* old) {
  WORD paper = 0, zoom = 0;
  const DWORD form = static_cast<WORD>(Get(old, nullptr, 8));
  // A form without a paper id fails the step, and with it the repair, which then gives the
  // defaults.
  if (FormToPaperId(printer, form, &paper) != kFormDone) return false;
  const WORD output = static_cast<WORD>(Get(old, nullptr, 262));
  // A pair outside the table is no failure: the zoom copied from the old devmode stays.
  if (!DmVerUpFindZoom(paper, output, &zoom)) return true;
  return Put(dm, nullptr, 263, zoom) && Put(dm, nullptr, 480, zoom);
}

// The steps of the devmode repair over the defaults already in `dm`.
bool DevmodeSteps(HANDLE printer, void* dm, void* old, const DevmodeSummary& was,
                  WORD currentFormat, void* defaults, DddInstance* dataFile) {
  // Later steps run even after one has failed; that does no harm, since the caller replaces the
  // whole record when the answer is false.
  bool ok = true;
  const WORD f = was.format;
  if (f < kFormat5A00) ok &= Take(old, nullptr, dm, nullptr, 1302);
  if (f < kFormat6900)
    ok &= Put(dm, nullptr, 1309, 0) && Put(dm, nullptr, 354, 0) && Put(dm, nullptr, 355, 1);
  // Applies only while the current format is exactly 26880; with a later current format these
  // items keep their copied values.
  if (f < kFormat6900 && currentFormat == kFormat6900) {
    ok &= Put(dm, nullptr, 373, 1000) && Put(dm, nullptr, 379, 0) && Put(dm, nullptr, 411, 1) &&
          Put(dm, nullptr, 412, 2) && Put(dm, nullptr, 384, 9008);
  }
  ok &= Row4(dm, old, f);
  if (f < kFormat6960) ok &= Put(dm, nullptr, 1342, 1) && Put(dm, nullptr, 1324, 1);
  if (f < kFormat6990) {
    // Older formats hold the zoom in percent, the current one in per mille: 123 becomes 1230.
    const LONG_PTR zoom = static_cast<WORD>(Get(old, nullptr, 263) * 10);
    DWORD fields = static_cast<DWORD>(Get(old, nullptr, 6));
    // The flag must come from the old view, because item 1324 of the new record may have been set
    // to 1 just above. Old fields 0x13 with the flag off become 0x03.
    fields = Get(old, nullptr, 1324) != 0 ? (fields | kDmScale) : (fields & ~kDmScale);
    ok &= Take(defaults, nullptr, dm, nullptr, 1347) && Put(dm, nullptr, 263, zoom) &&
          Put(dm, nullptr, 480, zoom);
    if (CodesPassCodes(dataFile)) {
      PlainText plain;
      // Order matters: the plain text is read from the old view, its coded form stored, and only
      // then is the plain item put back to its default so that the text does not stay in the new
      // devmode.
      ok &= ReadText(old, nullptr, kPlainPassCode, &plain) &&
            StoreCoded(dm, nullptr, kCodedPassCode, plain) &&
            Take(defaults, nullptr, dm, nullptr, kPlainPassCode);
    }
    ok &= Put(dm, nullptr, 6, static_cast<LONG_PTR>(fields));
  }
  // Comes after the step that multiplies by ten, because the table already gives per mille and its
  // value must stand.
  if (was.driver == kDriverVersion1700 && Get(old, nullptr, 1281) == 0)
    ok &= TableZoom(printer, dm, old);
  if (was.driver < kDriverVersion1805) ok &= Take(defaults, nullptr, dm, nullptr, 390);
  return ok;
}

}  // namespace

int DmVerUpDevmode(HANDLE printer, const void* oldDevmode, std::size_t oldBytes, void* newDevmode,
                   const WCHAR* deviceName, DddInstance* dataFile) {
  if (oldDevmode == nullptr || newDevmode == nullptr) return kVerUpFailed;
  Defaults defaults;
  // Room for the full settings buffer, although the devmode repair uses only the devmode at its
  // start.
  defaults.settings = static_cast<BYTE*>(PSMEM_ALLOC(kSettingsBufferSize));
  if (defaults.settings == nullptr) return kVerUpFailed;
  const auto useDefaults = [&]() {
    // For an old devmode that cannot even be summarised. The defaults are not built yet at that
    // point, unlike for `restore` below, which only copies them.
    if (!DdmBuildDefaults(dataFile, defaults.settings, nullptr, deviceName)) return kVerUpFailed;
    std::memcpy(newDevmode, defaults.settings, kDriverDevmodeSize);
    return kVerUpDefaults;
  };
  const auto* old = static_cast<const BYTE*>(oldDevmode);
  DriverDevmode oldView;
  DevmodeSummary was;
  if (!Summarise(old, oldBytes, &oldView, &was)) return useDefaults();

  // The current summary: the defaults of the printer's model.
  if (!DdmBuildDefaults(dataFile, defaults.settings, nullptr, deviceName)) return kVerUpFailed;
  DriverDevmode currentView;
  DevmodeSummary now;
  if (!Summarise(defaults.settings, kDriverDevmodeSize, &currentView, &now)) return kVerUpFailed;
  auto restore = [&]() {
    std::memcpy(newDevmode, defaults.settings, kDriverDevmodeSize);
    return kVerUpDefaults;
  };

  // Public size, specification version and model must agree, and the old driver must not be newer:
  // 6153 against 6152 gives the defaults.
  if (was.size != now.size || was.spec != now.spec ||
      !EqualNames(was.model, now.model, kModelNameChars) || was.driver > now.driver)
    return restore();
  if (was.driver == now.driver) {
    // The summary has shown that size plus extra equals the bytes handed over, so a sum of at
    // least 2884 keeps the copy below inside the old devmode.
    if (was.format != now.format || std::size_t{was.size} + was.extra < kDriverDevmodeSize)
      return restore();
    std::memcpy(newDevmode, old, kDriverDevmodeSize);
    return kVerUpUnchanged;
  }
  // The defaults go in first, so whatever a shorter old devmode lacks has a valid value after the
  // common copy.
  std::memcpy(newDevmode, defaults.settings, kDriverDevmodeSize);
  // Anything less than the whole old devmode means that its private part is longer than the
  // current one, or that the copy was refused. An old 220 + 3000 bytes against 220 + 2664 copies
  // 2884, not 3220, and gives the defaults.
  if (DmVerUpCopyDevmodeCommon(old, oldBytes, newDevmode) != DWORD{was.size} + was.extra)
    return restore();
  if (!DevmodeSteps(printer, newDevmode, &oldView, was, now.format, defaults.settings, dataFile))
    return restore();
  return kVerUpStepped;
}

namespace {

constexpr std::size_t kStampWordsBegin = 2856;  // items 5553-5567
constexpr std::size_t kStampWordsEnd = 2916;
// Both end offsets are exclusive: this range is 2824 - 2588 = 236 bytes long, the one above 60.
constexpr std::size_t kWideWordsBegin = 2588;
constexpr std::size_t kWideWordsEnd = 2824;
constexpr WORD kBlockFormat0100 = 0x100;
constexpr WORD kBlockFormat4001 = 0x4001;
constexpr WORD kBlockFormat4002 = 0x4002;
constexpr WORD kBlockFormat4005 = 0x4005;

struct BlockSummary {
  WORD driver = 0, format = 0, used = 0;
  DWORD model = 0;
};

bool ResetFromDefaults(void* block, void* defaults, std::initializer_list<WORD> ids) {
  bool ok = true;
  // Goes on after a failure, so the remaining items are still reset while the answer turns false.
  for (WORD id : ids) ok &= Take(nullptr, defaults, nullptr, block, id);
  return ok;
}

bool BlockSteps(void* block, void* old, const BlockSummary& was, const BlockSummary& now,
                void* defaults, DddInstance* dataFile) {
  auto* bytes = static_cast<BYTE*>(block);
  const auto* base = static_cast<const BYTE*>(defaults);
  bool ok = true;
  // The old format numbers 0x100 to 0x4005 lie below the later ones, so such a block also goes
  // through the steps for higher limits further down.
  if (was.format == kBlockFormat0100 && dataFile != nullptr &&
      DAccessTestFlagItemMask(dataFile->model, dataFile->common, 4103) == 0)
    ok &= Put(nullptr, block, 4103, 1);
  if (was.format == kBlockFormat4001 || was.format == kBlockFormat4002)
    ok &= Put(nullptr, block, 4625, static_cast<LONG_PTR>(now.model));
  if (was.format < kBlockFormat4005) ok &= ResetFromDefaults(block, defaults, {5405});
  if (was.format < kFormat6940) {
    // The block holds no devmode flag; of this step only the device flag
    // applies to it.
    if (was.format < kFormat6920) ok &= Put(nullptr, block, 4641, 0);
    // Copied as raw bytes at the same offsets in both blocks, not item by item.
    std::memcpy(bytes + kStampWordsBegin, base + kStampWordsBegin,
                kStampWordsEnd - kStampWordsBegin);
    if (now.format == kFormat6940)
      std::memcpy(bytes + kWideWordsBegin, base + kWideWordsBegin, kWideWordsEnd - kWideWordsBegin);
  }
  if (was.format < kFormat6990 && CodesPassCodes(dataFile)) {
    PlainText plain;
    // Reads and writes the same item, so the format test above is what keeps a coded text from
    // being coded again. Where the coded form does not fit, the plain text copied from the old
    // block stays.
    ok &= ReadText(nullptr, old, kBlockPassCode, &plain) &&
          StoreCoded(nullptr, block, kBlockPassCode, plain);
  }
  if (was.driver < kDriverVersion1800)
    ok &= ResetFromDefaults(block, defaults, {4611, 4613, 4614, 4630, 4632});
  if (was.driver < kDriverVersion1805) {
    for (WORD id = 4667; id <= 4676; ++id) ok &= ResetFromDefaults(block, defaults, {id});
    for (WORD id = 5427; id <= 5436; ++id) ok &= ResetFromDefaults(block, defaults, {id});
  }
  return ok;
}

}  // namespace

int DmVerUpDeviceBlock(const void* oldBlock, std::size_t oldBytes, void* newBlock,
                       DddInstance* dataFile) {
  if (oldBlock == nullptr || newBlock == nullptr) return kVerUpFailed;
  Defaults defaults;
  defaults.settings = static_cast<BYTE*>(PSMEM_ALLOC(kDeviceSettingsBlockSize));
  if (defaults.settings == nullptr) return kVerUpFailed;
  // Built before the old block is looked at, so a failure here answers -1 whatever state the old
  // block is in.
  if (!DdmBuildDefaults(dataFile, nullptr, defaults.settings, kDummyName)) return kVerUpFailed;
  const auto restore = [&]() {
    std::memcpy(newBlock, defaults.settings, kDeviceSettingsBlockSize);
    return kVerUpDefaults;
  };
  // The old block is read from a full-size copy; only its bytes count.
  DeviceSettingsBlock view{};
  // Bytes that a short old block lacks read as zero; bytes beyond the block size are ignored.
  std::memcpy(&view, oldBlock, std::min(oldBytes, sizeof view));
  BlockSummary was, now;
  bool ok = true, each = true;
  was.driver = static_cast<WORD>(Get(nullptr, &view, 5394, &each));
  ok &= each;
  was.format = static_cast<WORD>(Get(nullptr, &view, 5403, &each));
  ok &= each;
  was.used = static_cast<WORD>(Get(nullptr, &view, 5393, &each));
  ok &= each;
  if (!ok) return restore();
  now.driver = static_cast<WORD>(Get(nullptr, defaults.settings, 5394));
  now.format = static_cast<WORD>(Get(nullptr, defaults.settings, 5403));
  now.used = static_cast<WORD>(Get(nullptr, defaults.settings, 5393));
  now.model = static_cast<DWORD>(Get(nullptr, defaults.settings, 4625));
  // Formats up to 27008 are not held to their stored model code: the current one stands in, so the
  // comparison below cannot fail for them.
  was.model = was.format <= kFormat6980 ? now.model : static_cast<DWORD>(Get(nullptr, &view, 4625));

  if (was.model != now.model || was.driver > now.driver) return restore();
  if (was.driver == now.driver) {
    // A plain copy reads the full 3504 bytes, so a shorter block is not accepted here even if its
    // used length would fit.
    if (was.format != now.format || oldBytes < kDeviceSettingsBlockSize) return restore();
    std::memcpy(newBlock, oldBlock, kDeviceSettingsBlockSize);
    return kVerUpUnchanged;
  }
  std::memcpy(newBlock, defaults.settings, kDeviceSettingsBlockSize);
  // A used length beyond the bytes handed over is refused, never read.
  if (was.used > oldBytes) return restore();
  const std::size_t copied = std::min(was.used, now.used);
  std::memcpy(newBlock, oldBlock, copied);
  // The copy has also brought over the old version, format, used length and model code, so the
  // current ones are written again before the steps run.
  const bool stamped = Put(nullptr, newBlock, 5394, now.driver) &&
                       Put(nullptr, newBlock, 5403, now.format) &&
                       Put(nullptr, newBlock, 5393, now.used) &&
                       Put(nullptr, newBlock, 4625, static_cast<LONG_PTR>(now.model));
  // An old used length above the current one would lose its end, so such a block gets the defaults
  // instead.
  if (!stamped || copied != was.used) return restore();
  if (!BlockSteps(newBlock, &view, was, now, defaults.settings, dataFile)) return restore();
  return kVerUpStepped;
}
