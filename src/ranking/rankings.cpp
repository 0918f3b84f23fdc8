#include "ranking/rankings.h"

#include "app/run.h"

namespace ranklist::ranking {

void buildRankings(Run&) {}

}  // namespace ranklist::ranking
