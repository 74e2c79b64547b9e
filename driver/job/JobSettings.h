// The job's settings: at job start and again when page output begins, the
// setting items that choose the job's mode (colour judgement, duplex, N-up,
// poster, booklet, copies and order, output to a folder) become the
// `JobSettings` record, and the page layout items become the layout fields of
// the page set-up record. The rest of the job reads these records instead of
// the settings.
//
// An item number names a setting item read at the width its row presents (a
// flag item reads 1 or 0); a read that fails gives 0. Builders answer 0, or
// -1 for a null argument or a value outside the listed ones; the record is
// then partly filled.
#pragma once

#include "driver/common/JobRecords.h"
#include "platform/win/win_types.h"

struct SettingsBuffer;
struct DeviceSettingsBlock;

// Device-data versions the job settings accept.
inline constexpr DWORD kJobVersionLowest = 0x1010501;
inline constexpr DWORD kJobVersionHighest = 0x1020001;

// Bits of the device capability word (driver data header field 26).
inline constexpr DWORD kJobCapSourceFromDevmode = 0x10;  // dmDefaultSource names the source
inline constexpr DWORD kJobCapBookletInOrder = 0x400;    // the device orders booklet pages
inline constexpr DWORD kJobCapCopies = 0x10000;
inline constexpr DWORD kJobCapCollatedCopies = 0x20000;

// An item at the width its row presents (the item engine's ItemGetInt), and
// the same through ItemGetIntIfAvailable (0 when switched off, 0xFFFFFFFF
// when it cannot be read). 0 for an unknown item.
ULONG_PTR JobReadItem(const SettingsBuffer* settings, const DeviceSettingsBlock* device, WORD id);
ULONG_PTR JobReadItemIfAvailable(const SettingsBuffer* settings, const DeviceSettingsBlock* device,
                                 WORD id);

// Builds `record` from the settings and the device block. The record is
// cleared first except for the first page's paper source, which the paper
// source rule keeps across rebuilds.
int JobSettingsBuild(JobSettings* record, DWORD version, const SettingsBuffer* settings,
                     const DeviceSettingsBlock* device, DWORD capabilities);

// The layout fields of the page set-up record, from the binding kind to the
// item 382 class (the page resolution is left alone). The first value
// outside the listed ones stops it with -1; a field that posters or booklets
// override is not checked for them.
int JobGetPageLayout(JobPageSetup* record, const JobSettings* job, const SettingsBuffer* settings);
