// Files that the driver reads whole: its driver data files and its resource
// file, which lie in the driver's own folder. Paths are wide texts; "\" and
// "/" both separate folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

// The path as the file system takes it.
std::string LibNativePath(const WCHAR* path);

// Reads a whole regular file of at most `maxSize` bytes; false when it is
// missing, unreadable, not a regular file or larger.
bool LibReadWholeFile(const WCHAR* path, std::size_t maxSize, std::vector<std::uint8_t>* bytes);
