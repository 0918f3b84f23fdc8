/*
 * Replaces control bytes one for one, so a text keeps its length and its columns stay aligned.
 */
#include "ranking/ranking_table.h"

namespace ranklist::ranking {

std::string displayText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, bytes from 128 up would compare as negative and be blanked too.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return shown;
}

std::string displayText(const RankEntry& entry) {
  return displayText(entry.nameText) + displayText(entry.countText);
}

}  // namespace ranklist::ranking
