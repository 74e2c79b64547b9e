/*
 * Chooses where each piece of job output goes and finishes the delivery when the job ends.
 * OutModeInit fills the mode in the job record and must run before any write. From then on each
 * write picks a route from that mode and from the shared output error: the job channel, the chosen
 * file, one of two temporary files, or nowhere. OutputEndJob then previews, copies, appends or
 * streams whatever the routes held back. A latched error of -1 turns later writes into no-ops, so
 * the end-of-job code reads that state, not just return values, to tell success from failure.
 */
#include "driver/render/Output.h"

#include <cstring>
#include <memory>
#include <new>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/JobOutputName.h"
#include "driver/job/RmJobData.h"
#include "driver/settings/base/Lib.h"
#include "platform/files/files.h"
#include "platform/files/legacy_file.h"
#include "platform/modules/spawn.h"
#include "platform/ui/message_box.h"

namespace {

// A file streamed to the job goes in blocks of this size. The job channel is
// a byte stream with a buffer of its own, so the block size decides only how
// many reads and spooler writes a page costs (1024-byte blocks cost a read
// for every 1024 bytes and a spooler write for every 1.5 KiB), never the bytes
// that arrive.
constexpr DWORD kStreamReadBytes = 64 * 1024;
constexpr UINT kMessageStyle = MB_ICONWARNING | MB_OK;

// Where a write goes.
enum class Route { kNowhere, kFirstTemp, kSecondTemp, kChosenFile, kChannel };

// An open 16-bit-era file handle, closed on every way out.
class LegacyFile {
 public:
  LegacyFile() = default;
  LegacyFile(const char* name, UINT style) { open(name, style); }
  ~LegacyFile() { close(); }
  LegacyFile(const LegacyFile&) = delete;
  LegacyFile& operator=(const LegacyFile&) = delete;
  // Any file already held is closed first, so one object never owns two handles. After a failure
  // the handle is HFILE_ERROR and the object can be opened again.
  bool open(const char* name, UINT style) {
    close();
    if (name == nullptr || name[0] == 0) return false;
    OFSTRUCT record;
    handle_ = OpenFile(name, &record, style);
    return ok();
  }
  // Opens for writing at the end; a missing file is created, an existing
  // one that does not open is never truncated.
  bool openForAppend(const char* name) {
    if (open(name, OF_WRITE | OF_SHARE_DENY_WRITE)) return seekEnd();
    OFSTRUCT record;
    // OF_CREATE empties a file that exists. A file that is there but would not open, for instance
    // because another process holds it, therefore has to stop here.
    if (name == nullptr || name[0] == 0 || OpenFile(name, &record, OF_EXIST) != HFILE_ERROR)
      return false;
    return open(name, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE) && seekEnd();
  }
  bool ok() const { return handle_ != HFILE_ERROR; }
  HFILE get() const { return handle_; }
  // The size by a seek to the end and back to the start; -1 on failure.
  LONG size() const {
    // The seek back matters as much as the size: callers begin reading straight after this call
    // and expect to be at the first byte.
    const LONG end = _llseek(handle_, 0, FILE_END);
    if (end < 0 || _llseek(handle_, 0, FILE_BEGIN) != 0) return -1;
    return end;
  }
  // A short read counts as a failure, so callers must not ask for more than is left. They cap each
  // piece with the size taken beforehand.
  bool read(BYTE* buffer, UINT n) const { return _lread(handle_, buffer, n) == n; }
  bool write(const void* bytes, UINT n) const {
    // _lwrite with a count of 0 sets the end of the file instead of writing, so an empty write
    // succeeds without calling it.
    return n == 0 || _lwrite(handle_, static_cast<const char*>(bytes), n) == n;
  }

