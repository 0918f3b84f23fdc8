#pragma once
// The bulletin as data for scripts: one JSON object in UTF-8 (no byte-order
// mark, LF line ends) holding what the bulletin prints, in its order, described
// for validators by docs/ranklist.schema.json:
//
//   "version"    the format's version, 2; a change of a key's meaning gets the next
//   "title"      the board's title as Unicode (its control bytes as their
//                code page 437 glyphs, as on the sysop's terminal)
//   "date"       the date as the bulletin shows it, "MM-DD-YYYY"
//   "date_iso"   the same date as "YYYY-MM-DD"
//   "generated"  when the data was made, local time with its offset from UTC,
//                "YYYY-MM-DDThh:mm:ss+hh:mm" (RFC 3339)
//   "calls", "uploads", "downloads"
//                the three tables, entries 1 to 15 each, every entry
//                {"rank", "id", "name", "full_name", "count_text", "count",
//                "stored_count"}:
//     "rank"        1 to 15
//     "id"          the user's record number in the user file, from 1, or null
//                   where no record gives the entry's work line (EntryRecords)
//     "name"        the name text as Unicode, its control bytes as blanks (as
//                   the bulletin shows them) and the blanks that pad it to its
//                   column cut from its end; blanks in front are kept
//     "full_name"   the same for the whole 31-byte name field
//     "count_text"  the count text as the bulletin shows it, blanks included
//     "count"       that text read as a whole number (a stored count above
//                   32767 reads as negative, as in the text), or null where the
//                   text is no number (a sorter that added a line of its own)
//     "stored_count" the count as the user file stores it, 0 to 65535, or null
//                   with "id"
//
// With --history, one more object, "history", after the tables:
//   "previous_date_iso"  the date of the previous snapshot, or null on the
//                        history's first night
//   "calls", "uploads", "downloads"
//                the movement of the same entries 1 to 15, each
//                {"rank", "movement", "previous_rank", "gain"}:
//     "movement"       "new" (no such user at the previous snapshot), "up",
//                      "down" or "same"; null where the entry is no user of
//                      the user file (a sorter's own line)
//     "previous_rank"  the entry's rank in the same table at the previous
//                      snapshot, or null
//     "gain"           the count gained since (a new user: all of it), or null
//   "period"     with --period: {"days", "since_iso", "calls", "uploads",
//                "downloads"}: "since_iso" the date of the snapshot the gains
//                are counted from (null: none, so every count is a gain), each
//                table up to 15 entries {"rank", "name", "gain"}, the greatest
//                gains first, equal gains in record order

#include <string>
#include <string_view>

#include "bulletin/entry_records.h"
#include "history/night_history.h"
#include "platform/clock.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

inline constexpr int kDataVersion = 2;

// The data of the bulletin of `rankings` under `boardTitle` on `date`, made at `generated`,
// each entry with its record from `records`, with the history block where `night` is given.
std::string jsonData(std::string_view boardTitle, platform::Date date,
                     const platform::LocalTime& generated, const ranking::Rankings& rankings,
                     const EntryRecords& records, const history::NightHistory* night = nullptr);

// `time` as RFC 3339 gives a local time: "2026-12-23T04:15:00+01:00".
std::string rfc3339Time(const platform::LocalTime& time);

// A movement's word: "new", "up", "down" or "same" (rank `rank` now).
std::string_view movementWord(const history::EntryMovement& movement, int rank);

// A period entry's name as the bulletin would show it: its first twenty bytes,
// control bytes as blanks.
std::string periodName(const history::PeriodEntry& entry);

// `text` (UTF-8) as a JSON string, quotes included: quote, backslash and every
// character below U+0020 escaped.
std::string jsonString(std::string_view text);

}  // namespace ranklist::bulletin
