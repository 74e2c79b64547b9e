/*
 * Reads and writes numbered setting items in place inside two caller-owned blocks, the settings
 * buffer and the device block. ItemLookup turns a number into a type and an address through the
 * catalogue; ItemGetValue and ItemSetValue build on it, with special handling for flag bits,
 * packed bytes, the resolution pair, texts and structures, and a plain copy for the rest. Some
 * writes reach further: a font escapement also sets the orientation, and items 267, 320 and 341
 * also write a position code. The remaining routines wrap these two or decide from other items
 * whether a value is available.
 */
#include "driver/settings/items/Item.h"

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/settings/items/PositionMap.h"
#include "driver/settings/items/SettingItemRuns.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/win/win_records.h"

// Narrow fields are copied into the low bytes of wider slots, which gives the right number in this
// byte order alone.
static_assert(std::endian::native == std::endian::little,
              "the settings records are little-endian and read in place");

namespace {

// Items the read and write treat apart from the plain copy.
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemResolutionPair = 14;
constexpr WORD kItemHeaderFont = 304;
constexpr WORD kItemHeaderEscapement = 311;
constexpr WORD kItemStampFont = 357;
constexpr WORD kItemStampEscapement = 364;
// These twelve items take bytes 0, 1 and 2 of a word in turn: 392 has byte 0, 394 byte 2, and 395
// byte 0 again.
constexpr WORD kItemPackedFirst = 392;
constexpr WORD kItemPackedLast = 403;
constexpr WORD kItemPosition267 = 267;
constexpr WORD kItemPositionCode325 = 325;
constexpr WORD kItemPosition320 = 320;
constexpr WORD kItemPositionCode326 = 326;
constexpr WORD kItemPosition341 = 341;
constexpr WORD kItemPositionCode344 = 344;
constexpr WORD kItemPagesPerSheet = 295;
// This flag is handed out and taken in as the opposite of its stored bit.
constexpr WORD kItemInvertedFlag = 1284;
// The 96 items up to 1376 cover three 32-bit words with one bit each; new words start at 1313 and
// 1345.
constexpr WORD kItemDevmodeFlagFirst = 1281;
constexpr WORD kItemDevmodeFlagLast = 1376;
// Thirty-two items for the bits of one word in the device block.
constexpr WORD kItemDeviceFlagFirst = 4097;
constexpr WORD kItemDeviceFlagLast = 4128;
// These ten flags sit in a 16-bit word, so they must be read and written as 16 bits to leave the
// neighbouring bytes alone.
constexpr WORD kItemDeviceFlag16First = 4667;
constexpr WORD kItemDeviceFlag16Last = 4676;

// Fields the computed items use, in the devmode.
constexpr std::size_t kPrintQualityOffset = offsetof(DEVMODEW, dmPrintQuality);
constexpr std::size_t kYResolutionOffset = offsetof(DEVMODEW, dmYResolution);
constexpr std::size_t kLogFontEscapement = 8;    // lfEscapement inside a LOGFONTW
constexpr std::size_t kLogFontOrientation = 12;  // lfOrientation inside a LOGFONTW
constexpr std::size_t kLogFontSize = 92;
constexpr std::size_t kHeaderFontOffset = 1108;
constexpr std::size_t kStampFontOffset = 1652;
constexpr std::size_t kHeaderOrientationOffset = kHeaderFontOffset + kLogFontOrientation;
constexpr std::size_t kStampOrientationOffset = kStampFontOffset + kLogFontOrientation;

// The catalogue places these items where the code above expects them.
static_assert(item_catalogue::FindRunRow(kItemResolutionPair).row.offset == kPrintQualityOffset);
// Items 20 and 21 are the two fields that item 14 joins into one value, so a write through either
// route shows in the other.
static_assert(item_catalogue::FindRunRow(20).row.offset == kPrintQualityOffset);
static_assert(item_catalogue::FindRunRow(21).row.offset == kYResolutionOffset);
static_assert(item_catalogue::FindRunRow(kItemHeaderFont).row.offset == kHeaderFontOffset);
static_assert(item_catalogue::FindRunRow(kItemHeaderFont).row.size == kLogFontSize);
static_assert(item_catalogue::FindRunRow(kItemStampFont).row.offset == kStampFontOffset);
static_assert(item_catalogue::FindRunRow(kItemStampFont).row.size == kLogFontSize);
static_assert(item_catalogue::FindRunRow(kItemHeaderEscapement).row.offset ==
              kHeaderFontOffset + kLogFontEscapement);
// Item 310 is the header font's orientation, which a write of item 311 also sets.
static_assert(item_catalogue::FindRunRow(310).row.offset == kHeaderOrientationOffset);
static_assert(item_catalogue::FindRunRow(kItemStampEscapement).row.offset ==
              kStampFontOffset + kLogFontEscapement);
static_assert(item_catalogue::FindRunRow(363).row.offset == kStampOrientationOffset);
static_assert(item_catalogue::FindRunRow(kItemOrientation).row.offset ==
              offsetof(DEVMODEW, dmOrientation));

// Devmode flag words and their own items.
static_assert(item_catalogue::FindRunRow(1281).row.offset == 288 &&
              item_catalogue::FindRunRow(260).row.offset == 288);
// A flag word can also be reached whole, as with item 261 for this one, so a write to that item
// changes 32 flag items at once.
static_assert(item_catalogue::FindRunRow(1313).row.offset == 292 &&
              item_catalogue::FindRunRow(261).row.offset == 292);
static_assert(item_catalogue::FindRunRow(1345).row.offset == 2760 &&
              item_catalogue::FindRunRow(462).row.offset == 2760);
static_assert(item_catalogue::FindRunRow(4097).row.offset == 8 &&
              item_catalogue::FindRunRow(4676).row.offset == 1236);

// Fields are reached as byte offsets into a raw block, so they are copied instead of cast, which
// sets no demand on alignment.
DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
WORD Load16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }
void Store16(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }

