// Modules over dlopen: LoadLibraryW/A/ExW, GetProcAddress, FreeLibrary,
// GetModuleFileNameW, GetModuleHandleW. "Name.dll" (or a name without an
// extension) is looked for as "libname.so", first as given; a name without a
// folder is looked for in the caller's own folder, then in the program's. With
// LOAD_LIBRARY_AS_DATAFILE, DONT_RESOLVE_DLL_REFERENCES or the image-resource
// flags the file is only read into memory (no code of it runs) and its bytes
// are reached through module_data.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/win.h"

// A generic function pointer; callers cast it to the export's own type (the
// void() form lets that cast pass the compiler's function-type check).
using FARPROC = void (*)();

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;

// Null with ERROR_MOD_NOT_FOUND when no file is found, ERROR_BAD_EXE_FORMAT
// when the file cannot be loaded. Loading a module again counts a user more.
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
// Null with ERROR_PROC_NOT_FOUND for a missing export (and for data modules).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Null module: the program. A short buffer gets the cut, terminated path and
// ERROR_INSUFFICIENT_BUFFER; the answer is then the buffer size. The module's
// folder becomes a folder the file calls may reach.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The handle of a loaded module by name (no user counted), or of the program.
HMODULE GetModuleHandleW(LPCWSTR name);

namespace platform {

// The module that holds an address (a function or object of a shared
// library or of the program); it stays loaded for the process.
HMODULE module_from_address(const void* address);
// Splits a module or program name ("\" or "/" separated) into its folder
// ("" when it names none; a drive path is mapped under the system root) and
// its file name; false when the folder is refused.
bool split_module_name(const std::string& name, std::string* folder, std::string* base);
// The folder of the module (or program) that holds an address.
std::string folder_of_address(const void* address);
// The bytes of a module loaded as data; false for other modules.
bool module_data(HMODULE module, const BYTE** data, std::size_t* size);

// A library the platform itself provides under a system name (such as
// "compstui.dll"): a load of that name, without a folder, finds it without a
// file, and GetProcAddress finds its exports in the table given here (which
// must outlive the process's use of it). It is never unloaded.
struct BuiltinExport {
  const char* name;
  FARPROC proc;
};
void register_builtin_module(const char* name, const BuiltinExport* exports, std::size_t count);
// For tests: a built-in module made missing answers its loads with
// ERROR_MOD_NOT_FOUND, as a system without that library would.
void set_builtin_module_missing(const char* name, bool missing);

}  // namespace platform
