/*
 * Holds the last error per thread, so threads cannot overwrite each other's.
 */
#include "platform/win/win_errors.h"

namespace {
thread_local DWORD g_last_error = ERROR_SUCCESS;
}  // namespace

void SetLastError(DWORD code) { g_last_error = code; }

DWORD GetLastError() { return g_last_error; }
