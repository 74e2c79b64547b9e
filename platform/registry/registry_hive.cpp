#include "platform/registry/registry_hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <shared_mutex>

#include "platform/files/atomic_file.h"
#include "platform/files/path_map.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"

namespace platform {
namespace {

constexpr char kMagic[] = "KRTHIVE1";
constexpr std::size_t kMagicSize = 8;
constexpr int kMaxDepth = 512;
constexpr std::uint32_t kMaxName = 32767;

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool u32(std::uint32_t* v) {
    if (b_.size() - pos_ < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + pos_);
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    pos_ += 4;
    return true;
  }
  bool name(std::u16string* out) {
    std::uint32_t n;
    if (!u32(&n) || n > kMaxName || (b_.size() - pos_) / 2 < n) return false;
    out->resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + pos_ + 2 * i);
      (*out)[i] = static_cast<char16_t>(p[0] | (p[1] << 8));
    }
    pos_ += 2 * std::size_t{n};
    return true;
  }
  bool bytes(std::string* out) {
    std::uint32_t n;
    if (!u32(&n) || b_.size() - pos_ < n) return false;
    out->assign(b_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  std::size_t left() const { return b_.size() - pos_; }

 private:
  std::string_view b_;
  std::size_t pos_ = 0;
};

bool read_key(Reader& r, RegKey* key, int depth) {
  if (depth > kMaxDepth || !r.name(&key->name)) return false;
  std::uint32_t count;
  // Every value takes at least 12 bytes and every key at least 12: counts
  // beyond what is left are refused before anything is reserved.
  if (!r.u32(&count) || count > r.left() / 12) return false;
  key->values.resize(count);
  for (RegValue& v : key->values)
    if (!r.name(&v.name) || !r.u32(&v.type) || !r.bytes(&v.data)) return false;
  if (!r.u32(&count) || count > r.left() / 12) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto child = std::make_unique<RegKey>();
    if (!read_key(r, child.get(), depth + 1)) return false;
    key->subkeys.push_back(std::move(child));
  }
  return true;
}

void put_u32(std::string* out, std::uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out->append(b, 4);
}

void put_name(std::string* out, std::u16string_view name) {
  put_u32(out, static_cast<std::uint32_t>(name.size()));
  for (char16_t c : name) {
    out->push_back(static_cast<char>(c & 0xFF));
    out->push_back(static_cast<char>(c >> 8));
  }
}

void write_key(std::string* out, const RegKey& key) {
  put_name(out, key.name);
  put_u32(out, static_cast<std::uint32_t>(key.values.size()));
  for (const RegValue& v : key.values) {
    put_name(out, v.name);
    put_u32(out, v.type);
    put_u32(out, static_cast<std::uint32_t>(v.data.size()));
    out->append(v.data);
  }
  put_u32(out, static_cast<std::uint32_t>(key.subkeys.size()));
  for (const auto& k : key.subkeys) write_key(out, *k);
}

}  // namespace

RegKey* RegKey::find(std::u16string_view child) const {
  for (const auto& k : subkeys)
    if (equal_no_case(k->name, child)) return k.get();
  return nullptr;
}

RegKey* RegKey::find_or_add(std::u16string_view child, bool* made) {
  if (RegKey* k = find(child)) {
    *made = false;
    return k;
  }
  auto k = std::make_unique<RegKey>();
  k->name = std::u16string(child);
  auto at = std::lower_bound(subkeys.begin(), subkeys.end(), child,
                             [](const std::unique_ptr<RegKey>& a, std::u16string_view b) {
                               return compare_no_case(a->name, b) < 0;
                             });
  *made = true;
  return subkeys.insert(at, std::move(k))->get();
}

bool RegKey::remove(std::u16string_view child) {
  for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
    if (equal_no_case((*it)->name, child)) {
      subkeys.erase(it);
      return true;
    }
  }
  return false;
}

