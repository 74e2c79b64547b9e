/*
 * Reads single settings items out of a job's RmPdev by item number and turns them into plain
 * values, class codes and texts. An item read runs from BasesOf, which finds the records, through
 * Locate, which looks the number up in the item table and checks its bounds, to ReadValue or
 * ReadText, which copy the bytes out. The public getters add a rule on top: a sign extension, a
 * bit pick, a mapping or a choice between two items. Nothing is cached, so a getter reflects the
 * record as it is at the call. A null RmPdev or a missing device block reads as 0 or as an empty
 * text, so a number alone does not tell "absent" from "stored 0".
 */
#include "driver/common/ComSettings.h"

#include <cstddef>
#include <cstring>

#include "driver/common/RmPdev.h"
#include "driver/job/ComItemRead.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/store/Pd.h"
#include "platform/text/code_page.h"

namespace {

// The two records the items lie in.
struct Bases {
  const BYTE* settings;  // settings buffer: devmode, then non-device block
  const BYTE* device;    // device block, or null
};

// Null bases are passed on rather than handled here, because Locate turns them into a failed
// lookup. A job without a device block loses just its device items, while the devmode and
// non-device items still read.
Bases BasesOf(const RmPdev* pdev) {
  if (pdev == nullptr) return {nullptr, nullptr};
  const BYTE* device =
      pdev->deviceBlock != nullptr ? pdev->deviceBlock->bytes : static_cast<const BYTE*>(nullptr);
  return {reinterpret_cast<const BYTE*>(&pdev->settings), device};
}

// Bytes a stored value of the row's type occupies (the capacity for texts).
std::size_t StoredWidth(const SettingItemDef& row) {
  switch (row.type) {
    case kItemTypeByte:
      return 1;
    case kItemTypeI16:
    case kItemTypeU16:
      return 2;
    case kItemTypeFlag:
    case kItemTypeI32:
    case kItemTypeU32:
    case kItemTypeMember:
      return 4;
    case kItemTypeText:
    case kItemTypeStruct:
      // Texts and structs have no fixed width, so the table row carries their size in bytes.
      return row.size;
    default:
      // Width 0 marks a type that cannot be read, and Locate refuses such a row.
      return 0;
  }
}

// Where the item table puts an item; null when the item or its record is
// missing. The field is checked to lie inside its record, so a slip in the
// table can never send a read outside it.
const BYTE* Locate(const Bases& b, WORD id, const SettingItemDef** rowOut) {
  // The lookup takes two steps, because the area belongs to the range and the offset and type
  // belong to the row inside it.
  const SettingItemRange* range = ItemFindRange(id);
  if (range == nullptr || range->items == nullptr) return nullptr;
  const SettingItemDef* row = ItemFindRow(range, id);
  if (row == nullptr) return nullptr;
  const BYTE* base = nullptr;
  std::size_t areaSize = 0;
  // Row offsets count from the start of the area, not of the whole settings buffer, so base and
  // size must be chosen together.
  switch (range->area) {
    case kItemAreaDevmode:
      base = b.settings;
      areaSize = kDriverDevmodeSize;
      break;
    case kItemAreaNonDevice:
      // The non-device block follows the devmode in the same buffer. The null test comes first so
      // that no offset is added to a null pointer.
      base = b.settings != nullptr ? b.settings + kDriverDevmodeSize : nullptr;
      areaSize = kNonDeviceBlockSize;
      break;
    case kItemAreaDevice:
      base = b.device;
      areaSize = kDeviceSettingsBlockSize;
      break;
    default:
      // An unknown area leaves base null and is rejected below.
      break;
  }
  const std::size_t width = StoredWidth(*row);
  // The whole field must fit: a 4-byte item at offset 10 needs an area of at least 14 bytes. The
  // caller's row pointer is written after this test, so it keeps its old value on failure.
  if (base == nullptr || width == 0 || row->offset + width > areaSize) return nullptr;
  *rowOut = row;
  return base + row->offset;
}

// The stored value zero-extended; 0 when it cannot be located. Items sit at
// odd offsets, so every read is a memcpy.
DWORD ReadValue(const Bases& b, WORD id) {
  const SettingItemDef* row = nullptr;
  const BYTE* p = Locate(b, id, &row);
  // The null test on p must come first, because row is still null when Locate fails. Texts and
  // structs are refused since their size could exceed the four bytes of v.
  if (p == nullptr || row->type == kItemTypeText || row->type == kItemTypeStruct) return 0;
  // Starting from 0 is what zero-extends the 1- and 2-byte items, as memcpy overwrites just the
  // low bytes on a little-endian machine. A stored 16-bit -2 therefore comes back as 65534.
  DWORD v = 0;
  std::memcpy(&v, p, StoredWidth(*row));
  return v;
}
// Copies a text item into `out` (cut to `capacity` characters with the
// terminator); false when the item cannot be located.
bool ReadText(const Bases& b, WORD id, WCHAR* out, int capacity) {
  if (out == nullptr || capacity <= 0) return false;
  // The buffer is emptied before the lookup, so a failed read leaves an empty text and not the
  // caller's old content.
  out[0] = 0;
  const SettingItemDef* row = nullptr;
  const BYTE* p = Locate(b, id, &row);
  if (p == nullptr || row->type != kItemTypeText) return false;
  // The row's size is in bytes: a 66-byte field holds 33 characters.
  const std::size_t fieldUnits = row->size / sizeof(WCHAR);
  std::size_t n = 0;
  // Two limits apply. The field size stops a text stored without a terminator, and n + 1 keeps one
  // place for the terminator, so a capacity of 5 takes at most 4 characters.
  while (n < fieldUnits && n + 1 < static_cast<std::size_t>(capacity)) {
    WCHAR c;
    std::memcpy(&c, p + n * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
  return true;
}
// Answers 1 for an item that was found even if its text is empty; 0 means a bad buffer, a missing
// record or an item that is not a text.
int Text(const RmPdev* pdev, WORD id, WCHAR* out, int capacity) {
  return ReadText(BasesOf(pdev), id, out, capacity) ? 1 : 0;
}

// Returns `limit` when no terminator comes earlier, so it can be used on arrays that may be filled
// to the end.
std::size_t WideLength(const WCHAR* s, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && s[n] != 0) ++n;
  return n;
}

// Copies at most `limit` characters of a terminated text.
void CopyCut(const WCHAR* from, std::size_t limit, WCHAR* out, int capacity) {
  std::size_t n = WideLength(from, limit);
  // Capacity must be at least 1, because capacity - 1 is computed unsigned. Callers check this
  // beforehand.
  if (n + 1 > static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity) - 1;
  std::memcpy(out, from, n * sizeof(WCHAR));
  out[n] = 0;
}

// Accepts a null buffer or zero capacity, so getters can empty their outputs before they check
// their arguments.
void Clear(WCHAR* out, int capacity) {
  if (out != nullptr && capacity > 0) out[0] = 0;
}

}  // namespace

DWORD ComReadItem(const RmPdev* pdev, WORD id) { return ReadValue(BasesOf(pdev), id); }

int ComReadItemText(const RmPdev* pdev, WORD id, WCHAR* out, int capacity) {
  return Text(pdev, id, out, capacity);
}

LONG ComReadItemSigned16(const RmPdev* pdev, WORD id) {
  // Narrowing to WORD and then SHORT restores the sign that ReadValue dropped: 0xFFFE becomes -2
  // instead of 65534.
  return static_cast<SHORT>(static_cast<WORD>(ComReadItem(pdev, id)));
}

// Flags come in three runs of 32 ids, each run sharing one 32-bit word, and the bit number is the
// distance from the first id of the run. Id 1303 is bit 22 of the first word and id 1346 is bit 1
// of the third. An id outside the runs answers 0.
LONG ComReadFlag(const RmPdev* pdev, WORD id) {
  WORD first = 0;
  if (id >= 1281 && id <= 1312) {
    first = 1281;
  } else if (id >= 1313 && id <= 1344) {
    first = 1313;
  } else if (id >= 1345 && id <= 1376) {
    first = 1345;
  } else {
    return 0;
  }
  // The flag item's row places the whole word its run shares.
  return static_cast<LONG>((ComReadItem(pdev, id) >> (id - first)) & 1);
}

// ---------------------------------------------------------- device block

LONG ComIsPjlMode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4616)); }
LONG ComGetLabelMarginMode(const RmPdev* pdev) {
  return static_cast<LONG>(ComReadItem(pdev, 4620));
}

