#pragma once
// The work file USERTEMP.PRN and the layout of its lines, shared by the scan
// that writes it, the sort commands that key on it and the rankings that cut it.
// Columns count from 1. For a name without bytes below 32 a line is:
//
//   1-5     calls text (5)         15-20  uploads text (6)
//   29-34   downloads text (6)     43-73  user name, 31 raw bytes
//   85-108  extra text, 24 raw bytes
//   109-110 CR LF
//
// Items start on print zones (every 14 columns); see users/work_line.h.

#include <cstddef>

#include "users/user_record_layout.h"

namespace ranklist::users {

// The work file's fixed name, in the current directory.
inline constexpr const char* kWorkFileName = "USERTEMP.PRN";
// How the bundled sorter names its temporary files beside the work file: this prefix, its
// process id, "." and anything.
inline constexpr const char* kSorterLeftoverPrefix = ".QSORT.";

inline constexpr std::size_t kPrintZone = 14;

inline constexpr std::size_t kCallsColumn = 1;       // its last five columns: 1-5
inline constexpr std::size_t kUploadsColumn = 15;    // digits in 16-20
inline constexpr std::size_t kDownloadsColumn = 29;  // digits in 30-34
inline constexpr std::size_t kNameColumn = 43;
inline constexpr std::size_t kExtraColumn = 85;

inline constexpr std::size_t kWorkLineLength = 110;  // for ordinary names, with CR LF

// The sort keys: the last five columns of each count field (the calls field is five wide,
// the uploads and downloads fields six, where a minus sign may lead).
inline constexpr std::size_t kSortKeyLength = 5;
inline constexpr std::size_t kCallsKeyColumn = kCallsColumn;
inline constexpr std::size_t kUploadsKeyColumn = kUploadsColumn + 1;
inline constexpr std::size_t kDownloadsKeyColumn = kDownloadsColumn + 1;

}  // namespace ranklist::users
