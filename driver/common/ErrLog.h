// Error flags of a job and the error log. In page-file mode the graphics
// library remembers, for the length of a job, drawing calls that failed where
// GDI cannot see it (an engine fallback that failed, a failed colour-to-mono
// conversion) and at the end of the job appends one line naming them to
// "PrintErr.log" in the work folder:
//   "YYYY/MM/DD hh:mm:ss <document name> <codes>\n"
// The flag word and its switch are kept per thread: the calls of one job
// come on one thread, so jobs printing at once neither mix nor clear each
// other's flags. The job side defines these; the drawing back ends set flags.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct RmPdev;

// Flags and their codes, in table order.
inline constexpr DWORD kErrLogDrawFailed = 0x1;  // "E00001"

inline constexpr const char* kErrLogFileName = "PrintErr.log";
// The graphics library's trace log (TraceSelectLog(TraceLog::kGraphics)).
inline constexpr const char* kErrLogTraceFileName = "DDI_RM_TRACE_LOG.txt";
// Room for one line: time, document name (260 bytes), codes, line feed.
inline constexpr std::size_t kErrLogLineBytes = 320;

// Clears the flag word and switches flagging on in page-file mode; returns
// the switch (1 on, 0 off).
DWORD ErrLogBegin(const RmPdev* pdev);
// ORs `flag` into the flag word while the switch is on.
void ErrLogSetFlag(DWORD flag);
// The flag word of the calling thread's job.
DWORD ErrLogGetFlags();
// Appends the line when the switch is on and a flag is set: 1 written or
// nothing to write, 0 when the work folder or the log cannot be written.
int ErrLogWrite(const RmPdev* pdev);
// Clears the flag word and the switch.
void ErrLogEnd();
// Composes the line for `flags` into `buffer` of `size` bytes; 1, or 0 when
// an argument is missing or the buffer is too small. Control characters of
// the document name become blanks, so a name always gives one line.
int ErrLogFormatLine(const RmPdev* pdev, DWORD flags, char* buffer, std::size_t size);

// The clock of the time stamp; null goes back to the local time.
using ErrLogClock = void (*)(SYSTEMTIME* time);
void ErrLogSetClock(ErrLogClock clock);
