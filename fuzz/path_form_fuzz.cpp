// The path form over arbitrary path bytes, against a plain restatement of the
// rule below: the same failure, or the same form (root, parent steps,
// components as written and in the name form). The form's components are
// also each in the name form already (8.3, upper case, no refused byte), its
// full text stays within kMaxPathForm, and it gives the same form again when
// its full text is brought into the form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/path_form.h"

namespace {

using ranklist::FailureCode;
using ranklist::RunFailure;
using ranklist::platform::PathForm;

constexpr ranklist::Location kHere{6, 1};
constexpr std::string_view kRefused = "\"+,:;<=>[]|*?\\/";

// The rule, restated byte by byte: a name takes up to eight characters; a dot,
// or a ninth character where no dot came, starts the extension, of which the
// first three count; a second dot, a refused byte (below 32, a separator or
// one of kRefused) or a leading dot breaks the form. Letters a-z become upper
// case.
FUZZ_UNTRACED std::optional<std::string> plainName(std::string_view component) {
  if (component.empty() || component.front() == '.') return std::nullopt;
  std::string name;
  std::string extension;
  bool inExtension = false;
  for (char c : component) {
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      return std::nullopt;
    }
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      continue;
    }
    if (!inExtension && name.size() == 8) inExtension = true;
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (!inExtension) {
      name += upper;
    } else if (extension.size() < 3) {
      extension += upper;
    }
  }
  return extension.empty() ? name : name + "." + extension;
}

// The whole path: an optional drive letter and colon, an optional root
// separator, then components between separators, where "." stays and ".."
// goes up (above the start of a relative path it counts a parent step; at the
// root it stays there). Empty gives "Bad file name or number"; a full text
// ("C:\" and the components joined by "\") over 129 characters, or any bad
// component, "Bad file name".
struct PlainResult {
  std::optional<FailureCode> failure;
  PathForm form;
};

FUZZ_UNTRACED PlainResult plainPathForm(std::string_view path) {
  PlainResult result;
  if (path.empty()) {
    result.failure = FailureCode::kBadFileNameOrNumber;
    return result;
  }
  std::size_t at = 0;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (path.size() >= 2 && letter(path[0]) && path[1] == ':') at = 2;
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  PathForm& form = result.form;
  if (at < path.size() && separator(path[at])) {
    form.absolute = true;
    ++at;
  }
  if (at == path.size()) return result;
  std::vector<std::string> parts(1);
  for (; at < path.size(); ++at) {
    if (separator(path[at])) {
      parts.emplace_back();
    } else {
      parts.back() += path[at];
    }
  }
  std::size_t fullLength = 3;  // "C:\"
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!form.written.empty()) {
        form.written.pop_back();
        form.canonical.pop_back();
      } else if (!form.absolute) {
        ++form.parentSteps;
      }
      continue;
    }
    std::optional<std::string> name = plainName(part);
    if (!name) {
      result.failure = FailureCode::kBadFileName;
      return result;
    }
    form.written.push_back(part);
    form.canonical.push_back(*name);
  }
  for (std::size_t i = 0; i < form.canonical.size(); ++i) {
    fullLength += form.canonical[i].size() + (i > 0 ? 1 : 0);
  }
  if (fullLength > ranklist::platform::kMaxPathForm) result.failure = FailureCode::kBadFileName;
  return result;
}

FUZZ_UNTRACED void checkComponent(const std::string& canonical, const std::string& written) {
  FUZZ_CHECK(!canonical.empty() && canonical.front() != '.');
  for (char c : canonical) {
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
    FUZZ_CHECK(kRefused.find(c) == std::string_view::npos);
    FUZZ_CHECK(c < 'a' || c > 'z');
  }
  const std::size_t dot = canonical.find('.');
  if (dot == std::string::npos) {
    FUZZ_CHECK(canonical.size() <= 8);
  } else {
    FUZZ_CHECK(dot <= 8 && canonical.size() - dot - 1 >= 1 && canonical.size() - dot - 1 <= 3);
    FUZZ_CHECK(canonical.find('.', dot + 1) == std::string::npos);
  }
  FUZZ_CHECK(ranklist::platform::canonicalName(canonical) == canonical);
  FUZZ_CHECK(ranklist::platform::canonicalName(written) == canonical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const PlainResult plain = plainPathForm(path);
  PathForm form;
  try {
    form = ranklist::platform::toPathForm(path, kHere);
  } catch (const RunFailure& failure) {
    FUZZ_CHECK(failure.location() == kHere);
    FUZZ_CHECK(plain.failure && failure.code() == *plain.failure);
    return 0;
  }
  FUZZ_CHECK(!plain.failure);
  FUZZ_CHECK(form.absolute == plain.form.absolute);
  FUZZ_CHECK(form.parentSteps == plain.form.parentSteps);
  FUZZ_CHECK(form.written == plain.form.written && form.canonical == plain.form.canonical);
  FUZZ_CHECK(!path.empty());
  FUZZ_CHECK(form.written.size() == form.canonical.size());
  FUZZ_CHECK(form.parentSteps >= 0 && (!form.absolute || form.parentSteps == 0));
  const std::string full = form.fullText();
  FUZZ_CHECK(full.size() <= ranklist::platform::kMaxPathForm);
  for (std::size_t i = 0; i < form.canonical.size(); ++i) {
    checkComponent(form.canonical[i], form.written[i]);
  }
  const PathForm again = ranklist::platform::toPathForm(full, kHere);
  FUZZ_CHECK(again.absolute && again.parentSteps == 0);
  FUZZ_CHECK(again.canonical == form.canonical && again.written == form.canonical);
  return 0;
}
