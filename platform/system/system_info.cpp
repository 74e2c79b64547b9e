/*
 * Answers questions about the user, computer, time and system version from the host or from values
 * set by tests. The setters store replacements in one shared structure, and each query looks there
 * under its lock before asking the host. The version differs: without a replacement it is a fixed
 * constant. Both name calls share one routine for the buffer rules, and the wall-clock calls share
 * one source of UTC milliseconds.
 */
#include "platform/system/system_info.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/text/wide_string.h"

namespace {

// An empty optional or function means that no replacement is set. The mutex guards all the other
// fields.
struct Overrides {
  std::mutex mutex;
  std::optional<bool> administrator;
  std::optional<std::u16string> user;
  std::optional<std::u16string> computer;
  std::function<std::int64_t()> clock;
  std::optional<int> local_offset;
  std::function<std::uint64_t()> ticks;
  std::optional<platform::SystemVersion> version;
};

Overrides& overrides() {
  static Overrides o;
  return o;
}

// Looks up the effective user. The strings in pw lie in buf, so the name is converted before
// returning. An empty result makes answer_name fail with ERROR_NOT_FOUND.
std::u16string real_user_name() {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
    return platform::utf8_to_utf16(found->pw_name);
  return u"";
}

std::u16string real_computer_name() {
  char host[256] = {};
  // One byte less than the buffer is offered, so the zero-filled array stays terminated even if
  // the name is cut.
  if (gethostname(host, sizeof host - 1) != 0) return u"";
  std::string name(host);
  // Keeps the part before the first dot: "desk.example" gives "desk". Without a dot, find returns
  // npos and the whole name stays.
  name = name.substr(0, name.find('.'));
  std::u16string wide = platform::utf8_to_utf16(name);
  if (wide.size() > MAX_COMPUTERNAME_LENGTH) wide.resize(MAX_COMPUTERNAME_LENGTH);
  for (char16_t& c : wide)
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
  return wide;
}

// Copies a name into the caller's buffer with the size rules of the two
// name calls: `count_terminator` tells whether the answered size counts it.
BOOL answer_name(const std::u16string& name, LPWSTR buffer, LPDWORD size, DWORD too_small,
                 bool count_terminator) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For "ann" need is 4. A buffer of 3 fails and reports 4 in both calls; success reports 4 when
  // the terminator counts and 3 when it does not.
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (name.empty()) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  if (buffer == nullptr || *size < need) {
    *size = need;
    SetLastError(too_small);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *size = count_terminator ? need : need - 1;
  return TRUE;
}

// The offset tells GetLocalTime which zone applies: a replaced clock brings its own minutes, or 0,
// while nullopt means the host's zone. The replaced clock runs under the lock, so it must not call
// anything here that takes the same lock.
std::int64_t now_utc_ms(std::optional<int>* offset) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.clock) {
    *offset = o.local_offset ? o.local_offset : std::optional<int>(0);
    return o.clock();
  }
  *offset = std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reported whatever the host runs, so version checks give the same answer everywhere.
constexpr platform::SystemVersion kFixedVersion{10, 0, 19045, VER_PLATFORM_WIN32_NT};

platform::SystemVersion reported_version() {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.version ? *o.version : kFixedVersion;
}

bool compare(DWORD have, DWORD want, BYTE condition) {
  switch (condition) {
    case VER_EQUAL:
      return have == want;
    case VER_GREATER:
      return have > want;
    case VER_GREATER_EQUAL:
      return have >= want;
    case VER_LESS:
      return have < want;
    case VER_LESS_EQUAL:
      return have <= want;
    // Also reached by a condition of 0, which is what a mask holds for a part that was never set,
    // so such a part does not match.
    default:
      return false;
  }
}

// Each part has three bits in the mask: minor at index 0, major at 1, build at 2, platform at 3.
// VerSetConditionMask writes the same layout.
BYTE condition_of(ULONGLONG mask, int bit) { return static_cast<BYTE>((mask >> (bit * 3)) & 7); }

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  // The replacement is copied under the lock, and the host is asked after its release. An empty
  // replacement counts as none.
  std::u16string name;
  {
    Overrides& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.user) name = *o.user;
  }
  if (name.empty()) name = real_user_name();
  return answer_name(name, buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  std::u16string name;
  {
    Overrides& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.computer) name = *o.computer;
  }
  if (name.empty()) name = real_computer_name();
  return answer_name(name, buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  std::optional<int> offset;
  *time = platform::to_system_time(now_utc_ms(&offset));
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  std::optional<int> offset;
  std::int64_t ms = now_utc_ms(&offset);
  // tm_gmtoff is in seconds and the offset in minutes: 7200 becomes 120, which adds 7,200,000 ms
  // below. Taking it for this moment includes daylight saving time.
  if (!offset) {
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm local;
    localtime_r(&secs, &local);
    offset = static_cast<int>(local.tm_gmtoff / 60);
  }
  *time = platform::to_system_time(ms + static_cast<std::int64_t>(*offset) * 60000);
}

ULONGLONG GetTickCount64() {
  {
    Overrides& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.ticks) return o.ticks();
  }
  // The steady clock does not jump when the wall clock is set, so differences between ticks stay
  // meaningful.
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
}

