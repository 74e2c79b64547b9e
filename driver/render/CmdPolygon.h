// Polygon scan conversion of the band rasteriser: closed outlines in band
// coordinates (x from bandLeft, y from bandTop) become runs that CmdFillSpan
// fills with the current fill. Pixels on the outline are filled.
#pragma once

#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

// Fills the polygon P0 ... Pn-1 (closed by Pn-1 -> P0) by the even-odd rule.
// Scans by rows, or by columns when the outline is wider than high; `cap`
// (columns only, 0 none) limits the pixels a column fills. 1 filled, 0 with
// fewer than 3 points or no memory.
int CmdFillPolygon(RmJobData* job, const RmJobPoint* points, LONG count, RECTL clip, LONG cap);

// The same over several figures, each closed on itself (figureSizes[i]
// points each, in order), with one fill rule across all of them: even-odd,
// or non-zero winding when `winding` is set. Figures of fewer than 3 points
// add their outline only. 1 filled, 0 without any figure of 3 points or when
// no memory.
int CmdFillFigures(RmJobData* job, const RmJobPoint* points, const LONG* figureSizes,
                   LONG figureCount, BOOL winding, RECTL clip, LONG cap);
