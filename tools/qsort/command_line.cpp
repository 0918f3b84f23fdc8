/*
 * Sorts the arguments, keys and file name in any order, into one file and at least one key; the
 * first bad argument ends the reading with an error text.
 */
#include "command_line.h"

namespace ranklist::qsort {
namespace {

// Asked only after parseKey has refused the argument: "/" or "/+x" is then a faulty key, while
// "/tmp/list" can still be a file.
bool looksLikeKey(std::string_view arg) {
  if (arg.empty() || arg.front() != '/') return false;
  if (arg.size() == 1) return true;
  const char next = arg[1];
  return next == '+' || next == '-' || next == ':' || (next >= '0' && next <= '9');
}

std::string quoted(std::string_view arg) {
  std::string text = "'";
  text += arg;
  text += '\'';
  return text;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  bool haveFile = false;
  for (std::string_view arg : args) {
    Key key;
    if (parseKey(arg, key)) {
      line.keys.push_back(key);
    } else if (looksLikeKey(arg) || (haveFile && arg.starts_with('/'))) {
      // Once a file is known, any refused argument with a leading slash counts as a bad key, even
      // "/tmp/list".
      line.error = "bad key " + quoted(arg);
      return line;
    } else if (arg.empty()) {
      line.error = "empty argument";
      return line;
    } else if (haveFile) {
      line.error = "more than one file name (" + quoted(line.file) + " and " + quoted(arg) + ")";
      return line;
    } else {
      line.file = std::string(arg);
      haveFile = true;
    }
  }
  if (!haveFile) {
    line.error = "no file name";
  } else if (line.keys.empty()) {
    line.error = "no sort key";
  }
  return line;
}

}  // namespace ranklist::qsort
