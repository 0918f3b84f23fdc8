// QSORT's entry point on Windows: the arguments arrive as UTF-16 and are taken as code page
// 437 bytes, as ranklist wrote them; stderr is binary, so a report ends in LF alone as on
// every host.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sorter.h"

namespace {

std::string cp437(const wchar_t* text) {
  const int size =
      ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating zero
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> bytes;
  for (int i = 1; i < argc; ++i) bytes.push_back(cp437(argv[i]));
  const std::vector<std::string_view> args(bytes.begin(), bytes.end());
  return ranklist::qsort::runSorter(args);
}
