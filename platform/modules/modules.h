// Modules family of the platform layer: LoadLibraryW/ExW, GetProcAddress,
// FreeLibrary, GetModuleFileNameW over dlopen ("Name.dll" -> "libname.so"),
// data-only modules for resource files, and _spawnlp (_P_WAIT) over
// posix_spawn. Library: platform_modules.
#pragma once

#include "platform/modules/module_loader.h"
#include "platform/modules/resource_file.h"
#include "platform/modules/spawn.h"
