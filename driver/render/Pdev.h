// The PDEV test every DDI back end makes before it works on a PDEV.
#pragma once

#include "driver/common/RmPdev.h"

// True when the pointer is not null and both signatures hold "KRTD".
bool PdevIsValid(const RmPdev* pdev);
