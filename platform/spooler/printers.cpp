/*
 * Serves the Windows printer calls from per-printer stores: opening, reading, changing and listing
 * printers, their driver files and their named data. OpenPrinterW decides the access a handle
 * carries, and later writes through that handle test the stored access rather than the user again.
 * Queries load a PrinterRecord and pack it, with its strings, into the caller's buffer through
 * RecordPacker. The data reads and writes meet in get_data and set_data, which consult
 * HeldPrinterData before the store, so a held value can hide the stored one. Installing and
 * removing printers work by name, without a handle.
 */
#include <cstdio>
#include <cstring>

#include "platform/files/path_map.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/held_printer_data.h"
#include "platform/spooler/spooler_api.h"
#include "platform/spooler/spooler_store.h"
#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"

namespace {

using platform::PrinterRecord;
using platform::RecordPacker;
using platform::RegKey;
using platform::RegValue;

// Asking for any one of these bits when opening needs an administrator; set_data, SetPrinterW and
// DeletePrinterDataW then go by the access the handle was given.
constexpr DWORD kAdminRights = PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER | 0x000D0000;
constexpr std::size_t kMaxDataSize = std::size_t{16} << 20;

// Zero doubles as the answer for a level that isn't supported, so GetPrinterW and EnumPrintersW
// test for it before they pack anything.
std::size_t record_size(DWORD level) {
  switch (level) {
    case 1:
      return sizeof(PRINTER_INFO_1W);
    case 2:
      return sizeof(PRINTER_INFO_2W);
    case 4:
      return sizeof(PRINTER_INFO_4W);
    case 5:
      return sizeof(PRINTER_INFO_5W);
    default:
      return 0;
  }
}

template <typename T>
void put(RecordPacker& pk, std::size_t i, const T& r) {
  if (BYTE* at = pk.record(i)) std::memcpy(at, &r, sizeof r);
}

// Packs printer record i at a level known to be valid.
void pack_printer(RecordPacker& pk, std::size_t i, DWORD level, const PrinterRecord& p) {
  // Each case packs its strings first and copies the record last, since the record holds the
  // pointers that pk returns. An unknown level would be packed as level 5, which is why callers
  // check record_size beforehand.
  switch (level) {
    case 1: {
      PRINTER_INFO_1W r{};
      r.Flags = 0x00800000;  // PRINTER_ENUM_ICON8: a printer
      // A printer Office with driver Laser in Room 2 is described as Office,Laser,Room 2; an empty
      // location leaves the last comma in place.
      r.pDescription = pk.text(p.name + u"," + p.driver_name + u"," + p.location);
      r.pName = pk.text(p.name);
      r.pComment = pk.text(p.comment);
      put(pk, i, r);
      break;
    }
    case 2: {
      PRINTER_INFO_2W r{};
      r.pPrinterName = pk.text(p.name);
      r.pShareName = pk.text(u"");
      r.pPortName = pk.text(p.port);
      r.pDriverName = pk.text(p.driver_name);
      r.pComment = pk.text(p.comment);
      r.pLocation = pk.text(p.location);
      r.pDevMode = static_cast<DEVMODEW*>(pk.block(p.devmode));
      r.pSepFile = pk.text(u"");
      r.pPrintProcessor = pk.text(u"winprint");
      r.pDatatype = pk.text(u"RAW");
      r.pParameters = pk.text(u"");
      r.Attributes = p.attributes;
      r.Priority = 1;
      r.DefaultPriority = 1;
      put(pk, i, r);
      break;
    }
    case 4: {
      PRINTER_INFO_4W r{};
      r.pPrinterName = pk.text(p.name);
      r.Attributes = p.attributes;
      put(pk, i, r);
      break;
    }
    default: {
      PRINTER_INFO_5W r{};
      r.pPrinterName = pk.text(p.name);
      r.pPortName = pk.text(p.port);
      r.Attributes = p.attributes;
      r.DeviceNotSelectedTimeout = 15000;
      r.TransmissionRetryTimeout = 45000;
      put(pk, i, r);
      break;
    }
  }
}

// The record of an open printer (not the server); false with the error set.
bool printer_record(HANDLE h, PrinterRecord* p) {
  platform::PrinterObject* o = platform::printer_of(h);
  if (o == nullptr) return false;
  // An empty name marks a handle to the server, which has no record to load.
  if (o->name.empty() || !platform::load_printer(platform::printer_store(o->name), p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  return true;
}

using platform::HeldPrinterData;

// What this process holds of a value of the printer's data (only values of
// the key "PrinterDriverData" are held).
HeldPrinterData::Value held_value(std::u16string_view printer,
                                  const std::vector<std::u16string>& path, LPCWSTR value_name) {
  // The path must be that one key with nothing below it; a value of the same name under another
  // key goes to the store.
  if (path.size() != 1 || !platform::equal_no_case(path[0], u"PrinterDriverData"))
    return HeldPrinterData::Value();
  return HeldPrinterData::instance().get(platform::printer_store(printer).path(),
                                         platform::view(value_name));
}

// The value as this process sees it: its own copy of a held value, else the
// stored one; null when absent.
const RegValue* visible_value(const RegKey& root, const std::vector<std::u16string>& path,
                              LPCWSTR value_name, const HeldPrinterData::Value& held,
                              RegValue* copy) {
  // A removed value stays hidden even if the store still has it. kAsStored and kNotHeld both fall
  // through to the stored value.
  if (held.state == HeldPrinterData::State::kRemoved) return nullptr;
  if (held.state == HeldPrinterData::State::kSet) {
    copy->name = platform::view(value_name);
    copy->type = held.type;
    copy->data = held.data;
    // The result points into copy or into root, so it is good only while they live; callers use it
    // inside the store's callback.
    return copy;
  }
  const RegKey* k = root.walk(path);
  return k == nullptr ? nullptr : k->value(platform::view(value_name));
}

DWORD get_data(HANDLE h, std::u16string_view key_name, LPCWSTR value_name, LPDWORD type,
               LPBYTE data, DWORD size, LPDWORD needed) {
  platform::PrinterObject* o = platform::printer_of(h);
  if (o == nullptr || o->name.empty()) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> path = platform::split_key_path(key_name);
  const HeldPrinterData::Value held = held_value(o->name, path, value_name);
  return platform::printer_store(o->name).read([&](const RegKey& root) -> DWORD {
    // A store without Settings counts as no printer, so even a held value is refused then.
    if (root.find(u"Settings") == nullptr) return ERROR_INVALID_PRINTER_NAME;
    RegValue copy;
    const RegValue* v = visible_value(root, path, value_name, held, &copy);
    if (v == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = v->type;
    // Type and size are given before the fit test, so a caller can learn them from a failed call.
    // A 10-byte value with a size of 4 sets needed to 10, copies nothing and returns
    // ERROR_MORE_DATA; an empty value succeeds even without a buffer.
    if (needed != nullptr) *needed = static_cast<DWORD>(v->data.size());
    if (data == nullptr || size < v->data.size())
      return v->data.empty() ? ERROR_SUCCESS : ERROR_MORE_DATA;
    std::memcpy(data, v->data.data(), v->data.size());
    return ERROR_SUCCESS;
  });
}

DWORD set_data(HANDLE h, std::u16string_view key_name, LPCWSTR value_name, DWORD type,
               const BYTE* data, DWORD size) {
  platform::PrinterObject* o = platform::printer_of(h);
  if (o == nullptr || o->name.empty()) return ERROR_INVALID_HANDLE;
  if ((o->access & PRINTER_ACCESS_ADMINISTER) == 0) return ERROR_ACCESS_DENIED;
  if ((data == nullptr && size > 0) || size > kMaxDataSize) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> path = platform::split_key_path(key_name);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
  // A value this process holds is written to its own copy alone (unless it
  // was let go of meanwhile).
  if (held_value(o->name, path, value_name).state != HeldPrinterData::State::kNotHeld) {
    const DWORD e = platform::printer_store(o->name).read([&](const RegKey& root) -> DWORD {
      return root.find(u"Settings") == nullptr ? ERROR_INVALID_PRINTER_NAME : ERROR_SUCCESS;
    });
    // A failed check or a successful set ends the call here. set gets a copy of bytes, so the data
    // is still whole for the store below if the value turns out to be held no longer.
    if (e != ERROR_SUCCESS ||
        HeldPrinterData::instance().set(platform::printer_store(o->name).path(),
                                        platform::view(value_name), type, bytes))
      return e;
  }
  return platform::printer_store(o->name).modify([&](RegKey& root, bool* changed) -> DWORD {
    if (root.find(u"Settings") == nullptr) return ERROR_INVALID_PRINTER_NAME;
    RegKey* k = &root;
    bool made = false;
    // Missing keys are created on the way down, one inside the other, and the value is set in the
    // last.
    for (const std::u16string& name : path) k = k->find_or_add(name, &made);
    k->set_value(platform::view(value_name), type, std::move(bytes));
    *changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  DWORD access = defaults != nullptr && defaults->DesiredAccess != 0 ? defaults->DesiredAccess
                                                                     : PRINTER_ACCESS_USE;
  auto o = std::make_unique<platform::PrinterObject>();
  // A null or empty name opens the server: the object's name stays empty, and calls that need a
  // printer refuse the handle by that.
  if (name != nullptr && name[0] != 0) {
    PrinterRecord p;
    // The name inside the record has to match too, apart from case; the handle then keeps the
    // stored spelling rather than the caller's.
    if (!platform::load_printer(platform::printer_store(platform::view(name)), &p) ||
        !platform::equal_no_case(p.name, platform::view(name))) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    o->name = p.name;
    // The driver's own folder holds its data files: let the file calls reach it.
    platform::allow_folder(platform::utf16_to_utf8(p.driver_folder));
  }
  if ((access & kAdminRights) != 0 && !platform::is_administrator()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  o->access = access;
  *printer = platform::add_handle(std::move(o));
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  // Checked first so that a handle of another kind isn't closed through this call.
  if (platform::printer_of(printer) == nullptr) return FALSE;
  return CloseHandle(printer);
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  PrinterRecord p;
  if (!printer_record(printer, &p)) return FALSE;
  if (record_size(level) == 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  RecordPacker pk(buffer, size, 1, record_size(level));
  pack_printer(pk, 0, level, p);
  return platform::finish_packing(pk, needed);
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  platform::PrinterObject* o = platform::printer_of(printer);
  if (o == nullptr || o->name.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if ((o->access & PRINTER_ACCESS_ADMINISTER) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (info == nullptr || command != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* r = reinterpret_cast<const PRINTER_INFO_2W*>(info);
  std::string devmode;
  if (r->pDevMode != nullptr) {
    const DEVMODEW* dm = r->pDevMode;
    // dmSize must reach through dmFields, which says which members are set, and must not pass the
    // known structure. The driver's own bytes follow it, so a dmSize of 220 with 100 extra copies
    // 320 bytes.
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) ||
        dm->dmSize > sizeof(DEVMODEW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    devmode.assign(reinterpret_cast<const char*>(dm), std::size_t{dm->dmSize} + dm->dmDriverExtra);
  }
  DWORD e = platform::printer_store(o->name).modify([&](RegKey& root, bool* changed) -> DWORD {
    // The record as stored, changed where the caller gives a value.
    PrinterRecord p;
    if (!platform::read_printer(root, &p)) return ERROR_INVALID_PRINTER_NAME;
    // A null pointer leaves the stored value as it is, while an empty string clears the text.
    // Other members of info, such as the port or driver name, are not taken over.
    if (r->pDevMode != nullptr) p.devmode = std::move(devmode);
    if (r->pComment != nullptr) p.comment = r->pComment;
    if (r->pLocation != nullptr) p.location = r->pLocation;
    platform::save_printer(p, &root);
    *changed = true;
    return ERROR_SUCCESS;
  });
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR, DWORD level, LPBYTE buffer, DWORD size,
                       LPDWORD needed) {
  PrinterRecord p;
  if (!printer_record(printer, &p)) return FALSE;
  if (level != 2 && level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // DRIVER_INFO_2W has the same leading members as DRIVER_INFO_3W, so one r is filled for both and
  // level 2 copies just its front part. The slot is sized by level to match.
  RecordPacker pk(buffer, size, 1, level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  DRIVER_INFO_3W r{};
  r.cVersion = 3;
  r.pName = pk.text(p.driver_name);
  r.pEnvironment = pk.text(u"Windows x64");
  r.pDriverPath = pk.text(platform::driver_file(p, p.driver_path));
  r.pDataFile = pk.text(platform::driver_file(p, p.data_file));
  r.pConfigFile = pk.text(platform::driver_file(p, p.config_file));
  if (level == 3) {
    r.pHelpFile = pk.text(platform::driver_file(p, p.help_file), false);
    std::vector<std::u16string> deps;
    for (const std::u16string& f : p.dependent_files) deps.push_back(platform::driver_file(p, f));
    r.pDependentFiles = pk.texts(deps);
    r.pDefaultDataType = pk.text(u"RAW");
  }
  if (BYTE* at = pk.record(0)) std::memcpy(at, &r, level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof r);
  return platform::finish_packing(pk, needed);
}

namespace platform {

// Asks twice: once without a buffer to learn the size, then with one of that size. needed stays 0
// when the first call fails early, such as on a server handle, and that gives an empty path.
std::u16string printer_driver_path(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W) || needed > (1u << 20)) return u"";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return u"";
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // The path is copied out because pDriverPath points into buffer, which ends with this function.
  return info->pDriverPath != nullptr ? std::u16string(info->pDriverPath) : u"";
}

}  // namespace platform

BOOL EnumPrintersW(DWORD flags, LPCWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  // Set first, so a failure shows 0 records; the real count is written after packing has
  // succeeded.
  if (returned != nullptr) *returned = 0;
  if (record_size(level) == 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<PrinterRecord> printers;
  // Flags with none of these three bits list no printers, and the call goes on with zero records.
  if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME))
    printers = platform::all_printers();
  RecordPacker pk(buffer, size, printers.size(), record_size(level));
  for (std::size_t i = 0; i < printers.size(); ++i) pack_printer(pk, i, level, printers[i]);
  if (!platform::finish_packing(pk, needed)) return FALSE;
  if (returned != nullptr) *returned = static_cast<DWORD>(printers.size());
  return TRUE;
}

DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed) {
  return get_data(printer, u"PrinterDriverData", value_name, type, data, size, needed);
}

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type,
                        LPBYTE data, DWORD size, LPDWORD needed) {
  if (key_name == nullptr || key_name[0] == 0) return ERROR_INVALID_PARAMETER;
  return get_data(printer, platform::view(key_name), value_name, type, data, size, needed);
}

DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data,
                      DWORD size) {
  return set_data(printer, u"PrinterDriverData", value_name, type, data, size);
}

DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type,
                        const BYTE* data, DWORD size) {
  if (key_name == nullptr || key_name[0] == 0) return ERROR_INVALID_PARAMETER;
  return set_data(printer, platform::view(key_name), value_name, type, data, size);
}

// Works on the one key PrinterDriverData. A held value is marked removed in this process's copy
// and the store is just read; otherwise the stored value itself goes.
DWORD DeletePrinterDataW(HANDLE printer, LPCWSTR value_name) {
  platform::PrinterObject* o = platform::printer_of(printer);
  if (o == nullptr || o->name.empty()) return ERROR_INVALID_HANDLE;
  if ((o->access & PRINTER_ACCESS_ADMINISTER) == 0) return ERROR_ACCESS_DENIED;
  const std::vector<std::u16string> path{u"PrinterDriverData"};
  const HeldPrinterData::Value held = held_value(o->name, path, value_name);
  if (held.state != HeldPrinterData::State::kNotHeld) {
    return platform::printer_store(o->name).read([&](const RegKey& root) -> DWORD {
      RegValue copy;
      // A value already removed here, or held as stored but absent from the store, is reported as
      // not found, just as a second delete of a stored value is.
      if (visible_value(root, path, value_name, held, &copy) == nullptr)
        return ERROR_FILE_NOT_FOUND;
      HeldPrinterData::instance().remove(platform::printer_store(o->name).path(),
                                         platform::view(value_name));
      return ERROR_SUCCESS;
    });
  }
  return platform::printer_store(o->name).modify([&](RegKey& root, bool* changed) -> DWORD {
    RegKey* k = root.find(u"PrinterDriverData");
    *changed = k != nullptr && k->remove_value(platform::view(value_name));
    return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

namespace platform {

DWORD hold_printer_data(HANDLE printer, const std::vector<std::u16string>& names) {
  PrinterObject* o = printer_of(printer);
  if (o == nullptr || o->name.empty()) return ERROR_INVALID_HANDLE;
  // The store is read to check that the printer exists before its path becomes the key of held
  // values.
  return printer_store(o->name).read([&](const RegKey& root) -> DWORD {
    if (root.find(u"Settings") == nullptr) return ERROR_INVALID_PRINTER_NAME;
    HeldPrinterData::instance().hold(printer_store(o->name).path(), names);
    return ERROR_SUCCESS;
  });
}

DWORD install_printer(const PrinterSetup& s) {
  // The driver folder must be an absolute path, and a name of 220 UTF-16 units still passes while
  // 221 doesn't.
  if (s.name.empty() || s.name.size() > 220 || s.driver_folder.empty() ||
      s.driver_folder[0] != u'/')
    return ERROR_INVALID_PARAMETER;
  PrinterRecord p;
  p.name = s.name;
  p.driver_name = s.driver_name;
  p.driver_folder = s.driver_folder;
  p.driver_path = s.driver_path;
  p.data_file = s.data_file;
  p.config_file = s.config_file;
  p.help_file = s.help_file;
  p.dependent_files = s.dependent_files;
  p.port = s.port;
  p.attributes = s.attributes;
  p.devmode = s.devmode;
  return printer_store(s.name).modify([&](RegKey& root, bool* changed) -> DWORD {
    save_printer(p, &root);
    *changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD remove_printer(std::u16string_view name) {
  PrinterRecord p;
  HiveStore store = printer_store(name);
  // The record must load first, so an unknown name doesn't get as far as removing a folder.
  if (!load_printer(store, &p)) return ERROR_INVALID_PRINTER_NAME;
  // Cuts the store's file name off its path, so /x/Office/data gives /x/Office, and that folder
  // goes with all that lies beside the store.
  std::string folder = store.path().substr(0, store.path().find_last_of('/'));
  remove_tree(folder);
  return ERROR_SUCCESS;
}

std::string damaged_printer_store(std::u16string_view name) {
  HiveStore store = printer_store(name);
  // The callback does nothing, as the read is made just for its result. ERROR_FILE_INVALID gives
  // the path, while success or another error gives an empty string.
  const DWORD e = store.read([](const RegKey&) -> DWORD { return ERROR_SUCCESS; });
  return e == ERROR_FILE_INVALID ? store.path() : std::string();
}

bool set_aside_damaged_store(const std::string& path) {
  // The rename keeps the bytes under a new name in the same folder and frees the old path; an
  // earlier file with the .damaged name is replaced.
  return ::rename(path.c_str(), (path + ".damaged").c_str()) == 0;
}

}  // namespace platform
