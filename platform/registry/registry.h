// Registry family of the platform layer: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER as persistent key trees under the system root (Reg*
// calls, administrator-only machine writes), and the stored key tree that
// the spooler also uses for printer settings. Library: platform_registry.
#pragma once

#include "platform/registry/registry_api.h"
#include "platform/registry/registry_hive.h"
