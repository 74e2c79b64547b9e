// The walk over every setting item that lets the user interface restore
// defaults step by step until no conflict rule fires.
#pragma once

#include "driver/settings/defaults/DdmDefaults.h"
#include "platform/win/win_types.h"

struct DddInstance;
struct ResModule;

inline constexpr int kDdmCheckComplete = 1;
inline constexpr int kDdmCheckConflict = 2;
inline constexpr int kDdmCheckFailed = -1;

// Walks every described item in build order and checks its current value
// against the conflict rules. 1 when the walk is complete; 2 when an item
// conflicts: `changed` then holds the zero-terminated list of items the
// caller is to restore (DdmResetItemToDefault; free it with PsMemFree) before
// it calls again with the same error list and last item; -1 on failure. An
// item that conflicts twice in a row enters the error list and is tolerated
// from then on. Items whose list is a range are not checked. The owner
// window is not read.
int DdmCheckDefaults(const ResModule* module, HANDLE printer, DddInstance* instance,
                     void* settings, void* deviceBlock, WORD** changed, HWND owner,
                     DefaultErrorList* errors, WORD* lastItem);
