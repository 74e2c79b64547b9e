#include "raster/segment/RstConvertLabToiLab.h"

#include <new>

#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/segment/RstLayerStages.h"

namespace {
constexpr const char* kText = "RstConvertLabToiLab::create()";
}  // namespace

bool rst_lab_page(const RstHeader& h) {
  return rst_plain_8bit(h, 3) && h.color_type && h.color_type->is_lab();
}

RstRead* RstConvertLabToiLab::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!rst_lab_page(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertLabToiLab(input, input->line_bytes()), guard);
}

unsigned RstConvertLabToiLab::read(void* line) {
  if (link()->read(line) != line_bytes_) return 0;
  uint8_t* p = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < line_bytes_; i += 3) p[i] = static_cast<uint8_t>(~p[i]);
  return line_bytes_;
}
