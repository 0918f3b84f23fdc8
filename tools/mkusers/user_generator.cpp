#include "user_generator.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "split_mix.h"
#include "users/user_record_layout.h"
#include "word_lists.h"

// Names: record i falls in layer i / kPairs. Within a layer a keyed permutation maps the
// slot i % kPairs onto a (first, last) pair, so no pair repeats inside a layer. Layer 0
// gives "First Last"; later layers add a middle initial, chosen so that one pair gets a
// different initial in each of 26 layers, and every further group of 26 layers adds a
// number ("Mary K. Kessler 2"). Thus no two records of one file share a name.

namespace ranklist::mkusers {
namespace {

constexpr std::uint64_t kBlockSize = 100;  // one NEW USER and one deleted record in each
constexpr std::uint32_t kPairs = kFirstNameCount * kLastNameCount;
constexpr std::uint32_t kMaxCount = 32767;

// Stream tags, so that the draws for different purposes are unrelated.
constexpr std::uint64_t kRecordStream = 0x5245434F52440001ull;
constexpr std::uint64_t kBlockStream = 0x424C4F434B000002ull;
constexpr std::uint64_t kNameStream = 0x4E414D4500000003ull;
constexpr std::uint64_t kTownStream = 0x544F574E00000004ull;
constexpr std::uint64_t kDayStream = 0x4441590000000005ull;

using RecordSpan = std::span<std::uint8_t, kRecordSize>;

// Writes texts into one field from its start, cutting at the field's end.
class FieldWriter {
 public:
  FieldWriter(RecordSpan record, std::size_t at, std::size_t width)
      : next_(record.data() + at), end_(next_ + width) {}

  FieldWriter& text(std::string_view s) {
    for (char c : s) put(c);
    return *this;
  }
  FieldWriter& put(char c) {
    if (next_ != end_) *next_++ = static_cast<std::uint8_t>(c);
    return *this;
  }
  FieldWriter& number(std::uint64_t n, int minDigits = 1) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0 || count < minDigits);
    while (count > 0) put(digits[--count]);
    return *this;
  }

 private:
  std::uint8_t* next_;
  std::uint8_t* end_;
};

