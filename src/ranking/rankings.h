#pragma once
// The three rankings, through the outside sort program.

namespace ranklist {
struct Run;
}

namespace ranklist::ranking {

// Closes numbers 1-3, then for each pass sorts the work file through the
// command processor and reads its first twenty lines into the pass's table.
void buildRankings(Run& run);

}  // namespace ranklist::ranking