bool IsFlagWordItem(WORD id) {
  return (id >= kItemDevmodeFlagFirst && id <= kItemDevmodeFlagLast) ||
         (id >= kItemDeviceFlagFirst && id <= kItemDeviceFlagLast);
}
bool IsFlag16Item(WORD id) { return id >= kItemDeviceFlag16First && id <= kItemDeviceFlag16Last; }
bool IsPackedItem(WORD id) { return id >= kItemPackedFirst && id <= kItemPackedLast; }

// The byte of its packed word an item 392-403 owns (0, 1 or 2).
unsigned PackedByte(WORD id) { return (id - kItemPackedFirst) % 3; }

// Bits 0-9 of the 16-bit device flag word.
constexpr struct {
  WORD id;
  WORD mask;
} kFlag16Masks[] = {
    {4667, 0x0001}, {4668, 0x0002}, {4669, 0x0004}, {4670, 0x0008}, {4671, 0x0010},
    {4672, 0x0020}, {4673, 0x0040}, {4674, 0x0080}, {4675, 0x0100}, {4676, 0x0200},
};

// The 0 for an unknown item would read as a clear flag and write nothing, so callers test
// IsFlag16Item first.
WORD Flag16Mask(WORD id) {
  for (const auto& m : kFlag16Masks) {
    if (m.id == id) return m.mask;
  }
  return 0;
}

// Code units of the text in a field of `capacity` bytes before its
// terminator; false when the field holds no terminator.
bool FieldTextUnits(const BYTE* field, std::size_t capacity, std::size_t* units) {
  // Counts whole code units, so an odd last byte is ignored. The scan stays within `capacity`,
  // which lets it serve stored fields and incoming texts alike.
  const std::size_t maxUnits = capacity / sizeof(WCHAR);
  for (std::size_t i = 0; i < maxUnits; ++i) {
    WCHAR c;
    std::memcpy(&c, field + i * sizeof(WCHAR), sizeof c);
    if (c == 0) {
      *units = i;
      return true;
    }
  }
  return false;
}

// Holds one lookup result. `typeSize` is the width that belongs to the type, while `size` is the
// field's size from the catalogue, which for a text is its capacity.
struct Found {
  WORD type = 0;
  WORD presentedType = 0;
  DWORD typeSize = 0;
  DWORD size = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  WORD area = 0;
};