LONG ComGetItem4615Class(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 4615);
  // Stored values above 1 all fall into class 2, even one as large as 65535.
  return v <= 1 ? static_cast<LONG>(v) : 2;
}

int ComGetItem4609Text(const RmPdev* pdev, WCHAR* out, int capacity) {
  return Text(pdev, 4609, out, capacity);
}
int ComGetItem4638Text(const RmPdev* pdev, WCHAR* out, int capacity) {
  return Text(pdev, 4638, out, capacity);
}

LONG ComGetFinisherKind(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4646)); }

// Gives the folder ready for a file name to be appended. On failure the text is empty and the
// answer is 0.
int ComGetSaveFolder(const RmPdev* pdev, WCHAR* out, int capacity) {
  if (Text(pdev, 4635, out, capacity) == 0) return 0;
  const std::size_t n = WideLength(out, static_cast<std::size_t>(capacity));
  // Up to three characters are passed through untouched, which keeps a root such as "C:\" from
  // getting a second backslash. An empty folder also counts as success here.
  if (n <= 3) return 1;
  // The folder must keep every character and take its backslash.
  if (n + 2 > static_cast<std::size_t>(capacity)) {
    // "C:\out" has 6 characters and needs 8 places with backslash and terminator. A longer path
    // that Text cut to fit has length capacity - 1 and ends up here too, so it is dropped instead
    // of naming a different folder.
    out[0] = 0;
    return 0;
  }
  out[n] = u'\\';
  out[n + 1] = 0;
  return 1;
}

