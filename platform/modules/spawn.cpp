/*
 * Starts a program and waits for its exit code. Both public calls turn their arguments into UTF-8
 * strings and pass them to run along with their own return address. From that address locate finds
 * the caller's folder, where a program named without a folder is looked for before PATH. run then
 * starts the child with the present environment and turns its end into a result or errno.
 */
#include "platform/modules/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/files/path_map.h"
#include "platform/modules/module_loader.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

extern char** environ;

namespace {

// The test for a regular file is needed because folders usually carry the execute permission too.
bool is_program(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::string utf8_of_ansi(const char* s) {
  // A path into the system root or an allowed folder keeps its real name.
  return platform::utf16_to_utf8(platform::real_folder_name(platform::to_wide(s == nullptr ? "" : s)));
}

// "Pivlen.EXE" becomes "Pivlen". A name that is just ".exe" is kept, since nothing would be left
// of it.
std::string strip_exe(std::string s) {
  if (s.size() > 4) {
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (tail == ".exe") s.resize(s.size() - 4);
  }
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The program's file, or its bare name for a PATH search ("" when a named
// folder does not hold it).
std::string locate(const std::string& program, const void* caller, bool* search_path) {
  *search_path = false;
  std::string dir, base;
  if (!platform::split_module_name(program, &dir, &base)) return "";
  base = strip_exe(base);
  bool named_folder = !dir.empty();
  if (!named_folder) dir = platform::folder_of_address(caller);
  if (!dir.empty()) {
    // For "Krt_Exit_With.exe" this tries "Krt_Exit_With" and then "krt_exit_with".
    for (const std::string& name : {base, lower(base)})
      if (is_program(dir + "/" + name)) return dir + "/" + name;
    // A program given with a folder is not looked for elsewhere, so the empty answer becomes
    // ENOENT in run.
    if (named_folder) return "";
  }
  *search_path = true;
  return base;
}

std::intptr_t run(int mode, const char* program, const std::vector<std::string>& args,
                  const void* caller) {
  if (mode != _P_WAIT || program == nullptr) {
    errno = EINVAL;
    return -1;
  }
  bool search_path = false;
  std::string file = locate(utf8_of_ansi(program), caller, &search_path);
  if (file.empty()) {
    errno = ENOENT;
    return -1;
  }
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which must stay unchanged until the child is started.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = search_path ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                       : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
  // The posix_spawn calls answer the error code instead of setting errno, so it is copied over.
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  int status = 0;
  // A signal to this process can interrupt the wait while the child still runs, so the wait is
  // taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  errno = EINTR;
  return -1;
}

}  // namespace

std::intptr_t _spawnvp(int mode, const char* program, const char* const* argv) {
  std::vector<std::string> args;
  for (; argv != nullptr && *argv != nullptr; ++argv) args.push_back(utf8_of_ansi(*argv));
  // Taken here and not in run, where it would name a place in this library instead of the caller's
  // module.
  return run(mode, program, args, __builtin_return_address(0));
}

std::intptr_t _spawnlp(int mode, const char* program, const char* arg0, ...) {
  std::vector<std::string> args;
  va_list ap;
  va_start(ap, arg0);
  // The list must end with a null pointer, as nothing else tells how many arguments there are.
  for (const char* a = arg0; a != nullptr; a = va_arg(ap, const char*))
    args.push_back(utf8_of_ansi(a));
  va_end(ap);
  return run(mode, program, args, __builtin_return_address(0));
}
