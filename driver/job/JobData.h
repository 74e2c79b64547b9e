// The job data store: the job side's part of the job data record (RmJobData):
// the job's output channel to the spooler, the optional output file of
// output-to-folder mode, and the page store, a temporary work file that keeps
// the records of the pages the job controller replays later. Also the page
// colour queries the drawing back ends ask while a page is open.
//
// PDEV-level operations answer 0 or -1 and fail for a null PDEV; record-level
// operations fail for a null record. The page-store state, the page colour
// state and the PDEV's stored page range live in the PDEV's job state.
#pragma once

#include "driver/common/JobServices.h"
#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct ResModule;

// Bits of the page-store state (JobState::pageStore).
inline constexpr LONG kJobStoreOpen = 0x8000;
inline constexpr LONG kJobStoreRecording = 0x8001;  // with the record kinds
inline constexpr LONG kJobStoreKindMask = 0x3E;
// JobStoreReadRecordHeader: the page has no further record.
inline constexpr int kJobStoreNoRecord = 3;

// ------------------------------------------------------------- record life
// A new zero-filled record on the tracked allocator: no channel, no output
// file, empty arrays and store file; `owner` (the resource file, may be null)
// gives the texts of messages. Null when memory is short.
RmJobData* JobDataCreate(const ResModule* owner);
// Frees the arrays, deletes the store file and the page output's two
// temporary files, closes an output file still open, and frees the record.
// 0; -1 for null.
int JobDataDestroy(RmJobData* record);

// The PDEV's record: JobDataAttach replaces it with a new one whose owner is
// the driver's resource file, JobDataDetach frees it; both set the
// page-store state to 0. 0, or -1 for a null PDEV or a record not made.
int JobDataAttach(RmPdev* pdev);
int JobDataDetach(RmPdev* pdev);

// ------------------------------------------------------------- the channel
// Opens the channel on the spooler handle of the job: page-store state 0,
// the PDEV's colour set emptied and off, the store file reset (stale work
// files of earlier jobs are cleaned up first), an empty buffer and output
// state 1. A null handle leaves the channel closed: -1.
int JobOutputOpen(RmPdev* pdev, HANDLE printer);
// Starts a raw spooler document of its own on the job's printer, named after
// the job's document, and opens the channel on it. -1 (channel closed) when
// that fails, and -1 without a change while a channel is open.
int JobOutputOpenDocument(RmPdev* pdev);
// Flushes the buffer and drops the handle; output state 0. The job's own
// handle belongs to the spooler job of the PDEV and stays open; a document
// the channel started itself (JobOutputOpenDocument) has its page and
// document ended and its printer closed. -1 when the final flush failed
// (bytes were lost) or the document did not end; 0 when no channel is open.
// The success flag has no effect.
int JobOutputClose(RmPdev* pdev, BOOL success);
int JobOutputCloseDocument(RmPdev* pdev, BOOL success);
// Output state 1 only (else -1): flushes what is buffered, then creates or
// truncates the file (read and write, no sharing) and sets output state 4,
// in which every byte of the channel goes to the printer and to this file.
// -1 when the file cannot be created (state 4 without a file then).
int JobOutputFileOpen(RmJobData* record, const WCHAR* path);
// Flushes and closes the output file; the output state stays 4. -1 when a
// write to the file failed since it was opened, the flush or the close
// failed; 0 otherwise, also without a file.
int JobOutputFileClose(RmPdev* pdev);
// From output states 0, 1 and 2 only, to 0, 1, 2 or 4 (else -1): flushes,
// then sets the state. The flush's result.
int JobOutputSetState(RmJobData* record, WORD state);
// The buffered write: up to kJobOutputBufferBytes are kept; a write that does
// not fit flushes the buffer and goes straight to the printer, which must
// take every byte. The length, or -1 (channel closed, missing bytes, a failed
// write). 0 bytes write nothing.
int JobOutputWrite(RmJobData* record, DWORD length, const void* bytes);
// Writes the buffer with one WritePrinter that must take every byte; in
// output state 4 the same bytes go to the output file. 0, or -1 with the
// channel closed or a failed printer write; the buffer is empty afterwards.
int JobOutputFlush(RmJobData* record);
// JobWriteOutput and JobWriteOutputString (driver/common/JobServices.h) are
// JobOutputWrite on the PDEV's record once page output has begun.

