#include "app/banner.h"

#include "app/run.h"

namespace ranklist::app {

static_assert(kBannerLine1.size() == 54 && kBannerLine2.size() == 47);

void showBanner(Run& run) {
  using namespace platform;
  Screen& screen = run.screen;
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
