#include "raster/mrc/RstRegisterFormats.h"

#include <mutex>

namespace {

// Each format that lives above its chooser registers here, in the order of
// the chooser's table.
void register_all() {}

}  // namespace

void rst_register_formats() {
  static std::once_flag once;
  std::call_once(once, register_all);
}
