#include "platform/registry/registry_hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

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

DWORD HiveStore::load(std::unique_ptr<RegKey>* tree) const {
  std::string bytes;
  DWORD e = read_file(path_, &bytes);
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
    *tree = std::make_unique<RegKey>();
    return ERROR_SUCCESS;
  }
  if (e != ERROR_SUCCESS) return e;
  *tree = parse_hive(bytes);
  return *tree ? ERROR_SUCCESS : ERROR_FILE_INVALID;
}

DWORD HiveStore::read(const std::function<DWORD(const RegKey&)>& f) const {
  // Stored files are only ever replaced whole, so a file with the same
  // identity, size and times as one parsed before holds the same tree.
  struct Cached {
    struct stat st;
    std::shared_ptr<const RegKey> tree;
  };
  static std::mutex mutex;
  static std::map<std::string, Cached> cache;
  auto same = [](const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  };
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return error_from_errno(errno);
    RegKey empty;
    return f(empty);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (off_t{256} << 20)) {
    ::close(fd);
    return ERROR_FILE_INVALID;
  }
  std::shared_ptr<const RegKey> tree;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(path_);
    if (it != cache.end() && same(it->second.st, st)) tree = it->second.tree;
  }
  if (!tree) {
    std::string bytes;
    bool whole = read_descriptor(fd, static_cast<std::size_t>(st.st_size), &bytes);
    tree = parse_hive(bytes);
    if (tree && whole) {
      std::lock_guard<std::mutex> lock(mutex);
      if (cache.size() >= 64) cache.clear();
      cache[path_] = Cached{st, tree};
    }
  }
  ::close(fd);
  return tree ? f(*tree) : ERROR_FILE_INVALID;
}

DWORD HiveStore::modify(const std::function<DWORD(RegKey&, bool*)>& f) const {
  std::size_t slash = path_.find_last_of('/');
  if (slash != std::string::npos && !make_directories(path_.substr(0, slash)))
    return ERROR_PATH_NOT_FOUND;
  FileLock lock(path_ + ".lock");
  if (!lock.locked()) return ERROR_ACCESS_DENIED;
  std::unique_ptr<RegKey> tree;
  DWORD e = load(&tree);
  if (e != ERROR_SUCCESS) return e;
  bool changed = false;
  e = f(*tree, &changed);
  if (e != ERROR_SUCCESS || !changed) return e;
  return write_file_atomic(path_, serialize_hive(*tree));
}

}  // namespace platform
