#pragma once
// The bulletin as data for scripts: one JSON object in UTF-8 (no byte-order
// mark, LF line ends) holding what the bulletin prints, in its order:
//
//   "title"      the board's title as Unicode (its control bytes as their
//                code page 437 glyphs, as on the sysop's terminal)
//   "date"       the date as the bulletin shows it, "MM-DD-YYYY"
//   "date_iso"   the same date as "YYYY-MM-DD"
//   "calls", "uploads", "downloads"
//                the three tables, entries 1 to 15 each, every entry
//                {"rank", "name", "count_text", "count"}:
//     "rank"        1 to 15
//     "name"        the name text as Unicode, its control bytes as blanks (as
//                   the bulletin shows them) and the blanks that pad it to its
//                   column cut from its end; blanks in front are kept
//     "count_text"  the count text as the bulletin shows it, blanks included
//     "count"       that text read as a whole number (a stored count above
//                   32767 reads as negative, as in the text), or null where the
//                   text is no number (a sorter that added a line of its own)

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

// The data of the bulletin of `rankings` under `boardTitle` on `date`.
std::string jsonData(std::string_view boardTitle, platform::Date date,
                     const ranking::Rankings& rankings);

// `text` (UTF-8) as a JSON string, quotes included: quote, backslash and every
// character below U+0020 escaped.
std::string jsonString(std::string_view text);

}  // namespace ranklist::bulletin
