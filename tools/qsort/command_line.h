#pragma once

// The sorter's command line: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]. Every argument that
// parses as a key (sort_key.h) is a key, in the order given; the one other argument is the
// file name, wherever it stands. An argument that starts like a key ("/", then a sign, a
// digit or a colon) but does not parse is a bad key; so is any argument starting with "/"
// once the file name is known. The first other argument is taken as the file name, so an
// absolute path such as "/bbs/USERTEMP.PRN" works.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sort_key.h"

namespace ranklist::qsort {

// The usage text, appended to every message about bad arguments.
inline constexpr std::string_view kUsage = "usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]";

// What the command line asks for.
struct CommandLine {
  std::string file;
  std::vector<Key> keys;
  // Empty when the arguments are good; else what is wrong with them, such as
  // "bad key '/0:5'" (without the program name or the usage text).
  std::string error;
};

// Reads the arguments that follow the program name.
CommandLine parseCommandLine(std::span<const std::string_view> args);

}  // namespace ranklist::qsort
