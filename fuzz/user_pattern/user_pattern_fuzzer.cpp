// The user pattern file: random bytes as a hexadecimal list for every
// needed count, and as the whole ini file read into a job. Every answer is
// one of the defined codes and a table is only kept with a positive count.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/common/RmPdev.h"
#include "driver/render/CmdUserPattern.h"
#include "platform/system/system_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScopedTestRoot root;
  const std::string text(reinterpret_cast<const char*>(data), size);
  BYTE out[128];
  for (int needed : {1, 32, 128}) {
    const int r = CmdParseUserPatternValue(text.c_str(), needed, out);
    if (r != 0 && r != 1) std::abort();
  }
  const std::string path = root.path() + "/fuzz.ini";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  auto job = std::make_unique<RmJobData>();
  auto pdev = std::make_unique<RmPdev>();
  pdev->jobData = job.get();
  const int n = CmdReadUserPatterns(pdev.get(), path.c_str());
  if (n < -2 || n > kCmdMaxUserPatterns) std::abort();
  if ((n > 0) != (job->userPatterns != nullptr)) std::abort();
  std::free(job->userPatterns);
  return 0;
}
