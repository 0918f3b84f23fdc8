// The path form over arbitrary path bytes. A path either fails with "Bad file
// name" ("Bad file name or number" exactly when it is empty) or gives a form
// whose components are each in the name form already (8.3, upper case, no
// refused byte), whose full text stays within kMaxPathForm, and which gives
// the same form again when its full text is brought into the form.

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/path_form.h"

namespace {

using ranklist::FailureCode;
using ranklist::RunFailure;
using ranklist::platform::PathForm;

constexpr ranklist::Location kHere{6, 1};
constexpr std::string_view kRefused = "\"+,:;<=>[]|*?\\/";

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
  PathForm form;
  try {
    form = ranklist::platform::toPathForm(path, kHere);
  } catch (const RunFailure& failure) {
    FUZZ_CHECK(failure.location() == kHere);
    FUZZ_CHECK(failure.code() ==
               (path.empty() ? FailureCode::kBadFileNameOrNumber : FailureCode::kBadFileName));
    return 0;
  }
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
