// Files family of the platform layer: path mapping under the system root
// (resolve_path, allow_folder), handles and CloseHandle, CreateFileW and the
// file calls, temporary folder and names, the 16-bit OpenFile/_l* calls,
// read-only file mapping, profile (INI) files, the atomic-write and lock
// helpers that the registry and spooler share, the reclaiming of dead
// processes' work files, and the partial output files a signal removes.
// Library: platform_files.
#pragma once

#include "platform/files/atomic_file.h"
#include "platform/files/file_api.h"
#include "platform/files/file_mapping.h"
#include "platform/files/legacy_file.h"
#include "platform/files/partial_files.h"
#include "platform/files/path_map.h"
#include "platform/files/profile.h"
#include "platform/files/work_files.h"
#include "platform/system/kernel_object.h"
