/*
 * Tests the raw, fixed-length name bytes of a record three ways; a match in any one of them keeps
 * the record out.
 */
#include "users/user_record.h"

namespace ranklist::users {

bool qualifies(const UserRecord& record, std::string_view excludedName) {
  const std::string_view name = record.userName();
  const bool excluded = name.find(excludedName) != std::string_view::npos;
  const bool blank = name.substr(0, 4) == "    ";
  const bool newcomer = name.substr(0, 3) == "NEW";
  return !excluded && !blank && !newcomer;
}

}  // namespace ranklist::users
