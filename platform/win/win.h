// Umbrella header of the Windows base layer.
#pragma once

#include "platform/win/win_errors.h"
#include "platform/win/win_records.h"
#include "platform/win/win_types.h"
