/*
 * Owns the record of one print job and carries the job's bytes to the spooler. JobWriteOutput
 * passes bytes to JobOutputWrite, which gathers them in the record's buffer; JobOutputFlush and
 * oversized writes then go through WriteAll to the printer and, in printer-and-file state, also to
 * the output file. JobDataAttach must come before an open, since the channel, the buffer and the
 * work files all live in the record that the PDEV points to. The judgement functions at the end
 * share just the PDEV's job state and settings, not the record.
 */
#include "driver/job/JobData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ColorSet.h"
#include "driver/job/DrvIo.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "platform/files/legacy_file.h"

// JobDataDestroy hands the block back without running a destructor, so a member that needs one
// would leak whatever it holds.
static_assert(std::is_trivially_destructible_v<RmJobData>);

namespace {

// Both empty forms count: a zeroed field holds null, while CloseOutputFile leaves
// INVALID_HANDLE_VALUE.
bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

RmJobData* RecordOf(RmPdev* pdev) { return pdev != nullptr ? pdev->jobData : nullptr; }

bool PageOutputBegun(const RmPdev* pdev) {
  return (pdev->job.state.flags & kJobPageOutputBegun) != 0;
}

// The same bytes to the output file of output-to-folder mode; a failed write
// is remembered for JobOutputFileClose, the printer keeps its bytes.
void CopyToFile(RmJobData* record, const void* bytes, DWORD length) {
  if (record->outputState != kJobOutputPrinterAndFile || !IsValid(record->outputFile)) return;
  DWORD written = 0;
  if (!DrvIoWriteFile(record->outputFile, bytes, length, &written) || written != length)
    record->outputFileFailed = TRUE;
}

// One WritePrinter that must take every byte.
bool WriteAll(RmJobData* record, const void* bytes, DWORD length) {
  // The file copy comes first and its failure does not stop the printer write, so the result
  // speaks for the printer alone.
  CopyToFile(record, bytes, length);
  DWORD written = 0;
  return DrvIoWritePrinter(record->outputPrinter, bytes, length, &written) && written == length;
}

// `result` is only ever lowered to -1, so a failure the caller already noted survives. The handle
// is reset even when the close fails, which makes a second call do nothing.
void CloseOutputFile(RmJobData* record, int* result) {
  if (IsValid(record->outputFile) && !DrvIoCloseFile(record->outputFile)) *result = -1;
  record->outputFile = INVALID_HANDLE_VALUE;
}

// A failed delete is ignored. Clearing the name keeps a later call from deleting a file that has
// since reused it.
void DeleteTempName(char* name) {
  if (name[0] != 0) {
    OFSTRUCT unused{};
    OpenFile(name, &unused, OF_DELETE);
  }
  std::memset(name, 0, kRmJobTempNameBytes);
}

}  // namespace

// ----------------------------------------------------------------- record

RmJobData* JobDataCreate(const ResModule* owner) {
  void* block = PSMEM_ALLOC(sizeof(RmJobData));
  if (block == nullptr) return nullptr;
  auto* record = new (block) RmJobData{};
  record->outputPrinter = nullptr;
  record->outputState = kJobOutputClosed;
  record->owner = owner;
  record->outputFile = INVALID_HANDLE_VALUE;
  // Nothing but the block itself is owned at this point, so freeing it is the whole undo.
  if (TmpFileInit(&record->storeFile, FALSE, owner) != 0) {
    PSMEM_FREE(block);
    return nullptr;
  }
  return record;
}

// Bytes still in the buffer are dropped, not flushed; a caller that wants them printed closes the
// channel first.
int JobDataDestroy(RmJobData* record) {
  if (record == nullptr) return -1;
  record->firstStoredPage = 0;
  record->storedPageCount = 0;
  VarArrayFree(&record->pageRecords);
  VarArrayFree(&record->index);
  // Nobody reads the store after its record: the work file goes with it
  // rather than waiting for the next job's clean-up.
  TmpFileDelete(&record->storeFile);
  for (char* name : record->tempNames) DeleteTempName(name);
  int unused = 0;
  CloseOutputFile(record, &unused);
  // Only a document the channel started is ended here; a handle passed to JobOutputOpen stays with
  // its owner.
  if (record->ownDocument) DrvIoCloseSpoolJob(record->outputPrinter);
  // These buffers return through std::free but the record through PSMEM_FREE, so code that fills
  // them must allocate with the malloc family.
  std::free(record->scanWork);
  std::free(record->sheetInk.glyphs);
  std::free(record->sheetInk.bits);
  PSMEM_FREE(record);
  return 0;
}

