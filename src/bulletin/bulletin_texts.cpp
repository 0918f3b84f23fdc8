#include "bulletin/bulletin_texts.h"

#include <cstdio>

namespace ranklist::bulletin {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kHorizontal = '\xC4';
constexpr char kDownTee = '\xC2';
constexpr char kUpTee = '\xC1';

static_assert(kHeaderLine.size() == 78);
static_assert(kCreditLine.size() == 78);
static_assert(kScreenTitleLead.size() == 16);

}  // namespace

ColourCodes makeColourCodes() {
  return ColourCodes{kEscape + std::string("[34;40m"), kEscape + std::string("[37;40m"),
                     kEscape + std::string("[32;40m")};
}

std::string topRule() {
  return std::string(25, kHorizontal) + kDownTee + std::string(26, kHorizontal) + kDownTee +
         std::string(25, kHorizontal);
}

std::string bottomRule() {
  return std::string(25, kHorizontal) + kUpTee + std::string(26, kHorizontal) + kUpTee +
         std::string(26, kHorizontal);
}

std::string dateText(platform::Date date) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

std::string plainTitle(std::string_view boardTitle, std::string_view date) {
  return std::string(16, ' ') + std::string(boardTitle) + " Top User Bulletin  (" +
         std::string(date) + ")";
}

std::string colourTitle(std::string_view boardTitle, std::string_view date) {
  return std::string(kTitleCode) + std::string(19, ' ') + std::string(boardTitle) +
         " Top User Bulletin (" + std::string(date) + ")";
}

std::string plainRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                     const ranking::RankEntry& downloader) {
  return ranking::displayText(caller) + std::string(kColumnBar) + ranking::displayText(uploader) +
         std::string(kColumnBar) + ranking::displayText(downloader);
}

std::string colourRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                      const ranking::RankEntry& downloader, const ColourCodes& codes) {
  const std::string bar = codes.blue + std::string(kColumnBar);
  return codes.white + ranking::displayText(caller) + bar + codes.white +
         ranking::displayText(uploader) + bar + codes.white + ranking::displayText(downloader);
}

}  // namespace ranklist::bulletin
