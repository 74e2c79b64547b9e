/*
 * Works out from a job's settings whether its output goes to the port or into a folder, checks the
 * names a port output may take, and tells afterwards what was written. job_destination makes that
 * choice, and print_to_file_name and job_sends_framed build on its result. Names are judged by
 * what stands on the disk at the time of the call, so a later change there can change the answer.
 * A FolderFiles object has to be made before the job runs, since written() compares the folder
 * with the state its constructor took.
 */
#include "tools/printhost/job_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/files/path_map.h"
#include "platform/system/system_root.h"
#include "platform/text/text.h"
#include "tools/printhost/private_settings.h"

namespace {

// Items that send the output elsewhere than the port: print to file with
// its save folder, and output to a folder with its folder.
constexpr WORD kItemPrintToFile = 1303;
constexpr WORD kItemSaveFolder = 4635;
constexpr WORD kItemOutputToFolder = 336;
constexpr WORD kItemOutputFolder = 337;
constexpr WORD kItemOutputBaseName = 338;
// Print to file's own name: whether it is used, the name, and the kind of
// file saved.
constexpr WORD kItemOwnFileName = 4621;
constexpr WORD kItemSaveBaseName = 5396;
constexpr WORD kItemSaveFileType = 4624;
// Links followed before a name counts as a loop.
constexpr int kMostLinks = 40;
// PJL job framing, and page-file output in place of TIFF pages.
constexpr WORD kItemPjlFraming = 4616;
constexpr WORD kItemPageFileOutput = 1326;

bool ends_with_any_case(const std::string& s, const std::string& tail) {
  // Without this check the iterator below would point before the start of a name shorter than the
  // ending.
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - std::ptrdiff_t(tail.size()),
                    [](char a, char b) {
                      // The casts are needed because tolower takes no negative values other than
                      // EOF, and bytes above 0x7F are negative where char is signed.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// The folder a text item names, resolved as the driver resolves it; empty
// with the reason in `refused` when it names none the driver may write: a
// job's output goes into the system root alone.
std::string folder_of(const std::u16string& setting, std::string* refused) {
  std::string folder;
  if (setting.empty()) {
    *refused = "no folder is set";
    return "";
  }
  std::error_code ec;
  // weakly_canonical resolves links and ".." in the part of the path that exists, so a link inside
  // the root that leads out of it is judged by where it leads. The folder need not exist yet. The
  // caller gets the path as resolve_path gave it, not the canonical form.
  if (platform::resolve_path(std::u16string_view(setting), &folder) != 0 ||
      !platform::within_system_root(std::filesystem::weakly_canonical(folder, ec).string())) {
    *refused = "it lies outside the system root " + platform::system_root() +
               ", the one place the driver writes a job's output";
    return "";
  }
  return folder;
}

}  // namespace

bool named_as_tiff(const std::string& path) {
  return ends_with_any_case(path, ".tif") || ends_with_any_case(path, ".tiff");
}

std::string output_path_problem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return "the output " + path + " is a folder; name a file in it (-o FILE)";
  const fs::path folder = fs::path(path).parent_path();
  if (fs::is_directory(folder, ec)) return "";
  // The nearest part of the name that exists says what is wrong.
  for (fs::path part = folder; !part.empty() && part != part.parent_path();
       part = part.parent_path()) {
    // The walk goes upward past missing parts. For /a/b/c/x.tif with /a/b a regular file, /a/b/c
    // does not exist and is passed over, then /a/b is named as the file in the way. The root is
    // its own parent, which ends the loop.
    if (!fs::exists(part, ec)) continue;
    if (!fs::is_directory(part, ec))
      return "the output's folder " + folder.string() + " cannot be: " + part.string() +
             " is a file, not a folder";
    // The nearest existing part is a folder, so the parts below it are merely missing, which the
    // last message says.
    break;
  }
  return "the output folder " + folder.string() + " does not exist";
}

bool follow_output_links(std::string* path, std::string* error) {
  namespace fs = std::filesystem;
  fs::path at(*path);
  // Up to 40 links are followed. The 41st pass is there to find that the 40th link led to
  // something that is no link.
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st {};
    // lstat looks at the link itself, where stat would look through it. A name that does not exist
    // ends the walk with success, since the output may still have to be made.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *path = at.string();
      return true;
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) break;
    // A relative target counts from the folder of its link: /out/cur.tif pointing to ../jobs/1.tif
    // gives /jobs/1.tif.
    at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
  }
  *error = "the output " + *path + " is a symbolic link that leads round in a loop";
  return false;
}

bool output_write(const std::string& path, OutputWrite* how, std::string* error) {
  struct stat st {};
  *how = OutputWrite::kReplace;
  // A failed stat is taken as nothing there yet. A folder passes as kReplace too;
  // output_path_problem is the function that refuses it.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    *how = OutputWrite::kInPlace;
    return true;
  }
  *error = "the output " + path + " is " + (S_ISBLK(st.st_mode) ? "a block device" : "a socket") +
           ", which printhost does not write; name a file, a character device or a FIFO";
  return false;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Both names must exist, so a missing file is not even the same as itself. The node number alone
  // would not do, as it is unique only within one device.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

