// printhost: prints a PDF document through a DDI printer driver as an
// application would. It installs the printer when it is absent (from a
// model's driver folder, the test driver's unless another is named, with the
// port "FILE:"), plays the document through the driver band by band and says
// where the output went. --model prints on a sample printer model (KRT-M35,
// KRT-C55F) installed from the build's folder of that model: the output is
// what the driver sends to the port (KRT-M35 by default a multi-page MMR
// TIFF, KRT-C55F the driver's page file, named .znm by default; a page file
// is never named .tif or .tiff, which would promise a TIFF). The test driver
// writes PBM pages; an output named .tif or .tiff gets them packed into one
// multi-page MMR TIFF. --set gives the job private settings by item id:
// devmode items in the job's devmode, device items in the printer's device
// settings as this process alone sees them (the driver reads them there):
// they never reach the printer's stored settings, nor another job, however
// printhost ends. A signal that ends printhost (SIGINT, SIGTERM, SIGHUP)
// removes the partial output it was writing.
// --dpi takes the resolutions the printer offers; --copies N prints N
// collated copies: asked of the printer by the job's PJL header (PJL framing
// on, --set 4616=1), made by the driver where the model makes copies, else
// by playing the pages again. Without them the job prints at the printer's
// stored resolution, with its stored copies and collation (uncollated: each
// page its copies in a row).
//
// The printer's user-interface library hears of the job through its
// document events and draws its header/footer line and job stamp on the
// pages. A question it asks before the document (the user-details prompt)
// shows on a display; without one the document is not started, and the
// message says so.
//
// Each page goes on the printer's paper of its size; a page of a size the
// printer lacks is fitted to the job's paper, with a warning naming it.
// --paper names the paper of every page, in any case; one the printer does
// not offer is refused before anything prints.
// The closing line names the pages the output holds, read back from it (not
// the document's pages: pages per sheet, a job stamp and copies change
// them), and says that pivlen shows the output only of a page file without
// PJL job framing, which pivlen does not open.
// Exit codes: 0 every page printed whole; 2 printed, but some page could not
// be drawn completely (each told as a warning); 1 nothing printed (a
// document that cannot be read, a failed job, a wrong command line), with a
// message naming the cause and no output file left.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/driver_folder.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"
#include "platform/ui/user_agent.h"
#include "tools/printhost/output_pages.h"
#include "tools/printhost/pbm_pages_tiff.h"
#include "tools/printhost/private_settings.h"

