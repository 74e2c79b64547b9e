// Value lists of setting items for the user interface: the display name and
// kind of an item and, for each value, the value, its display name and the
// icon made from its picture. Values come from the driver data file or from
// the item's descriptor routine; paper lists carry the sizes of the custom
// paper slots in their names.
#pragma once

#include "driver/settings/defaults/DdmDescriptors.h"
#include "platform/win/win_types.h"

struct DddInstance;
struct ResModule;
struct StampNameSet;
struct DdmIcon;
struct DdmPalette;

// Resource strings of the lists.
inline constexpr UINT kDdmStringNoStamp = 426;
inline constexpr UINT kDdmStringCustomSize = 703;  // "%s" width, "%s" length in millimetres

// A new list of the item's values, or none (no descriptor, no printer, or
// any step that fails: nothing half-built is handed out). `count` and
// `texts` serve items 305 and 358; the settings and device block the names
// of the custom papers. Free it with DdmListFree.
ItemValueList* DdmCreateItemList(HANDLE printer, DddInstance* instance, WORD item,
                                 const ResModule* module, WORD count, const WCHAR* const* texts,
                                 void* settings, void* deviceBlock);

// Sets the list's item id, kind, entry count and display name. 1 or 0.
int DdmFillListHeader(DddInstance* instance, WORD item, const ResModule* module,
                      ItemValueList* list, const SettingDescriptor* descriptor, WORD count,
                      const StampNameSet* stamps);
// Allocates and fills the entries. 1 or 0.
int DdmFillListEntries(DddInstance* instance, WORD item, ItemValueList* list,
                       const ResModule* module, const SettingDescriptor* descriptor,
                       const WCHAR* const* texts, const StampNameSet* stamps, void* settings,
                       void* deviceBlock);
// Renames the entries of custom paper slots (at most ten) to the slot's
// stored name and its size. 1 or 0.
int DdmNameCustomPaperEntries(const ResModule* module, WORD valueType, ItemValueList* list,
                              void* settings, void* deviceBlock);

// 1, or 0 for no list.
int DdmListFree(ItemValueList* list);
// Entry n (0-based), or none.
ItemValueEntry* DdmListGetEntry(const ItemValueList* list, LONG n);
const WCHAR* DdmListGetEntryName(const ItemValueList* list, LONG n);
DdmIcon* DdmListGetEntryIcon(const ItemValueList* list, LONG n);
DdmPalette* DdmListGetEntryPalette(const ItemValueList* list, LONG n);
