#include "driver/render/MonCall.h"

#include "driver/common/JobRecords.h"
#include "driver/settings/printer/MonClient.h"

namespace {

using IdFunction = int (*)(HANDLE client, char* buffer);
using ExecFunction = int (*)(HANDLE client);

// The entry point as the loader holds it now; null while not loaded.
template <typename Function>
Function Entry(MonClientFunction which) {
  return reinterpret_cast<Function>(MonClientGetEntryPoints().function[which]);
}

}  // namespace

int MonCallCreateClientId(HANDLE client, char* buffer) {
  const IdFunction f = Entry<IdFunction>(kPwqCreateClientId);
  return f != nullptr ? f(client, buffer) : 0;
}

int MonCallCreateJobId(HANDLE client, char* buffer) {
  const IdFunction f = Entry<IdFunction>(kPwqCreateJobId);
  return f != nullptr ? f(client, buffer) : 0;
}

int MonCallExec(HANDLE client) {
  const ExecFunction f = Entry<ExecFunction>(kPwqExecPellwatch);
  return f != nullptr ? f(client) : 0;
}

// The printer handle is not needed: a record only names its mode and the
// job registered with the client.
int MonJobRecordReset(MonJobRecord* record, HANDLE, DWORD mode) {
  if (record == nullptr) return -1;
  record->mode = mode;
  record->client = 0;
  return 0;
}