WORD Find(WORD id, void* settings, void* deviceBlock, Found* f) {
  return ItemLookup(id, &f->type, &f->presentedType, &f->typeSize, &f->size, settings, deviceBlock,
                    &f->address, &f->offset, &f->area);
}

// Reads a numeric item into a 64-bit slot (false when it cannot be read).
bool ReadNumber(WORD id, void* settings, void* deviceBlock, ULONGLONG* out) {
  // The number arrives zero-extended, and `*out` keeps its old value when the read fails.
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  const WORD code = ItemGetValue(id, settings, deviceBlock, &type, &size, &slot);
  if (code != kItemOk) return false;
  *out = slot;
  return true;
}

// Writes the position code that follows item 320 or 341.
WORD WritePositionFollower(WORD id, WORD value, void* settings, void* deviceBlock) {
  // The code depends on the pages per sheet and the orientation as well as on the new value, and
  // both are read as they stand now. A later write to item 295 or 7 does not come through here, so
  // it leaves the stored code alone.
  ULONGLONG pages = 0;
  if (!ReadNumber(kItemPagesPerSheet, settings, deviceBlock, &pages)) return kItemFailed;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG orientation = 0;
  const WORD code =
      ItemGetValue(kItemOrientation, settings, deviceBlock, &type, &size, &orientation);
  // Here the reason of the failed read is passed on, while the pages read above answers
  // kItemFailed for any failure.
  if (code != kItemOk) return code;
  const PositionQuery query{static_cast<WORD>(orientation), static_cast<WORD>(pages), value, 0};
  WORD position = 0;
  if (MapPositionByOrientation(id, &query, &position) != 0) return kItemFailed;
  const WORD follower = id == kItemPosition320 ? kItemPositionCode326 : kItemPositionCode344;
  // This call back into ItemSetValue goes no deeper, since items 326 and 344 have no follower of
  // their own.
  return ItemSetValue(follower, settings, deviceBlock, kItemTypeU16, sizeof position, &position);
}

}  // namespace

BOOL ItemGetTypeSize(WORD /*id*/, WORD type, DWORD* size) {
  const DWORD s = ItemTypeValueSize(type);
  // A type without a size counts as a failure, which makes ItemLookup refuse an item of such a
  // type.
  if (s == 0 || size == nullptr) return FALSE;
  *size = s;
  return TRUE;
}

BOOL ItemGetFlagMask(WORD id, DWORD* mask) {
  if (mask == nullptr) return FALSE;
  // Gives the bit within a word; the catalogue offset selects the word. Item 1284 gives 1 << 3 =
  // 8, and item 1313, the first of the second word, gives 1 again.
  if (id >= kItemDevmodeFlagFirst && id <= kItemDevmodeFlagLast) {
    *mask = DWORD{1} << ((id - kItemDevmodeFlagFirst) % 32);
    return TRUE;
  }
  // Item 4097 gives bit 0 and item 4128 bit 31.
  if (id >= kItemDeviceFlagFirst && id <= kItemDeviceFlagLast) {
    *mask = DWORD{1} << (id - kItemDeviceFlagFirst);
    return TRUE;
  }
  // The 16-bit flags 4667 to 4676 end up here too, because they take their masks from Flag16Mask.
  return FALSE;
}

// The outputs are filled after the last check, so a failed lookup leaves them untouched. An item
// outside the known ranges answers kItemNoRange, and a gap inside a range kItemFailed.
WORD ItemLookup(WORD id, WORD* type, WORD* presentedType, DWORD* typeSize, DWORD* size,
                void* settings, void* deviceBlock, BYTE** address, ULONGLONG* offset, WORD* area) {
  const SettingItemRange* range = ItemFindRange(id);
  // A range whose first row has item number 0 counts as empty.
  if (range == nullptr || range->items == nullptr || range->items->id == 0) return kItemNoRange;
  const SettingItemDef* row = ItemFindRow(range, id);
  if (row == nullptr) return kItemFailed;
  if (type == nullptr || presentedType == nullptr || typeSize == nullptr || size == nullptr ||
      address == nullptr || offset == nullptr || area == nullptr) {
    return kItemFailed;
  }
  BYTE* base = nullptr;
  switch (range->area) {
    case kItemAreaDevmode:
      base = static_cast<BYTE*>(settings);
      break;
    case kItemAreaNonDevice:
      // This area follows the driver devmode in the same buffer, so the settings buffer must reach
      // beyond kDriverDevmodeSize. Null is tested first because null plus an offset would slip
      // past the check below.
      base = settings ? static_cast<BYTE*>(settings) + kDriverDevmodeSize : nullptr;
      break;
    case kItemAreaDevice:
      base = static_cast<BYTE*>(deviceBlock);
      break;
    default:
      break;
  }
  // Catches a missing buffer as well as an unknown area. Just the buffer that holds the item is
  // needed, so a settings item can be read without a device block.
  if (base == nullptr) return kItemFailed;
  DWORD valueSize = 0;
  if (!ItemGetTypeSize(id, row->type, &valueSize)) return kItemFailed;
  *type = row->type;
  *presentedType = row->presentedType;
  *typeSize = valueSize;
  *size = row->size;
  *address = base + row->offset;
  *offset = row->offset;
  *area = range->area;
  return kItemOk;
}

