// The rest of the user interface's list operations beside those the settings
// core uses (driver/settings/store/UiComList.h): searching by key and
// subkey, removing, positions and destroying. These lists never own their
// data: removing a node or destroying the list frees nodes only (the fax
// record's list, whose data blocks are freed with it, goes through
// UiComListFree). New nodes go to the front; position n counts from the
// oldest node (n = 0).
#pragma once

#include "driver/settings/store/UiComList.h"
#include "platform/win/win_types.h"

// A subkey that matches any subkey in a search.
inline constexpr ULONGLONG kUiAnySubkey = 0xFFFF;

// The first node, from the newest, with the key and subkey, and in
// `previous` the node before it (null for the newest); null when none or for
// a null list. `previous` may be null.
UiComListNode* UiComListFind(const UiComList* list, ULONGLONG key, ULONGLONG subkey,
                             UiComListNode** previous);
// The data of that node; null when none.
void* UiComListFindData(const UiComList* list, ULONGLONG key, ULONGLONG subkey);
// Removes that node (its data stays the caller's): 1, or 0 when none.
int UiComListRemove(UiComList* list, ULONGLONG key, ULONGLONG subkey);
// Frees the nodes and the list, not the data, and clears the pointer.
void UiComListDestroy(UiComList** list);

// The data at position n; null outside 0 .. count - 1.
void* UiComListGetAt(const UiComList* list, int n);
// Removes the node at position n: 1, or 0 outside 0 .. count - 1.
int UiComListRemoveAt(UiComList* list, int n);
// A new node that takes position n; the nodes from n on move up by one. 1;
// 0 for a position outside 0 .. count - 1, null data or short memory.
int UiComListInsertAt(UiComList* list, int n, ULONGLONG key, ULONGLONG subkey, void* data);
