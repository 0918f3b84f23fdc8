#pragma once
// Every place that can fail, as printed after " at address ". The first group
// is the run step (1-7; 0 for the failure stop itself), the second the
// operation within it. Passes of the rankings use 0x1n, 0x2n, 0x3n.
// README.md lists the same table for sysops.

#include "runtime/failure.h"

namespace ranklist::loc {

// Step 1: free file number 1, then take the folder's lock; before either, a run started by
// root takes the identity of the board folder's owner.
inline constexpr Location kStartClose{1, 1};
inline constexpr Location kStartLock{1, 2};
inline constexpr Location kStartIdentity{1, 3};

// Step 2: the configuration file.
inline constexpr Location kConfigOpen{2, 1};
inline constexpr Location kConfigReadTitle{2, 2};
inline constexpr Location kConfigReadExcluded{2, 3};
inline constexpr Location kConfigReadBulletin{2, 4};
inline constexpr Location kConfigReadUserFile{2, 5};
inline constexpr Location kConfigClose{2, 6};

// Step 4: the user file scan.
inline constexpr Location kScanClose{4, 1};
inline constexpr Location kScanOpenUserFile{4, 2};
inline constexpr Location kScanUserFileLength{4, 3};
inline constexpr Location kScanOpenWorkFile{4, 4};
inline constexpr Location kScanReadRecord{4, 5};
inline constexpr Location kScanWriteWorkLine{4, 6};

// Step 5: the rankings. Closes first, then per pass p (1-3) the operations
// 0xp1 run the sort command, 0xp2 close number 1, 0xp3 open the work file,
// 0xp4 read a line, 0xp5 the twenty lines read are not in the pass's order;
// 0x0040 is the closing close-all.
inline constexpr Location kRankCloseUserFile{5, 1};
inline constexpr Location kRankCloseNumber2{5, 2};
inline constexpr Location kRankCloseWorkFile{5, 3};
inline constexpr Location rankPass(int pass, int operation) {
  return Location{5, static_cast<std::uint16_t>(0x10 * pass + operation)};
}
inline constexpr int kPassRunCommand = 1;
inline constexpr int kPassClose = 2;
inline constexpr int kPassOpen = 3;
inline constexpr int kPassReadLine = 4;
inline constexpr int kPassCheck = 5;
inline constexpr Location kRankCloseAll{5, 0x40};

// Step 6: the bulletin.
inline constexpr Location kBulletinPlainName{6, 1};
inline constexpr Location kBulletinColourName{6, 2};
inline constexpr Location kBulletinSameFile{6, 3};
inline constexpr Location kBulletinOpenPlain{6, 4};
inline constexpr Location kBulletinOpenColour{6, 5};
inline constexpr Location kBulletinWritePlain{6, 6};
inline constexpr Location kBulletinWriteColour{6, 7};
// The page (--html) and the data (--json), after the bulletins.
inline constexpr Location kExtraSameFile{6, 8};
inline constexpr Location kPageOpen{6, 9};
inline constexpr Location kPageWrite{6, 0xA};
inline constexpr Location kDataOpen{6, 0xB};
inline constexpr Location kDataWrite{6, 0xC};
inline constexpr Location kDataUserFile{6, 0xD};  // the user file read again for the data
inline constexpr Location kFragmentOpen{6, 0xE};  // the page's bulletin alone (--html-fragment)
inline constexpr Location kFragmentWrite{6, 0xF};
// The history (--history), after the page, the data and the fragment.
inline constexpr Location kHistoryRead{6, 0x10};
inline constexpr Location kHistoryCheck{6, 0x11};
inline constexpr Location kHistorySameFile{6, 0x12};
inline constexpr Location kHistoryOpen{6, 0x13};
inline constexpr Location kHistoryWrite{6, 0x14};
// The period's bulletin (--period-bulletin), plain then colour.
inline constexpr Location kPeriodPlainName{6, 0x15};
inline constexpr Location kPeriodColourName{6, 0x16};
inline constexpr Location kPeriodSameFile{6, 0x17};
inline constexpr Location kPeriodOpenPlain{6, 0x18};
inline constexpr Location kPeriodWritePlain{6, 0x19};
inline constexpr Location kPeriodOpenColour{6, 0x1A};
inline constexpr Location kPeriodWriteColour{6, 0x1B};

// Step 7: the closing close-all, which completes the bulletin files.
inline constexpr Location kEndCloseAll{7, 1};

// The failure stop closing file number n after a report.
inline constexpr Location failStopClose(int number) {
  return Location{0, static_cast<std::uint16_t>(number)};
}

}  // namespace ranklist::loc