int JobDataAttach(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  // A record left from an earlier attach is destroyed first, so attaching twice does not leak it.
  JobDataDetach(pdev);
  pdev->jobData = JobDataCreate(LibGetResourceModule());
  return pdev->jobData != nullptr ? 0 : -1;
}

int JobDataDetach(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  pdev->job.state.pageStore = 0;
  RmJobData* record = pdev->jobData;
  // The PDEV lets go of the record before it is destroyed, so it does not point at freed memory.
  // Detaching with no record answers 0.
  pdev->jobData = nullptr;
  return record != nullptr ? JobDataDestroy(record) : 0;
}

// ---------------------------------------------------------------- channel

int JobOutputFlush(RmJobData* record) {
  if (record == nullptr || record->outputState == kJobOutputClosed) return -1;
  if (record->bufferFill == 0) return 0;
  const DWORD fill = record->bufferFill;
  // Emptied before the write: after a failure the bytes are lost and reported once, not sent again
  // by the next flush.
  record->bufferFill = 0;
  return WriteAll(record, record->buffer, fill) ? 0 : -1;
}

// Answers the number of bytes taken, or -1. The count travels as an int, hence the upper limit on
// `length`.
int JobOutputWrite(RmJobData* record, DWORD length, const void* bytes) {
  if (record == nullptr || record->outputState == kJobOutputClosed ||
      record->outputPrinter == nullptr || (bytes == nullptr && length > 0) || length > 0x7FFFFFFF)
    return -1;
  if (length == 0) return 0;
  // The sum is 64 bits wide so it cannot wrap. With 10 bytes of room left, a 10-byte write is
  // buffered and fills the buffer exactly; an 11-byte write first flushes the older bytes, to keep
  // the order, and then goes straight to the printer without being buffered.
  if (std::uint64_t{record->bufferFill} + length <= kJobOutputBufferBytes) {
    std::memcpy(record->buffer + record->bufferFill, bytes, length);
    record->bufferFill += length;
    return static_cast<int>(length);
  }
  if (JobOutputFlush(record) != 0) return -1;
  return WriteAll(record, bytes, length) ? static_cast<int>(length) : -1;
}

namespace {

// Ends the channel: flushes, ends a document the channel started itself and
// drops the handle. -1 when bytes were lost or the document did not end.
int EndChannel(RmJobData* record) {
  // The flush needs the handle, so it must precede both the end of the document and the reset of
  // the fields.
  int result = JobOutputFlush(record);
  if (record->ownDocument && DrvIoCloseSpoolJob(record->outputPrinter) != 1) result = -1;
  record->outputPrinter = nullptr;
  record->ownDocument = FALSE;
  record->outputState = kJobOutputClosed;
  return result;
}

}  // namespace

int JobOutputOpen(RmPdev* pdev, HANDLE printer) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  pdev->job.state.pageStore = 0;
  ColorSetInit(&pdev->job.state.colourSet, 0, 0, 0);
  // A store file a failed job left open goes first; then stale work files of
  // earlier jobs are cleaned up.
  TmpFileDelete(&record->storeFile);
  TmpFileInit(&record->storeFile, TRUE, record->owner);
  // Must run before the handle is overwritten, or the spool document the channel started could no
  // longer be ended.
  if (record->ownDocument) EndChannel(record);
  record->bufferFill = 0;
  record->outputPrinter = printer;
  record->ownDocument = FALSE;
  record->outputState = printer != nullptr ? kJobOutputPrinter : kJobOutputClosed;
  return printer != nullptr ? 0 : -1;
}

int JobOutputOpenDocument(RmPdev* pdev) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  // The bytes of an open channel would be lost with its handle.
  if (record->outputState != kJobOutputClosed || record->outputPrinter != nullptr) return -1;
  HANDLE document = DrvIoOpenSpoolJob(pdev->job.printer, nullptr, pdev->job.names.documentName);
  record->bufferFill = 0;
  record->outputPrinter = document;
  record->ownDocument = document != nullptr;
  record->outputState = document != nullptr ? kJobOutputPrinter : kJobOutputClosed;
  return document != nullptr ? 0 : -1;
}

