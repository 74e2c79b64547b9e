// The 16-bit-era file calls: OpenFile (with OF_EXIST, OF_DELETE, OF_CREATE,
// the access and share modes), _lopen, _lcreat, _lread, _lwrite, _llseek and
// _lclose, over the handles of CreateFileW. Names are narrow, in the ANSI
// code page.
#pragma once

#include "platform/win/win.h"

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr std::size_t OFS_MAXPATHNAME = 128;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136);

inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;

// An open handle, or HFILE_ERROR with the error in the record and the last
// error. OF_EXIST and OF_DELETE answer 1 on success and keep nothing open.
// The record's path is cut to its 128 bytes when longer.
HFILE OpenFile(LPCSTR name, OFSTRUCT* record, UINT style);
HFILE _lopen(LPCSTR name, int mode);
HFILE _lcreat(LPCSTR name, int attributes);
// Bytes read or written, or HFILE_ERROR (as UINT). _lwrite of 0 bytes cuts
// the file at the current position.
UINT _lread(HFILE file, LPVOID buffer, UINT size);
UINT _lwrite(HFILE file, LPCSTR buffer, UINT size);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
