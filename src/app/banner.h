#pragma once
// The banner shown while the program works.

#include <string_view>

#include "platform/screen.h"
#include "runtime/version.h"

namespace ranklist::app {

inline constexpr std::string_view kBannerLine1 =
    "ranklist 1.0 - Top User Bulletin maker for BBS sysops.";  // 54 characters
inline constexpr std::string_view kBannerLine2 =
    "For help type: man ranklist, or ranklist --help";  // 47 characters
static_assert(kBannerLine1.starts_with(kReleaseName), "the banner names the release");
inline constexpr std::string_view kWorkingLine = "Working, Please wait...";

// Clears the screen and shows the two banner lines (rows 1 and 3) and the
// working line (row 5), leaving the colours at 15 on 0 and the cursor on row 6.
void showBanner(platform::Screen& screen);

}  // namespace ranklist::app
