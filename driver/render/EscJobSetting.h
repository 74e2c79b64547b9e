// The state of the extended escapes in the PDEV (EscJobSetting): the
// descriptor table of the extended functions the device offers, their lookup
// by the job settings' version, and the job settings (duplex, pages per
// sheet, sub-mode) an application requested, which the job controller applies
// at the start of a job and restores at its end. The record and the three
// record operations the job side calls are declared in driver/common.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

struct RmPdev;

// One row of the descriptor table, as the enable escape's answer copies it.
struct EscDescriptor {
  WORD id;  // extended function
  WORD escape;
  DWORD lowestVersion;  // of the job settings
  DWORD flags;
  DWORD value1;
  DWORD value2;
};
static_assert(sizeof(EscDescriptor) == 20);

// The job settings' versions the extended functions know.
inline constexpr DWORD kEscVersionLowest = 0x1010501;
inline constexpr DWORD kEscVersionHighest = 0x1020001;
// A requested or saved value that leaves its setting alone.
inline constexpr WORD kEscNoRequest = 0xFFFF;
// Function ids with rules of their own.
inline constexpr WORD kEscFunctionSubMode = 0x1103;
inline constexpr WORD kEscFunctionJobSetting = 0x1104;
// The flags of the job-setting function that need a duplex-capable device.
inline constexpr DWORD kEscDuplexFlags = 0x4 | 0x8;

// The first row of the table for `id` that the record's version reaches
// (the version within kEscVersionLowest..kEscVersionHighest and at least the
// row's lowest); the sub-mode function counts only when the sub-mode is
// allowed, the job-setting function loses kEscDuplexFlags on a device without
// duplex. 0 with the row copied to `out` (may be null), -1 when none matches
// or the PDEV is missing.
int EscDescriptorLookup(const RmPdev* pdev, WORD id, EscDescriptor* out);
