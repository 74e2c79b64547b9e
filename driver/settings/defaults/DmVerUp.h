// Version repair of stored settings: devmodes and device-settings blocks
// written by an older (or another) driver are taken unchanged, replaced by
// the driver's defaults, or brought up to date step by step.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct DddInstance;

// Results of both repairs.
inline constexpr int kVerUpStepped = 0;
inline constexpr int kVerUpUnchanged = 1;
inline constexpr int kVerUpDefaults = 2;
inline constexpr int kVerUpFailed = -1;

// One row of the zoom table: document paper, output paper, zoom in per mille.
struct DmVerUpZoomRow {
  WORD paper;
  WORD output;
  WORD zoom;
};
inline constexpr std::size_t kDmVerUpZoomRows = 27;
extern const DmVerUpZoomRow kDmVerUpZoomTable[kDmVerUpZoomRows];

// The zoom of the first row with both ids; false when none matches.
bool DmVerUpFindZoom(WORD paper, WORD output, WORD* zoom);

// Copies what an old devmode and the new one share: the smaller public part
// from the start (the new version and size fields kept), the smaller private
// part from behind each public part (the new items 257 and 258 kept).
// `oldBytes` is the size of the old devmode as handed over; a devmode whose
// dmSize and dmDriverExtra claim more than that, or whose dmSize is below the
// version fields, is refused with 0 and nothing is written. Answers the bytes
// copied.
DWORD DmVerUpCopyDevmodeCommon(const void* oldDevmode, std::size_t oldBytes, void* newDevmode);

// Brings an old devmode of `oldBytes` bytes up to date into the 2884-byte
// `newDevmode`: taken unchanged (1), replaced by the defaults built with
// `deviceName` (2), brought up to date step by step (0), or -1 when not even
// the defaults could be built. A devmode whose length is not the one its
// header claims (dmSize + dmDriverExtra), or whose private part is shorter
// than 69 bytes, gets the defaults. The printer's forms map the paper of a
// devmode of driver 5888 to the driver's paper id for its zoom; the model's
// features tell whether a plain pass code is coded on the way.
int DmVerUpDevmode(HANDLE printer, const void* oldDevmode, std::size_t oldBytes, void* newDevmode,
                   const WCHAR* deviceName, DddInstance* dataFile);

// The same for a device-settings block of `oldBytes` bytes into the 3504-byte
// `newBlock`; its defaults are built with the device name "DummyName".
int DmVerUpDeviceBlock(const void* oldBlock, std::size_t oldBytes, void* newBlock,
                       DddInstance* dataFile);