const RegValue* RegKey::value(std::u16string_view value_name) const {
  for (const RegValue& v : values)
    if (equal_no_case(v.name, value_name)) return &v;
  return nullptr;
}

void RegKey::set_value(std::u16string_view value_name, DWORD type, std::string data) {
  for (RegValue& v : values) {
    if (equal_no_case(v.name, value_name)) {
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  values.push_back({std::u16string(value_name), type, std::move(data)});
}

bool RegKey::remove_value(std::u16string_view value_name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (equal_no_case(it->name, value_name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

RegKey* RegKey::walk(const std::vector<std::u16string>& path) const {
  const RegKey* k = this;
  for (const std::u16string& name : path) {
    k = k->find(name);
    if (k == nullptr) return nullptr;
  }
  return const_cast<RegKey*>(k);
}

std::unique_ptr<RegKey> parse_hive(std::string_view bytes) {
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
    return nullptr;
  Reader r(bytes.substr(kMagicSize));
  auto root = std::make_unique<RegKey>();
  if (!read_key(r, root.get(), 0) || r.left() != 0) return nullptr;
  return root;
}

std::string serialize_hive(const RegKey& root) {
  std::string out(kMagic, kMagicSize);
  write_key(&out, root);
  return out;
}

std::vector<std::u16string> split_key_path(std::u16string_view path) {
  std::vector<std::u16string> names;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find(u'\\', i);
    if (j == std::u16string_view::npos) j = path.size();
    if (j > i) names.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return names;
}

namespace {

// The last tree parsed from or written to each stored file, with that file
// held open. Stored files are only ever replaced whole, and while a file is
// held its inode cannot be given to another, so a file at the path with the
// same identity, size and times is the same file and holds the same tree.
struct Snapshot {
  int fd = -1;
  struct stat st {};
  std::shared_ptr<const RegKey> tree;
};

// A file this process put at a path that has not been forced to the disk,
// and since when the path holds such files.
struct Unsynced {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};  // a rename changes the ctime, not this
  std::chrono::steady_clock::time_point since;
};

struct Snapshots {
  // Readers of every job on every thread look up the kept trees at each
  // registry call: they share the lock.
  std::shared_mutex mutex;
  std::map<std::string, Snapshot> by_path;
  // Paths this process replaced that have not reached the disk yet.
  std::map<std::string, Unsynced> unsynced;
};

// Never destroyed: stores are still usable from other objects' destructors
// at process end.
Snapshots& snapshots() {
  static Snapshots* s = new Snapshots;
  return *s;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

constexpr std::size_t kMaxSnapshots = 64;

// Beside each stored file, the last one known to be on the disk, read when
// the file itself is damaged (as a crash of the machine may leave a file
// the page cache had not yet written back).
constexpr char kDiskCopy[] = ".~disk";
// Changes are forced to the disk at the first replacement this long after
// the first one not yet forced.
constexpr std::chrono::seconds kSyncPeriod{5};

// Snapshots no longer kept: their descriptors are closed and their trees
// dropped when this goes out of scope. Closing the last hold of a replaced
// file frees it on the disk, which can take a while, and a tree another
// thread made is freed under that thread's allocator lock: both are done
// after the locks are given up.
class Retired {
 public:
  Retired() = default;
  Retired(const Retired&) = delete;
  Retired& operator=(const Retired&) = delete;
  ~Retired() {
    for (int fd : fds_) ::close(fd);
  }
  void add(Snapshot* snap) {
    if (snap->fd >= 0) fds_.push_back(snap->fd);
    snap->fd = -1;
    if (snap->tree) trees_.push_back(std::move(snap->tree));
  }

 private:
  std::vector<int> fds_;
  std::vector<std::shared_ptr<const RegKey>> trees_;
};

// A file forced to the disk when this goes out of scope (none when the path
// is empty).
struct SyncLater {
  std::string path;
  SyncLater() = default;
  SyncLater(const SyncLater&) = delete;
  SyncLater& operator=(const SyncLater&) = delete;
  ~SyncLater() {
    if (!path.empty()) sync_file(path);
  }
};

// Keeps `tree` as the content of the open file `fd` (taken over).
void keep_snapshot(const std::string& path, int fd, const struct stat& st,
                   std::shared_ptr<const RegKey> tree, Retired* retired) {
  Snapshots& s = snapshots();
  std::lock_guard<std::shared_mutex> lock(s.mutex);
  if (s.by_path.size() >= kMaxSnapshots && s.by_path.find(path) == s.by_path.end()) {
    for (auto& [p, snap] : s.by_path) retired->add(&snap);
    s.by_path.clear();
  }
  Snapshot& snap = s.by_path[path];
  retired->add(&snap);
  snap = Snapshot{fd, st, std::move(tree)};
}

// The tree stored at `path` now: the kept one when the file is unchanged,
// else read and parsed (and kept); an empty tree when no file exists. A
// damaged file answers the tree of its disk copy, and *damaged (when given)
// is set.
DWORD current_tree(const std::string& path, std::shared_ptr<const RegKey>* tree, Retired* retired,
                   bool* damaged = nullptr) {
  // The file at the path now, by its identity: when it is the kept one, its
  // tree is had without opening it.
  struct stat now;
  if (::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode)) {
    Snapshots& s = snapshots();
    std::shared_lock<std::shared_mutex> lock(s.mutex);
    auto it = s.by_path.find(path);
    if (it != s.by_path.end() && same_file(it->second.st, now)) {
      *tree = it->second.tree;
      return ERROR_SUCCESS;
    }
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return error_from_errno(errno);
    *tree = std::make_shared<const RegKey>();
    return ERROR_SUCCESS;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (off_t{256} << 20)) {
    ::close(fd);
    return ERROR_FILE_INVALID;
  }
  {
    Snapshots& s = snapshots();
    std::shared_lock<std::shared_mutex> lock(s.mutex);
    auto it = s.by_path.find(path);
    if (it != s.by_path.end() && same_file(it->second.st, st)) {
      *tree = it->second.tree;
      ::close(fd);
      return ERROR_SUCCESS;
    }
  }
  std::string bytes;
  bool whole = read_descriptor(fd, static_cast<std::size_t>(st.st_size), &bytes);
  std::shared_ptr<const RegKey> parsed = parse_hive(bytes);
  if (!parsed) {
    ::close(fd);
    // A damaged file is kept as it is; the copy known to be on the disk
    // stands in for it until the next change replaces it.
    std::string copy;
    if (read_file(path + kDiskCopy, &copy) == ERROR_SUCCESS) parsed = parse_hive(copy);
    if (!parsed) return ERROR_FILE_INVALID;
    if (damaged != nullptr) *damaged = true;
    *tree = std::move(parsed);
    return ERROR_SUCCESS;
  }
  if (whole)
    keep_snapshot(path, fd, st, parsed, retired);
  else
    ::close(fd);
  *tree = std::move(parsed);
  return ERROR_SUCCESS;
}

std::unique_ptr<RegKey> clone(const RegKey& key) {
  auto copy = std::make_unique<RegKey>();
  copy->name = key.name;
  copy->values = key.values;
  copy->subkeys.reserve(key.subkeys.size());
  for (const auto& k : key.subkeys) copy->subkeys.push_back(clone(*k));
  return copy;
}

// Brings every file this process replaced to the disk.
void sync_unsynced() {
  Snapshots& s = snapshots();
  std::map<std::string, Unsynced> paths;
  {
    std::lock_guard<std::shared_mutex> lock(s.mutex);
    paths.swap(s.unsynced);
  }
  for (const auto& entry : paths) sync_file(entry.first);
}

// Stores changed by this process reach the disk when it ends normally (or
// the library is unloaded).
struct SyncAtExit {
  ~SyncAtExit() { sync_unsynced(); }
} sync_at_exit;

}  // namespace

DWORD HiveStore::read(const std::function<DWORD(const RegKey&)>& f) const {
  Retired retired;
  std::shared_ptr<const RegKey> tree;
  DWORD e = current_tree(path_, &tree, &retired);
  return e != ERROR_SUCCESS ? e : f(*tree);
}

DWORD HiveStore::modify(const std::function<DWORD(RegKey&, bool*)>& f) const {
  std::size_t slash = path_.find_last_of('/');
  if (slash != std::string::npos && !make_directories(path_.substr(0, slash)))
    return ERROR_PATH_NOT_FOUND;
  SyncLater synced;  // forced to the disk after the lock is given up
  Retired retired;   // closed after the lock is given up
  FileLock lock(path_ + ".lock");
  if (!lock.locked()) return ERROR_ACCESS_DENIED;
  std::shared_ptr<const RegKey> current;
  bool damaged = false;
  DWORD e = current_tree(path_, &current, &retired, &damaged);
  if (e != ERROR_SUCCESS) return e;
  // The kept tree may be in use by readers: the change goes to a copy.
  std::unique_ptr<RegKey> tree = clone(*current);
  current.reset();
  bool changed = false;
  e = f(*tree, &changed);
  if (e != ERROR_SUCCESS || !changed) return e;
  // Other processes see the new file at once; it reaches the disk with the
  // page cache, at flush(), at process end, or at a change kSyncPeriod after
  // the first one not forced. Until then the file it replaced may be the
  // only one on the disk: one this process wrote since is deleted, else it
  // is forced to the disk and kept as the disk copy.
  std::string displaced;
  e = write_file_exchanging(path_, serialize_hive(*tree), &displaced);
  if (e != ERROR_SUCCESS) return e;
  // Still under the lock, the file at the path is the one just written.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
  bool keep = false;
  struct stat old;
  const bool had_old = !displaced.empty() && ::stat(displaced.c_str(), &old) == 0;
  {
    Snapshots& s = snapshots();
    std::lock_guard<std::shared_mutex> guard(s.mutex);
    auto it = s.unsynced.find(path_);
    const bool own_unsynced = it != s.unsynced.end() && had_old && old.st_dev == it->second.dev &&
                              old.st_ino == it->second.ino &&
                              old.st_mtim.tv_sec == it->second.mtime.tv_sec &&
                              old.st_mtim.tv_nsec == it->second.mtime.tv_nsec;
    const auto now = std::chrono::steady_clock::now();
    Unsynced entry;
    entry.since = own_unsynced ? it->second.since : now;
    if (known) {
      entry.dev = st.st_dev;
      entry.ino = st.st_ino;
      entry.mtime = st.st_mtim;
    }
    if (now - entry.since >= kSyncPeriod) {
      // The file at the path is forced to the disk once the lock is given
      // up; the next change keeps it as the disk copy.
      s.unsynced.erase(path_);
      synced.path = path_;
    } else {
      s.unsynced[path_] = entry;
    }
    // A damaged file never replaces the disk copy.
    keep = !own_unsynced && !damaged;
  }
  if (!displaced.empty()) {
    int held = keep ? ::open(displaced.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const bool on_disk = held >= 0 && ::fsync(held) == 0;
    if (held >= 0) ::close(held);
    if (!on_disk || ::rename(displaced.c_str(), (path_ + kDiskCopy).c_str()) != 0)
      ::unlink(displaced.c_str());
  }
  if (known)
    keep_snapshot(path_, fd, st, std::shared_ptr<const RegKey>(std::move(tree)), &retired);
  else if (fd >= 0)
    ::close(fd);
  return ERROR_SUCCESS;
}

DWORD HiveStore::flush() const {
  {
    Snapshots& s = snapshots();
    std::lock_guard<std::shared_mutex> guard(s.mutex);
    s.unsynced.erase(path_);
  }
  return sync_file(path_);
}

}  // namespace platform
