/*
 * Carries a raw print job from start to end: StartDocPrinterW picks an output file, opens it and
 * records the job in the jobs store, WritePrinter appends bytes, EndPagePrinter counts pages, and
 * EndDocPrinter or AbortPrinter closes the file and stores the final status. The running job lives
 * in the PrinterObject behind the handle, where a nonzero job_id means a job is open; the write,
 * page and end calls refuse a handle without one. GetJobW works from the store instead, so it can
 * still report a job after its handle has moved on.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/partial_files.h"
#include "platform/files/path_map.h"
#include "platform/files/work_files.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/spooler/spooler_store.h"
#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"

namespace {

using platform::PrinterObject;
using platform::RegKey;
using platform::RegValue;

// Returns FALSE, which is 0, so StartDocPrinterW can pass it on as the job id that means failure.
BOOL fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

std::u16string job_key(DWORD id) { return platform::utf8_to_utf16(std::to_string(id)); }

std::u16string name_from(BOOL (*get)(LPWSTR, LPDWORD)) {
  WCHAR buf[UNLEN + 1];
  DWORD n = UNLEN + 1;
  return get(buf, &n) ? std::u16string(buf) : std::u16string();
}

BOOL get_computer(LPWSTR b, LPDWORD n) { return GetComputerNameW(b, n); }
BOOL get_user(LPWSTR b, LPDWORD n) { return GetUserNameW(b, n); }

// Updates the stored status and pages of a job.
void record_end(DWORD id, DWORD status, DWORD pages) {
  platform::jobs_store().modify([&](RegKey& root, bool* changed) -> DWORD {
    RegKey* jobs = root.find(u"Jobs");
    RegKey* k = jobs == nullptr ? nullptr : jobs->find(job_key(id));
    // A job missing from the store stays missing: nothing is created and changed is left alone.
    if (k == nullptr) return ERROR_SUCCESS;
    k->set_value(u"Status", REG_DWORD, platform::dword_bytes(status));
    k->set_value(u"Pages", REG_DWORD, platform::dword_bytes(pages));
    *changed = true;
    return ERROR_SUCCESS;
  });
}

PrinterObject* printing(HANDLE h) {
  PrinterObject* o = platform::printer_of(h);
  if (o != nullptr && o->job_id == 0) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return o;
}

// Forgets the job without closing job_fd, so callers close the file, and read what they need of
// the job's fields, before this.
void end_job(PrinterObject* o) {
  o->job_id = 0;
  o->job_fd = -1;
  o->job_output.clear();
  o->job_failed = false;
  o->job_error = ERROR_SUCCESS;
  o->pages = 0;
}

}  // namespace

DWORD StartDocPrinterW(HANDLE printer, DWORD level, const BYTE* doc_info) {
  PrinterObject* o = platform::printer_of(printer);
  if (o == nullptr) return 0;
  if (o->name.empty()) return fail(ERROR_INVALID_HANDLE);
  if (o->job_id != 0) return fail(ERROR_INVALID_PRINTER_STATE);
  if (level != 1 && level != 2) return fail(ERROR_INVALID_LEVEL);
  if (doc_info == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // A job starting is where the work files of jobs that died are reclaimed,
  // and the partial outputs they left in the temporary folder.
  platform::reclaim_dead_work_files();
  platform::reclaim_dead_partial_files(platform::system_root() + "/tmp");
  DOC_INFO_1W doc;
  // DOC_INFO_2W begins with the same three pointers as DOC_INFO_1W, so one copy serves both
  // levels.
  std::memcpy(&doc, doc_info, sizeof doc);
  if (doc.pDatatype != nullptr && doc.pDatatype[0] != 0 &&
      !platform::equal_no_case(platform::view(doc.pDatatype), u"RAW"))
    return fail(ERROR_INVALID_DATATYPE);
  platform::PrinterRecord p;
  if (!platform::load_printer(platform::printer_store(o->name), &p))
    return fail(ERROR_INVALID_PRINTER_NAME);

  // The output is the file the document names, else the printer's port when it looks like a path,
  // else a numbered file in the spool folder.
  std::u16string named = std::u16string(platform::view(doc.pOutputFile));
  bool to_spool = false;
  if (named.empty()) {
    if (platform::equal_no_case(p.port, u"FILE:")) return fail(ERROR_INVALID_PARAMETER);
    // C:\out.prn passes by its backslash and C:out.prn by the colon at index 1; LPT1: has neither,
    // so it goes to the spool folder.
    bool is_path = p.port.find_first_of(u"\\/") != std::u16string::npos ||
                   (p.port.size() > 2 && p.port[1] == u':');
    if (is_path)
      named = p.port;
    else
      to_spool = true;
  }
  DWORD id = 0;
  // The number is taken before the file is opened, since a spool file is named after it; a start
  // that fails later leaves a gap. With 7 stored, this job is 7 and 8 is stored. After 4294967295
  // the sum wraps to 0, which the next start turns into 1.
  DWORD e = platform::jobs_store().modify([&](RegKey& root, bool* changed) -> DWORD {
    const RegValue* next = root.value(u"NextJobId");
    id = 1;
    if (next != nullptr && next->data.size() == 4) std::memcpy(&id, next->data.data(), 4);
    if (id == 0) id = 1;
    root.set_value(u"NextJobId", REG_DWORD, platform::dword_bytes(id + 1));
    *changed = true;
    return ERROR_SUCCESS;
  });
  if (e != ERROR_SUCCESS) return fail(e);
  std::string path;
  if (to_spool) {
    if (!platform::make_directories(platform::spool_folder())) return fail(ERROR_PATH_NOT_FOUND);
    path = platform::spool_folder() + "/" + std::to_string(id) + ".spl";
  } else if ((e = platform::resolve_path(std::u16string_view(named), &path)) != ERROR_SUCCESS) {
    return fail(e);
  }
  // A spool file is the user's alone; an output the user named follows the
  // umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  platform::within_system_root(path) ? 0600 : 0666);
  if (fd < 0)
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform::error_from_errno(errno));

  SYSTEMTIME now;
  GetSystemTime(&now);
  e = platform::jobs_store().modify([&](RegKey& root, bool* changed) -> DWORD {
    bool made = false;
    RegKey* k = root.find_or_add(u"Jobs", &made)->find_or_add(job_key(id), &made);
    k->set_value(u"Printer", REG_SZ, platform::text_bytes(o->name));
    k->set_value(u"Document", REG_SZ, platform::text_bytes(platform::view(doc.pDocName)));
    k->set_value(u"User", REG_SZ, platform::text_bytes(name_from(get_user)));
    k->set_value(u"Machine", REG_SZ, platform::text_bytes(name_from(get_computer)));
    k->set_value(u"Datatype", REG_SZ, platform::text_bytes(u"RAW"));
    k->set_value(u"Output", REG_SZ, platform::text_bytes(platform::utf8_to_utf16(path)));
    k->set_value(u"Status", REG_DWORD, platform::dword_bytes(JOB_STATUS_SPOOLING));
    k->set_value(u"Pages", REG_DWORD, platform::dword_bytes(0));
    k->set_value(u"Submitted", REG_BINARY,
                 std::string(reinterpret_cast<const char*>(&now), sizeof now));
    *changed = true;
    return ERROR_SUCCESS;
  });
  if (e != ERROR_SUCCESS) {
    ::close(fd);
    ::unlink(path.c_str());
    return fail(e);
  }
  // The handle takes the job last, so a failed open or store write leaves job_id at 0 and the
  // handle can start again.
  o->job_id = id;
  o->job_fd = fd;
  o->job_output = path;
  o->job_failed = false;
  o->pages = 0;
  return id;
}

BOOL StartPagePrinter(HANDLE printer) { return printing(printer) != nullptr; }

// Pages are counted as they end: one started and not ended isn't in the total, and
// StartPagePrinter just checks that a job is open.
BOOL EndPagePrinter(HANDLE printer) {
  PrinterObject* o = printing(printer);
  if (o == nullptr) return FALSE;
  ++o->pages;
  return TRUE;
}

BOOL WritePrinter(HANDLE printer, LPCVOID data, DWORD size, LPDWORD written) {
  if (written != nullptr) *written = 0;
  PrinterObject* o = printing(printer);
  if (o == nullptr) return FALSE;
  if (data == nullptr && size > 0) return fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  // One write may take part of the data, so the loop goes on from done: if 4096 of 10000 bytes are
  // taken, the next call starts at offset 4096 with 5904 left. A call interrupted by a signal is
  // simply made again.
  while (done < size) {
    ssize_t n = ::write(o->job_fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const DWORD e = n == 0 ? ERROR_DISK_FULL : platform::error_from_errno(errno);
      // The first cause is kept when later writes fail too, and EndDocPrinter reports that one.
      if (!o->job_failed) o->job_error = e;
      o->job_failed = true;
      if (written != nullptr) *written = done;
      return fail(e);
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  PrinterObject* o = printing(printer);
  if (o == nullptr) return FALSE;
  int e = 0;
  // fsync gives EINVAL for outputs that can't be synced, such as a pipe, so that doesn't fail the
  // job. The file is closed either way, and the earlier error wins.
  if (::fsync(o->job_fd) != 0 && errno != EINVAL) e = errno;
  if (::close(o->job_fd) != 0 && e == 0) e = errno;
  bool failed = o->job_failed || e != 0;
  record_end(o->job_id, failed ? JOB_STATUS_ERROR : (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE),
             o->pages);
  // A job that lost a write is not whole: its end says so, with the cause,
  // even when the writer went on.
  const DWORD cause = o->job_failed ? o->job_error : e != 0 ? platform::error_from_errno(e) : 0;
  // cause is worked out beforehand because end_job clears job_error; a failed write outranks an
  // fsync or close error.
  end_job(o);
  return cause == 0 ? TRUE : fail(cause);
}

BOOL AbortPrinter(HANDLE printer) {
  PrinterObject* o = printing(printer);
  if (o == nullptr) return FALSE;
  ::close(o->job_fd);
  ::unlink(o->job_output.c_str());
  record_end(o->job_id, JOB_STATUS_DELETED, o->pages);
  end_job(o);
  return TRUE;
}

namespace platform {

// Lets a caller see a write failure while the job is still open; once the job has ended the answer
// is ERROR_SUCCESS.
DWORD printer_job_error(HANDLE printer) {
  PrinterObject* o = platform::printer_of(printer);
  return o != nullptr && o->job_id != 0 ? o->job_error : ERROR_SUCCESS;
}

}  // namespace platform

BOOL GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  PrinterObject* o = platform::printer_of(printer);
  if (o == nullptr) return FALSE;
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  BOOL ok = FALSE;
  DWORD e = platform::jobs_store().read([&](const RegKey& root) -> DWORD {
    const RegKey* jobs = root.find(u"Jobs");
    const RegKey* k = jobs == nullptr ? nullptr : jobs->find(job_key(job_id));
    // A job that belongs to another printer is refused just like an id that isn't in the store.
    if (k == nullptr || job_id == 0 ||
        !platform::equal_no_case(platform::stored_text(*k, u"Printer"), o->name))
      return ERROR_INVALID_PARAMETER;
    platform::RecordPacker pk(buffer, size, 1, sizeof(JOB_INFO_1W));
    JOB_INFO_1W r{};
    r.JobId = job_id;
    r.pPrinterName = pk.text(platform::stored_text(*k, u"Printer"));
    r.pMachineName = pk.text(platform::stored_text(*k, u"Machine"));
    r.pUserName = pk.text(platform::stored_text(*k, u"User"));
    r.pDocument = pk.text(platform::stored_text(*k, u"Document"));
    r.pDatatype = pk.text(platform::stored_text(*k, u"Datatype"));
    r.Status = platform::stored_dword(*k, u"Status");
    r.Priority = 1;
    r.TotalPages = platform::stored_dword(*k, u"Pages");
    // Pages are stored when the job ends, so a job still spooling shows 0 for both counts; one
    // that ended with 3 pages and an error shows 3 in total and 0 printed.
    r.PagesPrinted = r.Status & JOB_STATUS_PRINTED ? r.TotalPages : 0;
    if (const RegValue* v = k->value(u"Submitted");
        v != nullptr && v->data.size() == sizeof(SYSTEMTIME))
      std::memcpy(&r.Submitted, v->data.data(), sizeof(SYSTEMTIME));
    if (BYTE* at = pk.record(0)) std::memcpy(at, &r, sizeof r);
    ok = platform::finish_packing(pk, needed);
    return ERROR_SUCCESS;
  });
  return e == ERROR_SUCCESS ? ok : fail(e);
}
