/*
 * Turns a written path into drive, root flag, parent steps and components by text alone, without
 * asking the host. toPathForm strips drive and root, splits the rest and passes each part but "."
 * and ".." through canonicalName, whose empty result becomes the "Bad file name" failure. The
 * written and canonical lists grow and shrink together, so one index serves both.
 */
#include "platform/path_form.h"

#include "platform/letter_case.h"

namespace ranklist::platform {

namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::string_view kRefused = "\"+,:;<=>[]|*?";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The cast keeps bytes above 127 from counting as negative, and so as control characters, where
// char is signed.
bool refusedByte(char c) {
  return static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperLetter(c);
  return out;
}

// The loop runs one past the end to emit the last part. Doubled or trailing separators give empty
// parts, which canonicalName refuses.
std::vector<std::string_view> splitComponents(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || isSeparator(rest[i])) {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::optional<std::string> canonicalName(std::string_view component) {
  if (component.empty() || component.front() == '.') return std::nullopt;
  for (char c : component) {
    if (refusedByte(c) || isSeparator(c)) return std::nullopt;
  }
  std::string_view name = component;
  std::string_view extension;
  std::size_t dot = component.find('.');
  if (dot != std::string_view::npos) {
    name = component.substr(0, dot);
    extension = component.substr(dot + 1);
    // With a dot, a name over eight characters is refused, not split. A second dot is refused
    // before the extension is cut, so "A.TXT.B" fails.
    if (name.size() > kNameLength || extension.find('.') != std::string_view::npos) {
      return std::nullopt;
    }
  } else if (component.size() > kNameLength) {
    name = component.substr(0, kNameLength);
    extension = component.substr(kNameLength);
  }
  extension = extension.substr(0, kExtensionLength);
  std::string form = upper(name);
  if (!extension.empty()) {
    form += '.';
    form += upper(extension);
  }
  return form;
}

std::string PathForm::fullText() const {
  std::string text = "C:\\";
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    if (i > 0) text += '\\';
    text += canonical[i];
  }
  return text;
}

PathForm toPathForm(std::string_view path, Location location) {
  if (path.empty()) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  const RunFailure bad(FailureCode::kBadFileName, location);

  std::string_view rest = path;
  PathForm form;
  if (rest.size() >= 2 && rest[1] == ':' && isAsciiLetter(rest[0])) {
    form.drive = upper(rest.substr(0, 1))[0];
    rest.remove_prefix(2);
  }
  if (!rest.empty() && isSeparator(rest.front())) {
    form.absolute = true;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return form;  // the root or current directory itself

  for (std::string_view part : splitComponents(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." first cancels a kept component, then climbs: relative "A\..\..\B" leaves
      // parentSteps 1 and "B". At the root it is dropped.
      if (!form.written.empty()) {
        form.written.pop_back();
        form.canonical.pop_back();
      } else if (!form.absolute) {
        ++form.parentSteps;
      }
      continue;
    }
    std::optional<std::string> name = canonicalName(part);
    if (!name) throw bad;
    form.written.emplace_back(part);
    form.canonical.push_back(std::move(*name));
  }
  // Measured after ".." is resolved, so cancelled components cost nothing; "C:\" takes 3 of the
  // 129.
  if (form.fullText().size() > kMaxPathForm) throw bad;
  return form;
}

}  // namespace ranklist::platform
