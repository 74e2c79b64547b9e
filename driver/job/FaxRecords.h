// The inputs of a fax cover page: the destination (an entry of the fax block
// with the block's two job texts), the fax settings of the job, the dial
// prefixes of the device and the cover paper of the driver data. Every text
// is copied within its field and always terminated.
#pragma once

#include <cstddef>

#include "driver/common/JobRecords.h"
#include "driver/settings/store/NonDev.h"
#include "platform/win/win_types.h"

struct RmPdev;

// Bytes of a destination entry that the cover page reads.
inline constexpr std::size_t kFaxEntryKind = 0;        // u16 destination kind
inline constexpr std::size_t kFaxEntryNumber = 2;      // fax number, 129 characters
inline constexpr std::size_t kFaxEntryLineType = 260;  // u16, 1 or 2
inline constexpr std::size_t kFaxEntryName = 262;      // 41 characters
inline constexpr std::size_t kFaxEntryCompany = 344;   // to the entry's end
inline constexpr WORD kFaxDestinationNoNumber = 1;     // a kind without fax number

// One destination of the fax block, with the block's two job texts.
struct FaxDestinationRecord {
  BYTE entry[kFaxRecordSize];
  WCHAR headerText1[41];   // header bytes 18-99: at most 40 characters
  WCHAR headerText2[671];  // header bytes 100-1441: at most 670 characters
};
static_assert(offsetof(FaxDestinationRecord, headerText1) == 742);
static_assert(offsetof(FaxDestinationRecord, headerText2) == 824);
static_assert(sizeof(FaxDestinationRecord) == 2166);

// The fax settings of the job (non-device items 1804-1823, item 379).
struct FaxJobRecord {
  WORD layoutVariant;    // item 1804: 0 variant 0, anything else variant 1
  WCHAR pageCount[5];    // item 1805
  WORD commonText;       // item 379 with two or more destinations (item 380), else 0
  WCHAR commonName[29];  // item 1806
  WORD mark1807;
  WORD mark1808;
  WORD prefixSwitch;         // item 1809: 1 dials the line type's prefix
  WCHAR senderName[41];      // item 1820
  WCHAR senderAddress[209];  // item 1821
  WCHAR senderPhone[31];     // item 1822
  WCHAR senderFax[31];       // item 1823
};

// The dial prefixes of the device by line type.
struct FaxDialPrefixes {
  WCHAR lineType2[6];  // device item 4629
  WCHAR lineType1[6];  // device item 4631
};

// Reads the text at `offset` of a destination entry, at most `chars`
// characters and never past the entry, into `out` of `capacity` characters.
void FaxEntryText(const FaxDestinationRecord* destination, std::size_t offset, std::size_t chars,
                  WCHAR* out, std::size_t capacity);
// The u16 at `offset` of a destination entry.
WORD FaxEntryWord(const FaxDestinationRecord* destination, std::size_t offset);

// Destination `index` of the PDEV's fax block; 0, or -1 when the block is
// missing or holds no such destination.
int FaxGetDestination(RmPdev* pdev, DWORD index, FaxDestinationRecord* record);
// The job's fax settings; 0 or -1.
int FaxGetJobRecord(RmPdev* pdev, FaxJobRecord* record);
// The dial prefixes; 0 or -1.
int FaxGetDialPrefixes(RmPdev* pdev, FaxDialPrefixes* record);
// The cover paper: paper id 9 of the driver data, its size and smallest
// size, the centred offset of the smallest size, and its margins, each to
// its own word. -1 when the printer's driver data or the paper record cannot
// be read.
int FaxGetCoverPaper(RmPdev* pdev, JobPaperGeometry* paper);
