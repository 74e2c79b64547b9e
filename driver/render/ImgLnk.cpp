/*
 * Queues a band's images in a doubly linked list and looks after what each node holds.
 * ImgLnkAppend links new nodes at the tail, callers walk towards the tail with ImgLnkGetEnd and
 * ImgLnkNext, and ImgLnkRemove unlinks at either end and frees the bits and clip path on request.
 * The bits are reached through a locked pointer kept in the node, which lock, unlock and removal
 * share.
 */
#include "driver/render/ImgLnk.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "platform/system/global_memory.h"

int ImgLnkCreate(ImageLinkState** list) {
  if (list == nullptr) return -2;
  *list = static_cast<ImageLinkState*>(PSMEM_ALLOC(sizeof(ImageLinkState)));
  if (*list == nullptr) return -2;
  std::memset(*list, 0, sizeof(ImageLinkState));
  return 0;
}

void ImgLnkDestroy(ImageLinkState** list) {
  if (list == nullptr || *list == nullptr) return;
  ImgLnkRemoveAll(*list);
  PSMEM_FREE(*list);
  *list = nullptr;
}

int ImgLnkAppend(ImageLinkState* list, const ImageNodeHeader* header, const ImageRecord* record,
                 HGLOBAL bits) {
  // On each failure the list is unchanged and the bits and clip path stay with the caller; only a
  // return of 0 hands them over.
  if (list == nullptr || header == nullptr || record == nullptr) return -1;
  // The conversion and the flush read and write imageBytes bytes of the
  // bits in place: a block that holds fewer is refused here, once.
  if (bits != nullptr && GlobalSize(bits) < record->imageBytes) return -1;
  auto* node = static_cast<ImageLinkNode*>(PSMEM_ALLOC(sizeof(ImageLinkNode)));
  if (node == nullptr) return -2;
  std::memset(node, 0, sizeof(ImageLinkNode));
  node->header = *header;
  node->record = *record;
  node->bits = bits;
  node->previous = list->tail;
  if (list->tail != nullptr)
    list->tail->next = node;
  else
    list->head = node;
  list->tail = node;
  ++list->count;
  return 0;
}

int ImgLnkGetEnd(ImageLinkState* list, int fromHead, ImageLinkNode** node) {
  if (node == nullptr) return -1;
  *node = nullptr;
  if (list == nullptr) return -1;
  *node = fromHead == 1 ? list->head : list->tail;
  return *node != nullptr ? 0 : 1;
}

int ImgLnkNext(ImageLinkState* list, ImageLinkNode* node, ImageLinkNode** next) {
  if (next == nullptr) return -1;
  *next = nullptr;
  if (list == nullptr || node == nullptr) return -1;
  *next = node->next;
  return *next != nullptr ? 0 : 1;
}

int ImgLnkRemove(ImageLinkState* list, ImageLinkNode* node, int freeBits, int freeClipPath) {
  if (list == nullptr || node == nullptr) return -1;
  // An empty list answers before the node is read, so a pointer left from an earlier removal is
  // not dereferenced.
  if (list->head == nullptr) return 0;
  // With nodes 1, 2, 3 the middle one is refused until 1 or 3 is gone.
  if (node != list->head && node != list->tail) return -1;
  if (node->previous != nullptr)
    node->previous->next = node->next;
  else
    list->head = node->next;
  if (node->next != nullptr)
    node->next->previous = node->previous;
  else
    list->tail = node->previous;
  if (freeClipPath == 1 && node->header.clipPath.path != nullptr)
    PSMEM_FREE(node->header.clipPath.path);
  if (freeBits == 1 && node->bits != nullptr) {
    // A lock still held is released first, so that the block is unlocked when GlobalFree gets it.
    if (node->lockedBits != nullptr) GlobalUnlock(node->bits);
    GlobalFree(node->bits);
  }
  PSMEM_FREE(node);
  --list->count;
  return 0;
}

// Each removal moves head on, so the loop ends with head and tail null and count 0.
void ImgLnkRemoveAll(ImageLinkState* list) {
  if (list == nullptr) return;
  while (list->head != nullptr) ImgLnkRemove(list, list->head, 1, 1);
}

int ImgLnkGetLastImage(const ImageLinkState* list, ColorCnvBatchKey* out) {
  if (list == nullptr || out == nullptr) return -1;
  *out = list->lastImage;
  return 0;
}

int ImgLnkSetLastImage(ImageLinkState* list, const ColorCnvBatchKey* in) {
  if (list == nullptr || in == nullptr) return -1;
  list->lastImage = *in;
  return 0;
}

int ImgLnkGetHeader(const ImageLinkNode* node, ImageNodeHeader* out) {
  if (node == nullptr || out == nullptr) return -1;
  *out = node->header;
  return 0;
}

int ImgLnkGetRecord(const ImageLinkNode* node, ImageRecord* out) {
  if (node == nullptr || out == nullptr) return -1;
  *out = node->record;
  return 0;
}

int ImgLnkLockBits(ImageLinkNode* node, BYTE** bits, HGLOBAL* handle) {
  if (bits == nullptr || handle == nullptr) return -1;
  *bits = nullptr;
  *handle = nullptr;
  if (node == nullptr || node->bits == nullptr) return -1;
  // Only the first call locks; later calls hand out the kept pointer, so two calls need one
  // unlock.
  if (node->lockedBits == nullptr) {
    node->lockedBits = static_cast<BYTE*>(GlobalLock(node->bits));
    if (node->lockedBits == nullptr) return -1;
  }
  *bits = node->lockedBits;
  *handle = node->bits;
  return 0;
}

int ImgLnkUnlockBits(ImageLinkNode* node, BYTE* bits, HGLOBAL handle) {
  if (node == nullptr || bits == nullptr || node->lockedBits != bits || node->bits != handle)
    return -1;
  GlobalUnlock(handle);
  // Cleared so that a second unlock fails the check above and the next ImgLnkLockBits locks
  // afresh.
  node->lockedBits = nullptr;
  node->bits = handle;
  return 0;
}
