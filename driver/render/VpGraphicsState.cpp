/*
 * Creates, changes and frees the virtual printer's graphics state, and answers the band flush's
 * two requests to the printer. Page and band fields are cleared by separate resets, and neither
 * reset touches the drawing switch or the image pair. Null states are tolerated throughout.
 */
#include "driver/render/VpGraphicsState.h"

#include <cstring>

#include "driver/render/Cmd.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/base/PsMem.h"

VpGraphicsState* VpGsCreate() {
  auto* gs = static_cast<VpGraphicsState*>(PSMEM_ALLOC(sizeof(VpGraphicsState)));
  if (gs != nullptr) gs->drawing = 1;
  // Null after a failed allocation; the other functions here accept that.
  return gs;
}

void VpGsDestroy(VpGraphicsState* gs) {
  if (gs == nullptr) return;
  if (gs->ownedBuffer != nullptr) PSMEM_FREE(gs->ownedBuffer);
  PSMEM_FREE(gs);
}

DWORD VpGsSwapDrawing(VpGraphicsState* gs, DWORD value) {
  if (gs == nullptr) return 0;
  // Swapping in 0 on a new state returns 1; passing that 1 back restores it.
  const DWORD previous = gs->drawing;
  gs->drawing = value;
  return previous;
}

int VpGsTransformEquals(const VpGraphicsState* gs, const LayoutTransform* m) {
  // With drawing off, even an identical transform answers 0, so 0 doesn't prove a difference.
  if (gs == nullptr || m == nullptr || gs->drawing == 0) return 0;
  return std::memcmp(gs->transform.m, m->m, sizeof m->m) == 0 ? 1 : 0;
}

void VpGsSetTransform(VpGraphicsState* gs, const LayoutTransform* m) {
  if (gs != nullptr && m != nullptr) gs->transform = *m;
}

void VpGsGetTransform(const VpGraphicsState* gs, LayoutTransform* m) {
  if (gs != nullptr && m != nullptr) *m = gs->transform;
}

void VpGsGetImageParams(const VpGraphicsState* gs, BYTE* byteOut, INT* valueOut) {
  if (gs == nullptr) return;
  if (byteOut != nullptr) *byteOut = gs->imageByte;
  if (valueOut != nullptr) *valueOut = gs->imageValue;
}

void VpGsReset(VpGraphicsState* gs) {
  if (gs == nullptr) return;
  gs->transform = LayoutTransform{};
  std::memset(gs->pageFields, 0, sizeof gs->pageFields);
  // Storing the free's result keeps the pointer in step, since a later reset or destroy tests it
  // before freeing.
  if (gs->ownedBuffer != nullptr) gs->ownedBuffer = static_cast<BYTE*>(PSMEM_FREE(gs->ownedBuffer));
}

void VpGsResetBand(VpGraphicsState* gs) {
  if (gs != nullptr) std::memset(gs->bandFields, 0, sizeof gs->bandFields);
}

// The two operations of the virtual printer that the band flush uses live
// here, apart from its page operations: the flush then links without them,
// and the job side's tests, which double the page operations, link the real
// flush.
int VpGetGraphicsValues(VirtualPrinter* vp, BYTE* byteOut, INT* valueOut) {
  if (vp != nullptr) VpGsGetImageParams(vp->graphicsState, byteOut, valueOut);
  // Also 0 for a null printer, with both outputs left untouched.
  return 0;
}

int VpSetRop(VirtualPrinter* vp, int kind, DWORD code) {
  if (vp == nullptr || vp->job == nullptr) return -1;
  // Every nonzero answer is folded into -1.
  return RopToBandOperation(vp->job, kind, code) == 0 ? 0 : -1;
}
