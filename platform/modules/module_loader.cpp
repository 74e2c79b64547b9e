/*
 * Keeps a registry of loaded modules behind one mutex and hands out the address of each entry as
 * its handle. A load tries the built-in names first, then turns the name into a file path and
 * either adds a user to the entry for that path or opens the file, with dlopen for code and by
 * mapping or reading it for data. The other calls find an entry by comparing addresses or file
 * names under the same mutex. Freeing the last user drops the entry, except for pinned ones, which
 * stay for the life of the process.
 */
#include "platform/modules/module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/path_map.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

// One loaded module. Its address is the HMODULE, so it lives behind a unique_ptr and is not
// copyable; a copy would also unmap the same memory twice.
struct Module {
  void* dl = nullptr;
  bool is_data = false;
  // Set for built-in modules and those found by address: FreeLibrary answers TRUE for them without
  // counting down.
  bool pinned = false;
  std::string path;
  std::string bytes;       // a data file read whole, when it could not be mapped
  void* mapped = nullptr;  // or the data file mapped read-only
  std::size_t mapped_size = 0;
  // Loads not yet matched by a FreeLibrary; three loads of a path need three frees.
  int users = 0;
  const platform::BuiltinExport* exports = nullptr;  // a built-in module's table
  std::size_t export_count = 0;
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (mapped != nullptr) ::munmap(mapped, mapped_size);
  }
};

// Largest data file a module is made of.
constexpr std::size_t kMaxDataFile = std::size_t{256} << 20;

// A data file mapped read-only, as a library is: resources are looked up a
// few at a time, and only their pages are read. False when it cannot be
// mapped (it is read instead).
bool map_data_file(const std::string& path, Module* m) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* mapped = MAP_FAILED;
  // An empty file cannot be mapped, since mmap rejects a length of zero, so it takes the reading
  // path like one that fails to open.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kMaxDataFile)
    mapped = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  // The mapping outlives the closed descriptor; ~Module releases it.
  if (mapped == MAP_FAILED) return false;
  m->mapped = mapped;
  m->mapped_size = static_cast<std::size_t>(st.st_size);
  return true;
}

// A registered name and its table; the Module for it is made at its first load.
struct Builtin {
  const platform::BuiltinExport* exports = nullptr;
  std::size_t count = 0;
  bool missing = false;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Builtin> builtins;  // by lower-case name with ".dll"

  // The data flag is part of the key: one file loaded both as code and as data gives two modules
  // with separate handles and user counts.
  std::map<std::pair<std::string, bool>, std::unique_ptr<Module>> by_path;  // (path, data)
};

Registry& registry() {
  // Built on first use, so a registration made during static initialization already finds it
  // constructed.
  static Registry r;
  return r;
}

// Caller holds the registry lock.
Module* known(HMODULE h) {
  // The handle is compared, not followed, so an unknown value gives null instead of a bad read.
  // Another thread may free the result once the lock is released.
  for (auto& [key, m] : registry().by_path)
    if (reinterpret_cast<HMODULE>(m.get()) == h) return m.get();
  return nullptr;
}

bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters alone.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// "/a/b.so" gives "/a". Both "/b.so" and "b.so" give "", and callers that join a file name add the
// slash themselves.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string program_path() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminator, so the string is made from the returned length.
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string path_of_address(const void* address) {
  Dl_info info;
  // dladdr may report a name that is not an absolute path; that case, like a null or unknown
  // address, falls back to the program.
  if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] == '/')
    return info.dli_fname;
  return program_path();
}

// The file names a module name may stand for, in search order.
std::vector<std::string> file_names(const std::string& base) {
  std::string low = lower(base);
  std::size_t dot = low.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : low.substr(dot);
  std::vector<std::string> names;
  // "Foo.DLL" gives "libfoo.so", "Foo.DLL", "foo.dll"; "foo.drv" gives just itself, as the lib
  // form is for ".dll" or no extension.
  if (ext == ".dll" || ext.empty()) {
    std::string stem = dot == std::string::npos ? low : low.substr(0, dot);
    names.push_back("lib" + stem + ".so");
  }
  names.push_back(base);
  if (low != base) names.push_back(low);
  return names;
}

// Finds the file of a module name; "" when none exists.
std::string find_module(const std::string& name, const void* caller) {
  std::string dir, base;
  if (!platform::split_module_name(name, &dir, &base)) return "";
  std::vector<std::string> folders;
  if (!dir.empty()) {
    folders.push_back(dir);
  } else {
    // All candidate names are tried in the caller's folder before the program's, so a library's
    // own neighbour wins over a file of the same name beside the program.
    folders.push_back(folder_of(path_of_address(caller)));
    folders.push_back(folder_of(program_path()));
  }
  for (const std::string& dir : folders)
    for (const std::string& file : file_names(base))
      if (is_file(dir + "/" + file)) return dir + "/" + file;
  return "";
}