 private:
  bool seekEnd() { return _llseek(handle_, 0, FILE_END) >= 0; }
  void close() {
    if (ok()) _lclose(handle_);
    handle_ = HFILE_ERROR;
  }
  HFILE handle_ = HFILE_ERROR;
};

// A buffer of min(size, one piece) bytes; false when memory is short.
bool MakePieceBuffer(DWORD total, std::unique_ptr<BYTE[]>* buffer) {
  const DWORD bytes = total < kOutPieceBytes ? total : kOutPieceBytes;
  // An empty file needs no buffer. The pointer stays null and the callers' copy loops run zero
  // times.
  if (bytes == 0) return true;
  buffer->reset(new (std::nothrow) BYTE[bytes]);
  return *buffer != nullptr;
}

OutputModeState* ModeOf(RmPdev* pdev) {
  // Points into the job record and is no copy. Null means there is no device or no job yet, and
  // the entry points that use the mode return early on it.
  return pdev != nullptr && pdev->jobData != nullptr ? &pdev->jobData->outputMode : nullptr;
}

// Does not check the job record, so call it only after ModeOf has succeeded. Index 0 holds the
// main stream and index 1 the second.
const char* TempName(RmPdev* pdev, int index) { return pdev->jobData->tempNames[index]; }

bool SecondOutputOn(const RmPdev* pdev) { return ComGetSecondOutput(pdev) != 0; }
bool PjlOn(const RmPdev* pdev) { return ComIsPjlMode(pdev) != 0; }

Route MainRoute(const RmPdev* pdev, const OutputModeState& mode) {
  // A latched error sends the data nowhere, and Write reports 1 for that. A caller that must know
  // whether bytes arrived has to ask OutGetError.
  if (OutGetError() == -1) return Route::kNowhere;
  // Preview is tested before print to file, because nothing may reach the chosen file until the
  // user has accepted the preview. Without PJL no stream is kept, as the job file itself is sent
  // afterwards.
  if (mode.preview != 0) return PjlOn(pdev) ? Route::kFirstTemp : Route::kNowhere;
  // With save type 0 the finished job file is copied whole at the end of the job, so the stream is
  // dropped here.
  if (mode.printToFile != 0) return mode.saveType != 0 ? Route::kChosenFile : Route::kNowhere;
  return Route::kChannel;
}

Route SecondRoute(const RmPdev* pdev, const OutputModeState& mode) {
  if (OutGetError() == -1) return Route::kNowhere;
  if (mode.preview != 0) return PjlOn(pdev) ? Route::kSecondTemp : Route::kNowhere;
  if (mode.printToFile != 0 && mode.saveType == 0) return Route::kNowhere;
  // The second stream is held in its temporary file even when the main one goes directly to the
  // channel or the chosen file, because it has to follow the complete main stream.
  return Route::kSecondTemp;
}

// A failed write to or copy into the chosen file: one message, and the
// output error latches so no further write reaches it.
void ChosenFileFailed() {
  OutShowResourceMessage(kOutStringCaption, kOutStringWriteFailed, kMessageStyle);
  OutSetError(-1);
}

int Write(RmPdev* pdev, Route route, DWORD length, const void* bytes) {
  switch (route) {
    case Route::kNowhere:
      return 1;
    case Route::kFirstTemp:
    case Route::kSecondTemp: {
      const int index = route == Route::kFirstTemp ? 0 : 1;
      if (OutAppendToFile(length, bytes, TempName(pdev, index)) == 1) return 1;
      OutSetError(-1);
      return 0;
    }
    case Route::kChosenFile:
      if (OutAppendToFile(length, bytes, pdev->jobData->outputMode.chosenFile) == 1) return 1;
      ChosenFileFailed();
      return 0;
    case Route::kChannel: {
      // The channel reports success as 0, unlike the file routes, where success is 1, and its
      // result is passed on unchanged. The meaning of the return value thus depends on the route.
      const int result = JobWriteOutput(pdev, length, bytes);
      if (result != 0) OutSetError(-1);
      return result;
    }
  }
  return 0;
}

void DeleteNamed(const char* name) {
  if (name != nullptr && name[0] != 0) DeleteFileA(name);
}

// Sends the job after the preview (or without one that could start).
void SendAfterPreview(RmPdev* pdev, const OutputModeState& mode, const char* jobFile) {
  if (mode.printToFile != 0) {
    int result;
    // While the preview was pending nothing was written to the chosen file, so it is built here
    // from the start: from the job file, or from the first temporary file with the second
    // appended.
    if (mode.saveType == 0) {
      result = OutCopyFile(jobFile, mode.chosenFile);
    } else {
      result = OutCopyFile(TempName(pdev, 0), mode.chosenFile);
      if (result == 1 && SecondOutputOn(pdev))
        result = OutAppendFileToFile(TempName(pdev, 1), mode.chosenFile);
    }
    // The append can return 0 or -1 on failure, so anything other than 1 discards the half-built
    // file.
    if (result != 1) {
      ChosenFileFailed();
      DeleteNamed(mode.chosenFile);
    }
    return;
  }
  if (PjlOn(pdev)) {
    // The second stream is sent only if the first one got through completely, which keeps their
    // order and avoids sending a tail without its beginning.
    if (OutStreamFileToJob(pdev, TempName(pdev, 0)) == 1 && SecondOutputOn(pdev))
      OutStreamFileToJob(pdev, TempName(pdev, 1));
  } else {
    OutStreamFileToJob(pdev, jobFile);
  }
}

// The preview program's path: the driver's folder and the program name, in
// the ANSI code page. False when the folder is unknown or the path does not
// fit.
bool PreviewPath(char* out) {
  WCHAR folder[MAX_PATH] = {};
  if (LibGetModuleFolder(folder, sizeof folder) == 0) return false;
  char ansi[MAX_PATH] = {};
  if (ComToAnsi(folder, ansi, MAX_PATH) == 0) return false;
  const std::size_t length = std::strlen(ansi);
  // The size of the program name includes its terminator: 10 characters and the zero make 11, so a
  // folder of up to 249 bytes fits in 260. No separator is inserted, so the folder must already
  // end in one.
  if (length + sizeof kOutPreviewProgram > MAX_PATH) return false;
  std::memcpy(out, ansi, length);
  std::memcpy(out + length, kOutPreviewProgram, sizeof kOutPreviewProgram);
  return true;
}

}  // namespace

