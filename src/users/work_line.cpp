#include "users/work_line.h"

#include <cstddef>
#include <string_view>

#include "users/count_text.h"
#include "users/work_file_format.h"

namespace ranklist::users {

namespace {

constexpr char kCarriageReturn = 13;

// The column counter after `bytes` were written starting at `column`.
std::size_t advance(std::size_t column, std::string_view bytes) {
  for (char c : bytes) {
    if (c == kCarriageReturn) {
      column = 0;
    } else if (static_cast<unsigned char>(c) >= 32) {
      ++column;
    }
  }
  return column;
}

// Blanks up to the start of the next print zone; returns the new counter.
std::size_t padToZone(std::string& out, std::size_t column) {
  const std::size_t blanks = kPrintZone - column % kPrintZone;
  out.append(blanks, ' ');
  return column + blanks;
}

}  // namespace

void appendWorkLine(std::string& out, const UserRecord& record) {
  // The count texts never hold a byte below 32, so they advance by length.
  std::size_t column = 0;
  appendCountText(out, record.callCount(), kCallsTextWidth);
  column = padToZone(out, column + kCallsTextWidth);
  appendCountText(out, record.uploadCount(), kTransfersTextWidth);
  column = padToZone(out, column + kTransfersTextWidth);
  appendCountText(out, record.downloadCount(), kTransfersTextWidth);
  column = padToZone(out, column + kTransfersTextWidth);
  out.append(record.userName());
  padToZone(out, advance(column, record.userName()));
  out.append(record.extraText());
  out.append("\r\n");
}

}  // namespace ranklist::users
