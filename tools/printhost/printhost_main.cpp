// printhost: prints a PDF document through a DDI printer driver as an
// application would. It installs the printer when it is absent (the driver
// library's folder is the printer's driver folder, the port "FILE:"), plays
// the document through the driver band by band and says where the output
// went. A document that cannot be read, or a job that fails, gives a message
// and exit code 1, and no output file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: printhost [options] document.pdf\n"
               "  -o FILE          output file (default: the document's name with .pbm)\n"
               "  --printer NAME   printer to use or install (default \"Print Host Printer\")\n"
               "  --driver FILE    driver library of a printer to install (default: the test "
               "driver)\n"
               "  --device OPTS    options handed to the driver as its device name\n"
               "  --root DIR       system root (default: $KRT_ROOT or the user's state folder)\n"
               "  --dpi N          resolution (default 600)\n"
               "  --paper a4|letter\n"
               "  --landscape      landscape orientation\n"
               "  --copies N       copies (default 1)\n"
               "  --pages A-B      pages to print (default all)\n");
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the printer, installing it from the driver library when absent.
HANDLE open_or_install(const std::u16string& name, const std::string& driver, std::string* error) {
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (OpenPrinterW(name.c_str(), &printer, &d)) return printer;
  platform::PrinterSetup s;
  s.name = name;
  s.driver_name = u"Print Host Driver";
  s.driver_folder = platform::utf8_to_utf16(parent_of(driver));
  s.driver_path = platform::utf8_to_utf16(name_of(driver));
  s.port = u"FILE:";
  DWORD rc = platform::install_printer(s);
  if (rc != ERROR_SUCCESS) {
    *error = "cannot install the printer (error " + std::to_string(rc) + ")";
    return nullptr;
  }
  if (!OpenPrinterW(name.c_str(), &printer, &d)) {
    *error = "cannot open the printer it installed";
    return nullptr;
  }
  return printer;
}

bool parse_int(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::gdi::PrintOptions options;
  std::string pdf, output, printer_name = "Print Host Printer", driver = KRT_TEST_DRIVER_PATH;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    long v = 0;
    if (a == "-o" && has_value) {
      output = argv[++i];
    } else if (a == "--printer" && has_value) {
      printer_name = argv[++i];
    } else if (a == "--driver" && has_value) {
      driver = argv[++i];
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
    } else if (a == "--copies" && has_value && parse_int(argv[i + 1], 1, 999, &v)) {
      options.copies = SHORT(v);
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
  if (output.empty()) {
    std::size_t dot = pdf.rfind('.');
    output =
        (dot == std::string::npos || dot < pdf.rfind('/') + 1 ? pdf : pdf.substr(0, dot)) + ".pbm";
  }
  // The output goes where the user named it, also outside the system root.
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(output, ec).parent_path();
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "printhost: no folder for the output %s\n", output.c_str());
    return 1;
  }
  platform::allow_folder(std::filesystem::canonical(folder, ec).string());
  // The host stands in for the print service: it installs printers and
  // keeps the job records, which an ordinary process may not write.
  platform::set_administrator(true);
  std::string error;
  HANDLE printer = open_or_install(platform::utf8_to_utf16(printer_name), driver, &error);
  if (printer == nullptr) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return 1;
  }
  bool ok = platform::gdi::print_document(printer, pdf, output, options, &error);
  ClosePrinter(printer);
  if (!ok) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    return 1;
  }
  std::printf("printhost: %s printed on \"%s\"; output in %s\n", pdf.c_str(), printer_name.c_str(),
              output.c_str());
  return 0;
}
