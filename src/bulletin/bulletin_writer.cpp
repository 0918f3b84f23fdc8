#include "bulletin/bulletin_writer.h"

#include "app/run.h"

namespace ranklist::bulletin {

void writeBulletin(Run&) {}

}  // namespace ranklist::bulletin