LONG ComIsOwnFileName(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4621)); }

int ComGetSaveBaseName(const RmPdev* pdev, WCHAR* out, int capacity) {
  if (pdev == nullptr || out == nullptr || capacity <= 0) return 0;
  // Item 4621 decides the source: nonzero takes the typed name in item 5396 exactly as stored,
  // with no extension removed.
  if (ComIsOwnFileName(pdev) != 0) return Text(pdev, 5396, out, capacity);
  const WCHAR* name = pdev->job.names.documentName;
  std::size_t n = WideLength(name, kJobDocumentNameChars);
  // Searching from the end removes just the last extension: "report.final.doc" gives
  // "report.final". A name whose only dot comes first, such as ".hidden", gives an empty text,
  // still with the answer 1.
  for (std::size_t i = n; i > 0; --i) {
    if (name[i - 1] == u'.') {
      n = i - 1;
      break;
    }
  }
  CopyCut(name, n, out, capacity);
  return 1;
}

LONG ComGetOverwriteMode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4623)); }
LONG ComGetSaveFileType(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4624)); }

// Both conditions are needed: item 4616 must be on and item 437 must be neither 0 nor 4. Those two
// values are also the ones ComGetItem437Class sets apart.
LONG ComIsMarginSwap(const RmPdev* pdev) {
  const DWORD binding = ComReadItem(pdev, 437);
  return ComIsPjlMode(pdev) != 0 && binding != 0 && binding != 4 ? 1 : 0;
}

LONG ComGetModelCode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 4625)); }

