/*
 * Encodes dated snapshots of users into one checksummed byte string and reads them back, wholly in
 * memory. Reading has two stages: readFrames checks the header, lengths, checksums and dates, then
 * decodeFrames unpacks the bodies in order, since an entry may leave out what the snapshot before
 * it holds. HistoryWriter does the reverse: appends oldest first, then one finish to fill in the
 * count and header checksum. updateHistory joins the two, choosing by date what stays and encoding
 * it anew around today's snapshot.
 */
#include "history/history_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "history/history_format.h"

namespace ranklist::history {

namespace {

// CRC-32 (reflected, polynomial 0xEDB88320), eight bytes a step (slicing by eight): a large
// board's history is tens of megabytes, checked once a night.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
      // Table s gives the effect of a byte followed by s zero bytes, each made from the table
      // before it.
      for (std::size_t s = 1; s < 8; ++s) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFF];
    }
    return t;
  }();
  // Undoes the inversion of an earlier result, so crc32(b, crc32(a)) equals the checksum of a
  // followed by b; the default 0 starts a new one.
  crc = ~crc;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low =
        crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    // The first byte of the eight has seven after it and so uses table 7, the last uses table 0.
    crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
          tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
          tables[0][p[7]];
  }
  // The up to seven bytes left over go one at a time.
  for (; n > 0; --n, ++p) crc = tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putLittle(std::string& out, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

void setLittle(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string dateName(platform::Date date) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// Trailing blanks are not stored, as decodeBody pads the name again; an all-blank name has length
// 0.
std::size_t trimmedLength(const SnapshotUser& user) {
  std::size_t n = user.name.size();
  while (n > 0 && user.name[n - 1] == ' ') --n;
  return n;
}

// The one reader of a history's bytes: every bounds check is here, and each
// failure says which field it met.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool take(std::size_t n, std::string_view& out) {
    // at_ never passes the size, so the subtraction cannot wrap, while at_ + n could for a huge n.
    if (bytes_.size() - at_ < n) return false;
    out = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }
  bool little(int n, std::uint64_t& value) {
    std::string_view piece;
    if (!take(static_cast<std::size_t>(n), piece)) return false;
    value = 0;
    // The last byte is the highest: 2C 01 gives 1, then 1 * 256 + 44 = 300.
    for (int k = n - 1; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(piece[k]);
    return true;
  }
  bool varint(std::uint64_t& value) {
    value = 0;
    // Five bytes at most, enough for 32 bits; a fifth byte with its top bit still set is refused.
    // AC 02 gives 44, then 2 << 7 added: 300.
    for (int shift = 0; shift < 35; shift += 7) {
      std::uint64_t byte = 0;
      if (!little(1, byte)) return false;
      value |= (byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  std::size_t at() const { return at_; }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The body is a view into the history's bytes, which must outlive the frame.
struct SnapshotFrame {
  platform::Date date;
  std::uint32_t users = 0;
  std::string_view body;
};

// Checks the file header and every snapshot's frame and checksum; the frames in order.
std::vector<SnapshotFrame> readFrames(std::string_view bytes, std::string& problem) {
  std::vector<SnapshotFrame> frames;
  Reader in(bytes);
  std::string_view magic;
  // memcmp runs only once take has found all the magic's bytes.
  if (!in.take(kMagic.size(), magic) || std::memcmp(magic.data(), kMagic.data(), kMagic.size())) {
    problem = "it is not a history file of ranklist (its first bytes are not " +
              std::string(kMagic.data(), kMagic.size()) + ")";
    return {};
  }
  std::uint64_t version = 0, headerBytes = 0, count = 0, reserved = 0, crc = 0;
  if (!in.little(2, version) || !in.little(2, headerBytes) || !in.little(4, count) ||
      !in.little(4, reserved) || !in.little(4, crc)) {
    problem = "it is cut short in its header";
    return {};
  }
  // Checked before the version, so that a damaged version field is reported as damage and not as
  // another version.
  if (crc != crc32(bytes.substr(0, kFileHeaderCrcOffset))) {
    problem = "the checksum of its header does not match";
    return {};
  }
  if (version != kVersion) {
    problem = "it is of version " + std::to_string(version) + ", and this ranklist reads " +
              std::to_string(kVersion) + (version > kVersion ? " (a newer ranklist wrote it)" : "");
    return {};
  }
  if (headerBytes != kFileHeaderBytes || reserved != 0) {
    problem = "its header's length or reserved field is not this version's";
    return {};
  }
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::string where = "snapshot " + std::to_string(k + 1);
    const std::size_t start = in.at();
    std::uint64_t year = 0, month = 0, day = 0, users = 0, length = 0, sum = 0;
    std::string_view body;
    if (!in.little(2, year) || !in.little(1, month) || !in.little(1, day) || !in.little(4, users) ||
        !in.little(4, length) || !in.little(4, sum) || !in.take(length, body)) {
      problem = "it is cut short in " + where;
      return {};
    }
    // The frame's first 12 bytes, up to but not including the checksum, which covers them and the
    // body.
    const std::string_view framed = bytes.substr(start, kSnapshotCrcOffset);
    if (sum != crc32(body, crc32(framed))) {
      problem = "the checksum of " + where + " does not match";
      return {};
    }
    const platform::Date date{static_cast<int>(year), static_cast<int>(month),
                              static_cast<int>(day)};
    // The ranges are tested first, so daysBefore gets only months 1-12 and days 1-31; going back 0
    // days must then return the same date. Strictly increasing dates are what updateHistory's
    // search by date relies on.
    if (month < 1 || month > 12 || day < 1 || day > 31 || !sameDate(daysBefore(date, 0), date) ||
        (!frames.empty() && !earlier(frames.back().date, date))) {
      problem = "the date of " + where + " is no date after the one before it";
      return {};
    }
    // Every entry takes two bytes at least: a count beyond that is no count of this body.
    if (users > length / 2) {
      problem = "the user count of " + where + " is more than its body holds";
      return {};
    }
    frames.push_back({date, static_cast<std::uint32_t>(users), body});
  }
  if (!in.atEnd()) {
    problem = "it holds bytes after its last snapshot";
    return {};
  }
  return frames;
}

// Decodes one snapshot's body against the snapshot before it (`before`).
bool decodeBody(const SnapshotFrame& frame, const Snapshot& before, Snapshot& out) {
  Reader in(frame.body);
  out.date = frame.date;
  out.users.clear();
  // readFrames has held the count to half the body's length, so a false count cannot reserve much
  // more than the file's size warrants.
  out.users.reserve(frame.users);
  // Both lists are in record order, so j only moves forward and one walk through `before` serves
  // every entry.
  std::size_t j = 0;
  std::uint64_t next = 0;  // the least record number the next entry may have
  for (std::uint32_t k = 0; k < frame.users; ++k) {
    std::uint64_t delta = 0, tag = 0;
    if (!in.varint(delta) || !in.little(1, tag) || (tag & ~std::uint64_t{kTagKnownBits})) {
      return false;
    }
    const std::uint64_t record = next + delta;
    // The sum is made in 64 bits, so it shows an overflow instead of wrapping to a low record
    // number.
    if (record > 0xFFFFFFFFu) return false;
    // One past the last record: deltas 5, 0, 2 give records 5, 6, 9, and a repeated or falling
    // number cannot be expressed.
    next = record + 1;
    SnapshotUser user;
    user.record = static_cast<std::uint32_t>(record);
    while (j < before.users.size() && before.users[j].record < user.record) ++j;
    const SnapshotUser* old = j < before.users.size() && before.users[j].record == user.record
                                  ? &before.users[j]
                                  : nullptr;
    // An entry that leaves out a part needs the same record in the snapshot before; past this line
    // `old` is not null wherever it is read.
    if ((tag & kTagKnownBits) != kTagKnownBits && !old) return false;
    if (tag & kTagName) {
      std::uint64_t length = 0;
      std::string_view name;
      if (!in.little(1, length) || length > user.name.size() || !in.take(length, name))
        return false;
      user.name.fill(' ');
      std::copy(name.begin(), name.end(), user.name.begin());
    } else {
      user.name = old->name;
    }
    if (tag & kTagCounts) {
      for (std::uint16_t& count : user.counts) {
        std::uint64_t value = 0;
        if (!in.little(2, value)) return false;
        count = static_cast<std::uint16_t>(value);
      }
    } else {
      user.counts = old->counts;
    }
    out.users.push_back(user);
  }
  // Bytes left after the last entry fail the snapshot too.
  return in.atEnd();
}

// Decodes every snapshot of `frames` in order, handing to `visit` those `wanted` asks for (by
// index) as they are decoded; on a failure the caller drops what it was handed.
std::string decodeFrames(const std::vector<SnapshotFrame>& frames,
                         const std::function<bool(std::size_t)>& wanted,
                         const std::function<void(std::size_t, const Snapshot&)>& visit) {
  Snapshot before, current;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // Every frame is decoded, wanted or not, because the next one may refer to it.
    if (!decodeBody(frames[k], before, current)) {
      return "snapshot " + std::to_string(k + 1) + " (" + dateName(frames[k].date) +
             ") holds an entry that cannot be read";
    }
    if (wanted(k)) visit(k, current);
    // The snapshot just decoded becomes the base of the next, and the older one's storage is
    // reused. A visitor that needs a snapshot after its call must therefore copy it.
    std::swap(before, current);
  }
  return {};
}

}  // namespace

HistoryWriter::HistoryWriter() {
  bytes_.append(kMagic.data(), kMagic.size());
  putLittle(bytes_, kVersion, 2);
  putLittle(bytes_, kFileHeaderBytes, 2);
  putLittle(bytes_, 0, 4);  // the count, set by finish
  putLittle(bytes_, 0, 4);
  putLittle(bytes_, 0, 4);  // the header's checksum, set by finish
}

// The users must be in strictly increasing record order, or the delta below would wrap. previous_
// starts empty, so the first snapshot's entries all carry name and counts.
void HistoryWriter::append(const Snapshot& snapshot) {
  std::string body;
  std::size_t j = 0;
  std::uint64_t next = 0;
  for (const SnapshotUser& user : snapshot.users) {
    for (std::uint64_t delta = user.record - next;; delta >>= 7) {
      // Seven bits a byte, lowest first: 300 becomes AC, then 02. A delta of 0 still writes one
      // byte.
      body += static_cast<char>((delta & 0x7F) | (delta >= 0x80 ? 0x80 : 0));
      if (delta < 0x80) break;
    }
    next = std::uint64_t{user.record} + 1;
    while (j < previous_.users.size() && previous_.users[j].record < user.record) ++j;
    const SnapshotUser* old = j < previous_.users.size() && previous_.users[j].record == user.record
                                  ? &previous_.users[j]
                                  : nullptr;
    std::uint8_t tag = 0;
    if (!old || old->name != user.name) tag |= kTagName;
    if (!old || old->counts != user.counts) tag |= kTagCounts;
    body += static_cast<char>(tag);
    if (tag & kTagName) {
      const std::size_t length = trimmedLength(user);
      body += static_cast<char>(length);
      body.append(user.name.data(), length);
    }
    if (tag & kTagCounts) {
      for (std::uint16_t count : user.counts) putLittle(body, count, 2);
    }
  }
  std::string header;
  putLittle(header, static_cast<std::uint64_t>(snapshot.date.year), 2);
  putLittle(header, static_cast<std::uint64_t>(snapshot.date.month), 1);
  putLittle(header, static_cast<std::uint64_t>(snapshot.date.day), 1);
  putLittle(header, snapshot.users.size(), 4);
  putLittle(header, body.size(), 4);
  // Made last, since it covers the three fields and both sizes before it as well as the body.
  putLittle(header, crc32(body, crc32(header)), 4);
  bytes_ += header;
  bytes_ += body;
  // The next snapshot is encoded against the one last appended, whatever stood before it in an
  // older file. This is what lets updateHistory drop snapshots from the middle.
  previous_ = snapshot;
  ++count_;
}

std::string HistoryWriter::finish() {
  // The file is handed over, not copied: a large board's history is tens of megabytes.
  setLittle(bytes_, 12, count_, 4);
  // After the count, because the checksum covers it.
  setLittle(bytes_, kFileHeaderCrcOffset,
            crc32(std::string_view(bytes_).substr(0, kFileHeaderCrcOffset)), 4);
  return std::move(bytes_);
}

std::string readHistory(std::string_view bytes,
                        const std::function<void(std::size_t, const Snapshot&)>& visit) {
  std::string problem;
  const std::vector<SnapshotFrame> frames = readFrames(bytes, problem);
  // A fault in any frame returns before the first visit.
  if (!problem.empty()) return problem;
  return decodeFrames(
      frames, [](std::size_t) { return true; }, visit);
}

std::vector<platform::Date> snapshotDates(std::string_view bytes, std::string& problem) {
  std::vector<platform::Date> dates;
  // Only the frames are read and no body is decoded. On a failure there are no frames, so the
  // dates are empty; on success `problem` is left as it was.
  for (const SnapshotFrame& frame : readFrames(bytes, problem)) dates.push_back(frame.date);
  return dates;
}

bool keptOn(platform::Date today, platform::Date date, bool firstOfMonth) {
  // On 2026-12-30 this keeps 2026-10-30, 61 days back, but not 2026-10-29, which must then be the
  // first of its month. A date after today gives a negative age and is kept.
  if (dayNumber(today) - dayNumber(date) < kKeptDays) return true;
  // Counted in calendar months, the day ignored: in December 2026, December 2024 is 24 months ago
  // and may stay, November 2024 is 25 and goes.
  const int monthsAgo = (today.year * 12 + today.month) - (date.year * 12 + date.month);
  return firstOfMonth && monthsAgo < kKeptMonths;
}

HistoryUpdate updateHistory(std::string_view old, const Snapshot& today,
                            std::optional<int> periodDays) {
  HistoryUpdate update;
  std::vector<SnapshotFrame> frames;
  // Empty bytes mean no history yet and skip readFrames, which would refuse them for lacking the
  // magic.
  if (!old.empty()) {
    frames = readFrames(old, update.problem);
    if (!update.problem.empty()) return update;
  }
  std::vector<platform::Date> dates;
  for (const SnapshotFrame& frame : frames) dates.push_back(frame.date);
  // The bases, chosen by date before anything is decoded: the newest before today, and
  // the newest at least periodDays old (else the oldest before today).
  const auto beforeToday = static_cast<std::size_t>(
      std::partition_point(dates.begin(), dates.end(),
                           [&](platform::Date d) { return earlier(d, today.date); }) -
      dates.begin());
  std::optional<std::size_t> previous, periodBase;
  if (beforeToday > 0) previous = beforeToday - 1;
  if (periodDays && beforeToday > 0) {
    const long cutoff = dayNumber(today.date) - *periodDays;
    // Index 0 stands where no snapshot is old enough. With 7 days and today as day 100 the cutoff
    // is 93: of days 90, 93 and 95 the base is 93, of 95 and 97 it is 95.
    periodBase = 0;
    for (std::size_t k = 0; k < beforeToday; ++k) {
      if (dayNumber(dates[k]) <= cutoff) periodBase = k;
    }
  }
  // The history after tonight, before thinning: the old snapshots with today's in its
  // place (one of the same date replaced by it).
  std::vector<std::optional<std::size_t>> order;  // an old index, or none for today's
  // Old dates 28, 29, 30 with today the 29th give 0, today, 2: the old 29th gets no place and its
  // keep flag stays false.
  for (std::size_t k = 0; k < dates.size(); ++k) {
    if (k == beforeToday) order.push_back(std::nullopt);
    if (!sameDate(dates[k], today.date)) order.push_back(k);
  }
  // No old date is today or later, or there is no old history, so the loop never met today's
  // place.
  if (beforeToday == dates.size()) order.push_back(std::nullopt);
  std::vector<bool> keep(dates.size(), false);
  bool keepToday = true;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const auto dateAt = [&](std::size_t i) { return order[i] ? dates[*order[i]] : today.date; };
    const platform::Date date = dateAt(n);
    // Judged by the neighbour before thinning, so a month's first snapshot is the same one
    // whichever others are dropped tonight.
    const bool first =
        n == 0 || dateAt(n - 1).year != date.year || dateAt(n - 1).month != date.month;
    const bool kept = keptOn(today.date, date, first);
    if (order[n])
      keep[*order[n]] = kept;
    else
      keepToday = kept;
  }
  // keepToday always holds (its age is 0); the writer adds today's at its place.
  HistoryWriter writer;
  std::size_t written = 0;
  const auto writeTodayBefore = [&](std::size_t index) {
    // Today's goes in once, ahead of the first snapshot handed over that is not dated before it;
    // `written` stops a second time.
    if (written == 0 && index >= beforeToday && keepToday) {
      writer.append(today);
      written = 1;
    }
  };
  if (!old.empty()) {
    // The two bases are asked for even when thinning drops them, so a period can still be measured
    // from a snapshot that leaves the file tonight.
    update.problem = decodeFrames(
        frames, [&](std::size_t k) { return keep[k] || k == previous || k == periodBase; },
        [&](std::size_t k, const Snapshot& snapshot) {
          std::shared_ptr<const Snapshot> copy;
          // Copied because decodeFrames reuses the snapshot's storage; one copy serves both bases
          // when they are the same.
          if (k == previous || k == periodBase) copy = std::make_shared<const Snapshot>(snapshot);
          if (k == previous) update.previous = copy;
          if (k == periodBase) update.periodBase = copy;
          // Before the old snapshot is appended, as the writer needs its dates in order.
          writeTodayBefore(k);
          if (keep[k]) writer.append(snapshot);
        });
    // A new result, so bases set before the failure are not returned with the problem.
    if (!update.problem.empty()) return HistoryUpdate{update.problem, {}, {}, {}};
  }
  // Reached with today's still unwritten when no later snapshot was handed over, which includes an
  // empty history.
  writeTodayBefore(dates.size());
  update.bytes = writer.finish();
  return update;
}

}  // namespace ranklist::history