// Accepts page data without keeping it: the length, or -1 for a missing
// record, a closed channel, or missing bytes for a non-zero length.
int JobStoreWritePageData(RmJobData* record, DWORD length, const void* bytes);
// JobStoreWritePageData once page output has begun; 0 or -1.
int JobWritePageData(RmPdev* pdev, DWORD length, const void* bytes);

// --------------------------------------------------------------- the store
// Opens the store at physical page `firstPage`; its arrays grow by `step`
// pages. Needs page output begun and no store; -1 when the file cannot be
// created (the page-store state is 0x8000 already then).
int JobStoreOpen(RmPdev* pdev, WORD firstPage, WORD step);
// Begins recording page `pageIndex` (which must follow the stored pages)
// with record `kinds` (a non-empty subset of kJobStoreKindMask): the page
// colour state takes `colourType` (0 to 2; another type answers -1 but the
// page still begins) and the PDEV's colour set is set up with `active`,
// `capacity` (at most 15) and `mode`. Output state 2 while the page records.
int JobStoreBeginPage(RmPdev* pdev, WORD pageIndex, LONG colourType, DWORD kinds, INT active,
                      WORD capacity, INT mode);
// Ends the page being recorded: its record takes the PDEV's colour set and
// page colour state, its index entry is completed, the stored page count
// goes up and the output state is 1 again. 0 when no page is recorded.
int JobStoreEndPage(RmPdev* pdev, WORD pageIndex);
// Frees the arrays and deletes the store file; 0 when no store is open, -1
// while a page is being recorded (the store stays open) or when the file
// cannot be deleted.
int JobStoreClose(RmPdev* pdev);
// Puts or takes the geometry and layout word of a stored page's record.
int JobStoreSetPageRecord(RmPdev* pdev, const JobPaperGeometry* geometry, INT layout,
                          WORD pageIndex);
int JobStoreGetPageRecord(RmPdev* pdev, JobPaperGeometry* geometry, INT* layout, WORD pageIndex);
// A stored page's whole record (for the replay); 0 or -1.
int JobStoreReadPageRecord(const RmJobData* record, WORD pageIndex, JobStorePageRecord* out);
// Appends one record {kind, length, payload} to the page being recorded,
// after flushing the channel's buffer. 0 or -1 (no page begun, no writable
// store file, a payload above 65535 bytes or missing, a failed write).
int JobStoreWriteRecord(RmJobData* record, WORD kind, DWORD length, const void* payload);
// 1 when the store file is open and writable, else 0.
int JobStoreIsOpen(const RmJobData* record);

// Reading a stored page. Every distance is checked against the page's end;
// nothing outside the page is ever read.
// Opens the reader on a stored page; -1 outside the stored range or while a
// reader is open.
int JobStoreSelectPage(RmJobData* record, WORD pageIndex);
// Up to n raw bytes before the next record header: the count (0 when the
// header is next), or -1.
int JobStoreReadData(RmJobData* record, DWORD n, void* buffer);
// 0 with the next header read, kJobStoreNoRecord at the page's end (the
// reader closes), -1 when raw bytes come first, a header does not fit the
// page or the reader is not open.
int JobStoreReadRecordHeader(RmJobData* record, JobStoreRecordHeader* out);
// Reads `length` payload bytes of the record just read; 0 or -1.
int JobStoreReadPayload(RmJobData* record, DWORD length, void* buffer);
// Closes the reader before the page's end; -1 when it is not reading.
int JobStoreEndRead(RmJobData* record);

// ------------------------------------------------------- colour judgement
// Sets the page colour state (0 to 3); other values -1.
int JudgeSetColorState(RmPdev* pdev, LONG colour);
// JudgeIsPageDecided, JudgeIsStrictMode and JudgeMarkPageColor are declared
// in driver/common/JobServices.h.
