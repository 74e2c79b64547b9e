#include "raster/core/RstMessager.h"

void RstMessager::notify(const void* /*source*/, int& /*code*/, const std::string& /*text*/) {}
