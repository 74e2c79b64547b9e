/*
 * Reads option values from text and words the refusal when one does not fit. parse_setting and
 * parse_pages split their text at a separator and leave digits and ranges to parse_int. Each
 * reader leaves its output untouched when it returns false. option_refusal does no checking itself
 * and only looks the option up.
 */
#include "tools/printhost/option_values.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What each option that takes a value takes.
struct OptionTakes {
  const char* option;
  const char* takes;
};
// The limits stand here as plain words, so a change to kLeastDpi or kMostDpi has to be made in
// this text too.
constexpr OptionTakes kTakes[] = {
    {"-o", "the output file's name"},
    {"--printer", "a printer's name"},
    {"--driver-folder", "a model's driver folder"},
    {"--model", "a sample printer: KRT-M35 or KRT-C55F"},
    {"--set",
     "ID=VALUE: a setting item's id (1 to 65535), '=' and its value (such as --set 295=2)"},
    {"--set-unchecked", "ID=VALUE: a setting item's id (1 to 65535), '=' and its value"},
    {"--device", "the options handed to the driver as its device name"},
    {"--root", "the system root's folder"},
    {"--dpi",
     "a resolution in dots per inch, a whole number from 50 to 4800 (KRT-M35 and KRT-C55F "
     "print at 600 or 1200)"},
    {"--paper", "a paper's name"},
    {"--copies",
     "a number of copies from 1 up to the printer's limit (KRT-M35 999, KRT-C55F 9999)"},
    {"--pages",
     "the first and the last page to print as FIRST-LAST, the first not above the last "
     "(such as 2-5)"},
    {"--cancel-after", "a number of pages from 1"},
};

}  // namespace

bool parse_int(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so an old error would
  // refuse a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

bool parse_setting(const char* text, PrivateSetting* out) {
  const char* eq = std::strchr(text, '=');
  if (eq == nullptr) return false;
  long id = 0;
  // The first '=' splits, so 295=a=b gives id 295 and the value a=b, and the value may be empty.
  if (!parse_int(std::string(text, eq).c_str(), 1, 65535, &id)) return false;
  out->id = WORD(id);
  out->value = eq + 1;
  return true;
}

bool parse_pages(const char* text, int* first, int* last) {
  const char* dash = std::strchr(text, '-');
  long a = 0, b = 0;
  // "-3" fails on its empty first part, "2--5" on the negative second one, and "5-2" on the order.
  if (dash == nullptr || !parse_int(std::string(text, dash).c_str(), 1, 1000000, &a) ||
      !parse_int(dash + 1, 1, 1000000, &b) || a > b)
    return false;
  *first = int(a);
  *last = int(b);
  return true;
}

std::string option_refusal(const std::string& option, const char* given) {
  for (const OptionTakes& o : kTakes) {
    if (option != o.option) continue;
    return option + " takes " + o.takes +
           (given == nullptr ? "; none given" : "; not \"" + std::string(given) + "\"");
  }
  return "unknown option \"" + option + "\" (printhost --help lists the options)";
}
