// The private settings of a print job by item id, as printhost's --set gives
// them: devmode items go into the job's devmode, device items into the
// printer's stored device settings, which the driver reads them from; a
// job's caller keeps the settings they replaced and puts them back when the
// job ends.
#pragma once

#include <mutex>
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

// The printer's stored device settings as they stood before a job's private
// settings replaced them. They are put back whole, in one write of the
// printer's store, by restore() or else when this goes out of scope, so that
// the device items a job is given stay with that job whether it ends well,
// fails or is cancelled. restore() may be called from another thread (one
// that ends the process on a signal): the store and the restore exclude
// each other.
class KeptDeviceSettings {
 public:
  KeptDeviceSettings() = default;
  ~KeptDeviceSettings();
  KeptDeviceSettings(const KeptDeviceSettings&) = delete;
  KeptDeviceSettings& operator=(const KeptDeviceSettings&) = delete;

  // Keeps the stored device settings of the printer `name` as they are (the
  // first time only), then stores the device block `block` in their place.
  // False with a message when they cannot be read or the block not stored.
  bool replace(const std::u16string& name, const void* block, std::string* error);
  // Puts the kept settings back. True when they are back or none were kept;
  // false with a message when the printer's store refuses them (they stay
  // kept, to be tried again).
  bool restore(std::string* error);

 private:
  std::mutex mutex_;
  std::u16string printer_;
  std::vector<platform::PrinterDataValue> values_;
  bool held_ = false;
};

// Writes the job's private settings into the printer's settings: the
// devmode items into the job's devmode (`devmode`), the device items into
// the printer's device block, which is stored back (through `kept`, which
// keeps what they replace, when given). False with a message for an unknown
// item, a value that does not fit it, or an item of the per-user block,
// which a job does not take from its devmode.
bool apply_private_settings(HANDLE printer, const std::u16string& name,
                            const std::vector<PrivateSetting>& sets, std::vector<BYTE>* devmode,
                            std::string* error, KeptDeviceSettings* kept = nullptr);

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
