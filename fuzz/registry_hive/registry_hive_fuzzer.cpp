// Feeds arbitrary bytes to the stored key-tree parser; whatever it accepts
// must serialize back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto tree = platform::parse_hive(bytes);
  if (tree && platform::serialize_hive(*tree) != bytes) std::abort();
  return 0;
}
