#include "app/banner.h"

#include "app/run.h"

namespace ranklist::app {

namespace {
constexpr int kYellow = 14;
constexpr int kLightGreen = 10;
constexpr int kBrightWhite = 15;
constexpr int kBlue = 1;
constexpr int kBlack = 0;
}  // namespace

static_assert(kBannerLine1.size() == 54 && kBannerLine2.size() == 47);

void showBanner(Run& run) {
  platform::Screen& screen = run.screen;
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