// ------------------------------------------------------------ output mode

int OutModeInit(RmPdev* pdev) {
  OutputModeState* mode = ModeOf(pdev);
  if (mode == nullptr) return 0;
  // Clearing the record also empties the chosen name, which DeleteNamed then ignores if the setup
  // fails early.
  std::memset(mode, 0, sizeof *mode);
  mode->printer = pdev->printer;
  mode->printToFile = ComIsPrintToFile(pdev) != 0 ? 1 : 0;
  mode->preview = ComIsPreviewMode(pdev) != 0 ? 1 : 0;
  mode->saveType = ComGetSaveFileType(pdev);
  char folder[MAX_PATH];
  // The folder itself is not used further. The call only makes the setup fail when no temporary
  // folder is available.
  if (ComGetTempDir(folder) == 0) return 0;
  if (mode->printToFile != 0) {
    WCHAR chosen[MAX_PATH] = {};
    if (OutGetFileName(chosen) != 0 || ComToAnsi(chosen, mode->chosenFile, MAX_PATH) == 0) {
      // The name is emptied so that a partly converted path can neither be written to nor deleted
      // later.
      mode->chosenFile[0] = 0;
      return 0;
    }
  }
  return 1;
}

// ------------------------------------------------------------------ writes

int OutWriteData(RmPdev* pdev, DWORD length, const void* bytes) {
  const OutputModeState* mode = ModeOf(pdev);
  // A null pointer is accepted with length 0, which is an empty write and no error.
  if (mode == nullptr || (bytes == nullptr && length != 0)) return 0;
  return Write(pdev, MainRoute(pdev, *mode), length, bytes);
}

int OutWriteDataSecond(RmPdev* pdev, DWORD length, const void* bytes) {
  const OutputModeState* mode = ModeOf(pdev);
  if (mode == nullptr || (bytes == nullptr && length != 0)) return 0;
  return Write(pdev, SecondRoute(pdev, *mode), length, bytes);
}

int OutWriteString(RmPdev* pdev, const char* text) {
  if (text == nullptr) return 0;
  return OutWriteData(pdev, static_cast<DWORD>(std::strlen(text)), text);
}

int OutWriteStringSecond(RmPdev* pdev, const char* text) {
  if (text == nullptr) return 0;
  return OutWriteDataSecond(pdev, static_cast<DWORD>(std::strlen(text)), text);
}

// ------------------------------------------------------------- page files

