// Forwarders to the document-monitor client. Each reads the client loader's
// table of entry points at the call and passes its arguments and the
// client's answer through unchanged; 0 while the client is not loaded.
// The three functions are declared in driver/common, with MonJobRecordReset,
// which sets the mode of the PDEV's job record and clears its client job
// handle (0; -1 for a null record).
#pragma once

#include "driver/common/RenderServices.h"
