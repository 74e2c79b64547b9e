// The driver's trace log: a plain text file that exists only for diagnosis.
// Only the tracked allocator's null-free trace and its leak report write it,
// so ordinary operation never touches the disk. Tracing never reports a
// failure to its callers: a line that cannot be written is lost.
//
// The log lies in the folder "DEBUG_LOG\MARLET" on the drive of the Windows
// directory; the user-interface library writes "DDI_UI_TRACE_LOG.txt", the
// graphics library "DDI_RM_TRACE_LOG.txt". Each line is ended by one line feed
// and appended at the end of the file.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// The longest line the log takes, in characters; longer lines are dropped
// whole, never cut.
inline constexpr std::size_t kTraceMaxLine = 513;

enum class TraceLog { kUserInterface, kGraphics };

// Chooses the log file of the calling library (user interface by default).
void TraceSelectLog(TraceLog which);

// Puts the log into `folder` instead of the folder on the Windows drive; null
// goes back to the usual folder. Hosts and tests use it to keep the log apart.
void TraceSetLogFolder(const char* folder);

// Formats a line (printf conventions) and appends it; a result of more than
// kTraceMaxLine characters is dropped.
void TraceWriteF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends one line; a line of more than kTraceMaxLine characters is dropped.
void TraceAppendLine(const char* line);

// Opens the log, or counts one more user of the open log; 1 when it can be
// written. Every successful open is matched by one close.
int TraceOpenLog();
// Counts one user less and closes the log when none is left; 0 when the log is
// not usable.
int TraceCloseLog();

// Builds the log folder into `path` (at most `capacity` bytes with the
// terminator), creating "DEBUG_LOG" and then "MARLET" when they are missing;
// 0 when the folder cannot be named or made.
int TraceMakeLogFolder(char* path, std::size_t capacity);

// The full path of the log file as it is used now ("" before the first open).
const char* TraceLogPath();

// Forgets the log path and closes the log, so that the next line builds the
// path again (used when a test or host changes the folder).
void TraceResetForTest();
