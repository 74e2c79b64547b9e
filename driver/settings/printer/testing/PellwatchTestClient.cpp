// A stand-in for the document-monitor client that the client tests load by
// path. Built three times: complete, with the required functions only, and
// without one of the required functions.
// Its answers, counts and the arguments of its last id or execute call are
// set and read through extra functions.
#include <cstdint>

#define KRT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int initAnswer = 1;  // 0: refuse with a null handle
int uninitAnswer = 1;
int inits = 0;
int uninits = 0;
void* lastHandle = nullptr;
char handleTarget;
// Answers of the id and execute calls, and the arguments of the last one.
int clientIdAnswer = 1;
int jobIdAnswer = 1;
int execAnswer = 1;
void* lastCallHandle = nullptr;
char* lastCallBuffer = nullptr;

int AnswerId(void* handle, char* buffer, int answer, const char* text) {
  lastCallHandle = handle;
  lastCallBuffer = buffer;
  if (buffer != nullptr) {
    int i = 0;
    for (; text[i] != 0; ++i) buffer[i] = text[i];
    buffer[i] = 0;
  }
  return answer;
}

}  // namespace

KRT_EXPORT void* PwqInitializePellwatch(std::uint32_t) {
  ++inits;
  return initAnswer != 0 ? &handleTarget : nullptr;
}
KRT_EXPORT int PwqUnInitializePellwatch(void* handle) {
  ++uninits;
  lastHandle = handle;
  return uninitAnswer;
}
KRT_EXPORT void PwqTestSetAnswers(int init, int uninit) {
  initAnswer = init;
  uninitAnswer = uninit;
  inits = 0;
  uninits = 0;
  lastHandle = nullptr;
}
KRT_EXPORT void PwqTestCounts(int* initCount, int* uninitCount, void** handle) {
  *initCount = inits;
  *uninitCount = uninits;
  *handle = lastHandle;
}

KRT_EXPORT void PwqTestSetCallAnswers(int clientId, int jobId, int exec) {
  clientIdAnswer = clientId;
  jobIdAnswer = jobId;
  execAnswer = exec;
  lastCallHandle = nullptr;
  lastCallBuffer = nullptr;
}
KRT_EXPORT void PwqTestLastCall(void** handle, char** buffer) {
  *handle = lastCallHandle;
  *buffer = lastCallBuffer;
}

KRT_EXPORT void PwqSetGroupStyle() {}
KRT_EXPORT int PwqCreateJobId(void* handle, char* buffer) {
  return AnswerId(handle, buffer, jobIdAnswer, "job42");
}
KRT_EXPORT void PwqSetJobId() {}
KRT_EXPORT void PwqSetDestinationCount() {}
KRT_EXPORT void PwqSetPortName() {}
KRT_EXPORT void PwqSetFriendlyName() {}
KRT_EXPORT void PwqSetParamStyle() {}
KRT_EXPORT int PwqCreateClientId(void* handle, char* buffer) {
  return AnswerId(handle, buffer, clientIdAnswer, "client7");
}
KRT_EXPORT int PwqExecPellwatch(void* handle) { return AnswerId(handle, nullptr, execAnswer, ""); }
KRT_EXPORT void PwqExecPellwatchPreferences() {}
KRT_EXPORT void PwqSetJobDestinations() {}
#ifndef KRT_PELLWATCH_PARTIAL
KRT_EXPORT void PwqSetPwqData() {}
#endif
#if !defined(KRT_PELLWATCH_PARTIAL) && !defined(KRT_PELLWATCH_REQUIRED_ONLY)
KRT_EXPORT void PwqExecPellwatchWithStatus() {}
KRT_EXPORT void PwqExecPellwatchPreferencesWithStatus() {}
KRT_EXPORT void PwqSetPwqDataEx() {}
#endif
