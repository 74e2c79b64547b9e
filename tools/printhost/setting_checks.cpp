#include "tools/printhost/setting_checks.h"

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

// "a, b or c".
std::string one_of(const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + values[i];
  return text;
}

// The item's value list in the printer's data: whether it holds `value`
// (a range from its least to its most, or an enumeration), what it takes
// in words ("1 to 999", "1 (Black and White)" for each value of an
// enumeration) and the item's name. False when the data gives no list to
// check by.
bool list_check(HANDLE printer, DddInstance* instance, WORD id, void* settings, void* device,
                long value, bool* held, std::string* takes, std::string* name) {
  OwnedList list(DdmCreateItemList(printer, instance, id, LibGetResourceModule(), 0, nullptr,
                                   settings, device));
  if (!list || list->kind == kItemListUncheckable || list->count <= 0 || list->entries == nullptr)
    return false;
  if (list->name != nullptr) *name = platform::utf16_to_utf8(list->name);
  auto number = [&](LONG i) {
    return long(DdmValueToInt(list->valueType, &list->entries[i].value));
  };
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

bool check_private_settings(HANDLE printer, DddInstance* instance,
                            const std::vector<PrivateSetting>& sets, void* settings, void* device,
                            std::string* error) {
  bool layout_given = false;
  for (const PrivateSetting& set : sets) {
    if (!set.checked) continue;
    layout_given = layout_given || set.id == kItemLayoutKind || set.id == kItemPosterTiles;
    long value = 0;
    // Texts (names, folders) are the job's own; numbers have their limits.
    if (!read_number(set.id, settings, device, &value)) continue;
    bool held = true;
    std::string takes, name;
    const bool listed =
        list_check(printer, instance, set.id, settings, device, value, &held, &takes, &name);
    if (own_check(set.id))
      held = DdmValidateItem(instance, set.id, settings, device, kDdmModeCheck) != 0;
    else if (!listed)
      continue;
    if (held) continue;
    *error = item_number(set.id) + (name.empty() ? "" : " (" + name + ")") +
             (takes.empty() ? " does not take " + set.value
                            : " takes " + takes + " on this printer; not " + set.value);
    return false;
  }
  return !layout_given || check_layout(settings, device, error);
}

long printer_most_copies(HANDLE printer) {
  DddInstance* instance = CdddOpen(printer);
  if (instance == nullptr) return 0;
  const long most = CdddGetMaxCopies(instance);
  CdddClose(instance);
  return most;
}
