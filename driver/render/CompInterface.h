// The interface to the outside compression library: loaded by path at job
// start, its six exports resolved by name, released at job end. The calls
// pass the compressor handle first and answer what the export answers; the
// library's own format is its business. An installation without the library
// simply leaves the PDEV's slots empty and nothing is compressed with it.
// CompLoadLibrary and CompUnloadLibrary are declared in driver/common for
// the job side as well.
#pragma once

#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

// The library's exports, as the calls use them.
using ZncmpLoadCompressFn = void* (*)();
using ZncmpInitBitmapFn = int (*)(void* handle, int mode, DWORD width, DWORD height,
                                  DWORD rowBytes);
using ZncmpCompressBitmapFn = int (*)(void* handle, const BYTE* data, DWORD rows, DWORD* size);
using ZncmpGetBitmapFn = int (*)(void* handle, BYTE* output);
using ZncmpFinishBitmapFn = int (*)(void* handle);
using ZncmpFreeCompressFn = int (*)(void* handle);

struct CompInterface {
  HMODULE module;
  void* handle;  // from zncmp_LoadCompress
  ZncmpLoadCompressFn loadCompress;
  ZncmpInitBitmapFn initBitmap;
  ZncmpCompressBitmapFn compressBitmap;
  ZncmpGetBitmapFn getBitmap;
  ZncmpFinishBitmapFn finishBitmap;
  ZncmpFreeCompressFn freeCompress;
};

// Library modes of CompInitBitmap.
inline constexpr int kCompModeOne = 1;
inline constexpr int kCompModeTwo = 2;

// Each calls the export of the same name with the compressor handle first
// and answers its result (0 is success); 1 for a null record.
// CompInitBitmap: a 1-bit image of width x height pixels, rowBytes a row.
int CompInitBitmap(CompInterface* library, int mode, DWORD width, DWORD height, DWORD rowBytes);
// Compresses `rows` rows of `data`; `size` receives the compressed size.
int CompCompressBitmap(CompInterface* library, const BYTE* data, DWORD rows, DWORD* size);
// Copies the compressed bytes (as many as CompCompressBitmap reported).
int CompGetBitmap(CompInterface* library, BYTE* output);
int CompFinishBitmap(CompInterface* library);
