#include "users/user_scan.h"

#include "app/run.h"

namespace ranklist::users {

void scanUserFile(Run&) {}

}  // namespace ranklist::users
