// The position table's hash of short texts and its sizing; the probing is inline in the
// header, where the lookups and the reader's filling use it.
#include "inifile/position_table.h"

#include <algorithm>
#include <cstring>

#include "inifile/prefault.h"

namespace inifile {
namespace {

uint64_t Load8(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

uint64_t Load4(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Both halves of the full product folded together: one multiplication mixes every input
// bit into the high bits that pick a slot.
uint64_t MultiplyFold(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
#else
  uint64_t x = (a ^ (b >> 29)) * 0xBF58476D1CE4E5B9ULL;
  x ^= (b + 0x9E3779B97F4A7C15ULL) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
#endif
}

// How many bits it takes to write `value`.
unsigned BitsFor(uint64_t value) {
  unsigned bits = 0;
  while (bits < 64 && value >> bits != 0) ++bits;
  return bits;
}

constexpr uint64_t kSeed0 = 0xA0761D6478BD642FULL;
constexpr uint64_t kSeed1 = 0xE7037ED1A0B428DBULL;
constexpr uint64_t kSeed2 = 0x8EBC6AF09C88C6E3ULL;

}  // namespace

// Keys and names are short: up to 16 bytes take two loads (overlapping when shorter) and
// one multiplication; byte order does not matter for a hash used only within one process.
uint32_t PositionTable::Hash(std::string_view text) {
  const char* bytes = text.data();
  size_t size = text.size();
  uint64_t a, b;
  uint64_t seed = kSeed0 ^ size;
  if (size >= 8 && size <= 16) {
    a = Load8(bytes);
    b = Load8(bytes + size - 8);
  } else if (size >= 4 && size < 8) {
    a = Load4(bytes);
    b = Load4(bytes + size - 4);
  } else if (size > 0 && size < 4) {
    a = static_cast<uint64_t>(static_cast<unsigned char>(bytes[0])) << 16 |
        static_cast<uint64_t>(static_cast<unsigned char>(bytes[size / 2])) << 8 |
        static_cast<unsigned char>(bytes[size - 1]);
    b = 0;
  } else if (size == 0) {
    a = b = 0;
  } else {
    size_t at = 0;
    for (; at + 16 < size; at += 16) {
      seed = MultiplyFold(Load8(bytes + at) ^ kSeed1, Load8(bytes + at + 8) ^ seed);
    }
    a = Load8(bytes + size - 16);
    b = Load8(bytes + size - 8);
  }
  uint64_t hash = MultiplyFold(a ^ kSeed1, b ^ seed);
  hash = MultiplyFold(hash ^ kSeed2, size ^ kSeed1);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void PositionTable::Clear() {
  std::vector<uint32_t>().swap(slots);
  count = 0;
  maxCount = 0;
  positionBits = 0;
  positionMask = 0;
  tagMask = 0;
}

// A load of at most three quarters. Positions 0 .. wanted - 1 are stored as 1 .. wanted.
void PositionTable::Reset(size_t wanted) {
  wanted = std::min<size_t>(std::max<size_t>(wanted, 4), kMaxPositions);
  size_t size = wanted + wanted / 3 + 1;
  if (size > slots.capacity()) {
    std::vector<uint32_t>().swap(slots);
    slots.reserve(size);
    PrefaultForWrite(slots.data(), size * sizeof(uint32_t));
  }
  slots.assign(size, 0);
  maxCount = wanted;
  count = 0;
  positionBits = BitsFor(wanted);
  positionMask = static_cast<uint32_t>((uint64_t{1} << positionBits) - 1);
  tagMask = positionBits >= 32 ? 0 : UINT32_MAX >> positionBits;
}

void PositionFiller::Start(PositionTable* filled) {
  table = filled;
  complete = true;
  ahead = filled->SlotBytes() > kCachedSlotBytes;
  waiting = 0;
}

}  // namespace inifile
