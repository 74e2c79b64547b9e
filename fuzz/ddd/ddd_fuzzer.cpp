// Fuzz target of the driver data file reader: the input is split into a model
// file and a common file (the first two bytes give the model file's length),
// and every record the files list is read.
#include <cstddef>
#include <cstdint>

#include "driver/settings/ddd/testing/DddWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t split = static_cast<std::size_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  if (split > size) split = size;
  DddFile model{}, common{};
  if (DFileLoadBytes(data, split, &model, nullptr) == kDddOk &&
      DFileLoadBytes(data + split, size - split, &common, &model) == kDddOk) {
    model.role = kDddModelFile;
    common.role = kDddCommonFile;
    if (!DddWalkEverything(&model, &common, 16)) __builtin_trap();
  }
  DFileRelease(&common);
  DFileRelease(&model);
  return 0;
}
