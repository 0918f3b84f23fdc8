/*
 * Turns the colour bulletin into HTML by replaying its ANSI colour codes. colourBulletin gives
 * lines made of code and text pieces; a Pen takes in each code, lineHtml groups the text that
 * follows into spans of one class, and bulletinStyleSheet gives those classes their colours by the
 * same palette numbers. htmlFragment wraps the spans in the pre element, and htmlPage adds the
 * head, the style and, where a night is given, the movement and period tables. Names and titles
 * stay in code page 437 until htmlText converts and escapes them, so each must pass through it
 * exactly once.
 */
#include "bulletin/html_page.h"

#include <array>
#include <cstdio>
#include <vector>

#include "bulletin/bulletin_texts.h"
#include "bulletin/json_data.h"
#include "platform/cp437.h"

namespace ranklist::bulletin {

namespace {

// The 16 text-mode colours, by their number (0 black ... 15 bright white).
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The text-mode number of each ANSI colour (red is 1 in ANSI, 4 in text mode).
constexpr int kTextModeOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colours a terminal draws text in after the codes so far. Bold draws the
// foreground bright, as a text-mode terminal shows it.
struct Pen {
  // These defaults are also what a reset returns to: light grey on black, not bold.
  int foreground = 7;  // ANSI 0-7
  int background = 0;
  bool bold = false;
  // Bold adds 8 after the mapping, which reaches the bright half of the palette: bold red is ANSI
  // 1, mapped to 4, shown as 12.
  int shownForeground() const { return kTextModeOf[foreground] + (bold ? 8 : 0); }
  int shownBackground() const { return kTextModeOf[background]; }
};

// Applies one select-graphic-rendition sequence (ESC [ n;n... m); any other
// code changes nothing.
void applyCode(std::string_view code, Pen& pen) {
  // The shortest sequence taken is ESC [ m, whose parameter list is empty.
  if (code.size() < 3 || code.substr(0, 2) != "\x1b[" || code.back() != 'm') return;
  const std::string_view list = code.substr(2, code.size() - 3);
  std::size_t start = 0;
  // The test is <= so that an empty list, or one ending in a semicolon, still yields a last empty
  // parameter. That one reads as 0 and resets the pen.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    int n = 0;
    for (char c : list.substr(start, end - start)) {
      // The bound on n stops a long run of digits before it can overflow an int. Parameters ahead
      // of the bad one have already taken effect.
      if (c < '0' || c > '9' || n > 1000) return;
      n = n * 10 + (c - '0');
    }
    // Parameters act from left to right, so 0;1;31 clears the pen first and then leaves it bold
    // red.
    if (n == 0) pen = Pen{};
    if (n == 1) pen.bold = true;
    if (n == 22) pen.bold = false;
    if (n >= 30 && n <= 37) pen.foreground = n - 30;
    if (n == 39) pen.foreground = 7;
    if (n >= 40 && n <= 47) pen.background = n - 40;
    if (n == 49) pen.background = 0;
    start = end + 1;
  }
}

std::string spanClass(const Pen& pen) {
  std::string name = std::string(kClassPrefix) + "-f" + std::to_string(pen.shownForeground());
  // Black gets no class of its own, since the pre element is already black.
  if (pen.shownBackground() != 0) {
    name += " " + std::string(kClassPrefix) + "-b" + std::to_string(pen.shownBackground());
  }
  return name;
}

// One line of the colour file as HTML: each run of text in one colour a span.
std::string lineHtml(const ColourLine& line, Pen& pen) {
  std::string html;
  std::string open;  // the class of the span being filled
  std::string text;
  auto endSpan = [&] {
    if (!text.empty()) html += "<span class=\"" + open + "\">" + htmlText(text) + "</span>";
    text.clear();
  };
  for (const ColourPiece& piece : line) {
    // The code is applied before the test for empty text: a piece may hold a code alone, and it
    // still colours the pieces after it.
    applyCode(piece.code, pen);
    if (piece.text.empty()) continue;
    const std::string name = spanClass(pen);
    // Neighbouring pieces that look alike share one span, even with a code between them. endSpan
    // has to run before open takes the new name, because it writes the finished text under the old
    // one.
    if (name != open) endSpan();
    open = name;
    text += piece.text;
  }
  endSpan();
  return html;
}

// The lines of the colour bulletin as the spans of a <pre>, without the <pre> itself.
std::string preContent(std::string_view boardTitle, std::string_view date,
                       const ranking::Rankings& rankings) {
  std::string html;
  // One pen serves the whole bulletin, so a colour left on at the end of a line carries into the
  // next, as on a terminal.
  Pen pen;
  const std::vector<ColourLine> lines = colourBulletin(boardTitle, date, rankings);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line end goes between lines only, and outside the spans, which lineHtml closes at the
    // end of each line.
    if (i > 0) html += "\n";
    html += lineHtml(lines[i], pen);
  }
  return html;
}

// The style of the history's tables, under their section's class as the bulletin's is.
std::string historyStyleSheet() {
  const std::string section = "." + std::string(kClassPrefix) + "-history";
  return section + "{font-family:sans-serif;padding:1ch}\n" + section +
         " table{display:inline-table;border-collapse:collapse;margin:0 2ch 2ch 0;"
         "vertical-align:top}\n" +
         section + " td," + section + " th{padding:0 1ch;text-align:left}\n";
}

// Indexed by table number for both the rankings and the period tables, so the order must follow
// theirs, with a title for each.
constexpr std::string_view kTableTitles[] = {"Callers", "Uploaders", "Downloaders"};