int JobOutputClose(RmPdev* pdev, BOOL) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr || record->outputPrinter == nullptr) return 0;
  // The job's own handle belongs to the spooler job of the PDEV and stays
  // open; a document the channel started itself is ended, not left open.
  return EndChannel(record);
}

// Differs from JobOutputClose only when there is no record: -1 here, 0 there.
int JobOutputCloseDocument(RmPdev* pdev, BOOL) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  if (record->outputPrinter == nullptr) return 0;
  return EndChannel(record);
}

int JobOutputFileOpen(RmJobData* record, const WCHAR* path) {
  if (record == nullptr || record->outputState != kJobOutputPrinter) return -1;
  // Bytes written before the file was opened belong to the printer only.
  int result = JobOutputFlush(record);
  int unused = 0;
  CloseOutputFile(record, &unused);
  record->outputFileFailed = FALSE;
  record->outputFile = DrvIoOpenFile(path, kDrvIoCreateNew);
  if (!IsValid(record->outputFile)) result = -1;
  // Set even when the file could not be opened: the caller gets -1, CopyToFile skips the invalid
  // handle and printing goes on.
  record->outputState = kJobOutputPrinterAndFile;
  return result;
}

int JobOutputFileClose(RmPdev* pdev) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  if (!IsValid(record->outputFile)) return 0;
  // Flushed while the file is still open, so the buffered tail reaches it too. The state is left
  // as it was, and JobOutputFileOpen refuses another file until the state is kJobOutputPrinter
  // again.
  int result = JobOutputFlush(record);
  if (record->outputFileFailed) result = -1;
  CloseOutputFile(record, &result);
  record->outputFileFailed = FALSE;
  return result;
}

int JobOutputSetState(RmJobData* record, WORD state) {
  if (record == nullptr || record->outputState > kJobOutputPageRecording) return -1;
  if (state != kJobOutputClosed && state != kJobOutputPrinter && state != kJobOutputPageRecording &&
      state != kJobOutputPrinterAndFile)
    return -1;
  // Bytes buffered so far go out under the old state, which decides whether the file gets them.
  // The new state is taken even if this flush fails.
  const int result = JobOutputFlush(record);
  record->outputState = state;
  return result;
}

int JobWriteOutput(RmPdev* pdev, DWORD length, const void* bytes) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  return JobOutputWrite(pdev->jobData, length, bytes) >= 0 ? 0 : -1;
}

int JobWriteOutputString(RmPdev* pdev, const char* text) {
  if (text == nullptr) return -1;
  const std::size_t length = std::strlen(text);
  if (length > 0x7FFFFFFF) return -1;
  return JobWriteOutput(pdev, static_cast<DWORD>(length), text);
}

int JobStoreWritePageData(RmJobData* record, DWORD length, const void* bytes) {
  if (record == nullptr || record->outputState == kJobOutputClosed ||
      (bytes == nullptr && length > 0) || length > 0x7FFFFFFF)
    return -1;
  return static_cast<int>(length);
}

int JobWritePageData(RmPdev* pdev, DWORD length, const void* bytes) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  return JobStoreWritePageData(pdev->jobData, length, bytes) >= 0 ? 0 : -1;
}

// ------------------------------------------------------- colour judgement

int JudgeSetColorState(RmPdev* pdev, LONG colour) {
  // 0 means undecided to JudgeIsPageDecided; 1 to 3 all count as a decision.
  if (pdev == nullptr || colour < 0 || colour > 3) return -1;
  pdev->job.state.pageColour = colour;
  return 0;
}

// Answers 0 only for a null PDEV or an open page whose colour is still 0. All three flags must be
// set for a page to be open: with the job started and output begun but no physical page, the
// answer is 1 even though the colour is 0.
int JudgeIsPageDecided(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  constexpr LONG kOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
  const bool open = (pdev->job.state.flags & kOpen) == kOpen;
  return open && pdev->job.state.pageColour == 0 ? 0 : 1;
}

int JudgeIsStrictMode(const RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  return JudgeIsPageDecided(pdev) == 0 && pdev->job.settings.tolerantJudgement == 0 ? 1 : 0;
}

// The first decision stands: a second call finds colour 2, counts the page as decided and answers
// -1. It also refuses when no page is open.
int JudgeMarkPageColor(RmPdev* pdev) {
  if (pdev == nullptr || JudgeIsPageDecided(pdev) != 0) return -1;
  pdev->job.state.pageColour = 2;
  return 0;
}