// Fills four texts from one of two item sets, or from the block stored for the printer. The answer
// is 1 when filled, 0 when switched off or called with bad arguments, and -1 when the stored block
// cannot be had.
int ComGetUserDetailTexts(const RmPdev* pdev, WCHAR* text1, WCHAR* text2, WCHAR* text3,
                          WCHAR* text4, int capacity) {
  WCHAR* texts[4] = {text1, text2, text3, text4};
  // Clearing comes before the checks, so the buffers that were passed hold empty texts on each
  // early return.
  for (WCHAR* t : texts) Clear(t, capacity);
  for (WCHAR* t : texts) {
    if (t == nullptr) return 0;
  }
  if (capacity <= 0 || pdev == nullptr || ComReadItem(pdev, 4644) == 0) return 0;
  // Item 4645 picks the set, and the choice holds for the item ids used below.
  const bool set1 = ComReadItem(pdev, 4645) != 0;
  if (ComReadItem(pdev, set1 ? 4657 : 4656) != 0) {
    // The details are taken from the printer's stored device block.
    DddInstance* instance = CdddOpen(pdev->printer);
    if (instance == nullptr) return -1;
    DeviceSettingsBlock fresh{};
    const int built = PdBuildDeviceBlock(pdev->printer, &fresh, instance);
    // Closed before the result is looked at, so the instance is released on failure as well.
    CdddClose(instance);
    if (built == 0) return -1;
    // Pairs the job's own settings with the fresh device block, which is why ReadText is called
    // directly: Text would read the job's block.
    const Bases b{reinterpret_cast<const BYTE*>(&pdev->settings), fresh.bytes};
    // The second text has no source on this path and stays empty from the clearing above.
    ReadText(b, 4664, text1, capacity);
    ReadText(b, 4665, text3, capacity);
    ReadText(b, 4666, text4, capacity);
    return 1;
  }
  // Kind 0 takes the job's user name and kind 7 the stored text. Other kinds leave the first text
  // empty while the remaining three are still filled.
  const DWORD kind = ComReadItem(pdev, set1 ? 4648 : 4647);
  if (kind == 0) {
    WCHAR user[257] = {};
    LibGetJobUserName(256, user, 257);
    CopyCut(user, 256, text1, capacity);
  } else if (kind == 7) {
    Text(pdev, set1 ? 4650 : 4649, text1, capacity);
  }
  // The ids do not follow a regular step between the sets, so each pair is spelled out.
  Text(pdev, set1 ? 4636 : 4651, text2, capacity);
  Text(pdev, set1 ? 4653 : 4652, text3, capacity);
  Text(pdev, set1 ? 4655 : 4654, text4, capacity);
  return 1;
}

// ------------------------------------------------------- devmode values

LONG ComGetOutputPaper(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 262)); }

// Item 264 matters just above two pages: 8 pages give 2 when it is 3, and 3 otherwise.
LONG ComGetNupKind(const RmPdev* pdev) {
  const DWORD pages = ComReadItem(pdev, 295);
  if (pages < 2) return 0;
  if (pages == 2) return 1;
  return ComReadItem(pdev, 264) == 3 ? 2 : 3;
}

LONG ComGetItem437Class(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 437);
  if (v == 0) return 0;
  return v == 4 ? -1 : 1;
}

LONG ComGetScalingMethod(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 333)); }
LONG ComGetPaperListMode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 332)); }
LONG ComGetCopies(const RmPdev* pdev) { return ComReadItemSigned16(pdev, 12); }

LONG ComGetPaperLengthSetting(const RmPdev* pdev) {
  // Flag 1285 overrides the stored length, so a stored 2970 reads as 0 while the flag is set.
  return ComReadFlag(pdev, 1285) != 0 ? 0 : static_cast<LONG>(ComReadItem(pdev, 373));
}

// Item 413 carries both sides: 2 or 3 sets X, 1 or 3 sets Y. X answers 0 or 1 and Y answers 2 or
// 3, so a value of 2 gives X = 1 and Y = 2.
LONG ComGetOffsetSideX(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 413);
  return v == 2 || v == 3 ? 1 : 0;
}
LONG ComGetOffsetSideY(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 413);
  return v == 1 || v == 3 ? 3 : 2;
}

