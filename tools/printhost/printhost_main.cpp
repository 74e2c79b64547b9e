// printhost: prints a PDF document through a DDI printer driver as an
// application would. It installs the printer when it is absent (from a
// model's driver folder, the test driver's unless another is named, with the
// port "FILE:"), plays the document through the driver band by band and says
// where the output went. --model prints on a sample printer model (KRT-M35,
// KRT-C55F) installed from the build's folder of that model: the output is
// what the driver sends to the port (KRT-M35 by default a multi-page MMR
// TIFF, KRT-C55F the driver's page file, named .znm by default; with PJL
// job framing either sends its pages (TIFF pages or the page file) as PJL
// job data, named .pjl by default; neither is ever named .tif or .tiff in
// any case, which would promise a TIFF file). A printer is printed by its
// driver: one installed before under a model's name prints as --model does. With print to file on, the driver writes the file
// in its save folder itself, and the closing line names that file; a job
// that writes no file says so and exits 1. The test driver
// writes PBM pages; an output named .tif or .tiff gets them packed into one
// multi-page MMR TIFF. --set gives the job private settings by item id:
// devmode items in the job's devmode, device items in the printer's device
// settings as this process alone sees them (the driver reads them there),
// non-device items in a file of the job's own that its devmode names:
// they never reach the printer's stored settings, nor another job, however
// printhost ends. A signal that ends printhost (SIGINT, SIGTERM, SIGHUP)
// removes the partial output it was writing; one killed outright leaves it
// to the next job writing to that folder. An output that is a symbolic link
// is followed, its target written as an output is; a character device or a
// FIFO is written in place, never replaced; the document itself (by any
// name) is refused as the output.
// --dpi takes the resolutions the printer offers; --copies N prints N
// collated copies, up to the printer's limit: asked of the printer by the
// job's PJL header (PJL framing on, --set 4616=1), made by the driver where
// the model makes copies, else by playing the job's sheets again, each copy
// on sheets of its own. Without them the job prints at the printer's stored
// resolution, with its stored copies and collation (uncollated: each sheet
// its copies in a row). A value an option, or a setting item the printer's
// data, does not take is refused before anything prints, in one line that
// names the option or item and what it takes.
//
// The printer's user-interface library hears of the job through its
// document events and draws its header/footer line and job stamp on the
// pages. A question it asks before the document (the user-details prompt)
// shows on a display; without one the document is not started, and the
// message says so. A question of the driver shows on a display too;
// without one it gets the answer that keeps what is there (print to file
// keeps a file of its name, and the closing line names it).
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

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/common/EscapeRecords.h"
#include "platform/files/files.h"
#include "platform/files/partial_files.h"
#include "platform/gdi/driver_folder.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/text.h"
#include "platform/ui/user_agent.h"
#include "tools/printhost/job_output.h"
#include "tools/printhost/option_values.h"
#include "tools/printhost/output_pages.h"
#include "tools/printhost/pbm_pages_tiff.h"
#include "tools/printhost/private_settings.h"
#include "tools/printhost/setting_checks.h"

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
               "  -o FILE          output file (default: the document's name with .tif, .znm\n"
               "                   for a page file, .pjl for PJL job data); what it holds\n"
               "                   depends on the printer: the test driver's pages (.tif or\n"
               "                   .tiff: packed into a multi-page MMR TIFF, else PBM pages);\n"
               "                   KRT-M35: a multi-page MMR TIFF, or with PJL job framing\n"
               "                   (--set 4616=1) its TIFF pages in PJL job data for a\n"
               "                   printer, never named .tif; KRT-C55F (and page-file output\n"
               "                   by --set 1326=1): the driver's page file, never named .tif,\n"
               "                   which pivlen shows unless it is in PJL job framing. With\n"
               "                   print to file on (--set 1303=1) the driver writes the file\n"
               "                   in its save folder instead; the closing line names the\n"
               "                   file written, what it is and its pages\n"
               "  --printer NAME   printer to use or install (default \"Print Host Printer\")\n"
               "  --driver-folder DIR  a model's driver folder to install the printer from\n"
               "                   (default: the test driver's)\n"
               "  --model NAME     print on the sample printer NAME (KRT-M35, KRT-C55F),\n"
               "                   installed from the build's driver folder of that model\n"
               "  --set ID=VALUE   a private setting of the job by item id (number or text),\n"
               "                   repeatable; a device or non-device setting lasts this\n"
               "                   job alone and is never stored with the printer; a number\n"
               "                   is checked as written: one its item cannot hold, or the\n"
               "                   printer's data does not offer, is refused\n"
               "  --set-unchecked ID=VALUE  the same, not checked against the printer's\n"
               "                   data: the driver tried with a value its data lacks\n"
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
               "  --copies N       copies, collated, up to the printer's limit (KRT-M35 999,\n"
               "                   KRT-C55F 9999; default: the printer's copies and\n"
               "                   collation, as its settings store them): with PJL framing\n"
               "                   asked of the printer in the job's header, else the job's\n"
               "                   sheets printed N times, each copy on sheets of its own\n"
               "  --pages A-B      pages to print (default all)\n"
               "  --cancel-after N cancel the document after N pages, as a user cancels it\n"
               "  -h, --help       this text\n"
               "Every path may be relative to the current folder.\n"
               "Every value is checked before anything prints: a value the option, or a\n"
               "setting item its printer's data, does not take is told naming what it takes.\n"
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

