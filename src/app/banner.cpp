/*
 * Paints the start screen from the banner constants, setting the colours ahead of each group of
 * lines because a colour change acts on later writes.
 */
#include "app/banner.h"

namespace ranklist::app {

static_assert(kBannerLine1.size() == 54 && kBannerLine2.size() == 47);

void showBanner(platform::Screen& screen) {
  using namespace platform;
  screen.clear();
  screen.setColours(kYellow, kBlue);
  screen.writeLine(kBannerLine1);
  screen.writeLine("");
  screen.setColours(kLightGreen, kBlue);
  screen.writeLine(kBannerLine2);
  screen.setColours(kBrightWhite, kBlack);
  screen.writeLine("");
  screen.writeLine(kWorkingLine);
}

}  // namespace ranklist::app
