#include "driver/render/MonCall.h"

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
