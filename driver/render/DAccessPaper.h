// What the rendering side and the job's page set-up read of a driver-data
// paper record. DAccessIsPaperWord82Not256 is declared in driver/common.
#pragma once

#include "driver/common/RenderServices.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/ddd/DddRecord.h"

// The paper code that marks the special paper.
inline constexpr WORD kDAccessSpecialPaperCode = 256;
