// System family of the platform layer: the system root (KRT_ROOT) and the
// per-test root, user and computer names, time and ticks, Sleep, the fixed
// system version and the administrator test (each replaceable in tests).
// Library: platform_system.
#pragma once

#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