std::string isoText(platform::Date date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The movement cell: an arrow and the previous rank, "=" and it, or "new".
std::string movementCell(const history::EntryMovement& movement, int rank) {
  // An unmatched entry must leave here: movementWord would call it new as well, having no previous
  // rank to go by. Past the test for new, previousRank is known to be set. An entry now 3rd and
  // before 7th gives the up arrow and 7.
  if (!movement.matched) return "";
  const std::string_view word = movementWord(movement, rank);
  if (word == "new") return "new";
  const std::string arrow = word == "up" ? "\u25b2" : word == "down" ? "\u25bc" : "=";
  return arrow + " " + std::to_string(*movement.previousRank);
}

std::string sinceText(const std::optional<platform::Date>& date) {
  return date ? isoText(*date) : std::string("the first night");
}

std::string movementTables(const ranking::Rankings& rankings, const history::NightHistory& night) {
  std::string html = "<section class=\"" + std::string(kClassPrefix) + "-history\">\n<h2>Since " +
                     sinceText(night.previousDate) + "</h2>\n";
  for (std::size_t t = 0; t < rankings.size(); ++t) {
    html += "<table>\n<caption>" + std::string(kTableTitles[t]) +
            "</caption>\n<tr><th>#</th><th>Name</th><th>Last time</th><th>Gain</th></tr>\n";
    for (int k = 0; k < kPrintedRows; ++k) {
      const history::EntryMovement& m = night.movement[t][k];
      std::string name = ranking::displayText(rankings[t][k].nameText);
      // For a name of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole
      // name is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      html += "<tr><td>" + std::to_string(k + 1) + "</td><td>" + htmlText(name) + "</td><td>" +
              movementCell(m, k + 1) + "</td><td>" +
              (m.matched ? "+" + std::to_string(m.gain) : std::string()) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  if (night.period) {
    const history::PeriodRankings& period = *night.period;
    html += "<h2>The last " + std::to_string(period.days) + (period.days == 1 ? " day" : " days") +
            " (since " + sinceText(period.since) + ")</h2>\n";
    for (std::size_t t = 0; t < period.tables.size(); ++t) {
      html += "<table>\n<caption>" + std::string(kTableTitles[t]) +
              "</caption>\n<tr><th>#</th><th>Name</th><th>Gain</th></tr>\n";
      const auto& entries = period.tables[t];
      // A period table may hold fewer entries than the printed rows, or more; both bounds are
      // needed.
      for (std::size_t k = 0; k < entries.size() && k < kPrintedRows; ++k) {
        html += "<tr><td>" + std::to_string(k + 1) + "</td><td>" +
                htmlText(periodName(entries[k])) + "</td><td>+" + std::to_string(entries[k].gain) +
                "</td></tr>\n";
      }
      html += "</table>\n";
    }
  }
  return html + "</section>\n";
}

}  // namespace

std::string bulletinStyleSheet() {
  // The unset rule and the block rule after it match the pre element with equal weight, so their
  // order decides and the block must come second. The colour rules use two classes, which
  // outweighs the unset rule on the spans.
  const std::string block = "pre." + std::string(kClassPrefix);
  const std::string inside = "." + std::string(kClassPrefix) + " .";
  // The block and its spans first unset whatever the page around them gives a <pre> or a
  // <span>, then take their own: the page's style stays out, and this stays in.
  std::string css =
      block + "," + block + " *{all:unset}\n" + block +
      "{display:block;margin:0;padding:1ch;background:#000;color:#aaa;"
      "font-family:\"DejaVu Sans Mono\",Menlo,Consolas,monospace;"
      "font-size:clamp(12px,1.9vw,16px);line-height:1;white-space:pre;overflow-x:auto}\n";
  // Text can take all 16 colours, but backgrounds only the first 8, because bold brightens the
  // foreground alone.
  for (std::size_t n = 0; n < kPalette.size(); ++n) {
    const std::string number = std::to_string(n);
    css += inside + std::string(kClassPrefix) + "-f" + number + "{color:" +
           std::string(kPalette[n]) + "}";
    css += n < 8 ? inside + std::string(kClassPrefix) + "-b" + number + "{background:" +
                       std::string(kPalette[n]) + "}\n"
                 : "\n";
  }
  return css;
}

std::string htmlFragment(std::string_view boardTitle, std::string_view date,
                         const ranking::Rankings& rankings) {
  return "<pre class=\"" + std::string(kClassPrefix) + "\">" +
         preContent(boardTitle, date, rankings) + "</pre>\n";
}

std::string htmlText(std::string_view text) {
  std::string html;
  // Escaping byte by byte after the conversion is sound because every byte of a multi-byte UTF-8
  // character is 0x80 or above and so matches none of the cases.
  for (char c : platform::cp437ToUtf8(text)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string htmlPage(std::string_view boardTitle, std::string_view date,
                     const ranking::Rankings& rankings, const history::NightHistory* night) {
  // The title is escaped here and goes into the head as it stands; the fragment gets the raw title
  // and escapes it itself.
  const std::string name =
      boardTitle.empty() ? "Top User Bulletin" : htmlText(boardTitle) + " Top User Bulletin";
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      name + "</title>\n<style>\nhtml,body{margin:0;background:#000;color:#aaa}\n" +
      bulletinStyleSheet() + (night ? historyStyleSheet() : std::string()) +
      "</style>\n</head>\n<body>\n" + htmlFragment(boardTitle, date, rankings);
  if (night) page += movementTables(rankings, *night);
  return page + "</body>\n</html>\n";
}

}  // namespace ranklist::bulletin
