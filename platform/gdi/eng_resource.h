// EngFindResource: the bytes of a numbered resource of a loaded module (a
// resource file loaded as a data module), as the driver reads its binary
// resources.
#pragma once

#include "platform/win/win.h"

extern "C" {
// The resource `name` of type `type` in `module`, and its size in `size`;
// null (size 0) when the module or the resource is missing. The bytes stay
// the module's.
PVOID EngFindResource(HANDLE module, int name, int type, ULONG* size);
}