int OutSendPageFile(RmPdev* pdev, PageOutputParams* block) {
  if (pdev == nullptr || block == nullptr || block->pageReady == 0) return 0;
  // Nothing reaches any destination once the output error is latched.
  if (OutGetError() == -1) return 1;
  // The name in the block is a fixed-size field that may fill all its bytes, so the zeroed extra
  // byte guarantees a terminator.
  char name[sizeof block->pageFile + 1] = {};
  std::memcpy(name, block->pageFile, sizeof block->pageFile);
  LegacyFile file(name, OF_READ | OF_SHARE_DENY_WRITE);
  if (!file.ok()) return -1;
  const LONG size = file.size();
  if (size < 0) return -1;
  const DWORD total = static_cast<DWORD>(size);
  std::unique_ptr<BYTE[]> buffer;
  if (!MakePieceBuffer(total, &buffer)) return -1;
  const bool second = SecondOutputOn(pdev);
  // A file of 100000 bytes goes out as 65532 and then 34468 bytes. An empty one sends nothing and
  // still counts as sent.
  for (DWORD sent = 0; sent < total;) {
    const DWORD piece = total - sent < kOutPieceBytes ? total - sent : kOutPieceBytes;
    if (!file.read(buffer.get(), piece)) return -1;
    if (second)
      OutWriteDataSecond(pdev, piece, buffer.get());
    else
      OutWriteData(pdev, piece, buffer.get());
    // The result of the write is ignored because its meaning differs by route. The latched error
    // is the one sign of failure common to all of them.
    if (OutGetError() == -1) return -1;
    sent += piece;
  }
  return 1;
}

// ------------------------------------------------------------ end of job

int OutputEndJob(RmPdev* pdev, PageOutputParams* block) {
  const OutputModeState* mode = ModeOf(pdev);
  if (mode == nullptr || block == nullptr) return 0;
  // Comes before the error check, so an error latched while the end-of-job line is written still
  // takes the failure branch.
  if (PjlOn(pdev)) PjlWriteEoj(pdev);
  char jobFile[sizeof block->pageFile + 1] = {};
  std::memcpy(jobFile, block->pageFile, sizeof block->pageFile);
  if (OutGetError() == -1) {
    DeleteNamed(jobFile);
    OutDiscardJobOutput(pdev);
    // Releases the latch, which is tested as -1, once the failed job is cleaned up. From here on
    // only the return value 0 tells the caller about the failure.
    OutSetError(1);
    return 0;
  }
  if (mode->preview != 0) {
    PreviewRun(pdev, jobFile);
    // A cancelled preview leaves no error behind and so counts as a job that ended well.
    return OutGetError() == -1 ? 0 : 1;
  }
  if (mode->printToFile != 0) {
    // Starts as delivered because with a save type other than 0 and no second output the chosen
    // file already holds the whole stream.
    int delivered = 1;
    if (mode->saveType == 0) {
      delivered = OutCopyFile(jobFile, mode->chosenFile);
      DeleteNamed(jobFile);
    } else if (SecondOutputOn(pdev)) {
      delivered = OutAppendFileToFile(TempName(pdev, 1), mode->chosenFile);
      DeleteNamed(TempName(pdev, 1));
    }
    if (delivered == 1) return 1;
    // Half a copy or a stream without its end is no result.
    ChosenFileFailed();
    DeleteNamed(mode->chosenFile);
    return 0;
  }
  if (SecondOutputOn(pdev)) {
    OutStreamFileToJob(pdev, TempName(pdev, 1));
    DeleteNamed(TempName(pdev, 1));
  }
  // OutStreamFileToJob latches the error on each of its failures, so its return value need not be
  // kept above.
  return OutGetError() == -1 ? 0 : 1;
}

void OutDiscardJobOutput(RmPdev* pdev) {
  const OutputModeState* mode = ModeOf(pdev);
  if (mode == nullptr) return;
  // In the other modes the chosen file has not been written yet when a job is dropped, and a file
  // the user already had under that name must survive.
  if (mode->printToFile != 0 && mode->preview == 0 && mode->saveType != 0)
    DeleteNamed(mode->chosenFile);
}

