// Printers installed from a printer model's driver folder, the one routine
// every tool installs a printer with. The build assembles a folder per model
// (cmake add_driver_folder): the driver library, the files it loads, and
// driver.txt, lines of "key=value": name (the driver's name), driver (the
// library's file name), file (each further file, any number), and for a
// printer model's driver the files the printer names: data (its driver data
// file), config (its user-interface library) and help (its help file).
#pragma once

#include <string>

#include "platform/win/win.h"

namespace platform::gdi {

// Installs the printer `name` from the driver folder `folder` (an absolute
// path) with `port` (a file path, "FILE:", or a name for the spool folder),
// replacing the settings of one already there. A printer whose store file
// is damaged is installed afresh, the damaged file kept aside as
// "<file>.damaged"; `notice` (when given) then tells of it, naming the file.
// False with a message when the folder holds no usable driver.txt or the
// spooler refuses.
bool install_printer_from_folder(const std::u16string& name, const std::string& folder,
                                 const std::u16string& port, std::string* error,
                                 std::string* notice = nullptr);

// The spooler's steps after adding a printer whose driver names a
// user-interface library: the library's start-up event (DrvPrinterEvent),
// then its default devmode (DrvConvertDevMode) stored as the printer's own.
// True with nothing to do for a driver without one; false with a message
// when the library cannot be loaded or gives no devmode.
bool initialize_installed_printer(const std::u16string& name, std::string* error);

// The printer `name` opened for printing; installed from `folder` first when
// it is absent or its store is damaged (with the steps after adding it; see
// install_printer_from_folder for `notice`). Null with a message on failure.
HANDLE open_or_install_printer(const std::u16string& name, const std::string& folder,
                               const std::u16string& port, std::string* error,
                               std::string* notice = nullptr);

}  // namespace platform::gdi
