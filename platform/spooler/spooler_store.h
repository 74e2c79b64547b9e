// What the spooler calls share: where printers, forms and jobs are stored
// under the system root, the printer handle, the printer record, and the
// packing of records with their texts into a caller's buffer.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry_hive.h"
#include "platform/system/kernel_object.h"
#include "platform/win/win.h"

namespace platform {

// Texts and numbers as stored values: a text with its terminator in UTF-16
// bytes, and the readers of a key's text and DWORD values (empty or 0 when
// absent).
std::string text_bytes(std::u16string_view s);
std::string dword_bytes(DWORD d);
std::u16string stored_text(const RegKey& key, std::u16string_view name);
DWORD stored_dword(const RegKey& key, std::u16string_view name);

// The settings of one installed printer.
struct PrinterRecord {
  std::u16string name;
  std::u16string driver_name;
  std::u16string driver_folder;  // absolute POSIX path
  std::u16string driver_path;    // file names in the driver folder
  std::u16string data_file;
  std::u16string config_file;
  std::u16string help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string port;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = 0;
  std::string devmode;  // stored device mode (public and private part)
};

// The folder of a printer under the root: a readable part of its name and a
// hash of the whole name (so any name maps to one safe folder name).
std::string printer_folder(std::u16string_view printer_name);
HiveStore printer_store(std::u16string_view printer_name);
HiveStore forms_store();
HiveStore jobs_store();
std::string spool_folder();

// Reads a printer's record; false when no such printer is installed.
bool load_printer(const HiveStore& store, PrinterRecord* record);
// The same from a printer's root key already read.
bool read_printer(const RegKey& root, PrinterRecord* record);
void save_printer(const PrinterRecord& record, RegKey* root);
std::vector<PrinterRecord> all_printers();

// A file of the driver folder as a full path ("" for an empty name).
std::u16string driver_file(const PrinterRecord& p, const std::u16string& name);

// An open printer (or the print server when `name` is empty), with the job
// it is printing.
class PrinterObject : public KernelObject {
 public:
  std::u16string name;
  DWORD access = 0;
  DWORD job_id = 0;
  int job_fd = -1;
  std::string job_output;
  bool job_in_spool_folder = false;
  bool job_failed = false;
  DWORD job_error = ERROR_SUCCESS;  // the first write of the job that failed
  DWORD pages = 0;
  ~PrinterObject() override;
};

PrinterObject* printer_of(HANDLE h);

// Lays out `count` fixed records of `record_size` bytes at the start of a
// buffer and their texts and blocks after them. Without a buffer (or when it
// is too small) it only counts the bytes needed.
class RecordPacker {
 public:
  RecordPacker(LPBYTE buffer, DWORD size, std::size_t count, std::size_t record_size);
  bool fits() const { return fits_; }
  std::size_t needed() const { return end_; }
  BYTE* record(std::size_t i) const;
  // A text with its terminator (null for an absent text when `keep_empty` is
  // false and the text is empty).
  LPWSTR text(std::u16string_view s, bool keep_empty = true);
  // A multi-text: each text terminated, then one more terminator.
  LPWSTR texts(const std::vector<std::u16string>& list);
  void* block(const std::string& bytes);

 private:
  void* take(std::size_t bytes, std::size_t align);
  LPBYTE buffer_;
  std::size_t size_;
  std::size_t record_size_;
  std::size_t end_;
  bool fits_;
};

// Answers the result of a packing call: TRUE when the records fitted, else
// ERROR_INSUFFICIENT_BUFFER; *needed gets the bytes needed either way.
BOOL finish_packing(const RecordPacker& packer, LPDWORD needed);

}  // namespace platform
