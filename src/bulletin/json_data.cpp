/*
 * Builds the JSON text by hand, piece by piece. jsonData writes the heading values, then the
 * tables through entryJson, then lets historyJson add its block inside the same object before the
 * closing brace. Texts are converted from code page 437 to UTF-8 first and quoted by jsonString
 * last, and a value that is not known becomes null through numberOrNull or nullOr. movementWord
 * and periodName also serve the web page, so both renderings agree on them.
 */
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
#include "users/user_record_layout.h"
#include "users/work_file_format.h"

namespace ranklist::bulletin {

namespace {

// The table keys, in the order of the bulletin's columns.
constexpr std::string_view kTableKeys[] = {"calls", "uploads", "downloads"};
// The loops below index the keys by table number, so a table added to Rankings without a key stops
// the build here.
static_assert(std::size(kTableKeys) == std::tuple_size_v<ranking::Rankings>);

std::string isoDate(platform::Date date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The count a count text shows: blanks around an optional minus sign and digits.
std::optional<int> countOf(std::string_view text) {
  // from_chars skips no blanks, hence the trimming by hand. It must also use up the whole text: "
  // -5" gives -5, while "12x", a text of blanks and a number too large for an int give no count.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return count;
}

// A name text as the data gives it: Unicode, control bytes as blanks, no blanks at its end.
std::string nameJson(std::string_view text) {
  // Control bytes become blanks before the trimming, so those at the end of the name are cut along
  // with the padding.
  std::string name = ranking::displayText(text);
  name.erase(name.find_last_not_of(' ') + 1);
  return jsonString(platform::cp437ToUtf8(name));
}

template <typename Number>
std::string numberOrNull(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : std::string("null");
}

std::string entryJson(int rank, const ranking::RankEntry& entry,
                      const std::optional<EntryRecord>& record) {
  // The count is read back from this shown text, while the stored count comes from the user's
  // record, so the two can differ for one entry.
  const std::string countText = ranking::displayText(entry.countText);
  // The name field whole; a sorter's own line may be shorter than the name text.
  const std::string_view line = entry.line;
  // kNameColumn counts from 1, so the field starts at kNameColumn - 1. The length test keeps
  // substr from throwing on a short line, and substr itself clips a field that the line cuts off.
  const std::string_view fullName = line.size() >= users::kNameColumn
                                        ? line.substr(users::kNameColumn - 1, users::kNameBytes)
                                        : std::string_view(entry.nameText);
  return "{\"rank\": " + std::to_string(rank) +
         ", \"id\": " + numberOrNull(record ? std::optional(record->number) : std::nullopt) +
         ", \"name\": " + nameJson(entry.nameText) + ", \"full_name\": " + nameJson(fullName) +
         ", \"count_text\": " + jsonString(platform::cp437ToUtf8(countText)) +
         ", \"count\": " + numberOrNull(countOf(countText)) + ", \"stored_count\": " +
         numberOrNull(record ? std::optional(record->stored) : std::nullopt) + "}";
}

// Both arguments are evaluated before the call, even when known is false. A caller must therefore
// not dereference an empty optional in value, which is why the calls below use a conditional or
// value_or.
std::string nullOr(bool known, const std::string& value) { return known ? value : "null"; }

// Starts with a comma and leaves the outer object open, so it fits only after an earlier member
// and before jsonData's closing brace.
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
      // An empty table closes on the same line as its opening bracket; otherwise the bracket goes
      // under the rows.
      json += shown == 0 ? "]" : "\n      ]";
    }
    json += "\n    }";
  }
  return json + "\n  }";
}

}  // namespace

std::string_view movementWord(const history::EntryMovement& movement, int rank) {
  // A smaller rank is a better one: from 7 to 3 is up, from 3 to 7 is down. An entry without a
  // previous rank is new here whether or not it was matched, so callers test matched themselves.
  if (!movement.previousRank) return "new";
  if (*movement.previousRank > rank) return "up";
  if (*movement.previousRank < rank) return "down";
  return "same";
}

std::string periodName(const history::PeriodEntry& entry) {
  // The result is still code page 437; callers convert it, through htmlText for the page and
  // cp437ToUtf8 for the data.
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

std::string rfc3339Time(const platform::LocalTime& time) {
  // The sign is written apart from the size, so hours and minutes divide a positive number: -90
  // gives 90, then -01:30. An offset of zero is written +00:00.
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[80];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02d:%02d", isoDate(time.date).c_str(),
                time.hour, time.minute, time.second, time.offsetMinutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

std::string jsonData(std::string_view boardTitle, platform::Date date,
                     const platform::LocalTime& generated, const ranking::Rankings& rankings,
                     const EntryRecords& records, const history::NightHistory* night) {
  std::string json = "{\n  \"version\": " + std::to_string(kDataVersion) +
                     ",\n  \"title\": " + jsonString(platform::cp437ToUtf8(boardTitle)) +
                     ",\n  \"date\": " + jsonString(dateText(date)) +
                     ",\n  \"date_iso\": " + jsonString(isoDate(date)) +
                     ",\n  \"generated\": " + jsonString(rfc3339Time(generated));
  for (std::size_t table = 0; table < rankings.size(); ++table) {
    json += ",\n  \"" + std::string(kTableKeys[table]) + "\": [";
    for (int k = 0; k < kPrintedRows; ++k) {
      // Rankings and records are indexed alike, by table and row, which is what ties an entry to
      // its record.
      json +=
          (k == 0 ? "\n    " : ",\n    ") + entryJson(k + 1, rankings[table][k], records[table][k]);
    }
    json += "\n  ]";
  }
  if (night) json += historyJson(*night);
  return json + "\n}\n";
}

}  // namespace ranklist::bulletin
