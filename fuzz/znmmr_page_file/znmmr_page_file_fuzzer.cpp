// The preview's page-file reader over any bytes, saved as a file in a
// private system root: every record is read and its planes copied into
// blocks of exactly their stated size. No crash, no read or write outside
// the record buffer or the blocks, no endless reading, and the stated sizes
// never exceed the file. Seeds in seeds/ beside this file (records the page
// library wrote).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/system_root.h"
#include "preview/pivlen/CZNMMRFile.h"

namespace {

const std::string& job_path() {
  static const std::string path = [] {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string root = std::string(shm) + "/znmmr-fuzz-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) std::abort();
    platform::set_system_root(root);
    static const std::string folder = root;
    std::atexit([] { platform::remove_tree(folder); });
    return root + "/job.znm";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = job_path();
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  CZNMMRFile file;
  if (!file.OpenFile(path.c_str())) std::abort();
  // A record takes at least 48 bytes: more reads than that would be a loop.
  const size_t most = size / 48 + 1;
  size_t records = 0;
  int got = file.ReadFirstPage();
  for (; got == 1; got = file.ReadNextPage()) {
    if (++records > most) std::abort();
    const PagePlaneInfo& black = file.GetBlackInfo();
    const PagePlaneInfo& red = file.GetRedInfo();
    if (uint64_t{black.dataBytes} + red.dataBytes > size) std::abort();
    std::vector<uint8_t> b(black.dataBytes), r(red.dataBytes);
    if (file.GetPlaneData(b.data(), r.data()) != 1) std::abort();
  }
  if (got == -1 && file.GetErrorText().empty()) std::abort();
  if (got == 0 && !file.GetErrorText().empty()) std::abort();
  if (file.ReadNextPage() != got) std::abort();
  return 0;
}
