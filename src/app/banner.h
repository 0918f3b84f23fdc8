#pragma once
// The banner shown while the program works.

#include <string_view>

#include "platform/screen.h"

namespace ranklist::app {

inline constexpr std::string_view kBannerLine1 =
    "RANKLIST 1.0 - Top User Bulletin Generator by its team";  // 54 characters
inline constexpr std::string_view kBannerLine2 =
    "Home: the ranklist project. Contact: its issues";  // 47 characters
inline constexpr std::string_view kWorkingLine = "Working, Please wait...";

// Clears the screen and shows the two banner lines (rows 1 and 3) and the
// working line (row 5), leaving the colours at 15 on 0 and the cursor on row 6.
void showBanner(platform::Screen& screen);

}  // namespace ranklist::app