LONG ComIsCollate(const RmPdev* pdev) { return ComReadItem(pdev, 18) != 0 ? 1 : 0; }

// The numbering is not kept: 2 and 3 change places and 7 becomes 0. Class 6 takes all other
// values, including the 0 of an item that cannot be read.
LONG ComGetSourceClass(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 265)) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 2;
    case 7:
      return 0;
    case 257:
      return 4;
    case 268:
      return 5;
    default:
      return 6;
  }
}

LONG ComGetMediaTypeClass(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 388)) {
    case 31:
      return 1;
    case 5:
      return 2;
    case 6:
      return 3;
    default:
      return 0;
  }
}

LONG ComGetItem376Class(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 376);
  return v == 9 || v == 10 ? static_cast<LONG>(v) : 0;
}

LONG ComGetFoldKind(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 472);
  return v >= 1 && v <= 7 ? static_cast<LONG>(v) : 0;
}

LONG ComGetFinishProgram(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 331)); }

// Unlike ComGetFoldKind, the accepted values have gaps: 2, 4 and 6 answer 0.
LONG ComGetFoldKind2(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 473);
  return v == 1 || v == 3 || v == 5 || v == 7 || v == 8 ? static_cast<LONG>(v) : 0;
}

LONG ComGetFoldMargin(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 411)) {
    case 2:
      return 20;
    case 3:
      return 25;
    case 4:
      return 30;
    case 5:
      return 50;
    default:
      return 0;
  }
}

LONG ComGetFoldSize(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 412)) {
    case 1:
      return 205;
    case 2:
      return 210;
    default:
      // The default is a real size here, not 0, so an unreadable item also gives 215.
      return 215;
  }
}

LONG ComGetStackerClass2(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 474)) {
    case 1:
      return 20;
    case 2:
      return 21;
    case 4:
      return 1;
    case 5:
      return 2;
    default:
      return 0;
  }
}

// Two ranges are shifted differently: 1 to 3 become 20 to 22, and 4 to 14 become 1 to 11.
// ComGetStackerClass2 uses the same class numbers for its own, shorter item range.
LONG ComGetStackerClass(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 377);
  if (v >= 1 && v <= 3) return static_cast<LONG>(19 + v);
  if (v >= 4 && v <= 14) return static_cast<LONG>(v - 3);
  return 0;
}

LONG ComGetBalerClass(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 379);
  if (v == 2) return 1;
  return v == 1 ? 2 : 0;
}

LONG ComGetOutputTrayClass2(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 475);
  return v == 1 || v == 2 ? static_cast<LONG>(v) : 0;
}
LONG ComGetOutputTrayClass(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 381);
  return v == 1 || v == 2 ? static_cast<LONG>(v) : 0;
}

LONG ComGetItem285(const RmPdev* pdev) { return ComReadItemSigned16(pdev, 285); }
LONG ComGetItem356(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 356)); }
LONG ComGetItem355(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 355)); }
LONG ComGetItem458(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 458)); }
LONG ComGetItem442(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 442)); }
LONG ComGetItem443(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 443)); }
LONG ComGetItem444(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 444)); }
LONG ComGetItem459(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 459)); }

// Flag 1330 + n switches value item 445 + n. Chosen values are packed without gaps, so a position
// in the array does not tell which item it came from, and entries past the returned count are left
// untouched.
int ComGetSelectedValues(const RmPdev* pdev, DWORD* values, int capacity) {
  if (values == nullptr || capacity <= 0) return 0;
  int count = 0;
  for (WORD n = 0; n < 9 && count < capacity; ++n) {
    if (ComReadFlag(pdev, static_cast<WORD>(1330 + n)) != 0)
      values[count++] = ComReadItem(pdev, static_cast<WORD>(445 + n));
  }
  return count;
}

