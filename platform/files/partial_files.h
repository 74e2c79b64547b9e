// Files a process writes before they become its output: a job's output is
// written under a hidden name of its own and named as the output once it is
// whole. Each such partial file is tracked from when it is made until it is
// named or removed, so that a signal ending the process removes it
// rather than leave it behind. A tracked file is also held locked (flock)
// while it is tracked, so that one left by a process killed outright (which
// no handler sees) is told from the file of a living process and removed by
// the next process that makes a partial file in its folder.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// How many partial files may be tracked at once, and the longest path.
inline constexpr std::size_t kMaxPartialFiles = 16;
inline constexpr std::size_t kMaxPartialPath = 4095;

// Makes the new empty file `path` exclusively (it must not exist) and tracks
// it, locked from before it bears the name, the signals held off on this
// thread in between. 0, or the errno of the failure (EEXIST for a name
// taken). A file that cannot be tracked (a longer path, or as many tracked
// already) is made all the same, but is neither locked nor removed by a
// signal.
int make_partial_file(const std::string& path);
// Makes a new partial file in the folder of `output`, hidden and named after
// it (".NAME.PID-TAG.part": this process's id and a random tag), as
// make_partial_file does; first removes the partial files that processes no
// longer running left in that folder (reclaim_dead_partial_files). Its
// path, or "" with the errno of the failure in *error.
std::string make_partial_file_beside(const std::string& output, int* error);
// Removes from `folder` the partial files named as make_partial_file_beside
// names them whose process is gone: a file nobody holds locked, whose
// process id no running process bears. A living process's file is never
// removed (it holds its lock; a file it made but could not lock bears the id
// of a running process); a dead one's whose id a new process has taken stays
// until that process ends too. The number removed.
int reclaim_dead_partial_files(const std::string& folder);
// Stops tracking `path`.
void untrack_partial_file(const std::string& path);
// Removes the partial file and stops tracking it.
void remove_partial_file(const std::string& path);
// Names the partial file `partial` as `output` (a rename) and stops tracking
// it; false with errno set when it cannot be renamed (it stays tracked).
// When `output` is itself a tracked partial file, it keeps the lock of the
// file it now names.
bool name_partial_file(const std::string& partial, const std::string& output);

// Removes every partial file still tracked. Safe in a signal handler: it
// only reads the tracked paths and unlinks them.
void remove_partial_files_now() noexcept;
// Makes SIGINT, SIGTERM and SIGHUP (each that the process does not ignore)
// remove the partial files still tracked, then end the process by the same
// signal, as it would have ended without it.
void remove_partial_files_on_signals();

}  // namespace platform
