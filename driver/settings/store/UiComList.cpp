/*
 * Implements a linked list that callers walk with a cursor of their own: each step returns a
 * node's data and hands out the node after it. UiComListPush refuses null data, so a null result
 * marks the end of a walk.
 */
#include "driver/settings/store/UiComList.h"

#include "driver/settings/base/PsMem.h"

UiComList* UiComListCreate() { return static_cast<UiComList*>(PSMEM_ALLOC(sizeof(UiComList))); }

void UiComListFree(UiComList* list) {
  if (list == nullptr) return;
  for (UiComListNode* node = list->head; node != nullptr;) {
    // Read before the node is freed, since its memory must not be used afterwards.
    UiComListNode* next = node->next;
    if (node->data != nullptr) PSMEM_FREE(node->data);
    PSMEM_FREE(node);
    node = next;
  }
  PSMEM_FREE(list);
}

LONG UiComListCount(const UiComList* list) { return list ? list->count : -1; }

void* UiComListFirst(const UiComList* list, UiComListNode** next) {
  if (list == nullptr || list->head == nullptr) {
    if (next != nullptr) *next = nullptr;
    return nullptr;
  }
  return UiComListNext(list->head, next);
}

void* UiComListNext(const UiComListNode* node, UiComListNode** next) {
  if (next != nullptr) *next = node ? node->next : nullptr;
  return node ? node->data : nullptr;
}

int UiComListPush(UiComList* list, ULONGLONG key, ULONGLONG value, void* data) {
  if (list == nullptr || data == nullptr) return 0;
  // Allocated before the list is touched, so a failure leaves it as it was.
  auto* node = static_cast<UiComListNode*>(PSMEM_ALLOC(sizeof(UiComListNode)));
  if (node == nullptr) return 0;
  *node = {list->head, key, value, data};
  list->head = node;
  ++list->count;
  return 1;
}
