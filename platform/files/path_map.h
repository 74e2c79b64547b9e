// Mapping of the driver's Windows-style paths onto POSIX paths under the
// system root. `\` and `/` both separate; a drive path "C:\x" lies in the
// root's folder "c"; relative paths start at the current directory. The result
// must lie, after `..` and symbolic links are resolved, in the system root or
// in a folder the process allowed (the folders of its own modules and of its
// installed drivers); anything else is refused with ERROR_ACCESS_DENIED.
// Names compare without case where the exact spelling does not exist.
//
// A program that opens files its user names (the preview) maps the whole
// file system as one more drive (map_file_system_drive): in that process
// drive Z: is the file system's top, and POSIX paths, absolute or relative
// to the current folder, may name any place in it; the user's own file
// rights decide. Names reached that way outside the system root are taken
// exactly as the file system spells them; within it they compare without
// case on every drive. The other drives keep mapping under the system root, confined
// as above. The driver's programs never map it, so every name they take from
// settings, the registry or a caller stays within their own folders.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

namespace platform {

// ERROR_SUCCESS with the POSIX path in *out, or the error to report.
DWORD resolve_path(std::u16string_view path, std::string* out);
DWORD resolve_path(LPCWSTR path, std::string* out);
// The same for a narrow path in the ANSI code page.
DWORD resolve_path_ansi(LPCSTR path, std::string* out);

// The name a path stands for, its system root or allowed folder spelled as
// the file system spells it. Names of the driver's files reach the file calls
// through the ANSI code page (the temporary folder, a work file's name), and
// a folder's name may not survive the trip: a character the page lacks
// becomes the page's default character. A path that starts with such a
// folder as the trip leaves it (followed by a separator, or ending there) is
// taken back to the folder's own name; any other path is kept as it is.
// resolve_path applies it, so every file call, wide or narrow, does.
std::u16string real_folder_name(std::u16string_view path);

// The POSIX name of a narrow path that a library opens itself with the
// system's calls (a work file's name the file calls handed out): a drive
// path resolved as the file calls resolve it ("" when they refuse it), any
// other path the name it stands for, in UTF-8.
std::string posix_path_ansi(const char* path);

// Adds a folder (POSIX, absolute) in which file calls may work besides the
// system root.
void allow_folder(const std::string& folder);

// The drive letter of the whole file system, once mapped.
inline constexpr char kFileSystemDrive = 'Z';
// Maps (or with false, unmaps) the file-system drive for this process.
void map_file_system_drive(bool mapped);
bool file_system_drive_mapped();

// A file name its user gave (a POSIX path, absolute or relative to the
// current folder, or a drive path) as the absolute POSIX path that the file
// calls and the raster library's files take alike: the folder resolved
// (symbolic links, "." and ".."), the file's own name kept as given. A name
// whose folder does not exist is made absolute as it stands; "" when the
// current folder is unknown.
std::string user_file_path(const std::string& name);

// The errno of a failed POSIX call as a system error code.
DWORD error_from_errno(int e);

}  // namespace platform
