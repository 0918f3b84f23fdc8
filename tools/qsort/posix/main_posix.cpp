// QSORT's entry point on POSIX hosts: the arguments are bytes already.

#include <string_view>
#include <vector>

#include "sorter.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return ranklist::qsort::runSorter(args);
}
