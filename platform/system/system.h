// System family of the platform layer: the system root (KRT_ROOT) and the
// per-test root, handles and CloseHandle, user and computer names, time and
// ticks, Sleep, the fixed system version, the administrator test (each
// replaceable in tests) and the process token that answers it; global and
// heap memory, critical sections and MulDiv.
// Library: platform_system.
#pragma once

#include "platform/system/critical_section.h"
#include "platform/system/global_memory.h"
#include "platform/system/heap.h"
#include "platform/system/kernel_object.h"
#include "platform/system/security.h"
#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
