// The document-monitor client: a library of the maker's client suite that
// shows the progress of print jobs. The driver never links against it; when
// the registry names an installed client, the client is loaded by path on
// first use, its functions are found by name and it stays loaded while
// anyone uses it. Each driver library keeps its own process-wide state.
#pragma once

#include <cstddef>

#include "platform/modules/module_loader.h"
#include "platform/win/win_types.h"

// The client's functions, in the order they are looked up; the first 14
// must be present.
enum MonClientFunction : std::size_t {
  kPwqSetGroupStyle,
  kPwqCreateJobId,
  kPwqSetJobId,
  kPwqUnInitializePellwatch,
  kPwqInitializePellwatch,
  kPwqSetDestinationCount,
  kPwqSetPortName,
  kPwqSetFriendlyName,
  kPwqSetParamStyle,
  kPwqCreateClientId,
  kPwqExecPellwatch,
  kPwqExecPellwatchPreferences,
  kPwqSetJobDestinations,
  kPwqSetPwqData,
  kPwqExecPellwatchWithStatus,
  kPwqExecPellwatchPreferencesWithStatus,
  kPwqSetPwqDataEx,
  kMonClientFunctionCount
};
inline constexpr std::size_t kMonClientRequired = 14;

// The client's entry points; all null while it is not loaded.
struct MonClientEntryPoints {
  FARPROC function[kMonClientFunctionCount];
  bool extendedData;  // PwqSetPwqDataEx is present
};
const MonClientEntryPoints& MonClientGetEntryPoints();

// Status of MonClientAddRef when the library lacks a required function.
inline constexpr int kMonClientIncomplete = -996;

// The registry key of the installed client (under HKEY_LOCAL_MACHINE): its
// default value names a file that must exist, its value "PwqApi" is the
// client library's path.
inline constexpr char kMonClientKey[] = "SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch";

// The client is loaded only from an absolute path without links or dot
// folders naming a regular file that neither it nor any folder above it lets
// anyone but root (or the platform's administrator) change; any other path
// counts as no client (status 0).
// Loads the client when it is installed and not loaded yet, counts one user
// and asks the client for a handle with `flag`. Null when the client is not
// installed, cannot be loaded (status 0), lacks a required function (status
// -996) or refuses (the user is not counted then; the last user unloads it).
HANDLE MonClientAddRef(DWORD flag, int* status);
HANDLE MonClientInitialize(DWORD flag);
// Gives a handle back to the client and drops one user; the last user
// unloads it. Answers the client's answer, or 0 when the client is not
// loaded or no handle is given.
int MonClientUninitialize(HANDLE handle);
