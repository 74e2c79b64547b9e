// The checks a job's private settings pass before anything prints: each
// value given by --set within its item's value list or limits in the
// printer's driver data, and the combinations the job's settings take (a
// poster names its tile grid). What is refused is told in one line naming
// the item and what it takes.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "tools/printhost/private_settings.h"

struct DddInstance;

// Checks the items `sets` names (those to be checked) as they stand in the
// job's settings buffer and device block (after the sets were written into
// them). False with the message for the first that is refused.
bool check_private_settings(HANDLE printer, DddInstance* instance,
                            const std::vector<PrivateSetting>& sets, void* settings, void* device,
                            std::string* error);

// The most copies the printer's driver data allows (its Copies limit); 0
// for a printer without a model's data.
long printer_most_copies(HANDLE printer);
