// The print host: the application-and-GDI side of a print job. It opens a
// PDF document (poppler), enables the printer's DDI driver (the driver file
// of GetPrinterDriverW) with a devmode of the job's options, and plays each
// page through the driver band by band: DrvStartDoc; per page DrvStartPage,
// DrvStartBanding, the page played again onto each band until DrvNextBand
// answers the origin (-1, -1), DrvSendPage; DrvEndDoc. No display list is
// kept, so memory is bounded by the band.
//
// The job has a printing device context as an application's (printer_dc.h),
// and the printer's user-interface library (the driver information's
// configuration file) hears of it through its document events, where an
// application's context sends them: CREATEDCPRE and CREATEDCPOST around
// the device's enabling (the devmode the library hands back, with what it
// adds for the driver, is the one the driver is enabled with),
// RESETDCPRE and RESETDCPOST around a mid-document devmode change,
// STARTDOC before the spooler and the driver start the document (a refusal
// stops the job before anything is written; a question the library would
// ask when nobody can answer it is named in the message), STARTPAGE before
// each page, ENDPAGE once the page's first band is drawn, ENDDOC before the
// driver ends the document (and at the end of each copy the host makes but
// the last, before its open sheet is ended). What the library draws on the context at the
// end of a page (its header/footer line, its job stamp) goes on every band
// of the page after the document's drawing, its escapes sent again with
// it; pages it starts and ends itself at the end of the document are pages
// of the job. A library that fails at a page's start or end marks the page
// as drawn incompletely.
//
// A page that uses transparency (an opacity below 1, a soft mask, a
// transparency group, a blend mode other than normal), which a printer's
// driver cannot draw, is rendered whole by poppler's Splash at the job's
// resolution, a slice of rows at a time, and each slice handed to the driver
// as a picture; other pages are played call by call.
//
// Each page is printed on the printer's paper of the page's size (portrait
// or landscape, within a few points), set between pages by the driver's
// mid-document devmode change (a new PDEV taking over by DrvResetPDEV). A
// page that matches no paper of the printer goes on the job's paper, shrunk
// to its printable area when larger (keeping its aspect) and centred, and
// the host says so; a page of no size is refused before the job starts. A
// job's paper the printer does not offer is refused, naming those it does.
// A page is its crop box: what it draws beyond the box is clipped away.
// A resolution the printer does not offer is refused before anything is
// printed, with the printer's resolutions named. The job prints at the
// printer's resolution, with its copies and collation (its devmode's),
// unless the options give them.
//
// The job's bytes go to a temporary file in the output's folder, created
// there under a name of its own, renamed to the output only when the whole
// job succeeded: two jobs on one output never mix, the last to end wins
// whole. A failed call ends the driver's document with ED_ABORTDOC, aborts
// the spooler job and removes what was written, so no output that looks
// complete is left. Messages name the cause where it is known: a folder that
// cannot be written, a full disk, a document that needs a password.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/win.h"

namespace platform::gdi {

struct PrintOptions {
  // The job's resolution in dots per inch; 0: the printer's own (its
  // devmode's print quality, 600 when it has none).
  LONG dpi = 0;
  // The job's paper (DMPAPER_ code: 9 A4, 1 letter): the paper of a page
  // whose size no paper of the printer has, and of every page when
  // force_paper is set.
  SHORT paper = 9;
  bool force_paper = false;
  // A page that does not fit its paper is shrunk to the printable area and
  // centred; false keeps it at full size with its top-left corner (as the
  // page is read, turned onto the paper or not) at the paper's, cut off
  // where it does not fit (told as a warning).
  bool fit = true;
  bool landscape = false;
  // Each page in its own orientation: the first page's sets the device's,
  // and a page of the other orientation resets the device (a new PDEV takes
  // over the document by DrvResetPDEV). Otherwise a page of the other
  // orientation than the device's is turned onto it.
  bool follow_page_orientation = false;
  // The job's copies, in the devmode and asked by SETCOPYCOUNT, and whether
  // they come collated (each copy of the document whole) or not (each sheet
  // its copies in a row). Copies 0: the printer's own copies and collation
  // (its devmode's; one copy when it has none), whatever `collate` says.
  SHORT copies = 0;
  bool collate = true;
  // The host makes the copies: the pages are played again in the copies'
  // order, each copy on sheets of its own, and the driver is asked for one.
  // Otherwise the driver makes them, told the collation in the devmode.
  bool host_copies = false;
  // The driver's escape that answers the sheets it has finished in the job
  // (out: a 32-bit count), by which the copies the host makes are copies of
  // whole sheets: a copy's sheet left open is ended as the job's last sheet
  // is (what the user-interface library draws at the document's end on a
  // page of its own, then blank pages for its empty cells and its back
  // side) before the next copy. 0, or a driver that
  // does not answer it: each page is a sheet of its own.
  ULONG sheets_escape = 0;
  int first_page = 1;  // pages first_page..last_page; 0 is the last page
  int last_page = 0;
  // Cancels the document after this many pages (0: never), as a user
  // cancels a job: the driver ends it as aborted and the call fails.
  int cancel_after = 0;
  // Options of the driver passed as the device name (the test driver reads
  // its surface kind and band height from it); empty: the printer's name.
  std::u16string device_name;
  // The driver library; empty: the one GetPrinterDriverW names.
  std::string driver_path;
  // The job's devmode (public part and the driver's own) to start from;
  // empty: the printer's own. The job's options are written into its public
  // fields either way; the resolution, copies and collation it holds are
  // those of the printer's own above.
  std::vector<BYTE> devmode;
  // Told once of each thing the job leaves out (a font that cannot be
  // read, an image too large) and of a document repaired to be read; the
  // job goes on.
  std::function<void(const std::string&)> warn;
};

// A new empty file of the caller's own in the folder of `output`: hidden,
// named after the output, created exclusively, so that no other job (nor a
// file already there) shares it, and tracked (platform/files/partial_files.h)
// until it is named or removed through platform::name_partial_file or
// platform::remove_partial_file, so that a signal ending the process removes
// it, and a later job removes it when the process was killed outright. ""
// with a message naming the cause (a folder that is not writable, a full
// disk) on failure.
std::string create_partial_file(const std::string& output, std::string* error);

// The resolutions the printer offers, the same across and down, in dots
// per inch, and the papers it offers (DMPAPER_ ids, custom sizes left out),
// as its user-interface library tells them. Empty for a driver that does
// not say.
std::vector<LONG> offered_resolutions(HANDLE printer);
std::vector<SHORT> offered_papers(HANDLE printer);

// What a job printed.
struct PrintReport {
  int pages = 0;  // pages the driver received
  LONG dpi = 0;   // the resolution the job printed at
  // Pages that could not be drawn completely (damaged content, a font that
  // cannot be read, a picture too large), each with its first cause in
  // words: "damaged content (...)" or "could not be drawn completely: ...".
  std::vector<std::pair<int, std::string>> incomplete;
};

// Prints the PDF at `pdf_path` (UTF-8) on the open printer into the file
// `output_path`. False with a message in `*error` when the document cannot be
// read or a call of the job fails; the output file is then absent. `report`
// (may be null) receives the pages printed and those drawn incompletely.
bool print_document(HANDLE printer, const std::string& pdf_path, const std::string& output_path,
                    const PrintOptions& options, std::string* error, PrintReport* report = nullptr);

}  // namespace platform::gdi
