// Spooler family of the platform layer: printers as folders under the
// system root with their settings and printer data, OpenPrinterW and the
// printer, driver, data, form and job calls, and install_printer.
// Library: platform_spooler.
#pragma once

#include "platform/spooler/spooler_api.h"
#include "platform/spooler/spooler_types.h"
