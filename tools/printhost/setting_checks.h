// The checks a job's private settings pass before anything prints: each
// number given by --set, as written and before it is stored, within what
// its item holds and within its value list or limits in the printer's
// driver data; then the combinations the job's settings take (a poster
// names its tile grid). What is refused is told in one line naming the
// item, what it takes and the value given.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "tools/printhost/private_settings.h"

struct DddInstance;

// A number as --set writes it: decimal, or hexadecimal after "0x", with an
// optional sign. False for any other text and for a number beyond 64 bits.
bool parse_setting_number(const std::string& text, long long* out);

// Checks the number `value` (written as `written`) for item `id` before it
// is stored: within what the item's field holds (0 or 1 for a flag, 0 to
// 255 for a byte, ...) and, with the printer's data (`instance`, null for
// none) giving the item a value list or a range, within it. False with the message naming the item, what
// it takes and the value given.
bool check_setting_number(HANDLE printer, DddInstance* instance, WORD id, long long value,
                          const std::string& written, void* settings, void* device,
                          std::string* error);

// Checks what is left to check once the sets are stored in the job's
// settings buffer and device block: items with a check of their own (the
// model's most copies) and the combinations of the job's settings. False
// with the message for the first that is refused.
bool check_private_settings(DddInstance* instance, const std::vector<PrivateSetting>& sets,
                            void* settings, void* device, std::string* error);

// "a, b or c": the values something takes, in words.
std::string one_of(const std::vector<std::string>& values);

// Whether the printer's driver is a model's, with the model's driver data
// (false for the test driver).
bool printer_of_a_model(HANDLE printer);

// The most copies the printer's driver data allows (its Copies limit); 0
// for a printer without a model's data.
long printer_most_copies(HANDLE printer);
