// The values printhost's options take: the readers of a number, a page
// range and a private setting, and the one line that refuses a value an
// option does not take, naming the option and what it takes.
#pragma once

#include <string>

#include "tools/printhost/private_settings.h"

// Limits of the options' numbers.
inline constexpr long kLeastDpi = 50;
inline constexpr long kMostDpi = 4800;
// Copies are at most the printer's own limit, which no model sets above
// this; a printer without a model's data takes up to kCopiesWithoutData.
inline constexpr long kMostCopies = 9999;
inline constexpr long kCopiesWithoutData = 999;

// A whole number from `low` to `high`, all of `text`.
bool parse_int(const char* text, long low, long high, long* out);
// "ID=VALUE" with an item id from 1 to 65535.
bool parse_setting(const char* text, PrivateSetting* out);
// "FIRST-LAST" with 1 <= FIRST <= LAST.
bool parse_pages(const char* text, int* first, int* last);

// "--dpi takes ...; not "abc"", or "...; none given" for a null `given`.
// An option not in the table is told as unknown.
std::string option_refusal(const std::string& option, const char* given);
