#pragma once
// The one letter-case rule of file and variable names: a-z stand for A-Z, and every other
// byte (those above 127 included) only for itself. The path form upper-cases by it, host
// entries and environment names are matched by it, and so is the bundled sorter's FILE.

#include <algorithm>
#include <string_view>

namespace ranklist::platform {

constexpr char upperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `a` and `b` are equal with a-z taken as A-Z.
constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperLetter(x) == upperLetter(y);
         });
}

}  // namespace ranklist::platform
