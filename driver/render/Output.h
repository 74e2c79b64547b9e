// Output routing: every byte a job produces (PJL lines, page data, finished
// page files) leaves through here, to the printer through the job output
// channel, into the file the user chose (print to file), or into temporary
// files that the preview program shows before anything is sent. At the end of
// the job the preview runs and its exit code decides, or the temporary files
// are copied to their destination.
//
// The job's output mode (OutputModeState) lives in its job record; the
// output error state (OutGetError) is the job side's. Every read, write, seek
// and copy is checked: a failure latches the output error at -1, after which
// nothing more reaches any destination. The write operations are declared
// for the job side in driver/common/RenderServices.h.
#pragma once

#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct PageOutputParams;

// Resource strings: the caption of the print-to-file messages and the text
// shown when the chosen file cannot be written.
inline constexpr UINT kOutStringCaption = 5139;
inline constexpr UINT kOutStringWriteFailed = 5148;
// Files are copied and sent in pieces of this many bytes.
inline constexpr DWORD kOutPieceBytes = 0xFFFC;
// The preview program, started from the driver's own folder.
inline constexpr char kOutPreviewProgram[] = "Pivlen.exe";

// Sends the page file of the block when `pageReady` is set, in pieces, to the
// second output when it is on, else to the main output. 1 sent, 0 no page
// ready, -1 the file cannot be opened, sized, buffered or read, or a write
// failed (the output error is latched then).
int OutSendPageFile(RmPdev* pdev, PageOutputParams* block);
// The end of the job's output, after the page flow of the end-of-job call
// (`pageFile` names the job file): the end-of-job line, then the preview,
// the copy to the chosen file or the sending of the second output. 1 when
// the job's output was delivered (or the preview cancelled it), 0 when it
// failed: the output error was latched before the end (the job file is
// deleted then) or the copy, append or send at the end failed (a chosen
// file left partly written is deleted). A failed job must not end as done.
int OutputEndJob(RmPdev* pdev, PageOutputParams* block);
// The output of a job that does not end well (aborted, or failed): the
// chosen file that the stream was being appended to (print to file with save
// type not 0, no preview) is deleted, so that no partly written output is
// left looking complete. The job's temporary files go with its record.
void OutDiscardJobOutput(RmPdev* pdev);
// With the second output on or a page ready, and PJL framing on: registers
// the job with the document monitor and writes the job header with the
// monitor's job id (or none when the registration failed). 0.
int OutSecondOutputHeader(RmPdev* pdev, PageOutputParams* block);
// Runs the preview program on the job file and waits for it; exit code 0
// cancels the job (nothing is sent), anything else, also a program that
// cannot start, sends it. The temporary files and the job file are deleted
// in every case. 1, or 0 when the program's path cannot be built (the job is
// sent then as well).
int PreviewRun(RmPdev* pdev, const char* jobFile);

// ------------------------------------------------------- file operations
// Names are ANSI. Appends `length` bytes to the file, created when missing:
// 1 when the seek to its end and the whole write succeeded, else 0.
int OutAppendToFile(DWORD length, const void* bytes, const char* file);
// Copies the source over the destination; 1 or 0.
int OutCopyFile(const char* source, const char* destination);
// Appends the source file to the destination: 1, 0 when the destination
// cannot be opened or a write failed, -1 when the source cannot be opened,
// sized, buffered or read.
int OutAppendFileToFile(const char* source, const char* destination);
// Writes the file to the job output channel in pieces of 1024 bytes: 1, or 0
// when the file cannot be opened or read or the channel fails (the output
// error is latched then).
int OutStreamFileToJob(RmPdev* pdev, const char* file);
// Shows the resource file's texts in a message box; the box's answer.
int OutShowResourceMessage(UINT captionId, UINT textId, UINT style);