JobDestination job_destination(HANDLE printer, const std::vector<BYTE>& devmode) {
  JobDestination where;
  long long on = 0;
  std::u16string setting;
  // Print to file is asked first and wins when both settings are on. It counts as on for any value
  // but 0, output to a folder for 1 alone.
  if (job_item_number(printer, devmode, kItemPrintToFile, &on) && on != 0) {
    where.kind = JobDestination::Kind::kSaveFolder;
    job_item_text(printer, devmode, kItemSaveFolder, &setting);
  } else if (job_item_number(printer, devmode, kItemOutputToFolder, &on) && on == 1) {
    where.kind = JobDestination::Kind::kOutputFolder;
    job_item_text(printer, devmode, kItemOutputFolder, &setting);
  } else {
    return where;
  }
  where.folder_setting = platform::utf16_to_utf8(setting);
  where.folder = folder_of(setting, &where.refused);
  // Print to file writes into its save folder as it is; output to a folder
  // makes its folder.
  std::error_code ec;
  // A folder refused above is skipped here, so its reason is kept. Clearing the folder is what
  // makes print_to_file_name return an empty name.
  if (where.kind == JobDestination::Kind::kSaveFolder && !where.folder.empty() &&
      !std::filesystem::is_directory(where.folder, ec)) {
    where.refused = std::filesystem::exists(where.folder, ec) ? "it is a file, not a folder"
                                                              : "it does not exist";
    where.folder.clear();
  }
  // Folder /r/out and base name job give /r/out/job.kfd. Without a base name folder_file stays
  // empty, though the folder itself is still good.
  std::u16string base;
  if (where.kind == JobDestination::Kind::kOutputFolder && !where.folder.empty() &&
      job_item_text(printer, devmode, kItemOutputBaseName, &base) && !base.empty())
    where.folder_file = where.folder + "/" + platform::utf16_to_utf8(base) + ".kfd";
  return where;
}

std::string print_to_file_name(HANDLE printer, const std::vector<BYTE>& devmode,
                               const JobDestination& where, const std::string& document) {
  if (where.kind != JobDestination::Kind::kSaveFolder || where.folder.empty()) return "";
  long long own = 0, type = 0, page_file = 0;
  // Only a name taken from the document loses its extension, from the last dot on:
  // /in/report.v2.doc gives report.v2. A stored name is used whole, dots included.
  std::string base = std::filesystem::path(document).filename().string();
  std::u16string stored;
  if (job_item_number(printer, devmode, kItemOwnFileName, &own) && own != 0) {
    job_item_text(printer, devmode, kItemSaveBaseName, &stored);
    base = platform::utf16_to_utf8(stored);
  } else if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) {
    base.resize(dot);
  }
  job_item_number(printer, devmode, kItemSaveFileType, &type);
  job_item_number(printer, devmode, kItemPageFileOutput, &page_file);
  // Type 1 gives .pjl whatever the page-file item says. Otherwise either number being nonzero
  // gives .ras, so .tif is left for both being 0, the value they start with.
  const char* extension = type == 1 ? ".pjl" : page_file != 0 || type != 0 ? ".ras" : ".tif";
  return where.folder + "/" + base + extension;
}

bool job_sends_framed(HANDLE printer, const std::vector<BYTE>& devmode) {
  long long framed = 0;
  // A job that goes into a folder is not framed in this sense, even with PJL framing on.
  return job_item_number(printer, devmode, kItemPjlFraming, &framed) && framed != 0 &&
         job_destination(printer, devmode).kind == JobDestination::Kind::kPort;
}

FolderFiles::FolderFiles(const std::string& folder) : folder_(folder), before_(take(folder)) {}

std::map<std::string, FolderFiles::Stamp> FolderFiles::take(const std::string& folder) {
  std::map<std::string, Stamp> files;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    struct stat st {};
    // stat follows links, so a link to a regular file is listed with its target's stamp. An entry
    // that vanished since the listing is passed over.
    if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files[entry.path().string()] =
        Stamp{std::uintmax_t(st.st_size),
              std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
              std::uintmax_t(st.st_ino)};
  }
  return files;
}

std::string FolderFiles::written() const {
  std::string latest;
  std::int64_t when = 0;
  for (const auto& [path, stamp] : take(folder_)) {
    const auto was = before_.find(path);
    // A file put in place of another with the same size and time still differs by its node. Files
    // deleted since are not noticed, as only the new listing is walked.
    if (was != before_.end() && was->second == stamp) continue;
    // The first candidate is taken whatever its time. On equal times the earlier path in the map's
    // order stays.
    if (latest.empty() || stamp.changed > when) {
      latest = path;
      when = stamp.changed;
    }
  }
  return latest;
}

std::string describe_output(const OutputPages& held, bool packed) {
  std::string text = std::to_string(held.pages) + (held.pages == 1 ? " page" : " pages");
  if (held.kind == OutputKind::kPageFile)
    return text + (held.framed ? ", the driver's page file in PJL job framing"
                               : ", the driver's page file: pivlen shows it");
  if (held.kind == OutputKind::kTiff && held.framed)
    return text +
           ", TIFF pages in PJL job framing: job data for a printer, which neither tiffinfo "
           "nor pivlen opens";
  // Framed TIFF and page files have returned by now, so what is left is PBM or a plain TIFF, the
  // one kind for which `packed` matters.
  if (held.kind == OutputKind::kPbm) return text + ", PBM pages";
  return text + (packed || held.mmr ? ", MMR TIFF" : ", TIFF");
}
