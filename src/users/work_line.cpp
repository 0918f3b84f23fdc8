#include "users/work_line.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "users/count_text.h"
#include "users/work_file_format.h"

namespace ranklist::users {

namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFileMark = 26;

// The bytes of a caller's text that would end or split a line of the work file.
constexpr bool breaksLine(char c) {
  return c == kLineFeed || c == kCarriageReturn || c == kEndOfFileMark;
}

// The lowest byte of `text` (255 for none): one pass the compiler vectorises.
unsigned char lowestByte(std::string_view text) {
  unsigned char lowest = 255;
  for (char c : text) lowest = std::min(lowest, static_cast<unsigned char>(c));
  return lowest;
}

// Puts a caller's text at `at`, the bytes that would break its line as blanks. Most texts
// hold no byte below 32 and are copied as they are.
void putCallerText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  if (lowestByte(text) >= 32) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (breaksLine(at[i])) at[i] = ' ';
  }
}

// The column counter after `bytes` (with no byte that breaks a line) were written
// starting at `column`.
std::size_t advance(std::size_t column, std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 32) ++column;
  }
  return column;
}

// Blanks at `at` up to the start of the next print zone, the counter moved on with them;
// returns their end.
char* padToZone(char* at, std::size_t& column) {
  const std::size_t blanks = kPrintZone - column % kPrintZone;
  std::memset(at, ' ', blanks);
  column += blanks;
  return at + blanks;
}

// Whether every byte of `text`, as written, advances the column counter by one.
bool allPrintable(std::string_view text) {
  if (lowestByte(text) >= 32) return true;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 32 || breaksLine(c); });
}

static_assert(kExtraColumn - 1 + kExtraBytes + 2 == kWorkLineLength &&
              kNameColumn - 1 + kNameBytes <= kExtraColumn - 1);

// The line of a record whose name holds no byte below 32 as written: every item at its
// fixed column.
char* putFixedLine(char* line, const UserRecord& record) {
  std::memset(line, ' ', kWorkLineLength);
  putCountText(line + kCallsColumn - 1, record.callCount(), kCallsTextWidth);
  putCountText(line + kUploadsColumn - 1, record.uploadCount(), kTransfersTextWidth);
  putCountText(line + kDownloadsColumn - 1, record.downloadCount(), kTransfersTextWidth);
  putCallerText(line + kNameColumn - 1, record.userName());
  putCallerText(line + kExtraColumn - 1, record.extraText());
  line[kWorkLineLength - 2] = kCarriageReturn;
  line[kWorkLineLength - 1] = '\n';
  return line + kWorkLineLength;
}

// The line by the rule, item by item. The count texts never hold a byte below 32, so they
// advance by length.
char* putRuleLine(char* at, const UserRecord& record) {
  std::size_t column = kCallsTextWidth;
  putCountText(at, record.callCount(), kCallsTextWidth);
  at = padToZone(at + kCallsTextWidth, column);
  putCountText(at, record.uploadCount(), kTransfersTextWidth);
  column += kTransfersTextWidth;
  at = padToZone(at + kTransfersTextWidth, column);
  putCountText(at, record.downloadCount(), kTransfersTextWidth);
  column += kTransfersTextWidth;
  at = padToZone(at + kTransfersTextWidth, column);
  const std::string_view name = record.userName();
  putCallerText(at, name);
  column = advance(column, std::string_view(at, name.size()));
  at = padToZone(at + name.size(), column);
  const std::string_view extra = record.extraText();
  putCallerText(at, extra);
  at += extra.size();
  *at++ = kCarriageReturn;
  *at++ = '\n';
  return at;
}

// The counts and their blanks fill the 42 columns before the name; at most a whole zone of
// blanks follows it.
static_assert(kNameColumn - 1 + kNameBytes + kPrintZone + kExtraBytes + 2 == kWorkLineMost);

}  // namespace

char* putWorkLine(char* at, const UserRecord& record) {
  // The common case, built straight into its fixed layout (the rule gives the same bytes).
  if (allPrintable(record.userName())) return putFixedLine(at, record);
  return putRuleLine(at, record);
}

void appendWorkLine(std::string& out, const UserRecord& record) {
  const std::size_t at = out.size();
  out.resize(at + kWorkLineMost);
  char* const start = out.data() + at;
  out.resize(at + static_cast<std::size_t>(putWorkLine(start, record) - start));
}

}  // namespace ranklist::users
