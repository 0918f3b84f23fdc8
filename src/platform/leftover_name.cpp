/*
 * Reads the process id out of a leftover file's name; 0 doubles as the refusal, so an id of 0 is
 * never reported as an owner.
 */
#include "platform/leftover_name.h"

namespace ranklist::platform {

std::uint32_t leftoverOwner(std::string_view name, std::string_view prefix, LeftoverTail tail) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  // Nine digits at most keep the id within 32 bits: 999999999 still fits.
  if (dot == 0 || dot == std::string_view::npos || dot > 9 || dot + 1 == name.size()) return 0;
  std::uint32_t owner = 0;
  for (char digit : name.substr(0, dot)) {
    if (digit < '0' || digit > '9') return 0;
    owner = owner * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  if (tail == LeftoverTail::kNumber) {
    for (char digit : name.substr(dot + 1)) {
      if (digit < '0' || digit > '9') return 0;
    }
  }
  return owner;
}

}  // namespace ranklist::platform
