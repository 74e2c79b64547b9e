/*
 * Searches, removes, inserts and destroys nodes of a singly linked list whose head is the newest
 * node. Key searches walk from the head and so meet the newest match first, while the positional
 * calls turn a number counted from the oldest node into a number of steps from the head. Removal
 * and insertion relink one place in the chain and keep `count` in step, because the position
 * arithmetic relies on it.
 */
#include "driver/ui/UiComLists.h"

#include "driver/settings/base/PsMem.h"

namespace {

// The node keeps its subkey in `value`. A search for 0xFFFF takes whichever node has the key, so a
// node stored with that very subkey cannot be singled out.
bool Matches(const UiComListNode* node, ULONGLONG key, ULONGLONG subkey) {
  return node->key == key && (subkey == kUiAnySubkey || node->value == subkey);
}

// The link that points at the node of position n (the head counts
// count - 1); null outside 0 .. count - 1.
UiComListNode** LinkOfPosition(UiComList* list, int n) {
  if (list == nullptr || n < 0 || n >= list->count) return nullptr;
  UiComListNode** link = &list->head;
  // With count 4 and n = 1 the walk takes 4 - 1 - 1 = 2 steps, from position 3 at the head to
  // position 1.
  for (int steps = list->count - 1 - n; steps > 0 && *link != nullptr; --steps)
    link = &(*link)->next;
  return *link != nullptr ? link : nullptr;
}

void Unlink(UiComList* list, UiComListNode** link) {
  // `link` is either the list's head or the `next` of the node before, so removing the newest node
  // needs no special case.
  UiComListNode* node = *link;
  *link = node->next;
  PSMEM_FREE(node);
  --list->count;
}

}  // namespace

UiComListNode* UiComListFind(const UiComList* list, ULONGLONG key, ULONGLONG subkey,
                             UiComListNode** previous) {
  if (previous != nullptr) *previous = nullptr;
  if (list == nullptr) return nullptr;
  UiComListNode* before = nullptr;
  for (UiComListNode* node = list->head; node != nullptr; node = node->next) {
    if (Matches(node, key, subkey)) {
      if (previous != nullptr) *previous = before;
      return node;
    }
    before = node;
  }
  return nullptr;
}

void* UiComListFindData(const UiComList* list, ULONGLONG key, ULONGLONG subkey) {
  const UiComListNode* node = UiComListFind(list, key, subkey, nullptr);
  return node != nullptr ? node->data : nullptr;
}

int UiComListRemove(UiComList* list, ULONGLONG key, ULONGLONG subkey) {
  if (list == nullptr) return 0;
  for (UiComListNode** link = &list->head; *link != nullptr; link = &(*link)->next) {
    if (Matches(*link, key, subkey)) {
      // Just the newest match goes; older nodes with the same key and subkey stay.
      Unlink(list, link);
      return 1;
    }
  }
  return 0;
}

void UiComListDestroy(UiComList** list) {
  if (list == nullptr || *list == nullptr) return;
  for (UiComListNode* node = (*list)->head; node != nullptr;) {
    // Read before the node is freed, since its memory must not be touched afterwards.
    UiComListNode* next = node->next;
    PSMEM_FREE(node);
    node = next;
  }
  PSMEM_FREE(*list);
  *list = nullptr;
}

void* UiComListGetAt(const UiComList* list, int n) {
  UiComListNode** link = LinkOfPosition(const_cast<UiComList*>(list), n);
  return link != nullptr ? (*link)->data : nullptr;
}

int UiComListRemoveAt(UiComList* list, int n) {
  UiComListNode** link = LinkOfPosition(list, n);
  if (link == nullptr) return 0;
  Unlink(list, link);
  return 1;
}

int UiComListInsertAt(UiComList* list, int n, ULONGLONG key, ULONGLONG subkey, void* data) {
  // The position must already be taken: n == count is refused, and so is every n on an empty list.
  UiComListNode** link = LinkOfPosition(list, n);
  if (link == nullptr || data == nullptr) return 0;
  auto* node = static_cast<UiComListNode*>(PSMEM_ALLOC(sizeof(UiComListNode)));
  if (node == nullptr) return 0;
  // The chain runs from the newest node to the oldest: the node now at
  // position n moves up to n + 1, so the new node goes right behind it.
  UiComListNode* at = *link;
  *node = {at->next, key, subkey, data};
  // The head never changes here; at n = 0 the new node becomes the tail.
  at->next = node;
  ++list->count;
  return 1;
}