int PreviewRun(RmPdev* pdev, const char* jobFile) {
  const OutputModeState* mode = ModeOf(pdev);
  if (mode == nullptr || jobFile == nullptr) return 0;
  OutSetPreviewCancelled(0);
  char program[MAX_PATH] = {};
  const bool havePath = PreviewPath(program);
  // A program that cannot start counts as "print": the user asked to print.
  std::intptr_t exitCode = -1;
  if (havePath) {
    // The program path is passed twice: once as the file to start and once as its first argument.
    // _P_WAIT makes the call return the exit code, or -1 when the start fails, which leads to
    // sending.
    if (ComIsPreviewSizeLimit(pdev) != 0)
      exitCode = _spawnlp(_P_WAIT, program, program, jobFile, nullptr);
    else
      exitCode = _spawnlp(_P_WAIT, program, program, jobFile, "/M", nullptr);
  }
  if (exitCode == 0)
    OutSetPreviewCancelled(1);
  else
    SendAfterPreview(pdev, *mode, jobFile);
  // The files are deleted only now because SendAfterPreview reads them.
  if (SecondOutputOn(pdev)) DeleteNamed(TempName(pdev, 1));
  DeleteNamed(jobFile);
  if (PjlOn(pdev)) DeleteNamed(TempName(pdev, 0));
  return havePath ? 1 : 0;
}

// ------------------------------------------------------- file operations

int OutAppendToFile(DWORD length, const void* bytes, const char* file) {
  if (bytes == nullptr && length != 0) return 0;
  LegacyFile out;
  return out.openForAppend(file) && out.write(bytes, length) ? 1 : 0;
}

int OutCopyFile(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr || source[0] == 0 || destination[0] == 0)
    return 0;
  WCHAR from[MAX_PATH];
  WCHAR to[MAX_PATH];
  if (ComToWide(from, source, MAX_PATH) == 0 || ComToWide(to, destination, MAX_PATH) == 0) return 0;
  // FALSE lets the copy replace a file that already exists.
  return CopyFileW(from, to, FALSE) != FALSE ? 1 : 0;
}

int OutAppendFileToFile(const char* source, const char* destination) {
  // The source is opened, sized and buffered before the destination is touched, so an unreadable
  // source does not leave a newly created empty destination.
  LegacyFile in(source, OF_READ | OF_SHARE_DENY_WRITE);
  if (!in.ok()) return -1;
  const LONG size = in.size();
  std::unique_ptr<BYTE[]> buffer;
  if (size < 0 || !MakePieceBuffer(static_cast<DWORD>(size), &buffer)) return -1;
  const DWORD total = static_cast<DWORD>(size);
  LegacyFile out;
  if (!out.openForAppend(destination)) return 0;
  for (DWORD done = 0; done < total;) {
    const DWORD piece = total - done < kOutPieceBytes ? total - done : kOutPieceBytes;
    // Earlier pieces stay in the destination when a later one fails. Both callers in this file
    // delete the destination on any result other than 1.
    if (!in.read(buffer.get(), piece)) return -1;
    if (!out.write(buffer.get(), piece)) return 0;
    done += piece;
  }
  return 1;
}

int OutStreamFileToJob(RmPdev* pdev, const char* file) {
  LegacyFile in(file, OF_READ | OF_SHARE_DENY_WRITE);
  if (!in.ok()) {
    OutSetError(-1);
    return 0;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kStreamReadBytes]);
  if (buffer == nullptr) {
    OutSetError(-1);
    return 0;
  }
  for (;;) {
    // Reads until nothing is left and needs no size beforehand, so a short block is normal here
    // and n, not the buffer size, is what gets sent.
    const UINT n = _lread(in.get(), buffer.get(), kStreamReadBytes);
    if (n == static_cast<UINT>(HFILE_ERROR)) {
      OutSetError(-1);
      return 0;
    }
    // Zero bytes mark the end of the file, so an empty file is a success.
    if (n == 0) return 1;
    if (JobWriteOutput(pdev, n, buffer.get()) != 0) {
      OutSetError(-1);
      return 0;
    }
  }
}

int OutShowResourceMessage(UINT captionId, UINT textId, UINT style) {
  return JobMessageBox(LibGetResourceModule(), captionId, textId, style);
}