// `value` must have room for 8 bytes whatever the item's type, because a whole slot is written;
// `size` tells how large the value itself is.
WORD ItemGetValue(WORD id, void* settings, void* deviceBlock, WORD* type, DWORD* size,
                  void* value) {
  Found f;
  const WORD code = Find(id, settings, deviceBlock, &f);
  if (code != kItemOk) return code;
  if (type == nullptr || size == nullptr || value == nullptr) return kItemFailed;
  // Null when the caller passes a device block alone; it is used below just for items 14 and 311,
  // whose fields lie in the settings.
  const BYTE* dm = static_cast<const BYTE*>(settings);
  // The header escapement counts as readable while it equals the font's orientation. ItemSetValue
  // keeps the two equal for item 311, but a write of item 310 alone can part them.
  if (id == kItemHeaderEscapement && Load32(dm + kHeaderFontOffset + kLogFontEscapement) !=
                                         Load32(dm + kHeaderOrientationOffset)) {
    return kItemFailed;
  }

  const WORD outType = f.presentedType != 0 ? f.presentedType : f.type;
  DWORD outSize = ItemTypeValueSize(outType);
  ULONGLONG slot = 0;
  if (id == kItemResolutionPair) {
    const auto quality = static_cast<std::int16_t>(Load16(dm + kPrintQualityOffset));
    const auto yres = static_cast<std::int16_t>(Load16(dm + kYResolutionOffset));
    // Print quality goes into the upper half and the Y resolution into the lower: 600 and 1200
    // give 0x025804B0.
    slot = static_cast<DWORD>((static_cast<DWORD>(static_cast<std::int32_t>(quality)) << 16) +
                              static_cast<DWORD>(static_cast<std::int32_t>(yres)));
  } else if (IsPackedItem(id)) {
    // The byte stays in its place instead of moving down to bit 0: with the word 0x00332211 item
    // 393 reads as 0x2200. ItemSetValue expects the same form.
    slot = Load32(f.address) & (DWORD{0xFF} << (8 * PackedByte(id)));
  } else if (IsFlagWordItem(id)) {
    DWORD mask = 0;
    if (!ItemGetFlagMask(id, &mask)) return kItemFailed;
    const bool set = (Load32(f.address) & mask) != 0;
    // Flags read as 0 or 1 whatever their bit position; item 1284 reads as 1 while its bit is
    // clear.
    slot = id == kItemInvertedFlag ? !set : set;
  } else if (IsFlag16Item(id)) {
    slot = (Load16(f.address) & Flag16Mask(id)) != 0;
  } else if (f.type == kItemTypeText) {
    std::size_t units = 0;
    // A field without a terminator would send readers past its end.
    if (!FieldTextUnits(f.address, f.size, &units)) return kItemFailed;
    // The size reported is that of the text in use with its terminator, not the field's capacity:
    // "abc" gives 8.
    outSize = static_cast<DWORD>((units + 1) * sizeof(WCHAR));
    // The slot points into the caller's buffer, so the text changes with later writes and lasts as
    // long as the buffer.
    slot = reinterpret_cast<std::uintptr_t>(f.address);
  } else if (f.type == kItemTypeStruct) {
    outSize = f.size;
    slot = reinterpret_cast<std::uintptr_t>(f.address);
  } else {
    // The slot was zeroed, so signed values come out zero-extended: a 16-bit -1 reads as 0xFFFF,
    // and the caller must extend it by its type.
    std::memcpy(&slot, f.address, f.typeSize);
  }
  // The outputs are set at the very end, so a failed read leaves the caller's variables as they
  // were.
  std::memcpy(value, &slot, sizeof slot);
  *type = outType;
  *size = outSize;
  return kItemOk;
}

