// The private settings of a print job by item id, as printhost's --set gives
// them: devmode items go into the job's devmode, device items into the
// printer's device settings as the job's process alone sees them, which the
// driver reads them from.
#pragma once

#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "platform/win/win_types.h"

// One setting: an item id and its value as given (a number, or text for a
// text item).
struct PrivateSetting {
  WORD id;
  std::string value;
  // Checked against the printer's data before the job (its value list or
  // limits); false tries the driver with a value its data does not offer.
  bool checked = true;
};

// Writes the job's private settings: the devmode items into the job's
// devmode (`devmode`), the device items into the printer's device block as
// this process alone sees it (its printer data values held for the process,
// platform::hold_printer_data), which the driver reads them from. The
// printer's stored settings are never written: the device items reach no
// other job, and nothing of them stays with the printer, however the process
// ends and however many jobs run at once. Non-device items (item 1825,
// Darkness) change the printer's non-device settings, handed to the job as
// the printing preferences hand them: in a file of the driver's work folder
// that the job's devmode names, `*job_file`, which the caller removes after
// the job (platform::remove_partial_file). False with a message for an
// unknown item or a value that does not fit it.
bool apply_private_settings(HANDLE printer, const std::u16string& name,
                            const std::vector<PrivateSetting>& sets, std::vector<BYTE>* devmode,
                            std::string* job_file, std::string* error);

// An item of the job's settings (`devmode`, the job's devmode; empty: the
// printer's own; device items from the printer's device settings): a number
// item's value, a text item's text. False when the printer has no model's
// settings, no such item, or an item of the other kind.
bool job_item_number(HANDLE printer, const std::vector<BYTE>& devmode, WORD id, long long* value);
bool job_item_text(HANDLE printer, const std::vector<BYTE>& devmode, WORD id, std::u16string* text);

// Whether the job's settings (`devmode`, the job's devmode; empty: the
// printer's own) have the driver send its page file to the port: page-file
// output rather than TIFF pages, and not printed to a file of the driver's
// own choosing. False for a driver without a model's settings.
bool job_writes_page_file(HANDLE printer, const std::vector<BYTE>& devmode);

// Whether a job's copies, collated, are made for it: by the printer, which
// the job's PJL header asks for them (PJL framing on), or by the model's
// driver where the model makes copies itself. False for a driver without a
// model's data: the host makes them.
bool job_makes_copies(HANDLE printer, const std::vector<BYTE>& devmode);