// The registry key of a built-in module's name ("compstui" and
// "compstui.dll" alike); "" for a name with a folder.
std::string builtin_key(const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) return "";
  std::string key = lower(name);
  // Another extension is kept and extended: "foo.drv" becomes "foo.drv.dll".
  if (key.size() < 4 || key.compare(key.size() - 4, 4, ".dll") != 0) key += ".dll";
  return key;
}

// A load of a built-in module: true when `name` is one (the handle, or null
// with the error, in *out).
bool load_builtin(const std::string& name, DWORD flags, HMODULE* out) {
  const std::string key = builtin_key(name);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.builtins.find(key);
  // False sends the caller on to the file search. A built-in that is marked missing answers true
  // below, so no file can stand in for it.
  if (key.empty() || it == r.builtins.end()) return false;
  *out = nullptr;
  // A built-in has an export table but no file bytes, so a load as data cannot be met.
  if (it->second.missing ||
      (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return true;
  }
  // It stands in the platform library's own folder.
  static const int anchor = 0;
  // The address of a static in this code leads dladdr to the file that contains it. The path made
  // here need not exist; it serves as registry key and reported name.
  const std::string path = folder_of(path_of_address(&anchor)) + "/" + key;
  auto& slot = r.by_path[{path, false}];
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->path = path;
    slot->pinned = true;
    slot->exports = it->second.exports;
    slot->export_count = it->second.count;
  }
  ++slot->users;
  *out = reinterpret_cast<HMODULE>(slot.get());
  return true;
}

HMODULE load(LPCWSTR name, DWORD flags, const void* caller) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE builtin = nullptr;
  // Built-ins come first, so a registered name without a folder hides a file of that name.
  if (load_builtin(platform::utf16_to_utf8(platform::view(name)), flags, &builtin)) return builtin;
  std::string path = find_module(platform::utf16_to_utf8(platform::view(name)), caller);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  bool as_data =
      (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) != 0;
  Registry& r = registry();
  // Held until the entry is filled in, so two threads loading the same path cannot both open it.
  std::lock_guard<std::mutex> lock(r.mutex);
  // This creates an empty entry when the path is new. Each failure below must erase it, because
  // GetModuleHandleW follows every pointer in the map.
  auto& slot = r.by_path[{path, as_data}];
  if (slot) {
    ++slot->users;
    return reinterpret_cast<HMODULE>(slot.get());
  }
  auto m = std::make_unique<Module>();
  m->path = path;
  m->is_data = as_data;
  m->users = 1;
  if (as_data) {
    // Mapping is tried first and reading second; the load fails only when both do.
    if (!map_data_file(path, m.get()) &&
        platform::read_file(path, &m->bytes, kMaxDataFile) != ERROR_SUCCESS) {
      r.by_path.erase({path, as_data});
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  } else {
    // RTLD_NOW makes unresolved symbols fail the load here instead of a later call; RTLD_LOCAL
    // keeps the exports from resolving symbols of other libraries.
    m->dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->dl == nullptr) {
      r.by_path.erase({path, as_data});
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  }
  platform::allow_folder(folder_of(path));
  slot = std::move(m);
  return reinterpret_cast<HMODULE>(slot.get());
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD flags) {
  // The return address must be taken in the exported function itself: inside load it would point
  // into this code, and the search would start in the wrong folder.
  return load(name, flags, __builtin_return_address(0));
}

HMODULE LoadLibraryW(LPCWSTR name) { return load(name, 0, __builtin_return_address(0)); }