// Accepts a value in the item's stored type or in its presented type and checks the size against
// the one used. A text or structure arrives as a slot holding a pointer, and its contents are
// copied into the field.
WORD ItemSetValue(WORD id, void* settings, void* deviceBlock, WORD type, DWORD size,
                  const void* value) {
  if (value == nullptr) return kItemFailed;
  Found f;
  const WORD code = Find(id, settings, deviceBlock, &f);
  if (code != kItemOk) return code;

  const bool flagWord = IsFlagWordItem(id);
  // For these flags the declared size is replaced, so the 2 bytes that ItemSetInt declares for a
  // flag pass the size check below.
  if (flagWord && f.presentedType == 0) size = 4;
  DWORD expected = 0;
  if (type == f.type) {
    expected = f.typeSize;
  } else if (f.presentedType != 0 && type == f.presentedType) {
    expected = ItemTypeValueSize(f.presentedType);
  } else {
    return kItemWrongType;
  }

  // Text: the string with its terminator must fit the field and the
  // declared size; the scan never reads past either.
  if (type == kItemTypeText) {
    const WCHAR* text = nullptr;
    std::memcpy(&text, value, sizeof text);
    if (text == nullptr) return kItemFailed;
    // An oversized declaration is refused even when the text itself is short; callers without a
    // real size should pass the field's capacity, as ItemSetInt does.
    if (f.presentedType == 0 && size > f.size) return kItemTooLong;
    std::size_t units = 0;
    // The terminator must lie within the smaller of the two sizes, so a field of 64 bytes takes at
    // most 31 characters.
    const std::size_t limit = size < f.size ? size : f.size;
    if (!FieldTextUnits(reinterpret_cast<const BYTE*>(text), limit, &units)) return kItemTooLong;
    // Bytes behind the new terminator keep their old contents, so the field must be read as a
    // terminated text and not compared as a block.
    std::memcpy(f.address, text, (units + 1) * sizeof(WCHAR));
    return kItemOk;
  }
  // Structure: the whole field is copied, so the caller must hand over a
  // whole structure.
  if (type == kItemTypeStruct) {
    const void* structure = nullptr;
    std::memcpy(&structure, value, sizeof structure);
    if (structure == nullptr) return kItemFailed;
    if (size != f.size) return kItemTooLong;
    std::memcpy(f.address, structure, f.size);
    return kItemOk;
  }
  if (size != expected) return kItemWrongSize;

  // The value, zero-extended; flag writes look at its first byte only.
  ULONGLONG v = 0;
  // Since one byte is taken for a flag, a value of 0x100 counts as 0 and clears it.
  std::memcpy(&v, value, flagWord ? 1 : size);
  const DWORD v32 = static_cast<DWORD>(v);

  if (id == kItemResolutionPair) {
    BYTE* dm = static_cast<BYTE*>(settings);
    // Undoes the packing of the read: 0x025804B0 stores 600 here and 1200 in the next field.
    Store16(dm + kPrintQualityOffset, static_cast<WORD>(v32 >> 16));
    Store16(dm + kYResolutionOffset, static_cast<WORD>(v32 & 0xFFFF));
  } else if (IsPackedItem(id)) {
    const DWORD mask = DWORD{0xFF} << (8 * PackedByte(id));
    // The new byte must already stand in its place within the value. For item 393 the value 0x2200
    // replaces byte 1, and bits outside the mask are dropped.
    Store32(f.address, (Load32(f.address) & ~mask) | (v32 & mask));
  } else if (flagWord) {
    DWORD mask = 0;
    if (!ItemGetFlagMask(id, &mask)) return kItemFailed;
    const BYTE first = static_cast<BYTE>(v & 0xFF);
    // Item 1284 looks at bit 0 alone and turns it round: 1 clears the stored bit, while 0 and 2
    // both set it. For the other flags any non-zero first byte sets the bit.
    const bool set = id == kItemInvertedFlag ? (first & 1) == 0 : first != 0;
    const DWORD word = Load32(f.address);
    Store32(f.address, set ? (word | mask) : (word & ~mask));
  } else if (IsFlag16Item(id)) {
    const WORD mask = Flag16Mask(id);
    const WORD word = Load16(f.address);
    // The other bits of the word are written back as they were read; any non-zero value sets the
    // flag.
    Store16(f.address, v32 != 0 ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask));
    return kItemOk;
  } else {
    std::memcpy(f.address, &v, f.typeSize);
  }

  // Escapement and orientation of a font stay equal.
  BYTE* dm = static_cast<BYTE*>(settings);
  // Without this second store the next read of item 311 would find the two angles different and
  // fail.
  if (id == kItemHeaderEscapement) Store32(dm + kHeaderOrientationOffset, v32);
  if (id == kItemStampEscapement) Store32(dm + kStampOrientationOffset, v32);

  // The item itself is stored by now, so an error answer from the follower does not mean that the
  // buffer is unchanged.
  if (id == kItemPosition267) {
    WORD position = 0;
    if (MapItem267ToItem325(static_cast<WORD>(v), &position) != 0) return kItemFailed;
    // The follower is written through the normal path, with its own lookup and type check; item
    // 325 has no follower, so the recursion ends there.
    return ItemSetValue(kItemPositionCode325, settings, deviceBlock, kItemTypeU16, sizeof position,
                        &position);
  }
  if (id == kItemPosition320 || id == kItemPosition341) {
    return WritePositionFollower(id, static_cast<WORD>(v), settings, deviceBlock);
  }
  return kItemOk;
}

