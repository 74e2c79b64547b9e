// Feeds arbitrary bytes to the profile (INI) reader: whatever it reads must
// write out and read back to the same sections, keys and values, and a value
// set in it must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/files/profile_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ProfileDocument doc;
  doc.parse(platform::ProfileDocument::decode(
      std::string_view(reinterpret_cast<const char*>(data), size)));
  std::u16string once = doc.text();
  platform::ProfileDocument again;
  again.parse(once);
  if (again.text() != once) std::abort();
  for (const std::u16string& s : doc.sections()) {
    if (doc.set(s, u"FuzzKey", u"v") && doc.get(s, u"fuzzkey") != u"v") std::abort();
  }
  return 0;
}
