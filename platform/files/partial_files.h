// Files a process writes before they become its output: a job's output is
// written under a hidden name of its own and named as the output once it is
// whole. Each such partial file is tracked from when it is made until it is
// named or removed, so that a signal ending the process removes it
// rather than leave it behind.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// How many partial files may be tracked at once, and the longest path.
inline constexpr std::size_t kMaxPartialFiles = 16;
inline constexpr std::size_t kMaxPartialPath = 4095;

// Makes the new empty file `path` exclusively (it must not exist) and tracks
// it, the signals held off on this thread in between. 0, or the errno of the
// failure (EEXIST for a name taken). A file that cannot be tracked (a longer
// path, or as many tracked already) is made all the same, but is not removed
// by a signal.
int make_partial_file(const std::string& path);
// Stops tracking `path`.
void untrack_partial_file(const std::string& path);
// Removes the partial file and stops tracking it.
void remove_partial_file(const std::string& path);
// Names the partial file `partial` as `output` (a rename) and stops tracking
// it; false with errno set when it cannot be renamed (it stays tracked).
bool name_partial_file(const std::string& partial, const std::string& output);

// Removes every partial file still tracked. Safe in a signal handler: it
// only reads the tracked paths and unlinks them.
void remove_partial_files_now() noexcept;
// Makes SIGINT, SIGTERM and SIGHUP (each that the process does not ignore)
// remove the partial files still tracked, then end the process by the same
// signal, as it would have ended without it.
void remove_partial_files_on_signals();

}  // namespace platform
