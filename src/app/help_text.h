#pragma once
// The texts of `ranklist --help` and `ranklist --version`.

#include <optional>
#include <span>
#include <string_view>

namespace ranklist::app {

// The text asked for by the arguments that follow the program name: the usage for
// "--help", "-h" or "/?", the version and licence for "--version", whichever comes first.
// Every other argument is ignored (a board's event scheduler may pass some), so for
// arguments that ask for neither there is no text and the run goes ahead.
std::optional<std::string_view> requestedText(std::span<const std::string_view> args);

}  // namespace ranklist::app