// Needs a settings buffer even for a device item. Failure answers 0, the same as an item that
// holds 0, so callers who must tell them apart should use ItemGetValue.
ULONG_PTR ItemGetInt(void* settings, void* deviceBlock, WORD id, WORD type) {
  if (settings == nullptr) return 0;
  DWORD expected = 0;
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeI32:
    case kItemTypeU32:
      expected = 4;
      break;
    case kItemTypeI16:
    case kItemTypeU16:
      expected = 2;
      break;
    case kItemTypeByte:
      expected = 1;
      break;
    case kItemTypeText:
      break;
    default:
      return 0;
  }
  WORD readType = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(id, settings, deviceBlock, &readType, &size, &slot) != kItemOk) return 0;
  // Sizes are compared, not types, so a signed 16-bit item can be asked for as unsigned. For a
  // text the answer is the pointer, and its length does not matter.
  if (type != kItemTypeText && size != expected) return 0;
  return static_cast<ULONG_PTR>(slot);
}

// Answers -1 without a settings buffer and otherwise an item code. The argument after `type` must
// be an unsigned int for the numeric types and a const WCHAR* for text, as va_arg cannot check it.
int ItemSetInt(void* settings, void* deviceBlock, WORD id, UINT type, ...) {
  if (settings == nullptr) return -1;
  ULONGLONG slot = 0;
  DWORD declared = 0;
  va_list args;
  va_start(args, type);
  switch (type) {
    case kItemTypeFlag:
    case kItemTypeI16:
    case kItemTypeU16:
      declared = 2;
      // Narrow arguments reach a variadic function widened to int, so they are fetched at that
      // width and then cut: 0x12345 becomes 0x2345.
      slot = static_cast<WORD>(va_arg(args, unsigned int));
      break;
    case kItemTypeI32:
    case kItemTypeU32:
      declared = 4;
      slot = static_cast<DWORD>(va_arg(args, unsigned int));
      break;
    case kItemTypeByte:
      declared = 1;
      slot = static_cast<BYTE>(va_arg(args, unsigned int));
      break;
    case kItemTypeText: {
      const WCHAR* text = va_arg(args, const WCHAR*);
      slot = reinterpret_cast<std::uintptr_t>(text);
      // A text pointer carries no size: declare the field's capacity, so the
      // write accepts every text that fits the field.
      const SettingItemDef* row = ItemFindRow(id);
      // An unknown item declares 0 bytes here; ItemSetValue then fails in its own lookup and
      // supplies the error code.
      declared = row != nullptr ? row->size : 0;
      break;
    }
    default:
      // This exit bypasses the common va_end below, and every va_start needs its match before the
      // function returns.
      va_end(args);
      return kItemFailed;
  }
  va_end(args);
  return ItemSetValue(id, settings, deviceBlock, static_cast<WORD>(type), declared, &slot);
}

