// Starting programs: _spawnlp and _spawnvp over posix_spawn. Only _P_WAIT is
// supported: the call waits and answers the child's exit code. A program
// named without a folder ("Pivlen" or "Pivlen.exe") is looked for as given
// and in lower case, without ".exe", first in the caller's own folder, then
// along PATH. Arguments are narrow texts in the ANSI code page.
#pragma once

#include <cstdint>

inline constexpr int _P_WAIT = 0;
inline constexpr int _P_NOWAIT = 1;

// The exit code, or -1 with errno set (ENOENT for a missing program, EINVAL
// for another mode, EINTR when the child was ended by a signal).
std::intptr_t _spawnlp(int mode, const char* program, const char* arg0, ...);
std::intptr_t _spawnvp(int mode, const char* program, const char* const* argv);
