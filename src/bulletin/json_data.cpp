#include "bulletin/json_data.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <tuple>

#include "bulletin/bulletin_texts.h"
#include "platform/cp437.h"
#include "ranking/sort_pass.h"

namespace ranklist::bulletin {

namespace {

// The table keys, in the order of the bulletin's columns.
constexpr std::string_view kTableKeys[] = {"calls", "uploads", "downloads"};
static_assert(std::size(kTableKeys) == std::tuple_size_v<ranking::Rankings>);

std::string isoDate(platform::Date date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The count a count text shows: blanks around an optional minus sign and digits.
std::optional<int> countOf(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return count;
}

std::string entryJson(int rank, const ranking::RankEntry& entry) {
  std::string name = ranking::displayText(entry.nameText);
  name.erase(name.find_last_not_of(' ') + 1);
  const std::string countText = ranking::displayText(entry.countText);
  const std::optional<int> count = countOf(countText);
  return "{\"rank\": " + std::to_string(rank) +
         ", \"name\": " + jsonString(platform::cp437ToUtf8(name)) +
         ", \"count_text\": " + jsonString(platform::cp437ToUtf8(countText)) +
         ", \"count\": " + (count ? std::to_string(*count) : std::string("null")) + "}";
}

std::string nullOr(bool known, const std::string& value) { return known ? value : "null"; }

std::string historyJson(const history::NightHistory& night) {
  std::string json = ",\n  \"history\": {\n    \"previous_date_iso\": " +
                     nullOr(night.previousDate.has_value(),
                            night.previousDate ? jsonString(isoDate(*night.previousDate)) : "");
  for (std::size_t table = 0; table < night.movement.size(); ++table) {
    json += ",\n    \"" + std::string(kTableKeys[table]) + "\": [";
    for (int k = 0; k < kPrintedRows; ++k) {
      const history::EntryMovement& m = night.movement[table][k];
      json += (k == 0 ? "\n      " : ",\n      ");
      json += "{\"rank\": " + std::to_string(k + 1) +
              ", \"movement\": " + nullOr(m.matched, jsonString(movementWord(m, k + 1))) +
              ", \"previous_rank\": " +
              nullOr(m.previousRank.has_value(), std::to_string(m.previousRank.value_or(0))) +
              ", \"gain\": " + nullOr(m.matched, std::to_string(m.gain)) + "}";
    }
    json += "\n    ]";
  }
  if (night.period) {
    const history::PeriodRankings& period = *night.period;
    json +=
        ",\n    \"period\": {\n      \"days\": " + std::to_string(period.days) +
        ",\n      \"since_iso\": " +
        nullOr(period.since.has_value(), period.since ? jsonString(isoDate(*period.since)) : "");
    for (std::size_t table = 0; table < period.tables.size(); ++table) {
      json += ",\n      \"" + std::string(kTableKeys[table]) + "\": [";
      const auto& entries = period.tables[table];
      const std::size_t shown = std::min<std::size_t>(entries.size(), kPrintedRows);
      for (std::size_t k = 0; k < shown; ++k) {
        json += (k == 0 ? "\n        " : ",\n        ");
        json += "{\"rank\": " + std::to_string(k + 1) +
                ", \"name\": " + jsonString(platform::cp437ToUtf8(periodName(entries[k]))) +
                ", \"gain\": " + std::to_string(entries[k].gain) + "}";
      }
      json += shown == 0 ? "]" : "\n      ]";
    }
    json += "\n    }";
  }
  return json + "\n  }";
}

}  // namespace

std::string_view movementWord(const history::EntryMovement& movement, int rank) {
  if (!movement.previousRank) return "new";
  if (*movement.previousRank > rank) return "up";
  if (*movement.previousRank < rank) return "down";
  return "same";
}

std::string periodName(const history::PeriodEntry& entry) {
  std::string name =
      ranking::displayText(std::string_view(entry.user.name.data(), ranking::kNameTextLength));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string jsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string jsonData(std::string_view boardTitle, platform::Date date,
                     const ranking::Rankings& rankings, const history::NightHistory* night) {
  std::string json = "{\n  \"title\": " + jsonString(platform::cp437ToUtf8(boardTitle)) +
                     ",\n  \"date\": " + jsonString(dateText(date)) +
                     ",\n  \"date_iso\": " + jsonString(isoDate(date));
  for (std::size_t table = 0; table < rankings.size(); ++table) {
    json += ",\n  \"" + std::string(kTableKeys[table]) + "\": [";
    for (int k = 0; k < kPrintedRows; ++k) {
      json += (k == 0 ? "\n    " : ",\n    ") + entryJson(k + 1, rankings[table][k]);
    }
    json += "\n  ]";
  }
  if (night) json += historyJson(*night);
  return json + "\n}\n";
}

}  // namespace ranklist::bulletin
