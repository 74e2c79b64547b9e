// A stand-in for the document-monitor client that the client tests load by
// path. Built three times: complete, with the required functions only, and
// without one of the required functions.
// Its answers, counts and the arguments of its last id or execute call are
// set and read through extra functions.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
std::string clientIdText = "client7";
std::string jobIdText = "job42";
// The job data of the last PwqSetPwqData(Ex) call: the header and the
// entries it points to, copied; which call (1 plain, 2 extended, 0 none).
int dataAnswer = 1;
int dataCall = 0;
std::vector<unsigned char> dataBytes;

// Copies a header of `headerSize` bytes whose first-entry address lies at
// `addressAt`, and its `count` entries of `entrySize` bytes.
[[maybe_unused]] void Capture(const void* data, int call, std::size_t headerSize,
                              std::size_t addressAt, std::uint32_t count, std::size_t entrySize) {
  dataCall = call;
  const auto* header = static_cast<const unsigned char*>(data);
  dataBytes.assign(header, header + headerSize);
  std::uint64_t address = 0;
  std::memcpy(&address, header + addressAt, sizeof address);
  const auto* entries = reinterpret_cast<const unsigned char*>(address);
  if (entries != nullptr) dataBytes.insert(dataBytes.end(), entries, entries + count * entrySize);
}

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
KRT_EXPORT void PwqTestSetIds(const char* clientId, const char* jobId) {
  clientIdText = clientId;
  jobIdText = jobId;
}
KRT_EXPORT void PwqTestSetDataAnswer(int answer) {
  dataAnswer = answer;
  dataCall = 0;
  dataBytes.clear();
}
KRT_EXPORT int PwqTestLastData(const unsigned char** bytes, std::size_t* size) {
  *bytes = dataBytes.data();
  *size = dataBytes.size();
  return dataCall;
}
KRT_EXPORT void PwqTestLastCall(void** handle, char** buffer) {
  *handle = lastCallHandle;
  *buffer = lastCallBuffer;
}

KRT_EXPORT void PwqSetGroupStyle() {}
KRT_EXPORT int PwqCreateJobId(void* handle, char* buffer) {
  return AnswerId(handle, buffer, jobIdAnswer, jobIdText.c_str());
}
KRT_EXPORT void PwqSetJobId() {}
KRT_EXPORT void PwqSetDestinationCount() {}
KRT_EXPORT void PwqSetPortName() {}
KRT_EXPORT void PwqSetFriendlyName() {}
KRT_EXPORT void PwqSetParamStyle() {}
KRT_EXPORT int PwqCreateClientId(void* handle, char* buffer) {
  return AnswerId(handle, buffer, clientIdAnswer, clientIdText.c_str());
}
KRT_EXPORT int PwqExecPellwatch(void* handle) { return AnswerId(handle, nullptr, execAnswer, ""); }
KRT_EXPORT void PwqExecPellwatchPreferences() {}
KRT_EXPORT void PwqSetJobDestinations() {}
#ifndef KRT_PELLWATCH_PARTIAL
// The older record: a 536-byte header (entry count first, the entries'
// address at 528) and 660-byte entries.
KRT_EXPORT int PwqSetPwqData(void*, void* data) {
  std::uint32_t count = 0;
  std::memcpy(&count, data, sizeof count);
  Capture(data, 1, 536, 528, count, 660);
  return dataAnswer;
}
#endif
#if !defined(KRT_PELLWATCH_PARTIAL) && !defined(KRT_PELLWATCH_REQUIRED_ONLY)
KRT_EXPORT void PwqExecPellwatchWithStatus() {}
KRT_EXPORT void PwqExecPellwatchPreferencesWithStatus() {}
// The current record: a 608-byte header (entry count at 4, the entries'
// address at 600) and 812-byte entries.
KRT_EXPORT int PwqSetPwqDataEx(void*, void* data) {
  std::uint32_t count = 0;
  std::memcpy(&count, static_cast<unsigned char*>(data) + 4, sizeof count);
  Capture(data, 2, 608, 600, count, 812);
  return dataAnswer;
}
#endif
