// The graphics state the virtual printer keeps for the page: the drawing
// switch (saved and restored around replays), the current placement
// transform, the image parameter pair the band flush hands to the band image
// compression, an owned buffer, and page and band fields that the page end
// resets. The virtual printer is its only user.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct VpGraphicsState {
  DWORD drawing;              // 1 on creation
  LayoutTransform transform;  // 0 on creation and after a reset
  BYTE imageByte;             // the image parameter pair: 0, never changed
  INT imageValue;
  BYTE* ownedBuffer;    // tracked allocator; freed at reset and destruction
  DWORD pageFields[8];  // reset at every page end
  DWORD bandFields[4];  // reset with the band
};

// A zero-filled state with the drawing switch on; null when memory is short.
VpGraphicsState* VpGsCreate();
void VpGsDestroy(VpGraphicsState* gs);
// Sets the drawing switch; answers the previous one.
DWORD VpGsSwapDrawing(VpGraphicsState* gs, DWORD value);
// 1 when the drawing switch is on and the six values equal the current
// transform bit for bit, else 0.
int VpGsTransformEquals(const VpGraphicsState* gs, const LayoutTransform* m);
void VpGsSetTransform(VpGraphicsState* gs, const LayoutTransform* m);
void VpGsGetTransform(const VpGraphicsState* gs, LayoutTransform* m);
void VpGsGetImageParams(const VpGraphicsState* gs, BYTE* byteOut, INT* valueOut);
// The transform and page fields to their initial values, the owned buffer
// freed; the drawing switch stays.
void VpGsReset(VpGraphicsState* gs);
// The band fields to 0.
void VpGsResetBand(VpGraphicsState* gs);
