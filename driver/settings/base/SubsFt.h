// The administrator test of the user interface: whether the calling process
// acts for a member of the built-in Administrators group.
#pragma once

#include "platform/system/security.h"
#include "platform/win/win_types.h"

// 1 when the process token holds the built-in Administrators group as an
// enabled group, else 0 (also on any failure).
int SubsFtIsAdministrator();

// Whether a token's groups hold `sid` as a membership that counts: enabled,
// and not kept for deny checks only.
bool SubsFtGroupsGrant(const TOKEN_GROUPS* groups, PSID sid);
