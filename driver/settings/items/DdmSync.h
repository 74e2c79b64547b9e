// The one-way synchronisations of settings that describe one thing twice
// (public devmode fields and the driver's own items), run after a change.
// Each answers 1 when its write succeeds and 0 when a read or the write
// fails.
#pragma once

#include "platform/win/win_types.h"

// After a change of dmTTOption (item 17), item 292 follows it; after any
// other change dmTTOption follows item 292.
int DdmSyncTrueTypeOption(void* settings, void* deviceBlock, WORD changedItem);
// dmICMMethod: 2 (system colour management) when item 293 is 3, else 1.
int DdmSyncIcmMethod(void* settings, void* deviceBlock);
// dmColor: 1 (monochrome) when item 345 is 1, else 2.
int DdmSyncDmColor(void* settings, void* deviceBlock);
// DM_SCALE of dmFields follows flag item 1324.
int DdmSyncScaleField(void* settings);
// Item B takes item A's value unless device item 4639 is 0 or item A holds
// `value` (then nothing changes and the answer is 1).
int DdmSyncPairedItems(void* settings, void* deviceBlock, LONG value, WORD itemA, WORD itemB);
// dmDefaultSource follows item 265 unless that is 258.
int DdmSyncDefaultSource(void* settings, void* deviceBlock);
// Item 265 follows dmDefaultSource unless that is 15 (the form source).
int DdmSyncTrayFromSource(void* settings, void* deviceBlock);
// Item 273 becomes the mask of the colour-adjustment rows that are in use.
int DdmUpdateColorAdjustMask(void* settings, void* deviceBlock);
