/*
 * Keeps printer settings as values in hive files under the system root and packs records for
 * callers into one flat buffer. save_printer and read_printer mirror each other over the
 * "Settings" key, so a value added to one needs its twin in the other. load_printer and
 * all_printers reach read_printer through a store whose path comes from printer_folder.
 * RecordPacker measures and writes in the same pass: its running end offset keeps growing after
 * the buffer runs out, and finish_packing turns that offset into the size the caller must bring.
 */
#include "platform/spooler/spooler_store.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/registry/registry_api.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"

namespace platform {
namespace {

// Stops at the first empty text, which is how the list's closing terminator is recognised: "a", 0,
// "b", 0, 0 gives a and b. A last text without a terminator is still taken, and an odd trailing
// byte is ignored.
std::vector<std::u16string> split_multi(const std::string& bytes) {
  std::u16string all(bytes.size() / 2, u'\0');
  std::memcpy(all.data(), bytes.data(), all.size() * 2);
  std::vector<std::u16string> list;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t j = all.find(u'\0', i);
    if (j == std::u16string::npos) j = all.size();
    if (j == i) break;
    list.push_back(all.substr(i, j - i));
    i = j + 1;
  }
  return list;
}

}  // namespace

// The terminator counts in the stored size, so "A4" becomes 6 bytes.
std::string text_bytes(std::u16string_view s) {
  std::string out(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  out.append(2, '\0');
  return out;
}

std::string dword_bytes(DWORD d) { return std::string(reinterpret_cast<const char*>(&d), 4); }

// Strips every trailing null, so a value stored with or without its terminator reads the same. The
// value's type is not checked.
std::u16string stored_text(const RegKey& k, std::u16string_view name) {
  const RegValue* v = k.value(name);
  if (v == nullptr) return u"";
  std::u16string s(v->data.size() / 2, u'\0');
  std::memcpy(s.data(), v->data.data(), s.size() * 2);
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// A value that is not exactly 4 bytes long reads as 0, like an absent one.
DWORD stored_dword(const RegKey& k, std::u16string_view name) {
  const RegValue* v = k.value(name);
  DWORD d = 0;
  if (v != nullptr && v->data.size() == 4) std::memcpy(&d, v->data.data(), 4);
  return d;
}

// Hashes the case-folded name, low byte before high byte, so names differing in case share a
// folder. Changing the constants, the folding or the byte order would give installed printers
// other folders and they would no longer be found. The readable prefix may be empty, as for a name
// without ASCII letters or digits; the hash alone tells such names apart.
std::string printer_folder(std::u16string_view printer_name) {
  std::uint64_t h = 1469598103934665603ull;
  std::string readable;
  for (char16_t c : printer_name) {
    char16_t f = fold_case(c);
    h = (h ^ (f & 0xFF)) * 1099511628211ull;
    h = (h ^ (f >> 8)) * 1099511628211ull;
    if (readable.size() < 40 && ((f >= 'a' && f <= 'z') || (f >= '0' && f <= '9')))
      readable.push_back(static_cast<char>(f));
  }
  // Sixteen hex digits and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return readable + "-" + hex;
}

HiveStore printer_store(std::u16string_view printer_name) {
  return HiveStore(system_root() + "/printers/" + printer_folder(printer_name) + "/printer.hive");
}

HiveStore forms_store() { return HiveStore(system_root() + "/spooler/forms.hive"); }

HiveStore jobs_store() { return HiveStore(system_root() + "/spooler/jobs.hive"); }

std::string spool_folder() { return system_root() + "/spool"; }

// Dependent files and devmode are assigned only when their values exist, so pass a fresh record or
// old contents remain. A record without a name counts as not installed.
bool read_printer(const RegKey& root, PrinterRecord* p) {
  const RegKey* s = root.find(u"Settings");
  if (s == nullptr) return false;
  p->name = stored_text(*s, u"Name");
  p->driver_name = stored_text(*s, u"DriverName");
  p->driver_folder = stored_text(*s, u"DriverFolder");
  p->driver_path = stored_text(*s, u"DriverPath");
  p->data_file = stored_text(*s, u"DataFile");
  p->config_file = stored_text(*s, u"ConfigFile");
  p->help_file = stored_text(*s, u"HelpFile");
  p->port = stored_text(*s, u"Port");
  p->comment = stored_text(*s, u"Comment");
  p->location = stored_text(*s, u"Location");
  if (const RegValue* v = s->value(u"DependentFiles")) p->dependent_files = split_multi(v->data);
  p->attributes = stored_dword(*s, u"Attributes");
  if (const RegValue* v = s->value(u"DevMode")) p->devmode = v->data;
  return !p->name.empty();
}

// Any error from the read gives false too, so a caller cannot tell an absent printer from an
// unreadable store here.
bool load_printer(const HiveStore& store, PrinterRecord* p) {
  DWORD e = store.read([p](const RegKey& root) -> DWORD {
    return read_printer(root, p) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  return e == ERROR_SUCCESS;
}

void save_printer(const PrinterRecord& p, RegKey* root) {
  bool made = false;
  RegKey* s = root->find_or_add(u"Settings", &made);
  s->set_value(u"Name", REG_SZ, text_bytes(p.name));
  s->set_value(u"DriverName", REG_SZ, text_bytes(p.driver_name));
  s->set_value(u"DriverFolder", REG_SZ, text_bytes(p.driver_folder));
  s->set_value(u"DriverPath", REG_SZ, text_bytes(p.driver_path));
  s->set_value(u"DataFile", REG_SZ, text_bytes(p.data_file));
  s->set_value(u"ConfigFile", REG_SZ, text_bytes(p.config_file));
  s->set_value(u"HelpFile", REG_SZ, text_bytes(p.help_file));
  s->set_value(u"Port", REG_SZ, text_bytes(p.port));
  s->set_value(u"Comment", REG_SZ, text_bytes(p.comment));
  s->set_value(u"Location", REG_SZ, text_bytes(p.location));
  // Files "a" and "b" are stored as a, 0, b, 0, 0. An empty list is a lone terminator, which
  // split_multi reads back as no files.
  std::string multi;
  for (const std::u16string& f : p.dependent_files) multi += text_bytes(f);
  multi.append(2, '\0');
  s->set_value(u"DependentFiles", REG_MULTI_SZ, multi);
  s->set_value(u"Attributes", REG_DWORD,
               std::string(reinterpret_cast<const char*>(&p.attributes), 4));
  s->set_value(u"DevMode", REG_BINARY, p.devmode);
  // Adds the data key when it is absent and leaves an existing one alone, so saving settings keeps
  // the printer data.
  root->find_or_add(u"PrinterDriverData", &made);
}

std::vector<PrinterRecord> all_printers() {
  std::vector<PrinterRecord> list;
  std::string dir = system_root() + "/printers";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return list;
  std::vector<std::string> folders;
  while (struct dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') folders.push_back(e->d_name);
  ::closedir(d);
  // Folders whose store does not load are left out of the list without an error.
  for (const std::string& f : folders) {
    PrinterRecord p;
    if (load_printer(HiveStore(dir + "/" + f + "/printer.hive"), &p)) list.push_back(std::move(p));
  }
  // readdir gives no useful order; sorting by name makes the enumeration stable.
  std::sort(list.begin(), list.end(), [](const PrinterRecord& a, const PrinterRecord& b) {
    return compare_no_case(a.name, b.name) < 0;
  });
  return list;
}

// A name starting with a slash or holding a colon is taken as already complete.
std::u16string driver_file(const PrinterRecord& p, const std::u16string& name) {
  if (name.empty()) return u"";
  if (name[0] == u'/' || name.find(u':') != std::u16string::npos) return name;
  return p.driver_folder + u"/" + name;
}

// Closes the output of a job still running when the handle goes away; the file itself stays.
PrinterObject::~PrinterObject() {
  if (job_fd >= 0) ::close(job_fd);
}

PrinterObject* printer_of(HANDLE h) {
  auto* p = find_handle_as<PrinterObject>(h);
  if (p == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Zeroing the record area leaves fields the caller does not fill as 0 or null. A null buffer never
// fits, even for zero records.
RecordPacker::RecordPacker(LPBYTE buffer, DWORD size, std::size_t count, std::size_t record_size)
    : buffer_(buffer),
      size_(buffer == nullptr ? 0 : size),
      record_size_(record_size),
      end_(count * record_size) {
  fits_ = buffer_ != nullptr && end_ <= size_;
  if (fits_) std::memset(buffer_, 0, end_);
}

// Turns null as soon as anything has failed to fit, so check the result before filling a record.
BYTE* RecordPacker::record(std::size_t i) const {
  return fits_ ? buffer_ + i * record_size_ : nullptr;
}

// Advances the end even when nothing can be written, so needed() covers the whole layout. With the
// end at 13, 5 bytes aligned to 8 start at 16 and end at 21. Alignment is relative to the buffer's
// start, so the buffer must itself be aligned.
void* RecordPacker::take(std::size_t bytes, std::size_t align) {
  end_ = (end_ + align - 1) / align * align;
  std::size_t at = end_;
  end_ += bytes;
  if (!fits_ || end_ > size_) {
    fits_ = false;
    return nullptr;
  }
  return buffer_ + at;
}

LPWSTR RecordPacker::text(std::u16string_view s, bool keep_empty) {
  if (s.empty() && !keep_empty) return nullptr;
  auto* p = static_cast<WCHAR*>(take((s.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
  if (p != nullptr) {
    std::memcpy(p, s.data(), s.size() * sizeof(WCHAR));
    p[s.size()] = 0;
  }
  return p;
}

LPWSTR RecordPacker::texts(const std::vector<std::u16string>& list) {
  std::u16string all;
  for (const std::u16string& s : list) {
    all += s;
    all.push_back(0);
  }
  return text(all);  // the final terminator is added by text()
}

// Aligned to 8 because the bytes may be a structure, such as a device mode, that the caller reads
// in place.
void* RecordPacker::block(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  void* p = take(bytes.size(), 8);
  if (p != nullptr) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// Call it after the last text or block, since each one can still raise the size and clear the fit.
BOOL finish_packing(const RecordPacker& packer, LPDWORD needed) {
  if (needed != nullptr) *needed = static_cast<DWORD>(packer.needed());
  if (!packer.fits()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace platform
