#pragma once
// Inputs for the micro-benchmarks, built from the sample user file generator so that the
// names, counts and share of left-out records are those of a real benchmark board.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "users/user_record.h"

namespace ranklist::bench {

// The name that the benchmark boards' configuration leaves out.
inline constexpr std::string_view kExcludedName = "Sysop";

// Records 0 .. count-1 of the default-seed sample board.
std::vector<users::UserRecord> sampleRecords(std::size_t count);

// The work file that a scan of the first `records` records writes: one work line per
// qualifying record, in record order. Built once per size and kept.
const std::string& sampleWorkFile(std::size_t records);

}  // namespace ranklist::bench