// Refuses the command line in one line naming what is wrong.
int refuse(const std::string& why) {
  std::fprintf(stderr, "printhost: %s\n", why.c_str());
  return kExitNothing;
}

// The output the user named, settled before anything prints: its links
// followed to the file they lead to, which is written as the output; never
// the document itself (by any name); a kind of file that can be written
// (kept in *how), in a folder that exists. False with the refusal's words.
bool settle_output(const std::string& pdf, std::string* output, OutputWrite* how,
                   std::string* why) {
  if (!follow_output_links(output, why)) return false;
  if (same_file(pdf, *output)) {
    *why = "the output " + *output +
           " is the document itself; name another output (-o FILE), the document stays as it is";
    return false;
  }
  if (!output_write(*output, how, why)) return false;
  *why = output_path_problem(*output);
  return why->empty();
}

// Gives the job's finished file to the output: renamed onto it, or for an
// output written in place (a character device, a FIFO) its bytes written
// into it, the device or FIFO left as it is and the file kept.
bool take_as_output(const std::string& file, const std::string& output, OutputWrite how,
                    std::string* error) {
  if (how == OutputWrite::kReplace) {
    if (platform::name_partial_file(file, output)) return true;
    *error = "cannot name the output " + output + " (" + std::strerror(errno) + ")";
    return false;
  }
  // A reader that leaves a FIFO before the end fails the write; it does not
  // end printhost.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previous);
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = in < 0 ? -1 : ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  bool ok = out >= 0 && platform::copy_descriptor(in, out);
  int e = errno;
  if (out >= 0 && ::close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (in >= 0) ::close(in);
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (!ok) *error = "cannot write the output " + output + " (" + std::strerror(e) + ")";
  return ok;
}

// Whether a question was put that nobody could answer (no display), and so
// was answered as a user who gives up.
bool question_unanswered() {
  for (const platform::ShownMessageBox& box : platform::UserAgent::instance().shown())
    if (box.refused) return true;
  return false;
}

// Why a job that ended well left no file, by where its output was to go;
// `kept`, the file print to file did not replace because nobody could
// answer whether to.
std::string nothing_written(const JobDestination& where, const std::string& kept = "") {
  if (where.kind == JobDestination::Kind::kSaveFolder && !kept.empty())
    return "print to file is on (item 1303), and " + kept +
           " exists already; the driver asks whether to replace it, and without a display "
           "nobody can answer: the file is kept as it was";
  if (where.kind == JobDestination::Kind::kSaveFolder)
    return where.folder.empty()
               ? "print to file is on (item 1303), and the driver may not write in its save "
                 "folder \"" +
                     where.folder_setting + "\" (item 4635): " + where.refused +
                     "; name a folder inside the system root (--set 4635=FOLDER)"
               : "print to file is on (item 1303), and the job wrote no file in the driver's "
                 "save folder \"" +
                     where.folder_setting + "\"";
  if (where.kind == JobDestination::Kind::kOutputFolder)
    return "output to a folder is on (item 336), and the job wrote no file in its folder \"" +
           where.folder_setting + "\" (item 337)" +
           (where.folder.empty() ? " (" + where.refused + ")" : "");
  return "the job wrote nothing to the output (a preview closed without printing sends nothing)";
}

// Tells what a job that ended well wrote, and answers the exit code: the
// file it wrote (`port`, the output the port's bytes went to, empty when it
// got none, and `port_bytes`, the file that holds them; `folder_file`, the
// file the driver wrote itself in the folder of `where`), what it is and
// its pages, read back from it; the pages drawn incompletely. A job that
// wrote nothing is told so, with exit code 1, naming the file print to file
// kept (`kept`) when nobody could answer whether to replace it.
int tell_job(const std::string& pdf, const std::string& printer, const std::string& port,
             const std::string& port_bytes, bool packed, const JobDestination& where,
             const std::string& folder_file, const std::string& kept,
             const platform::gdi::PrintReport& report) {
  const bool to_file = where.kind == JobDestination::Kind::kSaveFolder;
  const std::string written = to_file ? folder_file : port;
  if (written.empty())
    return refuse(nothing_written(to_file ? where : JobDestination(), kept) + "; nothing printed");
  for (const auto& [page, cause] : report.incomplete)
    std::fprintf(stderr, "printhost: warning: page %d: %s\n", page, cause.c_str());
  // Output to a folder writes its file besides the port's.
  if (where.kind == JobDestination::Kind::kOutputFolder && folder_file.empty())
    std::fprintf(stderr, "printhost: warning: %s\n", nothing_written(where).c_str());
  const std::string how = to_file ? ", the file print to file wrote in the driver's save folder"
                          : folder_file.empty() ? ""
                                                : ", and output to a folder made " + folder_file;
  // The pages the output holds, as read back from it.
  OutputPages held;
  std::string error;
  if (!read_output_pages(to_file ? folder_file : port_bytes, &held, &error)) {
    std::fprintf(stderr, "printhost: warning: %s\n", error.c_str());
    std::printf("printhost: %s printed on \"%s\"; output in %s%s\n", pdf.c_str(), printer.c_str(),
                written.c_str(), how.c_str());
  } else {
    std::printf("printhost: %s printed on \"%s\"; output in %s (%s)%s\n", pdf.c_str(),
                printer.c_str(), written.c_str(), describe_output(held, packed).c_str(),
                how.c_str());
  }
  if (report.incomplete.empty()) return kExitWhole;
  std::printf("printhost: %zu of the pages could not be drawn completely\n",
              report.incomplete.size());
  return kExitIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
  platform::gdi::PrintOptions options;
  std::string pdf, output, printer_name = "Print Host Printer", folder = KRT_TEST_DRIVER_FOLDER;
  std::string root, paper_given;
  std::vector<PrivateSetting> sets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    const char* value = has_value ? argv[i + 1] : nullptr;
    long v = 0;
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return kExitWhole;
    } else if (a == "--no-fit") {
      options.fit = false;
    } else if (a == "--landscape") {
      options.landscape = true;
    } else if (a == "--page-orientation") {
      options.follow_page_orientation = true;
    } else if (!a.empty() && a[0] == '-' && value == nullptr) {
      return refuse(option_refusal(a, nullptr));
    } else if (a == "-o") {
      output = argv[++i];
    } else if (a == "--printer") {
      printer_name = argv[++i];
    } else if (a == "--driver-folder") {
      folder = argv[++i];
    } else if (a == "--model") {
      printer_name = argv[++i];
      if (printer_name != "KRT-M35" && printer_name != "KRT-C55F")
        return refuse(option_refusal(a, value));
      folder = std::string(KRT_DRIVER_FOLDERS) + "/" + printer_name;
    } else if (a == "--set" || a == "--set-unchecked") {
      PrivateSetting set;
      if (!parse_setting(argv[++i], &set)) return refuse(option_refusal(a, value));
      set.checked = a == "--set";
      sets.push_back(set);
    } else if (a == "--device") {
      options.device_name = platform::utf8_to_utf16(argv[++i]);
    } else if (a == "--root") {
      root = argv[++i];
    } else if (a == "--dpi") {
      if (!parse_int(argv[++i], kLeastDpi, kMostDpi, &v)) return refuse(option_refusal(a, value));
      options.dpi = LONG(v);
    } else if (a == "--paper" && has_value) {
      paper_given = argv[++i];
      const NamedPaper* named = paper_named(paper_given);
      if (named == nullptr) return bad_paper(paper_given);
      options.paper = named->id;
      options.force_paper = true;
    } else if (a == "--copies") {
      if (!parse_int(argv[++i], 1, kMostCopies, &v)) return refuse(option_refusal(a, value));
      options.copies = SHORT(v);
    } else if (a == "--cancel-after") {
      if (!parse_int(argv[++i], 1, 1000000, &v)) return refuse(option_refusal(a, value));
      options.cancel_after = int(v);
    } else if (a == "--pages") {
      if (!parse_pages(argv[++i], &options.first_page, &options.last_page))
        return refuse(option_refusal(a, value));
    } else if (!a.empty() && a[0] != '-' && pdf.empty()) {
      pdf = a;
    } else if (!a.empty() && a[0] != '-') {
      return refuse("one document at a time: " + pdf + " and " + a + " given");
    } else {
      return refuse(option_refusal(a, nullptr));
    }
  }
  if (pdf.empty()) {
    std::fprintf(stderr, "printhost: no document named\n");
    return bad_usage();
  }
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
  OutputWrite how = OutputWrite::kReplace;
  if (std::string why; !settle_output(pdf, &output, &how, &why))
    return refuse(why + "; nothing printed");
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
  // The job's non-device settings go to the driver in a file of the job's
  // own, removed when printhost ends.
  struct JobFile {
    std::string path;
    ~JobFile() {
      if (!path.empty()) platform::remove_partial_file(path);
    }
  } job_file;
  if (!sets.empty() && !apply_private_settings(printer, printer_name16, sets, &options.devmode,
                                               &job_file.path, &error)) {
    std::fprintf(stderr, "printhost: %s\n", error.c_str());
    ClosePrinter(printer);
    return kExitNothing;
  }
  // Nobody answers a question of the printer's driver where no display
  // shows it: its user-details prompt is refused (the document is then not
  // started), and a message box is answered as a user who gives up (Cancel,
  // else No), never by a default button that replaces or deletes.
  platform::UserAgent::instance().set_unscripted_dialogs_refused(true);
  options.warn = [](const std::string& w) {
    std::fprintf(stderr, "printhost: warning: %s\n", w.c_str());
  };
  // The resolution and the paper asked for are among those the printer
  // offers; what is refused names the option and the values it takes there.
  if (options.dpi > 0) {
    const std::vector<LONG> offered = platform::gdi::offered_resolutions(printer);
    if (!offered.empty() && std::find(offered.begin(), offered.end(), options.dpi) == offered.end()) {
      std::vector<std::string> values;
      for (LONG dpi : offered) values.push_back(std::to_string(dpi));
      ClosePrinter(printer);
      return refuse("--dpi takes " + one_of(values) + " on \"" + printer_name + "\"; not " +
                    std::to_string(options.dpi) + "; nothing printed");
    }
  }
  if (options.force_paper) {
    const std::vector<SHORT> offered = platform::gdi::offered_papers(printer);
    if (!offered.empty() &&
        std::find(offered.begin(), offered.end(), options.paper) == offered.end()) {
      // Only the names --paper takes, of the papers the printer offers.
      std::vector<std::string> names;
      for (const NamedPaper& n : kPapers)
        if (std::find(offered.begin(), offered.end(), n.id) != offered.end())
          names.push_back(n.name);
      ClosePrinter(printer);
      return refuse("--paper takes " + one_of(names) + " (in any case) on \"" + printer_name +
                    "\"; not \"" + paper_given + "\"; nothing printed");
    }
  }
  // The copies asked for are within the printer's own limit.
  if (options.copies > 0) {
    long most = printer_most_copies(printer);
    if (most <= 0) most = kCopiesWithoutData;
    if (options.copies > most) {
      ClosePrinter(printer);
      return refuse("--copies takes 1 to " + std::to_string(most) + " on \"" + printer_name +
                    "\"; not " + std::to_string(options.copies) + "; nothing printed");
    }
  }
  // The test driver's pages go first to a file of this job's own beside the
  // output, then into a TIFF of its own that becomes the output; a printer
  // model's driver writes its own output.
  // The printer's driver decides, however the printer was named: one
  // installed before (printprefs --install) prints as --model does.
  const bool test_driver = !printer_of_a_model(printer);
  const bool named_tiff = named_as_tiff(output);
  const bool tiff = test_driver && named_tiff;
  // A page file, or pages in PJL job framing, is named as what it is:
  // never as a TIFF file, which it is not. Job data in PJL framing is named
  // .pjl, whatever its pages are.
  const bool page_file = !test_driver && job_writes_page_file(printer, options.devmode);
  const bool framed = !test_driver && job_sends_framed(printer, options.devmode);
  if ((page_file || framed) && named_tiff) {
    const std::string stem = output.substr(0, output.rfind('.'));
    const std::string own = framed ? ".pjl" : ".znm";
    if (output_named) {
      std::fprintf(stderr,
                   "printhost: %s: this printer writes %s, not a TIFF file; name the output "
                   "otherwise (for example %s%s); nothing printed\n",
                   output.c_str(),
                   page_file && framed ? "the driver's page file in PJL job framing"
                   : page_file         ? "the driver's page file"
                                       : "TIFF pages in PJL job framing",
                   stem.c_str(), own.c_str());
      ClosePrinter(printer);
      return kExitNothing;
    }
    output = stem + own;
    if (std::string why; !settle_output(pdf, &output, &how, &why)) {
      ClosePrinter(printer);
      return refuse(why + "; nothing printed");
    }
  }
  // The copies are made for the job where the model makes them (the
  // printer, asked by the job's PJL header, or the driver), else by the host
  // playing the document's sheets again.
  options.host_copies = !job_makes_copies(printer, options.devmode);
  options.sheets_escape = DRVESC_QUERY_DEVICE_BLOCK;
  // Where the driver writes the job itself (print to file, output to a
  // folder), the file it writes there is found afterwards.
  const JobDestination where = job_destination(printer, options.devmode);
  // Print to file writes into a save folder of the system root alone; a job
  // without one would fail at its start or its end.
  if (where.kind == JobDestination::Kind::kSaveFolder && where.folder.empty()) {
    ClosePrinter(printer);
    return refuse(nothing_written(where) + "; nothing printed");
  }
  const FolderFiles before(where.folder);
  // The port's bytes go to a file of this job's own beside the output, which
  // becomes the output only when the job wrote to it; for an output written
  // in place, to a file in the system root's temporary folder, whose bytes
  // are then written into the output.
  std::string beside = output;
  if (how == OutputWrite::kInPlace) {
    WCHAR temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    beside = platform::utf16_to_utf8(std::u16string(temp, n < MAX_PATH ? n : 0)) +
             std::filesystem::path(output).filename().string();
  }
  std::error_code ec;
  platform::allow_folder(
      std::filesystem::canonical(std::filesystem::path(beside).parent_path(), ec).string());
  std::string printed = platform::gdi::create_partial_file(beside, &error), packed;
  if (!printed.empty() && tiff) packed = platform::gdi::create_partial_file(beside, &error);
  auto remove_own_files = [&] {
    if (!printed.empty()) platform::remove_partial_file(printed);
    if (!packed.empty()) platform::remove_partial_file(packed);
  };
  if (printed.empty() || (tiff && packed.empty())) {
    remove_own_files();
    ClosePrinter(printer);
    return refuse(error);
  }
  // The file print to file writes when it asks nothing.
  const std::string to_file_name = print_to_file_name(printer, options.devmode, where, pdf);
  platform::gdi::PrintReport report;
  bool ok = platform::gdi::print_document(printer, pdf, printed, options, &error, &report);
  ClosePrinter(printer);
  std::string written, finished;
  if (ok && tiff) {
    int pages = 0;
    ok = pack_pbm_pages_as_tiff(printed, packed, unsigned(report.dpi), &pages, &error) &&
         take_as_output(packed, output, how, &error);
    written = output;
    finished = how == OutputWrite::kInPlace ? packed : output;
  } else if (ok && std::filesystem::file_size(printed, ec) > 0) {
    ok = take_as_output(printed, output, how, &error);
    written = output;
    finished = how == OutputWrite::kInPlace ? printed : output;
  }
  std::string folder_file = before.written();
  // Print to file that wrote nothing because nobody could answer its
  // question whether to replace a file: the file it kept (the driver then
  // fails the job's end).
  std::string kept;
  if (where.kind == JobDestination::Kind::kSaveFolder && folder_file.empty() &&
      question_unanswered() && std::filesystem::is_regular_file(to_file_name, ec))
    kept = to_file_name;
  if (!ok) {
    remove_own_files();
    return refuse(kept.empty() ? error : nothing_written(where, kept) + "; nothing printed");
  }
  if (where.kind == JobDestination::Kind::kOutputFolder)
    folder_file = std::filesystem::is_regular_file(where.folder_file, ec) ? where.folder_file : "";
  const int code =
      tell_job(pdf, printer_name, written, finished, tiff, where, folder_file, kept, report);
  remove_own_files();
  return code;
}
