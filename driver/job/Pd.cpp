/*
 * Cuts the folder out of a driver library path and joins it with a file name from the driver data.
 * Control runs from a printer handle to its level 2 driver information, through
 * PdDriverDirectoryOf, and back as a newly allocated text. The public functions report failure as
 * null, so a caller gets either a whole path or nothing.
 */
#include "driver/job/Pd.h"

#include <cstring>
#include <string_view>

#include "driver/job/DAccess.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/store/Regdat.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"

namespace {

// Where the library's extension starts, or npos.
std::size_t ExtensionAt(std::u16string_view path) {
  for (std::size_t i = 0; i + 4 <= path.size(); ++i)
    if (platform::equal_no_case(path.substr(i, 4), u".dll")) return i;
  // Reached when no ".dll" occurs anywhere. This test is case-sensitive and looks at the end
  // alone, so "libx.so.1" gives npos.
  if (path.size() >= 3 && path.substr(path.size() - 3) == u".so") return path.size() - 3;
  return std::u16string_view::npos;
}

// A new tracked text of the two parts.
WCHAR* Join(std::u16string_view a, std::u16string_view b) {
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC((a.size() + b.size() + 1) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  if (!a.empty()) std::memcpy(text, a.data(), a.size() * sizeof(WCHAR));
  if (!b.empty()) std::memcpy(text + a.size(), b.data(), b.size() * sizeof(WCHAR));
  return text;
}

}  // namespace

WCHAR* PdDriverDirectoryOf(const WCHAR* driverPath) {
  if (driverPath == nullptr) return nullptr;
  const std::u16string_view path = platform::view(driverPath);
  const std::size_t extension = ExtensionAt(path);
  if (extension == std::u16string_view::npos) return nullptr;
  // Only the part before the extension is searched, so "C:\a.dll\b\x.dll" gives "C:\": the first
  // ".dll" already ends the searched part.
  const std::size_t separator = path.substr(0, extension).find_last_of(u"\\/");
  if (separator == std::u16string_view::npos) return nullptr;
  return Join(path.substr(0, separator + 1), {});
}

WCHAR* PdGetDriverDirectory(HANDLE printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(RegdatGetDriverInfo(printer, 2));
  if (info == nullptr) return nullptr;
  WCHAR* folder = PdDriverDirectoryOf(info->pDriverPath);
  // The folder is a copy made by Join, so it outlives the information it was read from.
  PSMEM_FREE(info);
  return folder;
}

WCHAR* PdGetDependentFilePath(HANDLE printer, int kind) {
  WCHAR* folder = PdGetDriverDirectory(printer);
  if (folder == nullptr) return nullptr;
  WCHAR* path = nullptr;
  if (DddInstance* instance = CdddOpen(printer)) {
    DddWideText name{};
    if (DAccessGetDependentFileName(instance->model, kind, &name) == kDddOk && name.text != nullptr)
      path = Join(platform::view(folder), platform::view(name.text));
    // Runs whether or not a name was read, which is why name starts zeroed.
    DddFreeText(&name);
    CdddClose(instance);
  }
  PSMEM_FREE(folder);
  return path;
}
