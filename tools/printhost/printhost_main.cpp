// printhost: prints a PDF document through a DDI printer driver as an
// application would. It installs the printer when it is absent (from a
// model's driver folder, the test driver's unless another is named, with the
// port "FILE:"), plays the document through the driver band by band and says
// where the output went. --model prints on a sample printer model (KRT-M35,
// KRT-C55F) installed from the build's folder of that model: the output is
// what the driver sends to the port (KRT-M35 by default a multi-page MMR
// TIFF, KRT-C55F a page file). The test driver writes PBM pages; an output
// named .tif or .tiff gets them packed into one multi-page MMR TIFF. --set
// gives the job private settings by item id. A document that cannot be
// read, or a job that fails, gives a message and exit code 1, and no output
// file.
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
#include "tools/printhost/pbm_pages_tiff.h"
#include "tools/printhost/private_settings.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: printhost [options] document.pdf\n"
               "  -o FILE          output file (default: the document's name with .tif); .tif\n"
               "                   or .tiff packs the pages into a multi-page MMR TIFF\n"
               "  --printer NAME   printer to use or install (default \"Print Host Printer\")\n"
               "  --driver-folder DIR  a model's driver folder to install the printer from\n"
               "                   (default: the test driver's)\n"
               "  --model NAME     print on the sample printer NAME (KRT-M35, KRT-C55F),\n"
               "                   installed from the build's driver folder of that model\n"
               "  --set ID=VALUE   a private setting of the job by item id (number or text;\n"
               "                   device settings are stored with the printer), repeatable\n"
               "  --device OPTS    options handed to the driver as its device name\n"
               "  --root DIR       system root (default: $KRT_ROOT or the user's state folder)\n"
               "  --dpi N          resolution (default 600)\n"
               "  --paper a4|letter\n"
               "  --landscape      landscape orientation\n"
               "  --page-orientation  each page in its own orientation (resets the device)\n"
               "  --copies N       copies (default 1)\n"
               "  --pages A-B      pages to print (default all)\n"
               "  --cancel-after N cancel the document after N pages, as a user cancels it\n");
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
  std::vector<PrivateSetting> sets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    long v = 0;
    if (a == "-o" && has_value) {
      output = argv[++i];
    } else if (a == "--printer" && has_value) {
      printer_name = argv[++i];
    } else if (a == "--driver-folder" && has_value) {
      folder = argv[++i];
    } else if (a == "--model" && has_value) {
      printer_name = argv[++i];
      if (printer_name != "KRT-M35" && printer_name != "KRT-C55F") {
        usage();
        return 2;
      }
      folder = std::string(KRT_DRIVER_FOLDERS) + "/" + printer_name;
    } else if (a == "--set" && has_value) {
      PrivateSetting set;
      if (!parse_setting(argv[++i], &set)) {
        usage();
        return 2;
      }
      sets.push_back(set);
    } else if (a == "--device" && has_value) {
      options.device_name = platform::utf8_to_utf16(argv[++i]);
    } else if (a == "--root" && has_value) {
      platform::set_system_root(argv[++i]);
    } else if (a == "--dpi" && has_value && parse_int(argv[i + 1], 50, 4800, &v)) {
      options.dpi = LONG(v);
      ++i;
    } else if (a == "--paper" && has_value) {
      std::string p = argv[++i];
      if (p == "a4") {
        options.paper = 9;
      } else if (p == "letter") {
        options.paper = 1;
      } else {
        usage();
        return 2;
      }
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
      if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2 || first < 1 || last < first) {
        usage();
        return 2;
      }
      options.first_page = first;
      options.last_page = last;
    } else if (!a.empty() && a[0] != '-' && pdf.empty()) {
      pdf = a;
    } else {
      usage();
      return 2;
    }
  }
  if (pdf.empty()) {
    usage();
    return 2;
  }
  // The system root must be the user's alone before anything goes into it.
  if (std::string problem; !platform::check_system_root(&problem)) {
    std::fprintf(stderr, "printhost: %s\n", problem.c_str());
    return 1;
  }
  if (output.empty()) {
    std::size_t dot = pdf.rfind('.');
    output =
        (dot == std::string::npos || dot < pdf.rfind('/') + 1 ? pdf : pdf.substr(0, dot)) + ".tif";
  }
  // The output goes where the user named it, also outside the system root.
  std::error_code ec;
  std::filesystem::path output_folder = std::filesystem::absolute(output, ec).parent_path();
  if (ec || !std::filesystem::is_directory(output_folder, ec)) {
    std::fprintf(stderr, "printhost: no folder for the output %s\n", output.c_str());
    return 1;
  }
  platform::allow_folder(std::filesystem::canonical(output_folder, ec).string());
  // The host stands in for the print service: it installs printers and
  // keeps the job records, which an ordinary process may not write.
  platform::set_administrator(true);
  std::string error;
  std::error_code fec;
  std::string driver_folder = std::filesystem::absolute(folder, fec).lexically_normal().string();
  const std::u16string printer_name16 = platform::utf8_to_utf16(printer_name);
  std::string notice;
  HANDLE printer = platform::gdi::open_or_install_printer(printer_name16, driver_folder, u"FILE:",
                                                          &error, &notice);
  if (!notice.empty()) std::fprintf(stderr, "printhost: warning: %s\n", notice.c_str());
  if (printer == nullptr) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return 1;
  }
  if (!sets.empty() && !apply_private_settings(printer, printer_name16, sets, &options.devmode, &error)) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    ClosePrinter(printer);
    return 1;
  }
  options.warn = [](const std::string& w) {
    std::fprintf(stderr, "printhost: warning: %s\n", w.c_str());
  };
  // The test driver's pages go first to a file beside the TIFF that is made
  // of them; a printer model's driver writes its own output.
  const bool test_driver = driver_folder == std::filesystem::path(KRT_TEST_DRIVER_FOLDER)
                                                .lexically_normal()
                                                .string();
  bool tiff = test_driver && (ends_with(output, ".tif") || ends_with(output, ".tiff"));
  std::string printed = tiff ? output + ".pages.pbm" : output;
  bool ok = platform::gdi::print_document(printer, pdf, printed, options, &error);
  ClosePrinter(printer);
  int pages = 0;
  if (ok && tiff) {
    ok = pack_pbm_pages_as_tiff(printed, output, unsigned(options.dpi), &pages, &error);
    std::remove(printed.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return 1;
  }
  if (tiff) {
    std::printf("printhost: %s printed on \"%s\"; output in %s (%d pages, MMR TIFF)\n", pdf.c_str(),
                printer_name.c_str(), output.c_str(), pages);
  } else {
    std::printf("printhost: %s printed on \"%s\"; output in %s\n", pdf.c_str(),
                printer_name.c_str(), output.c_str());
  }
  return 0;
}
