// The band's image list: a doubly linked list of queued images, each with
// its destination, clip and image record and its bits in movable global
// memory. The list header also keeps the batch key of the last image the
// colour conversion prepared. Only the head or the tail can be removed.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/render/ColorCnv.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// The clip path of a queued image: a flattened copy owned by the node.
struct ImageClipPath {
  BYTE* path;
  DWORD bytes;
  DWORD figures;
};

struct ImageNodeHeader {
  RECTL destination;
  CLIPOBJ clip;  // a copy of the image's clip object
  ImageClipPath clipPath;
};

struct ImageLinkNode {
  ImageLinkNode* next;
  ImageNodeHeader header;
  ImageRecord record;
  HGLOBAL bits;
  BYTE* lockedBits;  // null while unlocked
  ImageLinkNode* previous;
};

struct ImageLinkState {
  ColorCnvBatchKey lastImage;
  DWORD count;
  ImageLinkNode* head;
  ImageLinkNode* tail;
};

// 0, or -2 for a null out pointer or no memory.
int ImgLnkCreate(ImageLinkState** list);
// Removes every node and frees the header; the pointer becomes null.
void ImgLnkDestroy(ImageLinkState** list);
// Appends a node holding copies of the header and record and taking the
// bits (a movable block; the clip path copy of the header is taken over
// too). 0, -1 for a null argument or bits that hold fewer than the record's
// image byte count, -2 for no memory.
int ImgLnkAppend(ImageLinkState* list, const ImageNodeHeader* header, const ImageRecord* record,
                 HGLOBAL bits);
// 0 with the head (fromHead 1) or tail; 1 and null for an empty list; -1.
int ImgLnkGetEnd(ImageLinkState* list, int fromHead, ImageLinkNode** node);
// 0 with the next node; 1 and null at the end; -1 for null arguments.
int ImgLnkNext(ImageLinkState* list, ImageLinkNode* node, ImageLinkNode** next);
// Removes the head or the tail (another node: -1, nothing changes; an empty
// list: 0). freeBits and freeClipPath 1 free the bits and the clip path.
int ImgLnkRemove(ImageLinkState* list, ImageLinkNode* node, int freeBits, int freeClipPath);
void ImgLnkRemoveAll(ImageLinkState* list);
int ImgLnkGetLastImage(const ImageLinkState* list, ColorCnvBatchKey* out);
int ImgLnkSetLastImage(ImageLinkState* list, const ColorCnvBatchKey* in);
int ImgLnkGetHeader(const ImageLinkNode* node, ImageNodeHeader* out);
int ImgLnkGetRecord(const ImageLinkNode* node, ImageRecord* out);
// Locks the bits once. 0, or -1 with both outputs null.
int ImgLnkLockBits(ImageLinkNode* node, BYTE** bits, HGLOBAL* handle);
// 0 when bits and handle are the node's locked pointer and handle; else -1.
int ImgLnkUnlockBits(ImageLinkNode* node, BYTE* bits, HGLOBAL handle);
