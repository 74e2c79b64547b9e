// Band control: how many rows a band has, the page and band geometry in the
// job's page-output block, the 1-bit band planes the band rasteriser draws
// into, and the hand-over of every finished band, page and job to the page
// output of the job's mode (TIFF mode: one plane, page TIFFs gathered into a
// multi-page TIFF; page-file mode: black and red planes, page records).
//
// GDI asks for the band order through the two banding hooks: DrvStartBanding
// at the start of a page and DrvNextBand after each band.
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct RmJobData;
struct PageOutputParams;

// The memory budget of one band per plane, and the step by which the probe
// comes down when the budget cannot be had.
inline constexpr DWORD kBandProbeBytes = 76000000;
inline constexpr DWORD kBandProbeStep = 2000000;
// Band heights below the page height are multiples of this many rows.
inline constexpr DWORD kBandRowStep = 8;

// Rows per band for a page of `width` pixels (taken down to a multiple of 8)
// and `pageHeight` rows: the whole page when it fits the memory budget,
// else as many rows as the budget holds, rounded to a multiple of 8 plus 8;
// with debug tuning on, "BAND_HI" of the tuning file may lower it. When not
// even the smallest probe can be had, or the width holds no byte, the
// answer is the floor of one 8-row band (the whole page when shorter).
// The budget is probed once a job (per plane count) and kept for its later
// pages; a PDEV without a job record probes at each call.
DWORD BandGetHeight(RmPdev* pdev, DWORD width, DWORD pageHeight);

// Advances the job's page-output block to its next band, setting the page
// up and allocating the planes on the page's first band. The block, or
// null when the surface has no valid PDEV or job record, or a plane cannot
// be allocated. `bandNumber` 0 in the answer: the page has no more bands.
PageOutputParams* BandSetup(SURFOBJ* surface);

BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin);
// Hands the finished band (and at the page's last band the page) to the
// output of the job's mode and advances. FALSE for an invalid PDEV, planes
// that cannot be had, or a band or page the output could not write: the
// page's planes are freed then and the output error is latched, so that
// nothing of the job is sent as complete.
BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin);

// The band output of each mode for a PageCallType: 1 done, 0 nothing to do,
// -1 the page flow failed; at the end of the job also when the job's output
// failed earlier (the output error was latched) or could not be delivered.
int BandOutputTiff(RmPdev* pdev, int callType);
int BandOutputPageFile(RmPdev* pdev, int callType);

// The end of a job that was aborted (the end-of-document call without the
// job end): the planes, the page images and N-up images, the page-file
// library's and TIFF-mode library's files, the multi-page objects with
// their library and file, and the job file are released; nothing of the
// job is left as a finished file. A failed job end releases the same.
void BandOutputAbort(RmPdev* pdev);

// Releases both planes of the job's block: 1, or -1 when one of them was
// not allocated (the other is still released).
int BandFreePlanes(RmJobData* job);

// The band rasteriser's drawing state back to its start (fill, raster
// operation, grey, hatch), as at job start and on each page's first band.
// Kept with the page block's start values.
void PageBlockResetDrawState(PageOutputParams* block);

// Notes the document paper's class in the job's paper-class bits: 4 a user
// size, 1 or 2 the two paper groups that need it, 0 others, -1 when the
// document geometry has no paper record.
int BandNotePaperClass(SURFOBJ* surface);

// How a page of width x height fits the zoom target: 0 no zoom, 1
// height-limited, 2 width-limited, 3 within 8 pixels both ways, -1 a factor
// outside (0, 1]. `factor` gets the scale (0 when no zoom is needed).
int BandComputeZoomFit(DWORD targetWidth, DWORD targetHeight, DWORD width, DWORD height,
                       double* factor);

// Whether any band output happened since the reset and in which surface
// kind (2 page-file mode without the colour sub-mode, else 1). Read by PDEVs
// on other threads.
void BandOutputFlagsReset();
void BandOutputFlagsGet(LONG* seen, LONG* kind);

// Tests: probes above `limit` bytes fail as though memory were short (0
// lifts the limit); budgets jobs have kept are probed again.
void BandProbeLimitForTest(ULONGLONG limit);
