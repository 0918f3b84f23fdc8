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

void appendCallerText(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  putCallerText(out.data() + at, text);
}

// The column counter after `bytes` (with no byte that breaks a line) were written
// starting at `column`.
std::size_t advance(std::size_t column, std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 32) ++column;
  }
  return column;
}

// Blanks up to the start of the next print zone; returns the new counter.
std::size_t padToZone(std::string& out, std::size_t column) {
  const std::size_t blanks = kPrintZone - column % kPrintZone;
  out.append(blanks, ' ');
  return column + blanks;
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
void appendFixedLine(std::string& out, const UserRecord& record) {
  const std::size_t at = out.size();
  out.resize(at + kWorkLineLength, ' ');
  char* const line = out.data() + at;
  putCountText(line + kCallsColumn - 1, record.callCount(), kCallsTextWidth);
  putCountText(line + kUploadsColumn - 1, record.uploadCount(), kTransfersTextWidth);
  putCountText(line + kDownloadsColumn - 1, record.downloadCount(), kTransfersTextWidth);
  putCallerText(line + kNameColumn - 1, record.userName());
  putCallerText(line + kExtraColumn - 1, record.extraText());
  line[kWorkLineLength - 2] = kCarriageReturn;
  line[kWorkLineLength - 1] = '\n';
}

}  // namespace

void appendWorkLine(std::string& out, const UserRecord& record) {
  // The common case, built straight into its fixed layout (the rule gives the same bytes).
  if (allPrintable(record.userName())) {
    appendFixedLine(out, record);
    return;
  }
  // The count texts never hold a byte below 32, so they advance by length.
  std::size_t column = 0;
  appendCountText(out, record.callCount(), kCallsTextWidth);
  column = padToZone(out, column + kCallsTextWidth);
  appendCountText(out, record.uploadCount(), kTransfersTextWidth);
  column = padToZone(out, column + kTransfersTextWidth);
  appendCountText(out, record.downloadCount(), kTransfersTextWidth);
  column = padToZone(out, column + kTransfersTextWidth);
  const std::size_t nameAt = out.size();
  appendCallerText(out, record.userName());
  padToZone(out, advance(column, std::string_view(out).substr(nameAt)));
  appendCallerText(out, record.extraText());
  out.append("\r\n");
}

}  // namespace ranklist::users