void putCount(RecordSpan record, std::size_t at, std::int16_t value) {
  const auto stored = users::encodeCount(value);
  std::copy(stored.begin(), stored.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

std::int16_t clampCount(std::uint32_t n) {
  return static_cast<std::int16_t>(std::min<std::uint32_t>(n, kMaxCount));
}

// A keyed bijection on [0, kPairs): a mixing permutation of the enclosing power-of-two range,
// repeated until it lands inside (cycle walking).
std::uint32_t permutePair(std::uint32_t x, std::uint64_t key) {
  constexpr unsigned kBits = std::bit_width(kPairs - 1);
  constexpr std::uint32_t kMask = (1u << kBits) - 1;
  const auto add = static_cast<std::uint32_t>(key);
  const auto mul = static_cast<std::uint32_t>(key >> 32) | 1u;
  do {
    x = ((x + add) * mul) & kMask;
    x ^= x >> (kBits / 2 + 1);
    x = (x * 0x2C1B3C6Du) & kMask;
    x ^= x >> (kBits / 2);
  } while (x >= kPairs);
  return x;
}

// Dates as "MM-DD-YY" on a plain calendar of 28-day months from 01-01-90.
void putDate(RecordSpan record, std::size_t at, std::uint32_t day) {
  FieldWriter(record, at, users::kDateBytes)
      .number(1 + day % 336 / 28, 2)
      .put('-')
      .number(1 + day % 28, 2)
      .put('-')
      .number(90 + day / 336, 2);
}

// The dates, time of the last call, flags and security level of a live record.
void putHistory(SplitMix64& rng, RecordSpan record, std::int16_t security) {
  constexpr std::uint32_t kDays = 7 * 336;
  const std::uint32_t firstDay = rng.below(kDays);
  putDate(record, users::kFirstDateOffset, firstDay);
  putDate(record, users::kLastDateOffset, firstDay + rng.below(kDays - firstDay));
  FieldWriter(record, users::kLastTimeOffset, users::kTimeBytes)
      .number(rng.below(24), 2)
      .put(':')
      .number(rng.below(60), 2);
  record[users::kExpertOffset] = rng.below(3) == 0 ? 'Y' : 'N';
  record[users::kProtocolOffset] = static_cast<std::uint8_t>("ZXYK"[rng.below(4)]);
  putCount(record, users::kSecurityOffset, security);
}

void putAlias(SplitMix64& rng, RecordSpan record) {
  FieldWriter alias(record, users::kAliasOffset, users::kAliasBytes);
  for (std::uint32_t n = 2 + rng.below(3); n > 0; --n) {
    alias.text(kSyllables[rng.below(kSyllableCount)]);
  }
  if (rng.below(4) == 0) alias.number(rng.below(100));
}

void putCounts(RecordSpan record, std::uint32_t calls, std::uint32_t downloads,
               std::uint32_t uploads) {
  putCount(record, users::kCallsOffset, clampCount(calls));
  putCount(record, users::kDownloadsOffset, clampCount(downloads));
  putCount(record, users::kUploadsOffset, clampCount(uploads));
}

void putName(RecordSpan record, std::string_view name) {
  FieldWriter(record, users::kNameOffset, users::kNameBytes).text(name);
}

void putUserName(RecordSpan record, std::uint64_t index, std::uint64_t key) {
  const std::uint64_t layer = index / kPairs;
  const std::uint32_t pair = permutePair(static_cast<std::uint32_t>(index % kPairs),
                                         mix64(key ^ mix64(layer ^ kNameStream)));
  FieldWriter name(record, users::kNameOffset, users::kNameBytes);
  name.text(kFirstNames[pair % kFirstNameCount]).put(' ');
  if (layer > 0) {
    const std::uint64_t turn = (layer - 1) % 26;
    name.put(static_cast<char>('A' + (turn + pair) % 26)).text(". ");
  }
  name.text(kLastNames[pair / kFirstNameCount]);
  if (layer > 26) name.put(' ').number((layer - 1) / 26 + 1);
}

// Most callers live in the board's home town; the rest call long distance.
void putTown(SplitMix64& rng, RecordSpan record, std::size_t homeTown) {
  const Town& town = kTowns[rng.below(10) < 6 ? homeTown : rng.below(kTownCount)];
  FieldWriter(record, users::kExtraOffset, users::kExtraBytes).text(town.name);
  FieldWriter(record, users::kPhoneOffset, users::kPhoneBytes)
      .text(town.areaCode)
      .text("-555-01")
      .number(rng.below(100), 2);
}

// Many light callers and a few heavy ones; downloads follow calls, and uploads are a small
// share of downloads for about half of the users and none for the rest.
void putUserCounts(SplitMix64& rng, RecordSpan record) {
  const std::uint32_t tier = rng.below(100);
  const std::uint32_t calls = tier < 85   ? rng.lowSkewed(1, 200)
                              : tier < 98 ? rng.lowSkewed(200, 1200)
                                          : rng.lowSkewed(1200, 4000);
  const std::uint32_t perTenCalls =
      rng.below(100) < 95 ? rng.lowSkewed(0, 30) : rng.lowSkewed(30, 80);
  const std::uint32_t downloads = calls * perTenCalls / 10 + rng.below(4);
  const std::uint32_t uploader = rng.below(100);
  std::uint32_t uploads = 0;
  if (uploader >= 98) {
    uploads = downloads / 2 + rng.below(200);
  } else if (uploader >= 50) {
    const std::uint32_t percent = rng.lowSkewed(1, 20);
    uploads = downloads * percent / 100 + rng.below(3);
  }
  putCounts(record, calls, downloads, uploads);
}

// Each day of `days` after the first night, the calls of user `index` that day.
void moveForward(RecordSpan record, std::uint64_t index, std::uint64_t key, std::uint32_t days) {
  const auto at = [&](std::size_t offset) {
    return static_cast<std::uint16_t>(users::decodeCount(record[offset], record[offset + 1]));
  };
  std::uint32_t calls = at(users::kCallsOffset);
  std::uint32_t downloads = at(users::kDownloadsOffset);
  std::uint32_t uploads = at(users::kUploadsOffset);
  const bool heavy = calls > 400;
  for (std::uint32_t day = 1; day <= days; ++day) {
    SplitMix64 rng(mix64(key ^ mix64(index ^ mix64(day ^ kDayStream))));
    if (rng.below(100) >= (heavy ? 70u : 30u)) continue;
    const std::uint32_t today = 1 + rng.below(heavy ? 6 : 3);
    calls += today;
    downloads += rng.below(3 * today + 1);
    if (rng.below(8) == 0) uploads += 1 + rng.below(3);
  }
  if (days > 0) putCounts(record, calls, downloads, uploads);
}

}  // namespace

UserGenerator::UserGenerator(std::uint64_t seed, std::uint32_t days)
    : key_(mix64(seed)), homeTown_(mix64(key_ ^ kTownStream) % kTownCount), days_(days) {}

RecordKind UserGenerator::kindOf(std::uint64_t index) const {
  if (index == 0) return RecordKind::kSysop;
  const std::uint64_t h = mix64(key_ ^ mix64(index / kBlockSize ^ kBlockStream));
  const std::uint64_t newUserAt = 1 + h % (kBlockSize - 1);
  std::uint64_t deletedAt = 1 + (h >> 32) % (kBlockSize - 2);
  if (deletedAt >= newUserAt) ++deletedAt;
  const std::uint64_t at = index % kBlockSize;
  if (at == newUserAt) return RecordKind::kNewUser;
  if (at == deletedAt) return RecordKind::kDeleted;
  return RecordKind::kUser;
}

void UserGenerator::fill(std::uint64_t index, std::span<std::uint8_t, kRecordSize> out) const {
  std::fill(out.begin(), out.end(), std::uint8_t{' '});
  SplitMix64 rng(mix64(key_ ^ mix64(index ^ kRecordStream)));
  switch (kindOf(index)) {
    case RecordKind::kSysop: {
      putName(out, "Sysop");
      putAlias(rng, out);
      putTown(rng, out, homeTown_);
      putHistory(rng, out, 100);
      // More calls than any user can have (at most 4000), so the sysop heads the board. Each
      // draw is its own statement: argument order would differ between compilers.
      const std::uint32_t calls = 4500 + rng.below(1500);
      const std::uint32_t downloads = 3000 + rng.below(3000);
      putCounts(out, calls, downloads, 1000 + rng.below(1000));
      break;
    }
    case RecordKind::kNewUser:
      putName(out, "NEW USER");
      putTown(rng, out, homeTown_);
      putHistory(rng, out, 0);
      putCounts(out, 1, 0, 0);
      break;
    case RecordKind::kDeleted:
      break;
    case RecordKind::kUser:
      putUserName(out, index, key_);
      putAlias(rng, out);
      putTown(rng, out, homeTown_);
      putHistory(rng, out, static_cast<std::int16_t>(10 * (1 + rng.below(3))));
      putUserCounts(rng, out);
      moveForward(out, index, key_, days_);
      break;
  }
}

Record UserGenerator::record(std::uint64_t index) const {
  Record r;
  fill(index, r);
  return r;
}

void UserGenerator::fillRange(std::uint64_t first, std::span<std::uint8_t> out) const {
  for (std::size_t at = 0; at + kRecordSize <= out.size(); at += kRecordSize) {
    fill(first++, out.subspan(at).first<kRecordSize>());
  }
}

}  // namespace ranklist::mkusers
