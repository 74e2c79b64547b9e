// The print host: the application-and-GDI side of a print job. It opens a
// PDF document (poppler), enables the printer's DDI driver (the driver file
// of GetPrinterDriverW) with a devmode of the job's options, and plays each
// page through the driver band by band: DrvStartDoc; per page DrvStartPage,
// DrvStartBanding, the page played again onto each band until DrvNextBand
// answers the origin (-1, -1), DrvSendPage; DrvEndDoc. No display list is
// kept, so memory is bounded by the band.
//
// The job's bytes go to a temporary file beside the output, renamed to the
// output only when the whole job succeeded; a failed call ends the driver's
// document with ED_ABORTDOC, aborts the spooler job and removes what was
// written, so no output that looks complete is left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace platform::gdi {

struct PrintOptions {
  LONG dpi = 600;
  SHORT paper = 9;  // DMPAPER_ code: 9 A4, 1 letter
  bool landscape = false;
  // Each page in its own orientation: the first page's sets the device's,
  // and a page of the other orientation resets the device (a new PDEV takes
  // over the document by DrvResetPDEV). Otherwise a page of the other
  // orientation than the device's is turned onto it.
  bool follow_page_orientation = false;
  SHORT copies = 1;    // in the devmode, and asked by SETCOPYCOUNT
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
  // fields either way.
  std::vector<BYTE> devmode;
  // Told once of each thing the job leaves out (a font that cannot be
  // read, an image too large); the job goes on.
  std::function<void(const std::string&)> warn;
};

// Prints the PDF at `pdf_path` (UTF-8) on the open printer into the file
// `output_path`. False with a message in `*error` when the document cannot be
// read or a call of the job fails; the output file is then absent.
bool print_document(HANDLE printer, const std::string& pdf_path, const std::string& output_path,
                    const PrintOptions& options, std::string* error);

}  // namespace platform::gdi
