// Records of the rendering side kept in the PDEV: the page geometries of the
// document and output papers and the extended-escape job settings. Their
// behaviour belongs to the page geometry and the extended escapes; the PDEV
// only holds them.
#pragma once

#include "platform/win/win_types.h"

struct DddRecord;

// One paper as the device capabilities report it; lengths in 1/18432 inch.
struct PageGeometry {
  WCHAR paperName[32];
  LONG imageableLeft;
  LONG imageableTop;
  LONG imageableRight;  // paper width less the right margin
  LONG imageableBottom;
  LONG paperWidth;
  LONG paperLength;
  LONG landscape;          // 1 when the geometry was turned for landscape
  DddRecord* paperRecord;  // kind-10 record it came from, owned by the PDEV; or null
  SHORT paperSizeCode;     // dmPaperSize of the caller's devmode (document geometry)
};

// Values an extended escape asks for, in the order the job applies them:
// items 295, 264, 294, 321, 296 and 16 (dmDuplex); 0xFFFF leaves one alone.
inline constexpr int kEscRequestedCount = 6;
// Values kept while requested values are applied: the six above and item 270.
inline constexpr int kEscSavedCount = 7;

struct EscJobSetting {
  DWORD mode;  // 1 on
  DWORD version;
  DWORD duplexCapable;   // device flag item 4103
  DWORD subModeAllowed;  // header field 5 element 0 is 2
  WORD transferCounter;  // 1 to 0x3FFF
  WORD transferId;       // 0: none
  DWORD transferTotal;
  DWORD transferReceived;
  WORD requested[kEscRequestedCount];
  WORD subMode;  // 0, 1 or 2; 0xFFFF after initialisation
  DWORD subModeStarted;
  DWORD saved;  // 1 while `savedValues` hold the settings before the requested values
  WORD savedValues[kEscSavedCount];
};
