#include "app/options.h"

#include "app/diagnosis.h"

namespace ranklist::app {

namespace {

std::string usageError(std::string_view what) {
  return "ranklist: " + std::string(what) + "; " + std::string(kUsageLine) + "\n";
}

}  // namespace

Options parseOptions(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool folder = arg == "-C";
    if (!folder && arg != "--html" && arg != "--html-fragment" && arg != "--json") {
      continue;  // not ours: ignored
    }
    if (i + 1 == args.size()) {
      options.usageError =
          usageError(std::string(arg) + (folder ? " needs a folder" : " needs a file name"));
      return options;
    }
    const std::string value(args[++i]);
    if (folder) {
      options.folders.push_back(value);
    } else if (arg == "--html") {
      options.htmlPath = value;
    } else if (arg == "--html-fragment") {
      options.fragmentPath = value;
    } else {
      options.jsonPath = value;
    }
  }
  return options;
}

std::string folderError(std::string_view folder, std::string_view reason) {
  return usageError("-C " + visibleText(folder) +
                    ": cannot enter the folder: " + visibleText(reason));
}

}  // namespace ranklist::app
