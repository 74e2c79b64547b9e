// The driver's own files: the folder of the printer driver's library and the
// paths of the dependent files that the driver data names.
#pragma once

#include "platform/win/win_types.h"

// A new tracked text (PsMemFree) holding the folder of the driver's library
// (driver information level 2): the path up to and including the last
// separator before the library's extension, the first ".DLL" (without case)
// or, the form the platform gives loadable libraries, a final ".so". Null
// when the path has neither, or no separator before it.
WCHAR* PdGetDriverDirectory(HANDLE printer);
// The folder from a driver library path, as above.
WCHAR* PdDriverDirectoryOf(const WCHAR* driverPath);
// A new tracked text: the driver folder followed by the dependent-file name
// of `kind` (0-5) from the printer's driver data; null on any failure.
WCHAR* PdGetDependentFilePath(HANDLE printer, int kind);
