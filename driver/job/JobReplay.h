// Stored-job replays: a job whose pages the job controller keeps in the job
// store is printed by replaying them, at the job end for copies and
// collation made by the driver, reverse order, posters, booklets and fax
// broadcast, and at the end of every full booklet section. Each replay walks
// the stored pages in the order its mode needs and hands every page, poster
// tile or booklet half to JobReplaySide (driver/job/JobPageRecord.h) with
// its replay flags and, where the page is placed, a placement transform.
// The replays keep no state of their own.
//
// Operations take the PDEV and answer 0 or -1.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct JobPageSetup;

// The booklet half marker of an empty half, as an "other page".
inline constexpr WORD kJobBlankHalf = static_cast<WORD>(-100);
// "No other page".
inline constexpr WORD kJobNoOtherPage = 0xFFFF;

// Every pass of the copies the driver makes (one pass otherwise), with the
// virtual printer's drawing switched off: the booklet in a booklet job,
// else the stored pages. -1 when no store is open; else the ORed results.
int JobReplayCopies(RmPdev* pdev);
// The stored range, first to last or in reverse order last to first: each
// page as poster tiles in a poster job, else alone with replay flags 1.
int JobReplayStoredPages(RmPdev* pdev);
// The columns x rows tiles of stored page `pageIndex` (reverse order: last
// to first), then the virtual printer's page end.
int JobReplayPoster(RmPdev* pdev, WORD pageIndex);
// Tile `tile` of the page's grid, replayed with flags 9 and the tile's
// transform; `setup` holds the page's geometry.
int JobReplayPosterTile(RmPdev* pdev, const JobPageSetup* setup, WORD pageIndex, LONG tile);
// -1 unless page output has begun and the job is a booklet (not a poster)
// with one logical page per side; 0 without a store.
int JobReplayBooklet(RmPdev* pdev);
// The stored range as one booklet range, or as sections of the job's sheets
// per section when the job stores its pages (sections of 0 sheets count as
// none). The ORed results of the ranges.
int JobReplayBookletSections(RmPdev* pdev);
// The sheet sides of pages first..last, two halves each.
int JobReplayBookletRange(RmPdev* pdev, WORD first, WORD last);
// Once per fax destination: a spooler document of its own after the first,
// the destination, the job header, the cover page, the stored pages, the
// document's end and the document monitor. The ORed results.
int JobReplayFaxBroadcast(RmPdev* pdev);

// Test hook: where the replays hand every side (null: JobReplaySide).
// Answers the previous one.
using JobReplaySideFn = int (*)(RmPdev* pdev, WORD firstPage, int flags,
                                const LayoutTransform* placement, WORD secondPage, INT force,
                                WORD override);
JobReplaySideFn JobReplaySetSideForTest(JobReplaySideFn side);
