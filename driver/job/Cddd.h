// Driver data handles of the graphics library.
#pragma once

#include "driver/settings/defaults/Cddd.h"

// A new instance (CdddAllocInstance) over the same two loaded files: the
// file objects are copies with their own read positions that share the
// files' data and resources with the originals. Release it with
// CdddFreeInstance (never CdddClose) before the originals are closed. Null
// for a null file or when memory is short.
DddInstance* CdddPairDescriptors(const DddFile* model, const DddFile* common);