int ComGetItems441_277_389_281(const RmPdev* pdev, LONG* item441, LONG* item277, LONG* item389,
                               LONG* item281) {
  // All four pointers are checked before the first write, so the outputs are filled together or
  // not at all.
  if (item441 == nullptr || item277 == nullptr || item389 == nullptr || item281 == nullptr)
    return 0;
  *item441 = static_cast<LONG>(ComReadItem(pdev, 441));
  *item277 = ComReadItemSigned16(pdev, 277);
  *item389 = static_cast<LONG>(ComReadItem(pdev, 389));
  *item281 = ComReadItemSigned16(pdev, 281);
  return 1;
}

LONG ComGetItem303Class(const RmPdev* pdev) {
  switch (ComReadItem(pdev, 303)) {
    case 257:
      return 0;
    case 769:
      return 1;
    case 259:
      return 2;
    default:
      return 3;
  }
}

LONG ComGetStampMode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 454)); }
LONG ComGetStampId(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 457)); }
LONG ComGetStampColour(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 455)); }
LONG ComGetStampDateForm(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 460)); }
LONG ComGetStampDelimiter(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 481)); }
LONG ComGetStamp2Mode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 467)); }
LONG ComGetStamp2Id(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 468)); }
LONG ComGetStamp2Colour(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 469)); }
LONG ComGetStamp2DateForm(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 471)); }
LONG ComGetStamp2Delimiter(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 482)); }
LONG ComGetItem463(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 463)); }

// Only 0 and 1 are told apart; a stored 2 or 7 gives 600 alike.
LONG ComGetOutputResolution(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 464);
  if (v == 0) return 0;
  return v == 1 ? 400 : 600;
}

LONG ComGetWicpClass(const RmPdev* pdev) {
  const DWORD v = ComReadItem(pdev, 465);
  return v <= 1 ? static_cast<LONG>(v) : 2;
}

LONG ComGetMismatchMode(const RmPdev* pdev) { return static_cast<LONG>(ComReadItem(pdev, 405)); }
LONG ComGetSecondOutput(const RmPdev* pdev) { return ComReadItemSigned16(pdev, 477); }

// -------------------------------------------------------- devmode flags

LONG ComIsItem1281(const RmPdev* pdev) { return ComReadFlag(pdev, 1281); }
LONG ComIsItem1283(const RmPdev* pdev) { return ComReadFlag(pdev, 1283); }
LONG ComIsLabelPart1(const RmPdev* pdev) { return ComReadFlag(pdev, 1299); }
LONG ComIsLabelPart2(const RmPdev* pdev) { return ComReadFlag(pdev, 1300); }
LONG ComIsLabelPart3(const RmPdev* pdev) { return ComReadFlag(pdev, 1301); }
LONG ComIsItem1302(const RmPdev* pdev) { return ComReadFlag(pdev, 1302); }
LONG ComIsPrintToFile(const RmPdev* pdev) { return ComReadFlag(pdev, 1303); }
LONG ComIsLabelPart4(const RmPdev* pdev) { return ComReadFlag(pdev, 1304); }
LONG ComIsPreviewMode(const RmPdev* pdev) { return ComReadFlag(pdev, 1307); }
LONG ComIsTopUnderMargin(const RmPdev* pdev) { return ComReadFlag(pdev, 1309); }
LONG ComIsImageOffset(const RmPdev* pdev) { return ComReadFlag(pdev, 1310); }
LONG ComIsItem1311(const RmPdev* pdev) { return ComReadFlag(pdev, 1311); }
LONG ComIsFinishCorner(const RmPdev* pdev) { return ComReadFlag(pdev, 1319); }
LONG ComIsFinishRotate(const RmPdev* pdev) { return ComReadFlag(pdev, 1320); }
LONG ComIsItem1322(const RmPdev* pdev) { return ComReadFlag(pdev, 1322); }
LONG ComIsPageFileMode(const RmPdev* pdev) { return ComReadFlag(pdev, 1326); }
LONG ComIsItem1328(const RmPdev* pdev) { return ComReadFlag(pdev, 1328); }
LONG ComIsStampLabel(const RmPdev* pdev) { return ComReadFlag(pdev, 1339); }
LONG ComIsColorSubMode(const RmPdev* pdev) { return ComReadFlag(pdev, 1340); }
LONG ComIsItem1341(const RmPdev* pdev) { return ComReadFlag(pdev, 1341); }
LONG ComIsPreviewSizeLimit(const RmPdev* pdev) { return ComReadFlag(pdev, 1342); }
LONG ComIsDebugTuning(const RmPdev* pdev) { return ComReadFlag(pdev, 1343); }
LONG ComIsStamp2Label(const RmPdev* pdev) { return ComReadFlag(pdev, 1344); }
LONG ComIsWord2764Bit1(const RmPdev* pdev) { return ComReadFlag(pdev, 1346); }

