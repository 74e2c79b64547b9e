#include "driver/job/Lib.h"

#include "platform/modules/module_loader.h"

namespace {

const char kAnchor = 0;  // any object of this library finds its module

}  // namespace

HINSTANCE LibGetModuleHandle() { return platform::module_from_address(&kAnchor); }
