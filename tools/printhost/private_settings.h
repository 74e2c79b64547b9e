// The private settings of a print job by item id, as printhost's --set gives
// them: devmode items go into the job's devmode, device items into the
// printer's stored device settings.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

// One setting: an item id and its value as given (a number, or text for a
// text item).
struct PrivateSetting {
  WORD id;
  std::string value;
};

// Writes the job's private settings into the printer's settings: the
// devmode items into the job's devmode (`devmode`), the device items into
// the printer's device block, which is stored back. False with a message for
// an unknown item, a value that does not fit it, or an item of the
// per-user block, which a job does not take from its devmode.
bool apply_private_settings(HANDLE printer, const std::u16string& name,
                            const std::vector<PrivateSetting>& sets, std::vector<BYTE>* devmode,
                            std::string* error);