// First picks a rule from the item number, then reads the items that rule depends on. Items
// without a rule are available even when no buffers are passed, since the function answers before
// reading anything.
WORD ItemCheckAvailable(WORD id, void* settings, void* deviceBlock) {
  enum Rule { kAlways, kColour, kColourNot270, kNot270, kIs270, kIs271 };
  Rule rule = kAlways;
  if ((id >= 273 && id <= 277) || (id >= 282 && id <= 290) || id == 1303 || id == 1304) {
    rule = kColour;
  } else if ((id >= 278 && id <= 281) || id == 291) {
    rule = kColourNot270;
  } else if ((id >= 392 && id <= 400) || id == 1306 || id == 1309 || id == 1317) {
    rule = kNot270;
  } else if (id == 1308 || id == 1311 || id == 1318) {
    rule = kIs270;
  } else if (id == 1307) {
    rule = kIs271;
  }
  if (rule == kAlways) return kItemAvailable;

  ULONGLONG v270 = 0;
  ULONGLONG v271 = 0;
  ULONGLONG v293 = 0;
  // Reading just what the rule needs keeps an unreadable item from blocking items that do not
  // depend on it.
  const bool needs270 = rule == kColourNot270 || rule == kNot270 || rule == kIs270;
  const bool needs293 = rule == kColour || rule == kColourNot270;
  if (needs270 && !ReadNumber(270, settings, deviceBlock, &v270)) return kItemUnreadable;
  if (needs293 && !ReadNumber(293, settings, deviceBlock, &v293)) return kItemUnreadable;
  if (rule == kIs271 && !ReadNumber(271, settings, deviceBlock, &v271)) return kItemUnreadable;

  // Values 2 and 4 of item 293 count as colour. With 293 at 2 and 270 at 1, item 273 is available,
  // but item 278 is switched off because its rule also wants 270 to differ from 1.
  const bool colour = v293 == 2 || v293 == 4;
  bool on = true;
  switch (rule) {
    case kColour:
      on = colour;
      break;
    case kColourNot270:
      on = colour && v270 != 1;
      break;
    case kNot270:
      on = v270 != 1;
      break;
    case kIs270:
      on = v270 == 1;
      break;
    case kIs271:
      on = v271 == 8;
      break;
    // This rule has already returned above; the case completes the switch over the enumeration.
    case kAlways:
      break;
  }
  return on ? kItemAvailable : kItemSwitchedOff;
}

// A switched-off item still answers kItemOk with its own type and size, so a zero value alone does
// not show that it is off. A failed read is reported before availability is looked at.
WORD ItemGetValueIfAvailable(WORD id, void* settings, void* deviceBlock, WORD* type, DWORD* size,
                             void* value) {
  if (type == nullptr || size == nullptr || value == nullptr) return kItemUnreadable;
  if (ItemGetValue(id, settings, deviceBlock, type, size, value) != kItemOk) {
    return kItemUnreadable;
  }
  const WORD available = ItemCheckAvailable(id, settings, deviceBlock);
  if (available == kItemUnreadable) return kItemUnreadable;
  // A switched-off item reads as zero (a null pointer for text).
  if (available == kItemSwitchedOff) std::memset(value, 0, sizeof(ULONGLONG));
  return kItemOk;
}

// The type argument is ignored; the item's own type decides. Failure answers 0xFFFFFFFF, which
// keeps it apart from the 0 of a switched-off item, unlike ItemGetInt, where failure is 0.
ULONG_PTR ItemGetIntIfAvailable(void* settings, void* deviceBlock, WORD id, WORD /*type*/) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValueIfAvailable(id, settings, deviceBlock, &type, &size, &slot) != kItemOk) {
    return 0xFFFFFFFF;
  }
  return static_cast<ULONG_PTR>(slot);
}
