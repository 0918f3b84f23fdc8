// The user file scan over arbitrary user-file bytes and an arbitrary
// excludedName, through the real file table in a scratch folder on tmpfs.
// The work file must hold one line per qualifying record, in order (the
// qualifying tests restated here), each line the fixed layout: calls text in
// columns 1-5, uploads in 15-20, downloads in 29-34 (right-justified, the
// rest blanks), the 31 name bytes in 43-73, blanks to the next print zone by
// the column-counter rule, the 24 extra bytes and CR LF. The name and extra
// bytes are unchanged but for 10, 13 and 26, written as blanks, so no line
// holds a line feed, a carriage return or a byte 26 before its own CR LF.
//
// Input: [length of excludedName] [excludedName] [user file bytes...].

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "users/user_scan.h"

namespace {

using ranklist::RunFailure;

constexpr std::size_t kRecord = 128;
constexpr std::size_t kName = 31;
std::string scratch;

void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FUZZ_UNTRACED int countAt(std::string_view record, std::size_t offset) {
  const int value = static_cast<unsigned char>(record[offset]) |
                    static_cast<unsigned char>(record[offset + 1]) << 8;
  return value >= 32768 ? value - 65536 : value;
}

// Four blanks, then a blank or minus and the digits; the last `width` kept.
FUZZ_UNTRACED std::string countText(int count, std::size_t width) {
  std::string text = "    ";
  text += count < 0 ? '-' : ' ';
  text += std::to_string(count < 0 ? -count : count);
  return text.substr(text.size() - width);
}

FUZZ_UNTRACED bool qualifying(std::string_view name, std::string_view excluded) {
  bool holdsExcluded = false;
  for (std::size_t at = 0; at + excluded.size() <= name.size() && !holdsExcluded; ++at) {
    holdsExcluded = name.compare(at, excluded.size(), excluded) == 0;
  }
  return !holdsExcluded && name.substr(0, 4) != "    " && name.substr(0, 3) != "NEW";
}

// A caller's text as the work line holds it: 10, 13 and 26 as blanks.
FUZZ_UNTRACED std::string callerText(std::string_view text) {
  std::string written(text);
  for (char& c : written) {
    if (c == '\n' || c == '\r' || c == '\x1a') c = ' ';
  }
  return written;
}

// Blanks after the name as written: to the next multiple of 14 of a counter
// that starts at 42 and counts bytes of 32 and above.
FUZZ_UNTRACED std::size_t blanksAfterName(std::string_view name) {
  std::size_t column = 42;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 32) ++column;
  }
  return 14 - column % 14;
}

FUZZ_UNTRACED std::string expectedLine(std::string_view record) {
  const std::string name = callerText(record.substr(0, kName));
  std::string line = countText(countAt(record, 48), 5) + std::string(9, ' ');
  line += countText(countAt(record, 124), 6) + std::string(8, ' ');
  line += countText(countAt(record, 122), 6) + std::string(8, ' ');
  FUZZ_CHECK(line.size() == 42);
  line += name;
  line += std::string(blanksAfterName(name), ' ');
  line += callerText(record.substr(62, 24));
  return line + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  pattern += "/ranklist-fuzz.XXXXXX";
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  scratch = pattern;
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ranklist::fuzz::InputReader input(data, size);
  const std::string_view excluded = input.bytes(input.byte());
  const std::string_view users = input.rest();
  {
    std::ofstream out(scratch + "/USERS.DAT", std::ios::binary | std::ios::trunc);
    out.write(users.data(), static_cast<std::streamsize>(users.size()));
    FUZZ_CHECK(out.good());
  }

  ranklist::platform::FileTable files(scratch);
  ranklist::config::Configuration config;
  config.excludedName = std::string(excluded);
  config.userFilePath = "USERS.DAT";
  try {
    ranklist::RunNotes notes;
    ranklist::users::scanUserFile(files, config, notes);
    files.closeAll(ranklist::Location{7, 1});
  } catch (const RunFailure& failure) {
    std::fprintf(stderr, "scan failed: code %d\n", static_cast<int>(failure.code()));
    FUZZ_CHECK(!"the scan of a readable user file fails");
  }

  const std::string work = readWhole(scratch + "/USERTEMP.PRN");
  std::size_t at = 0;
  for (std::size_t offset = 0; offset + kRecord <= users.size(); offset += kRecord) {
    const std::string_view record = users.substr(offset, kRecord);
    if (!qualifying(record.substr(0, kName), excluded)) continue;
    const std::string line = expectedLine(record);
    FUZZ_CHECK(work.compare(at, line.size(), line) == 0);
    // Nothing before the line's own end can end or split it.
    const std::string_view body = std::string_view(work).substr(at, line.size() - 2);
    FUZZ_CHECK(body.find_first_of(std::string_view("\n\r\x1a", 3)) == std::string_view::npos);
    at += line.size();
  }
  FUZZ_CHECK(at == work.size());
  return 0;
}