// --------------------------------------------------------- devmode texts

int ComGetHoldUserNameAlt(const RmPdev* pdev, WCHAR* out, int capacity) {
  // Cleared here because Text, which would empty the buffer itself, is not called unless item 334
  // is 1.
  Clear(out, capacity);
  return ComReadItem(pdev, 334) == 1 ? Text(pdev, 435, out, capacity) : 0;
}

int ComGetHoldUserName(const RmPdev* pdev, WCHAR* out, int capacity) {
  Clear(out, capacity);
  return ComReadItem(pdev, 334) == 1 ? Text(pdev, 461, out, capacity) : 0;
}

// Item 334 must be 1 for either text. The job name comes from item 347 or from the document name,
// as item 335 says, and is limited to 24 characters in both cases.
int ComGetHoldTexts(const RmPdev* pdev, WCHAR* codedKey, WCHAR* jobName, int capacity) {
  Clear(codedKey, capacity);
  Clear(jobName, capacity);
  if (codedKey == nullptr || jobName == nullptr || capacity <= 0) return 0;
  if (ComReadItem(pdev, 334) != 1) return 0;
  Text(pdev, 483, codedKey, capacity);
  constexpr std::size_t kHoldNameChars = 24;
  if (ComReadItem(pdev, 335) == 0) {
    // Room for 31 characters, more than the 24 kept, so the cut is made by CopyCut alone.
    WCHAR name[32] = {};
    Text(pdev, 347, name, 32);
    CopyCut(name, kHoldNameChars, jobName, capacity);
  } else {
    // pdev cannot be null here, since a null one reads item 334 as 0 and has already returned.
    CopyCut(pdev->job.names.documentName, kHoldNameChars, jobName, capacity);
  }
  return 1;
}

int ComGetLabelText(const RmPdev* pdev, WCHAR* out, int capacity) {
  return Text(pdev, 299, out, capacity);
}

// The answer is 0 even when the text was copied, so callers must look at the buffer and not at the
// result.
int ComGetStampLabelText(const RmPdev* pdev, WCHAR* out, int capacity) {
  Text(pdev, 456, out, capacity);
  return 0;
}
int ComGetStamp2LabelText(const RmPdev* pdev, WCHAR* out, int capacity) {
  Text(pdev, 470, out, capacity);
  return 0;
}

// ------------------------------------------------------------ converters

int ComToAnsi(const WCHAR* text, char* buffer, int bytes) {
  if (text == nullptr || buffer == nullptr || bytes <= 0) return 0;
  // Length -1 converts the terminator too, so the buffer must have room for it. A buffer that is
  // too small gives 0.
  return WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, bytes, nullptr, nullptr) > 0 ? 1 : 0;
}

// The destination comes first here, the reverse of ComToAnsi, and its size counts characters
// instead of bytes.
int ComToWide(WCHAR* buffer, const char* text, int chars) {
  if (text == nullptr || buffer == nullptr || chars <= 0) return 0;
  return MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, chars) > 0 ? 1 : 0;
}
