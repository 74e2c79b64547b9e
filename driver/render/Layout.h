// Page layout: the affine transform that places a logical page on its
// physical sheet (device offsets, binding margin, duplex turn, fit or fixed
// zoom, N-up cell and alignment in the cell), and the small transform
// services the job side shares. The services the job side calls are declared
// in driver/common/RenderServices.h; the steps of the placement are here.
#pragma once

#include "driver/common/JobServices.h"
#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

// The scale of the page before its cell's own factor: zoomPercent / 100 with
// a fixed zoom, else the fit of the imageable area into the printable area.
int LayoutFitScale(float* scale, const PageLayoutRecord* record);
// The page turned to the arrangement, scaled by `scale` and put into the
// cell of page `pageNumber`.
int LayoutCellTransform(LayoutTransform* out, const PageLayoutRecord* record, WORD pageNumber,
                        float scale);
// The translation that aligns the page in its cell; none for a count of
// pages per sheet other than 1, 2, 4 and 8.
int LayoutAlignOffset(LayoutTransform* out, const PageLayoutRecord* record, float scale, WORD side);
// Moves the record's printable area away from the binding edge.
int LayoutApplyBindingMargin(PageLayoutRecord* record, WORD side);
int LayoutSetIdentity(LayoutTransform* transform);
float FloatLoad(const float* value);
float IntToFloat(LONG value);
// Whether a record can be placed: every length finite, no zero extent of the
// imageable or the printable area, a non-zero fixed zoom.
bool LayoutRecordIsPlaceable(const PageLayoutRecord* record);
