// A read-only view of a whole file.
#pragma once

#include "platform/win/win_types.h"

struct MapFileRecord {
  LPVOID view;  // the mapped bytes; UnmapViewOfFile releases them
};

// Opens the file for reading (others may read it too), reads its size into
// `size` when asked, maps the whole file read-only and closes the file and
// mapping handles at once; the view stays valid until the caller unmaps it.
// The view's address goes to `mapping` and to `view`. 1, or 0 with nothing
// left open (a missing or empty file, or one of 4 GiB or more).
int MapFileReadOnly(const WCHAR* fileName, MapFileRecord* mapping, LPVOID* view, DWORD* size);