HMODULE LoadLibraryA(LPCSTR name) {
  platform::WideArg w(name);
  return load(w.get(), 0, __builtin_return_address(0));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  Module* m = known(module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Values below 0x10000 are ordinals, not pointers, so this test has to come before strcmp reads
  // the name.
  if (m->exports != nullptr && reinterpret_cast<UINT_PTR>(name) >= 0x10000) {
    for (std::size_t i = 0; i < m->export_count; ++i)
      if (std::strcmp(m->exports[i].name, name) == 0) return m->exports[i].proc;
  }
  // Ordinals (values below 65536) are not exported by these modules.
  if (m->dl == nullptr || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = ::dlsym(m->dl, name);
  if (p == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE module) {
  // Declared outside the locked block so that the entry outlives it.
  std::unique_ptr<Module> gone;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Module* m = known(module);
    if (m == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The order matters: a pinned module returns before its count is touched.
    if (m->pinned || --m->users > 0) return TRUE;
    auto it = r.by_path.find({m->path, m->is_data});
    gone = std::move(it->second);
    r.by_path.erase(it);
  }
  // Runs after the lock is released, so a library's finalizers can call back into these functions
  // without blocking on the mutex. A data module has no handle to close; its mapping goes with the
  // entry.
  if (gone->dl != nullptr) ::dlclose(gone->dl);
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  if (module == nullptr) {
    path = program_path();
  } else {
    std::lock_guard<std::mutex> lock(registry().mutex);
    Module* m = known(module);
    if (m == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // Copied under the lock, since another thread may free the module afterwards.
    path = m->path;
  }
  platform::allow_folder(folder_of(path));
  std::u16string w = platform::utf8_to_utf16(path);
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Equal length is already too short, as the terminator needs a place: a 10-unit path in a buffer
  // of 10 gives 9 units, a terminator and the answer 10.
  if (w.size() >= size) {
    w.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  w.copy(buffer, w.size());
  buffer[w.size()] = 0;
  // A full buffer and a cut path are told apart by the last error, so success clears any older
  // value.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(w.size());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr) return platform::module_from_address(nullptr);
  // Compares file names without folders, ignoring ASCII case: "Foo.dll" matches a loaded
  // "/x/libfoo.so".
  std::vector<std::string> wanted =
      file_names(lower(platform::utf16_to_utf8(platform::view(name))));
  std::lock_guard<std::mutex> lock(registry().mutex);
  for (auto& [key, m] : registry().by_path) {
    // Modules loaded as data are not found by name.
    if (m->is_data) continue;
    std::string base = lower(m->path.substr(m->path.find_last_of('/') + 1));
    for (const std::string& w : wanted)
      if (lower(w) == base) return reinterpret_cast<HMODULE>(m.get());
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

namespace platform {

HMODULE module_from_address(const void* address) {
  std::string path = path_of_address(address);
  if (path.empty()) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto& slot = r.by_path[{path, false}];
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->path = path;
    slot->users = 1;
    // The program or a library already in the process: a handle to it, no load.
    slot->dl = address == nullptr ? ::dlopen(nullptr, RTLD_NOW)
                                  : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
  // Also set on an entry that LoadLibrary made earlier, so later FreeLibrary calls no longer
  // unload it.
  slot->pinned = true;
  return reinterpret_cast<HMODULE>(slot.get());
}

bool split_module_name(const std::string& name, std::string* folder, std::string* base) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  std::size_t slash = n.find_last_of('/');
  folder->clear();
  *base = slash == std::string::npos ? n : n.substr(slash + 1);
  // No folder named: the empty *folder makes find_module search its default folders.
  if (slash == std::string::npos) return true;
  std::string dir = n.substr(0, slash);
  // For "C:\x\y.dll" the folder part "C:/x" goes through resolve_path, and a refusal there fails
  // the split.
  if (dir.size() >= 2 && dir[1] == ':') {
    std::string resolved;
    if (resolve_path(std::u16string_view(utf8_to_utf16(dir)), &resolved) != ERROR_SUCCESS)
      return false;
    dir = resolved;
  }
  *folder = dir.empty() ? "/" : dir;
  return true;
}

std::string folder_of_address(const void* address) { return folder_of(path_of_address(address)); }

void register_builtin_module(const char* name, const BuiltinExport* exports, std::size_t count) {
  const std::string key = builtin_key(name == nullptr ? "" : name);
  if (key.empty()) return;
  std::lock_guard<std::mutex> lock(registry().mutex);
  // Registering a name again replaces its table but keeps its missing mark; a module already
  // loaded goes on using the earlier table.
  Builtin& b = registry().builtins[key];
  b.exports = exports;
  b.count = count;
}

void set_builtin_module_missing(const char* name, bool missing) {
  const std::string key = builtin_key(name == nullptr ? "" : name);
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto it = registry().builtins.find(key);
  // A name that was never registered is ignored.
  if (it != registry().builtins.end()) it->second.missing = missing;
}

// The bytes belong to the module and are valid until its last user frees it; nothing is copied.
bool module_data(HMODULE module, const BYTE** data, std::size_t* size) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  Module* m = known(module);
  if (m == nullptr || !m->is_data || data == nullptr || size == nullptr) return false;
  if (m->mapped != nullptr) {
    *data = static_cast<const BYTE*>(m->mapped);
    *size = m->mapped_size;
  } else {
    *data = reinterpret_cast<const BYTE*>(m->bytes.data());
    *size = m->bytes.size();
  }
  return true;
}

}  // namespace platform
