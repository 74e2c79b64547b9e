// Mapping of the driver's Windows-style paths onto POSIX paths under the
// system root. `\` and `/` both separate; a drive path "C:\x" lies in the
// root's folder "c"; relative paths start at the current directory. The result
// must lie, after `..` and symbolic links are resolved, in the system root or
// in a folder the process allowed (the folders of its own modules and of its
// installed drivers); anything else is refused with ERROR_ACCESS_DENIED.
// Names compare without case where the exact spelling does not exist.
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

// Adds a folder (POSIX, absolute) in which file calls may work besides the
// system root.
void allow_folder(const std::string& folder);

// The errno of a failed POSIX call as a system error code.
DWORD error_from_errno(int e);

}  // namespace platform
