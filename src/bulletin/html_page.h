#pragma once
// The bulletin as a web page: the colour bulletin as callers see it, in one
// self-contained HTML5 file (no script, no outside font, style sheet, image
// or address). Its text is the colour file's code page 437 text as Unicode,
// in the colours its codes select from the 16-colour text-mode palette, on
// black, 80 columns of a monospace font in one <pre> that scales with a
// narrow screen and scrolls sideways rather than wrap. Every character of
// the texts is escaped; entry texts carry blanks for their control bytes, as
// in the bulletin, and the board's title shows its control bytes as their
// code page 437 glyphs, as the sysop's terminal does.

#include <string>
#include <string_view>

#include "history/night_history.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

// Every class of the bulletin's HTML begins so: the <pre> is "ranklist", its spans
// "ranklist-f0" to "ranklist-f15" (the text colour) and "ranklist-b1" to "ranklist-b7"
// (a background), the page's history section "ranklist-history", so that a site's own
// classes never meet them.
inline constexpr std::string_view kClassPrefix = "ranklist";

// The page of the colour bulletin of `rankings` under `boardTitle`, dated
// `date` (as the bulletin shows it), in UTF-8 with LF line ends: the style
// sheet and the fragment in a page of their own. With `night` (--history), a
// section of class "ranklist-history" follows the bulletin: for each ranking its
// entries 1 to 15 with their movement (an arrow and the rank at the previous
// snapshot, or "new") and their gain in columns of their own, then with
// --period the period's greatest gains; the bulletin's own lines are unchanged.
std::string htmlPage(std::string_view boardTitle, std::string_view date,
                     const ranking::Rankings& rankings,
                     const history::NightHistory* night = nullptr);

// The bulletin alone, for a site's own template: the <pre> of the page, LF ended.
std::string htmlFragment(std::string_view boardTitle, std::string_view date,
                         const ranking::Rankings& rankings);

// The style the fragment needs (docs/ranklist.css holds the same), every rule under the
// <pre>'s class: its text never smaller than 12 px, a narrow screen scrolling it
// sideways instead.
std::string bulletinStyleSheet();

// `text` (code page 437) as UTF-8 with &, <, >, " and ' written as character
// references, fit for HTML text and attribute values alike.
std::string htmlText(std::string_view text);

}  // namespace ranklist::bulletin