__time64_t _time64(__time64_t* out) {
  std::optional<int> offset;
  const std::int64_t ms = now_utc_ms(&offset);
  // Rounds down before 1970 as well, where plain division would round towards zero: -1 ms gives
  // -1, -1000 gives -1 and -1001 gives -2.
  const __time64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  if (out != nullptr) *out = seconds;
  return seconds;
}

// Keeps the low 32 bits, so the count starts again after about 49.7 days. Unsigned subtraction
// still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The caller must fill in the size field first; it tells which of the two structures the memory
  // holds.
  if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                          info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::SystemVersion v = reported_version();
  DWORD size = info->dwOSVersionInfoSize;
  // Clears everything after the size field, so members not set below read as zero.
  std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform_id;
  // Only the larger structure has this member; writing it for the smaller one would run past the
  // caller's memory.
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = 1;
  return TRUE;
}

// One call may set several parts. The old three bits are cleared first, so a repeated call
// replaces the condition. VER_GREATER_EQUAL (3) for VER_MAJORVERSION (2) stores 3 << 3 = 24. Type
// bits above the lowest four are ignored.
ULONGLONG VerSetConditionMask(ULONGLONG mask, DWORD type, BYTE condition) {
  for (int bit = 0; bit < 4; ++bit) {
    if ((type & (1u << bit)) == 0) continue;
    mask &= ~(ULONGLONG{7} << (bit * 3));
    mask |= static_cast<ULONGLONG>(condition & 7) << (bit * 3);
  }
  return mask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type, ULONGLONG mask) {
  if (info == nullptr || type == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const platform::SystemVersion v = reported_version();
  bool ok = true;
  // Major and minor compare as one version when both are asked.
  if ((type & (VER_MAJORVERSION | VER_MINORVERSION)) == (VER_MAJORVERSION | VER_MINORVERSION)) {
    // The major part's condition decides for both. Version 10.0 becomes 655360 and 6.1 becomes
    // 393217, so 10.0 is the greater although its minor number is smaller.
    BYTE c = condition_of(mask, 1);
    DWORD have = v.major * 65536 + v.minor;
    DWORD want = info->dwMajorVersion * 65536 + info->dwMinorVersion;
    ok = compare(have, want, c == VER_EQUAL ? VER_EQUAL : c);
  } else if (type & VER_MAJORVERSION) {
    ok = compare(v.major, info->dwMajorVersion, condition_of(mask, 1));
  } else if (type & VER_MINORVERSION) {
    ok = compare(v.minor, info->dwMinorVersion, condition_of(mask, 0));
  }
  // Build and platform are tested by their own conditions, and only while the earlier parts have
  // passed.
  if (ok && (type & VER_BUILDNUMBER))
    ok = compare(v.build, info->dwBuildNumber, condition_of(mask, 2));
  if (ok && (type & VER_PLATFORMID))
    ok = compare(v.platform_id, info->dwPlatformId, condition_of(mask, 3));
  if (!ok) SetLastError(ERROR_OLD_WIN_VERSION);
  return ok ? TRUE : FALSE;
}

namespace platform {

void set_system_version(std::optional<SystemVersion> version) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.version = version;
}

bool is_administrator() {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  // Without a replacement, an administrator is a process whose effective user is root.
  return o.administrator ? *o.administrator : geteuid() == 0;
}

void set_administrator(std::optional<bool> answer) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.administrator = answer;
}

void set_user_name(std::optional<std::u16string> name) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.user = std::move(name);
}

void set_computer_name(std::optional<std::u16string> name) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.computer = std::move(name);
}

void set_clock(std::function<std::int64_t()> utc_milliseconds,
               std::optional<int> local_offset_minutes) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  // Clock and offset change under one lock, so a reader does not see a new clock with an old
  // offset. An empty function brings back the system clock, and the offset is then unused.
  o.clock = std::move(utc_milliseconds);
  o.local_offset = local_offset_minutes;
}

void set_tick_source(std::function<std::uint64_t()> milliseconds) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.ticks = std::move(milliseconds);
}

SYSTEMTIME to_system_time(std::int64_t utc_milliseconds) {
  std::int64_t ms = utc_milliseconds % 1000;
  std::int64_t secs = utc_milliseconds / 1000;
  // Division rounds towards zero, so times before 1970 need a borrow: -1 ms becomes second -1 and
  // 999 ms, the last millisecond of 1969.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  time_t t = static_cast<time_t>(secs);
  struct tm u;
  // Applies no zone, which lets GetLocalTime pass in milliseconds it has already shifted.
  gmtime_r(&t, &u);
  SYSTEMTIME st;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
  st.wYear = static_cast<WORD>(u.tm_year + 1900);
  st.wMonth = static_cast<WORD>(u.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(u.tm_wday);
  st.wDay = static_cast<WORD>(u.tm_mday);
  st.wHour = static_cast<WORD>(u.tm_hour);
  st.wMinute = static_cast<WORD>(u.tm_min);
  st.wSecond = static_cast<WORD>(u.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

}  // namespace platform
