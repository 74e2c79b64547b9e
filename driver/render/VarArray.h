// A growable array of fixed-size elements on the tracked allocator; the job
// side's page colour collection keeps its colours in one. The record and the
// functions are declared in driver/common, where the job side sees them.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
