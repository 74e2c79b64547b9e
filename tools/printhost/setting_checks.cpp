#include "tools/printhost/setting_checks.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>

#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/lists/DdmItemList.h"
#include "platform/text/text.h"

namespace {

// The layout kind of a job (0 none, 1 poster, 2 booklet) and a poster's
// tile grid (tiles across in the high byte, down in the low byte), as the
// job's settings take them when the document starts.
constexpr WORD kItemLayoutKind = 321;
constexpr WORD kItemPosterTiles = 296;
constexpr long kLayoutPoster = 1;
constexpr long kLayoutKinds = 3;
constexpr long kPosterGrids[] = {0x202, 0x303, 0x404};

struct ListFree {
  void operator()(ItemValueList* list) const { DdmListFree(list); }
};
using OwnedList = std::unique_ptr<ItemValueList, ListFree>;

std::string item_number(WORD id) { return "setting item " + std::to_string(id); }

// A number item's value as the job's settings hold it; false for a text
// item or an item that cannot be read.
bool read_number(WORD id, void* settings, void* device, long* value) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(id, settings, device, &type, &size, &slot) != kItemOk || type == kItemTypeText ||
      type == kItemTypeStruct)
    return false;
  *value = DdmValueToInt(type, &slot);
  return true;
}

// A value slot of `type` read as the number it stands for: unsigned 32-bit
// values as such (0xFFFFFFFF is 4294967295, not -1).
long long slot_number(WORD type, const void* slot) {
  return type == kItemTypeU32 ? static_cast<long long>(DdmValueToUInt(type, slot))
                              : static_cast<long long>(DdmValueToInt(type, slot));
}

// The item's value list in the printer's data: whether it holds `value`
// (a range from its least to its most, or an enumeration), what it takes
// in words ("1 to 999", "1 (Black and White)" for each value of an
// enumeration) and the item's name. False when the data gives no list to
// check by.
bool list_check(HANDLE printer, DddInstance* instance, WORD id, void* settings, void* device,
                long long value, bool* held, std::string* takes, std::string* name) {
  OwnedList list(DdmCreateItemList(printer, instance, id, LibGetResourceModule(), 0, nullptr,
                                   settings, device));
  if (!list || list->kind == kItemListUncheckable || list->count <= 0 || list->entries == nullptr)
    return false;
  if (list->name != nullptr) *name = platform::utf16_to_utf8(list->name);
  auto number = [&](LONG i) { return slot_number(list->valueType, &list->entries[i].value); };
  if (list->kind == kItemListRange || list->kind == kItemListNamedRange) {
    if (list->count < 2) return false;
    *held = value >= number(0) && value <= number(1);
    *takes = std::to_string(number(0)) + " to " + std::to_string(number(1));
    return true;
  }
  std::vector<std::string> values;
  *held = false;
  for (LONG i = 0; i < list->count; ++i) {
    *held = *held || number(i) == value;
    std::string text = std::to_string(number(i));
    const WCHAR* shown = list->entries[i].name;
    const std::string label = shown != nullptr ? platform::utf16_to_utf8(shown) : "";
    if (!label.empty() && label != text) text += " (" + label + ")";
    values.push_back(text);
  }
  *takes = one_of(values);
  return true;
}

// The least and the most number a field of the stored `type` holds.
void type_limits(WORD type, long long* least, long long* most) {
  switch (type) {
    case kItemTypeI16:
      *least = INT16_MIN, *most = INT16_MAX;
      return;
    case kItemTypeU16:
      *least = 0, *most = UINT16_MAX;
      return;
    case kItemTypeByte:
      *least = 0, *most = UINT8_MAX;
      return;
    case kItemTypeU32:
      *least = 0, *most = UINT32_MAX;
      return;
    default:  // flag words, signed 32-bit numbers and structure members
      *least = INT32_MIN, *most = INT32_MAX;
      return;
  }
}

// Writes `value` into scratch copies of the settings and reads it back:
// whether the item's field holds it as it was given.
bool holds(WORD id, WORD as, long long value, const void* settings, const void* device) {
  std::vector<BYTE> scratch(static_cast<const BYTE*>(settings),
                            static_cast<const BYTE*>(settings) + kSettingsBufferSize);
  std::vector<BYTE> block(static_cast<const BYTE*>(device),
                          static_cast<const BYTE*>(device) + sizeof(DeviceSettingsBlock));
  const ULONGLONG slot = static_cast<ULONGLONG>(value);
  if (ItemSetValue(id, scratch.data(), block.data(), as, ItemTypeValueSize(as), &slot) != kItemOk)
    return false;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG back = 0;
  return ItemGetValue(id, scratch.data(), block.data(), &type, &size, &back) == kItemOk &&
         slot_number(type, &back) == value;
}

