// The three steps of a fax cover page that the job controller runs inside the
// page: the name of the user's cover form, the bytes of the cover form stored
// with the driver, and the text of the page. Each hands its bytes to the
// page-data write of the job store (JobWritePageData) only when they were
// built whole.
#pragma once

#include "driver/job/FaxRecords.h"
#include "platform/win/win_types.h"

struct RmPdev;

// The pieces the stored form is copied in, and the reads that fill one.
inline constexpr DWORD kFaxFormChunkBytes = 16384;
inline constexpr DWORD kFaxFormReadBytes = 512;

// Opens the stored cover form for reading, without sharing: the file that
// DDD header field 28 names in the driver's folder. The name must be a plain
// file name, so the form is only ever read from that folder. The handle, or
// INVALID_HANDLE_VALUE when there is no such file or name.
HANDLE FaxCoverFormOpen(RmPdev* pdev);
// Reads up to `size` bytes in reads of at most kFaxFormReadBytes, on after
// short reads until `size` is used up or the file ends: the count, 0 at the
// end of the file, -1 on a read error. Closes the handle when it answers 0
// or -1.
int FaxCoverFormRead(HANDLE file, DWORD size, void* buffer);

// The Eg record of the form that item 378 names. 0, or -1 for an empty name
// or a failed write.
int JobPutCoverFormName(RmPdev* pdev);
// The stored form in pieces of kFaxFormChunkBytes. After a failed write the
// rest is read but not written. 0, or -1 when the form cannot be opened or
// read, or a write failed.
int JobPutCoverFormFile(RmPdev* pdev);
// The text stream for `destination`: the bytes written, never more. 0, or -1
// when the job record, cover paper or dial prefixes cannot be had, the
// stream cannot be built or the write failed.
int JobPutCoverText(RmPdev* pdev, const FaxDestinationRecord* destination);

// Test hook: where the steps hand their bytes (null: JobWritePageData). The
// writer answers 0 or -1, as JobWritePageData does. Answers the previous one.
using FaxPageDataWriter = int (*)(RmPdev* pdev, DWORD length, const void* bytes);
FaxPageDataWriter FaxSetPageDataWriterForTest(FaxPageDataWriter writer);
