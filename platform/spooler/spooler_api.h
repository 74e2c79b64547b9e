// The spooler calls the driver uses: printers (open, close, settings at
// levels 1, 2, 4 and 5, the driver at levels 2 and 3, enumeration), printer
// data, forms (level 1, sizes in thousandths of a millimetre) and RAW jobs.
// A printer is a folder under the system root ("printers/<name>-<hash>/")
// holding its settings and printer data; install_printer makes one. A job's
// bytes go to the printer's port: the output file the caller names, a file
// path port, or one file per job in the root's "spool/" folder ("FILE:"
// needs a named output file). Writes are reported when they fail, never
// dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/spooler/spooler_types.h"

inline constexpr DWORD ERROR_INVALID_LEVEL = 124;
inline constexpr DWORD ERROR_INVALID_DATATYPE = 1804;

// FALSE with ERROR_INVALID_PRINTER_NAME for an absent printer, or
// ERROR_ACCESS_DENIED when administration is asked by a non-administrator.
// A null name opens the print server (for the form calls).
BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                       LPDWORD needed);
BOOL EnumPrintersW(DWORD flags, LPCWSTR name, DWORD level, LPBYTE buffer, DWORD size,
                   LPDWORD needed, LPDWORD returned);
// Level 2 with command 0 changes what a printer's owner may change: the
// stored devmode (when pDevMode is given; dmSize from the header's fixed part
// up to a whole DEVMODEW, dmSize + dmDriverExtra bytes are stored), the
// comment and the location (when given). Name, driver and port stay as
// installed. ERROR_INVALID_LEVEL for another level, ERROR_ACCESS_DENIED
// without PRINTER_ACCESS_ADMINISTER, ERROR_INVALID_PARAMETER for a command,
// no record or a devmode whose sizes do not fit.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

// Answer a system error code. A short (or null) buffer answers
// ERROR_MORE_DATA with the size in *needed; a missing value
// ERROR_FILE_NOT_FOUND. The plain forms use the key "PrinterDriverData".
// Setting needs a handle opened with PRINTER_ACCESS_ADMINISTER.
DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed);
DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type,
                        LPBYTE data, DWORD size, LPDWORD needed);
DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data, DWORD size);
DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type,
                        const BYTE* data, DWORD size);
DWORD DeletePrinterDataW(HANDLE printer, LPCWSTR value_name);

// The built-in forms (flag FORM_BUILTIN; form n is paper size n of the
// device mode, 1 to 47) and then the forms added, in name order.
BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned);
BOOL GetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, LPBYTE buffer, DWORD size,
              LPDWORD needed);
// ERROR_FILE_EXISTS for a name in use, ERROR_INVALID_FORM_SIZE for sizes not
// above 0 or an imageable area outside the form.
BOOL AddFormW(HANDLE printer, DWORD level, const BYTE* form);
// Only added forms can be changed or deleted (ERROR_INVALID_PARAMETER for a
// built-in one, ERROR_INVALID_FORM_NAME for an unknown one).
BOOL SetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, const BYTE* form);
BOOL DeleteFormW(HANDLE printer, LPCWSTR form_name);

// The job's id, or 0. Only the RAW data type is accepted.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, const BYTE* doc_info);
BOOL StartPagePrinter(HANDLE printer);
// Writes all bytes or fails with the cause (*written tells how many did go).
BOOL WritePrinter(HANDLE printer, LPCVOID data, DWORD size, LPDWORD written);
BOOL EndPagePrinter(HANDLE printer);
BOOL EndDocPrinter(HANDLE printer);
// Ends the job and removes what it wrote.
BOOL AbortPrinter(HANDLE printer);
BOOL GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

namespace platform {

// What install_printer needs. File names lie in the driver folder (an
// absolute path); the port is a file path, "FILE:", or another name for the
// spool folder.
struct PrinterSetup {
  std::u16string name;
  std::u16string driver_name;
  std::u16string driver_folder;
  std::u16string driver_path;
  std::u16string data_file;
  std::u16string config_file;
  std::u16string help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string port;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  std::string devmode;
};

// Makes (or replaces the settings of) a printer; its printer data is kept.
DWORD install_printer(const PrinterSetup& setup);
// Removes a printer with its settings and data.
DWORD remove_printer(std::u16string_view name);

// The path of the printer's store file when the file is there but cannot be
// read (it is damaged, and no copy of it stands in); empty otherwise.
std::string damaged_printer_store(std::u16string_view name);
// Keeps a damaged store file aside as "<file>.damaged" (in place of an older
// one), so that the printer can be installed again; false (errno set) when
// it cannot be moved.
bool set_aside_damaged_store(const std::string& path);
// Holds the values `names` of the printer data (the key "PrinterDriverData")
// of the printer open on `printer` for this process alone: from here on this
// process's writes and removals of them (SetPrinterDataW, DeletePrinterDataW,
// which still need administration rights) change its own copy, and its reads
// see that copy, while the printer's stored data and every other process
// never see them. A held value not yet written reads as stored. The copy is
// only in this process's memory: it ends with the process however that ends,
// and nothing is ever put back. ERROR_SUCCESS, else ERROR_INVALID_HANDLE or
// ERROR_INVALID_PRINTER_NAME.
DWORD hold_printer_data(HANDLE printer, const std::vector<std::u16string>& names);
// Why the job printing on `printer` could not write its output (the error
// code of its first failed WritePrinter, ERROR_DISK_FULL for a full disk);
// ERROR_SUCCESS while every write went through or no job runs.
DWORD printer_job_error(HANDLE printer);
// The path of the driver library of the printer open on `printer`, as its
// driver information names it; empty when it cannot be read.
std::u16string printer_driver_path(HANDLE printer);

}  // namespace platform