// Whether the item's field holds `value`, and the field's limits in words
// where it does not: "0 or 1" for a flag, "0 to 255" for a byte, and so on.
bool field_check(WORD id, long long value, const void* settings, const void* device,
                 std::string* takes) {
  WORD type = 0, presented = 0, area = 0;
  DWORD typeSize = 0, valueSize = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  // The lookup only reads the buffers.
  if (ItemLookup(id, &type, &presented, &typeSize, &valueSize, const_cast<void*>(settings),
                 const_cast<void*>(device), &address, &offset, &area) != kItemOk)
    return false;
  const WORD as = presented != 0 ? presented : type;
  long long least = 0, most = 0;
  type_limits(type, &least, &most);
  // A flag of one bit holds 0 and 1 alone.
  const bool bit = type == kItemTypeFlag && !holds(id, as, 2, settings, device);
  if (bit) least = 0, most = 1;
  if (value >= least && value <= most && holds(id, as, value, settings, device)) return true;
  *takes = bit ? "0 or 1"
               : std::to_string(least) + " to " + std::to_string(most) +
                     (value >= least && value <= most ? " in the values its field holds" : "");
  return false;
}

// Whether the item's descriptor has a check of its own (item 12: the
// model's most copies), which answers for it.
bool own_check(WORD id) {
  const SettingDescriptor* descriptor = DdmFindDescriptor(id);
  return descriptor != nullptr && descriptor->ops != nullptr &&
         (descriptor->ops->flags & kDdmOpsCheck) != 0 && descriptor->ops->routine != nullptr;
}

// The combinations the job's settings take: a layout kind of the three,
// and a poster with one of the tile grids.
bool check_layout(void* settings, void* device, std::string* error) {
  long kind = 0, tiles = 0;
  if (!read_number(kItemLayoutKind, settings, device, &kind)) return true;
  if (kind < 0 || kind >= kLayoutKinds) {
    *error = item_number(kItemLayoutKind) +
             " (the page layout) takes 0 (none), 1 (poster) or 2 (booklet); not " +
             std::to_string(kind);
    return false;
  }
  if (kind != kLayoutPoster) return true;
  read_number(kItemPosterTiles, settings, device, &tiles);
  for (long grid : kPosterGrids)
    if (tiles == grid) return true;
  *error = item_number(kItemLayoutKind) + " = 1 (a poster) takes its tile grid in " +
           item_number(kItemPosterTiles) +
           ": 0x202, 0x303 or 0x404 (2, 3 or 4 tiles across and down); item 296 is " +
           std::to_string(tiles);
  return false;
}

}  // namespace

bool parse_setting_number(const std::string& text, long long* out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  int base = 10;
  if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  // Digits alone from here: from_chars takes no sign or prefix of its own.
  if (at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at]))) return false;
  unsigned long long magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, code] = std::from_chars(text.data() + at, end, magnitude, base);
  if (code != std::errc() || stop != end) return false;
  constexpr unsigned long long kMost = static_cast<unsigned long long>(LLONG_MAX);
  if (magnitude > kMost + (negative ? 1 : 0)) return false;
  *out = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return true;
}

bool check_setting_number(HANDLE printer, DddInstance* instance, WORD id, long long value,
                          const std::string& written, void* settings, void* device,
                          std::string* error) {
  std::string takes, name;
  bool held = true;
  const bool listed =
      instance != nullptr &&
      list_check(printer, instance, id, settings, device, value, &held, &takes, &name);
  const std::string item = item_number(id) + (name.empty() ? "" : " (" + name + ")");
  std::string field;
  if (!field_check(id, value, settings, device, &field)) {
    // The printer's list says what the item takes, where it has one.
    *error = item + " takes " + (listed ? takes + " on this printer" : field) + "; not " + written;
    return false;
  }
  if (!listed || held) return true;
  *error = item + " takes " + takes + " on this printer; not " + written;
  return false;
}

bool check_private_settings(DddInstance* instance, const std::vector<PrivateSetting>& sets,
                            void* settings, void* device, std::string* error) {
  bool layout_given = false;
  for (const PrivateSetting& set : sets) {
    if (!set.checked) continue;
    layout_given = layout_given || set.id == kItemLayoutKind || set.id == kItemPosterTiles;
    if (!own_check(set.id) ||
        DdmValidateItem(instance, set.id, settings, device, kDdmModeCheck) != 0)
      continue;
    *error = item_number(set.id) + " does not take " + set.value + " on this printer";
    return false;
  }
  return !layout_given || check_layout(settings, device, error);
}

std::string one_of(const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + values[i];
  return text;
}

bool printer_of_a_model(HANDLE printer) {
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) return false;
  CdddClose(instance);
  return true;
}

long printer_most_copies(HANDLE printer) {
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) return 0;
  const long most = CdddGetMaxCopies(instance);
  CdddClose(instance);
  return most;
}
