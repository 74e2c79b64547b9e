// Work files of dead jobs. Each process lists the temporary files it makes
// within the system root (GetTempFileNameW) in a list of its own under the
// root's "tmp/jobs" folder, and holds an advisory lock (flock) on that list
// for as long as it lives. A list that nobody holds any more belongs to a
// process that is gone: reclaim_dead_work_files deletes the files it names,
// by their exact names, that no living process lists, and then the list.
// A process that ends normally removes its list, leaving the files it meant
// to leave (a settings file handed to later jobs); so does a change of the
// system root for the old root's list.
#pragma once

#include <string>

namespace platform {

// A temporary file just made at `path` (within the system root).
void note_work_file_made(const std::string& path);
// A listed file about to be deleted, or just renamed away.
void note_work_file_gone(const std::string& path);
// A listed file renamed to `to` (the new name is listed when it lies within
// the system root).
void note_work_file_moved(const std::string& from, const std::string& to);

// Deletes the work files of the system root's dead processes; the number of
// files deleted. The spooler calls it when a job starts.
int reclaim_dead_work_files();

}  // namespace platform