namespace {

// The papers --paper names, as DMPAPER_ codes.
struct NamedPaper {
  const char* name;
  SHORT id;
};
constexpr NamedPaper kPapers[] = {
    {"a3", 8},     {"a4", 9},    {"a5", 11},       {"a6", 70},       {"b4", 12},     {"b5", 13},
    {"letter", 1}, {"legal", 5}, {"executive", 7}, {"statement", 6}, {"tabloid", 3},
};

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: printhost [options] document.pdf\n"
               "  -o FILE          output file (default: the document's name with .tif, or\n"
               "                   .znm for a page file); what it holds depends on the printer:\n"
               "                   the test driver's pages (.tif or .tiff: packed into a\n"
               "                   multi-page MMR TIFF, else PBM pages); KRT-M35: a multi-page\n"
               "                   MMR TIFF; KRT-C55F (and page-file output by --set 1326=1):\n"
               "                   the driver's page file, never named .tif, which pivlen\n"
               "                   shows unless it is in PJL job framing (--set 4616=1)\n"
               "  --printer NAME   printer to use or install (default \"Print Host Printer\")\n"
               "  --driver-folder DIR  a model's driver folder to install the printer from\n"
               "                   (default: the test driver's)\n"
               "  --model NAME     print on the sample printer NAME (KRT-M35, KRT-C55F),\n"
               "                   installed from the build's driver folder of that model\n"
               "  --set ID=VALUE   a private setting of the job by item id (number or text),\n"
               "                   repeatable; a device setting lasts this job alone and is\n"
               "                   never stored with the printer\n"
               "  --device OPTS    options handed to the driver as its device name\n"
               "  --root DIR       system root (default: $KRT_ROOT or the user's state folder)\n"
               "  --dpi N          resolution (default: the printer's, as its settings\n"
               "                   store it); KRT-M35 and KRT-C55F print at 600 or 1200,\n"
               "                   another is refused\n"
               "  --paper NAME     print every page on this paper (a3, a4, a5, a6, b4, b5,\n"
               "                   letter, legal, executive, statement, tabloid, in any\n"
               "                   case), refused when the printer does not offer it;\n"
               "                   without it each page goes on the printer's paper of its\n"
               "                   size, and a page of another size on A4\n"
               "  --no-fit         a page that does not fit its paper is kept at full size,\n"
               "                   its top-left corner at the paper's, and cut off at the\n"
               "                   paper's edges; by default it is shrunk to the printable\n"
               "                   area and centred (either way the host warns, naming it)\n"
               "  --landscape      landscape orientation\n"
               "  --page-orientation  each page in its own orientation (resets the device)\n"
               "  --copies N       copies, collated (default: the printer's copies and\n"
               "                   collation, as its settings store them): with PJL framing\n"
               "                   asked of the printer in the job's header, else printed\n"
               "                   N times\n"
               "  --pages A-B      pages to print (default all)\n"
               "  --cancel-after N cancel the document after N pages, as a user cancels it\n"
               "  -h, --help       this text\n"
               "Every path may be relative to the current folder.\n"
               "Exit codes: 0 every page printed whole; 2 printed, but some page could not\n"
               "be drawn completely (a warning names each); 1 nothing printed (the message\n"
               "names the cause, and no output file is left).\n");
}

// Exit codes.
constexpr int kExitWhole = 0;
constexpr int kExitNothing = 1;
constexpr int kExitIncomplete = 2;

int bad_usage() {
  usage(stderr);
  return kExitNothing;
}

// The paper --paper names, in any case; null for none.
const NamedPaper* paper_named(const std::string& text) {
  for (const NamedPaper& n : kPapers)
    if (text.size() == std::strlen(n.name) &&
        std::equal(text.begin(), text.end(), n.name,
                   [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
      return &n;
  return nullptr;
}

// A paper --paper does not name, told in one line with the names it takes.
int bad_paper(const std::string& text) {
  std::string names;
  for (const NamedPaper& n : kPapers) names += std::string(names.empty() ? "" : ", ") + n.name;
  std::fprintf(stderr, "printhost: --paper takes %s (in any case), not \"%s\"\n", names.c_str(),
               text.c_str());
  return kExitNothing;
}

// A path of the command line made absolute against the current folder.
std::string absolute_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool parse_int(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

bool parse_setting(const char* text, PrivateSetting* out) {
  const char* eq = std::strchr(text, '=');
  if (eq == nullptr) return false;
  long id = 0;
  if (!parse_int(std::string(text, eq).c_str(), 1, 65535, &id)) return false;
  out->id = WORD(id);
  out->value = eq + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::gdi::PrintOptions options;
  std::string pdf, output, printer_name = "Print Host Printer", folder = KRT_TEST_DRIVER_FOLDER;
  std::string root;
  std::vector<PrivateSetting> sets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    long v = 0;
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return kExitWhole;
    } else if (a == "-o" && has_value) {
      output = argv[++i];
    } else if (a == "--printer" && has_value) {
      printer_name = argv[++i];
    } else if (a == "--driver-folder" && has_value) {
      folder = argv[++i];
    } else if (a == "--model" && has_value) {
      printer_name = argv[++i];
      if (printer_name != "KRT-M35" && printer_name != "KRT-C55F") return bad_usage();
      folder = std::string(KRT_DRIVER_FOLDERS) + "/" + printer_name;
    } else if (a == "--set" && has_value) {
      PrivateSetting set;
      if (!parse_setting(argv[++i], &set)) return bad_usage();
      sets.push_back(set);
    } else if (a == "--device" && has_value) {
      options.device_name = platform::utf8_to_utf16(argv[++i]);
    } else if (a == "--root" && has_value) {
      root = argv[++i];
    } else if (a == "--dpi" && has_value && parse_int(argv[i + 1], 50, 4800, &v)) {
      options.dpi = LONG(v);
      ++i;
    } else if (a == "--paper" && has_value) {
      const NamedPaper* named = paper_named(argv[++i]);
      if (named == nullptr) return bad_paper(argv[i]);
      options.paper = named->id;
      options.force_paper = true;
    } else if (a == "--no-fit") {
      options.fit = false;
    } else if (a == "--landscape") {
      options.landscape = true;
    } else if (a == "--page-orientation") {
      options.follow_page_orientation = true;
    } else if (a == "--copies" && has_value && parse_int(argv[i + 1], 1, 999, &v)) {
      options.copies = SHORT(v);
      ++i;
    } else if (a == "--cancel-after" && has_value && parse_int(argv[i + 1], 1, 1000000, &v)) {
      options.cancel_after = int(v);
      ++i;
    } else if (a == "--pages" && has_value) {
      int first = 0, last = 0;
      if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2 || first < 1 || last < first)
        return bad_usage();
      options.first_page = first;
      options.last_page = last;
    } else if (!a.empty() && a[0] != '-' && pdf.empty()) {
      pdf = a;
    } else {
      return bad_usage();
    }
  }
  if (pdf.empty()) return bad_usage();
  // A signal that ends the job (SIGINT, SIGTERM, SIGHUP) leaves no partial
  // output behind.
  platform::remove_partial_files_on_signals();
  const bool output_named = !output.empty();
  if (output.empty()) {
    std::size_t dot = pdf.rfind('.');
    std::size_t slash = pdf.rfind('/');
    output = (dot == std::string::npos || (slash != std::string::npos && dot < slash + 1)
                  ? pdf
                  : pdf.substr(0, dot)) +
             ".tif";
  }
  // Every path the user gave is taken from the current folder, once, here:
  // the driver and the spooler see absolute paths only.
  pdf = absolute_path(pdf);
  output = absolute_path(output);
  folder = absolute_path(folder);
  if (root.empty() && std::getenv("KRT_ROOT") != nullptr) root = std::getenv("KRT_ROOT");
  if (!root.empty()) platform::set_system_root(absolute_path(root));
  // The system root must be the user's alone before anything goes into it.
  if (std::string problem; !platform::check_system_root(&problem)) {
    std::fprintf(stderr, "printhost: %s\n", problem.c_str());
    return kExitNothing;
  }
  // The output goes where the user named it, also outside the system root.
  std::error_code ec;
  std::filesystem::path output_folder = std::filesystem::path(output).parent_path();
  if (!std::filesystem::is_directory(output_folder, ec)) {
    std::fprintf(stderr, "printhost: the output folder %s does not exist\n",
                 output_folder.string().c_str());
    return kExitNothing;
  }
  platform::allow_folder(std::filesystem::canonical(output_folder, ec).string());
  // The host stands in for the print service: it installs printers and
  // keeps the job records, which an ordinary process may not write.
  platform::set_administrator(true);
  std::string error;
  const std::u16string printer_name16 = platform::utf8_to_utf16(printer_name);
  std::string notice;
  HANDLE printer =
      platform::gdi::open_or_install_printer(printer_name16, folder, u"FILE:", &error, &notice);
  if (!notice.empty()) std::fprintf(stderr, "printhost: warning: %s\n", notice.c_str());
  if (printer == nullptr) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return kExitNothing;
  }
  // The device settings of the job's --set are this process's alone: the
  // printer's stored settings are never written.
  if (!sets.empty() &&
      !apply_private_settings(printer, printer_name16, sets, &options.devmode, &error)) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    ClosePrinter(printer);
    return kExitNothing;
  }
  // Nobody answers a question of the printer's driver (its user-details
  // prompt) where no display shows it: the document is then not started.
  platform::UserAgent::instance().set_unscripted_dialogs_refused(true);
  options.warn = [](const std::string& w) {
    std::fprintf(stderr, "printhost: warning: %s\n", w.c_str());
  };
  // The test driver's pages go first to a file of this job's own beside the
  // output, then into a TIFF of its own that becomes the output; a printer
  // model's driver writes its own output.
  const bool test_driver =
      folder == std::filesystem::path(KRT_TEST_DRIVER_FOLDER).lexically_normal().string();
  const bool named_tiff = ends_with(output, ".tif") || ends_with(output, ".tiff");
  bool tiff = test_driver && named_tiff;
  // A page file is named as one: never as a TIFF, which it is not.
  const bool page_file = !test_driver && job_writes_page_file(printer, options.devmode);
  if (page_file && named_tiff) {
    if (output_named) {
      std::fprintf(stderr,
                   "printhost: %s: this printer writes the driver's page file, not a TIFF; "
                   "name the output otherwise (for example %s.znm); nothing printed\n",
                   output.c_str(), output.substr(0, output.rfind('.')).c_str());
      ClosePrinter(printer);
      return kExitNothing;
    }
    output = output.substr(0, output.rfind('.')) + ".znm";
  }
  // The copies are made for the job where the model makes them (the
  // printer, asked by the job's PJL header, or the driver), else by the host
  // playing the document again.
  options.host_copies = !job_makes_copies(printer, options.devmode);
  std::string printed = output, packed;
  if (tiff) {
    printed = platform::gdi::create_partial_file(output, &error);
    packed = printed.empty() ? "" : platform::gdi::create_partial_file(output, &error);
    if (packed.empty()) {
      if (!printed.empty()) std::remove(printed.c_str());
      std::fprintf(stderr, "printhost: %s\n", error.c_str());
      ClosePrinter(printer);
      return kExitNothing;
    }
  }
  platform::gdi::PrintReport report;
  bool ok = platform::gdi::print_document(printer, pdf, printed, options, &error, &report);
  ClosePrinter(printer);
  if (tiff) {
    int pages = 0;
    if (ok) ok = pack_pbm_pages_as_tiff(printed, packed, unsigned(report.dpi), &pages, &error);
    if (ok && std::rename(packed.c_str(), output.c_str()) != 0) {
      error = "cannot name the output " + output + " (" + std::strerror(errno) + ")";
      ok = false;
    }
    std::remove(printed.c_str());
    if (!ok) std::remove(packed.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return kExitNothing;
  }
  for (const auto& [page, cause] : report.incomplete)
    std::fprintf(stderr, "printhost: warning: page %d: %s\n", page, cause.c_str());
  // The pages the output holds, as read back from it.
  OutputPages held;
  if (!read_output_pages(output, &held, &error)) {
    std::fprintf(stderr, "printhost: warning: %s\n", error.c_str());
    std::printf("printhost: %s printed on \"%s\"; output in %s\n", pdf.c_str(),
                printer_name.c_str(), output.c_str());
  } else {
    const bool page_file_held = held.kind == OutputKind::kPageFile;
    std::printf("printhost: %s printed on \"%s\"; output in %s (%d page%s%s)\n", pdf.c_str(),
                printer_name.c_str(), output.c_str(), held.pages, held.pages == 1 ? "" : "s",
                tiff                            ? ", MMR TIFF"
                : page_file_held && held.framed ? ", the driver's page file in PJL job framing"
                : page_file_held                ? ", the driver's page file: pivlen shows it"
                                                : "");
  }
  if (!report.incomplete.empty()) {
    std::printf("printhost: %zu of the pages could not be drawn completely\n",
                report.incomplete.size());
    return kExitIncomplete;
  }
  return kExitWhole;
}
