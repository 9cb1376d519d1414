// A hash table of first positions in a list of texts, and the filler that builds one while the
// list is appended to. The lookup index's building block; not part of the public interface.
#ifndef QUELVANE_INIFILE_POSITION_TABLE_H_
#define QUELVANE_INIFILE_POSITION_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "inifile/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A lookup's search is a handful of instructions in its caller, where a call would cost as
// many; its rare slow path stays out of the caller's way.
#if defined(__GNUC__) || defined(__clang__)
#define QUELVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#define QUELVANE_NO_INLINE __attribute__((noinline))
#else
#define QUELVANE_ALWAYS_INLINE inline
#define QUELVANE_NO_INLINE
#endif

namespace inifile {

// Open addressing with linear probing. A 32-bit slot holds position + 1 in its low bits (0:
// empty), as many as the table's positions need, and a tag of the text's hash in the bits
// above; the texts themselves stay in the list, so the table costs 4 bytes a slot and a probe
// skips most strangers without reading their text. A search reads the slots in groups; the
// last slot is followed by a group's worth less one of empty ones, never stored to, so that a
// group starting anywhere lies in the table's memory. Nothing is ever removed: the owner
// rebuilds a table whose list changed other than by an append.
class PositionTable {
 public:
  static constexpr size_t kMaxPositions = UINT32_MAX - 1;

  static uint32_t Hash(std::string_view text);

  // Empties the table and gives its memory back.
  void Clear();
  // Empties the table and makes room for `count` positions, each below `count`.
  void Reset(size_t count);
  size_t Count() const { return count; }
  // Of the probed slots and the empty ones after them.
  size_t SlotBytes() const { return slots.size() * sizeof(uint32_t); }

  // Asks the processor to fetch the slot where a search for `hash` starts.
  void Prefetch(uint32_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slots.data() + SlotOf(hash));  // harmless on an empty table
#else
    (void)hash;
#endif
  }

  // The first position stored under `hash`, in probe order, that `isMatch(position)` accepts.
  // False, with `*position` untouched, when it accepts none.
  template <typename IsMatch>
  bool Find(uint32_t hash, IsMatch isMatch, uint32_t* position) const;
  // The position in the first slot that shows `hash`'s tag among the slots that Find reads at
  // once, or kNoPosition when none does. When its text is the one sought, it is Find's answer;
  // otherwise only Find can tell. The table must have been Reset since it was built or Cleared:
  // unlike Find, it does not test for a table without slots.
  uint32_t FirstCandidate(uint32_t hash) const;
  // FirstCandidate's search for `text` that goes on a group at a time for as long as the
  // groups show neither its tag nor an empty slot; kNoPosition when it finds no slot with the
  // tag, with `*absent` telling whether the slots read show that Find has nothing for `text`:
  // none of them up to the first empty one shows its tag. Required as for FirstCandidate. Out
  // of line, hashing again, so that a search settled in the first group keeps no hash for it.
  uint32_t CandidateInGroups(std::string_view text, bool* absent) const;
  static constexpr uint32_t kNoPosition = UINT32_MAX;

  // Stores `position` under `hash` unless `isMatch` accepts a position already stored there,
  // so that a text keeps the first position it was stored with. False when the table has no
  // room for the position; the table is then unchanged.
  template <typename IsMatch>
  bool Insert(uint32_t hash, uint32_t position, IsMatch isMatch);

 private:
  // The high bits of the hash pick the slot, its low bits make the tag.
  size_t SlotOf(uint32_t hash) const {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * probed) >> 32);
  }
  // The hash's low bits, as many as the slot has above the position; a shift drops the rest.
  uint32_t TagBits(uint32_t hash) const {
    return static_cast<uint32_t>(static_cast<uint64_t>(hash) << positionBits);
  }
  size_t Next(size_t at) const { return at + 1 == probed ? 0 : at + 1; }
  // The slots a search reads at once.
  static constexpr unsigned kGroup = 8;
  // The slot that a probe reaches after the group from `at`'s probed slots.
  size_t After(size_t at) const { return probed - at > kGroup ? at + kGroup : 0; }
  // Bit i for each slot i of the group from `at` that is one of the probed slots.
  unsigned ProbedMask(size_t at) const {
    size_t left = probed - at;
    return left >= kGroup ? (1u << kGroup) - 1 : (1u << left) - 1;
  }
  static unsigned LowestBit(unsigned bits);
  // The position in the first slot of `group` that `tags` (TagMask's bits) marks.
  uint32_t PositionIn(const uint32_t* group, unsigned tags) const;
  // Whether the group's `tags` show none before its first empty slot among `empties`.
  static bool NoneBeforeEmpty(unsigned tags, unsigned empties);
  unsigned TagMask(const uint32_t* group, uint32_t tag) const;
  static unsigned EmptyMask(const uint32_t* group);
#if defined(__SSE2__)
  static unsigned ByteMask(__m128i low, __m128i high);
#endif
  // The plain search from slot `at`: every slot in turn up to an empty one.
  template <typename IsMatch>
  QUELVANE_NO_INLINE bool FindOneByOne(size_t at, uint32_t tag, IsMatch isMatch,
                                       uint32_t* position) const;

  std::vector<uint32_t> slots;  // the probed slots, then kGroup - 1 empty ones
  size_t probed = 0;            // the slots that a probe goes through, the first ones
  uint32_t count = 0;  // 32 bits, as positions are, so that a table and its owner fit a line
  uint32_t maxCount = 0;
  unsigned positionBits = 0;
  uint32_t positionMask = 0;  // of a slot
};

// The hash's pieces, inline with it; nothing else uses them.
namespace hash_detail {

inline uint64_t Load8(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline uint64_t Load4(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Both halves of the full product folded together: one multiplication mixes every input
// bit into the high bits that pick a slot.
inline uint64_t MultiplyFold(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
#else
  uint64_t x = (a ^ (b >> 29)) * 0xBF58476D1CE4E5B9ULL;
  x ^= (b + 0x9E3779B97F4A7C15ULL) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
#endif
}

inline constexpr uint64_t kSeed0 = 0xA0761D6478BD642FULL;
inline constexpr uint64_t kSeed1 = 0xE7037ED1A0B428DBULL;
inline constexpr uint64_t kSeed2 = 0x8EBC6AF09C88C6E3ULL;

}  // namespace hash_detail

// Keys and names are short: up to 16 bytes take two loads (overlapping when shorter) and
// one multiplication; byte order does not matter for a hash used only within one process.
inline uint32_t PositionTable::Hash(std::string_view text) {
  const char* bytes = text.data();
  size_t size = text.size();
  uint64_t a, b;
  uint64_t seed = hash_detail::kSeed0 ^ size;
  if (size >= 8 && size <= 16) {
    a = hash_detail::Load8(bytes);
    b = hash_detail::Load8(bytes + size - 8);
  } else if (size >= 4 && size < 8) {
    a = hash_detail::Load4(bytes);
    b = hash_detail::Load4(bytes + size - 4);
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
      seed = hash_detail::MultiplyFold(hash_detail::Load8(bytes + at) ^ hash_detail::kSeed1,
                                       hash_detail::Load8(bytes + at + 8) ^ seed);
    }
    a = hash_detail::Load8(bytes + size - 16);
    b = hash_detail::Load8(bytes + size - 8);
  }
  uint64_t hash = hash_detail::MultiplyFold(a ^ hash_detail::kSeed1, b ^ seed);
  hash = hash_detail::MultiplyFold(hash ^ hash_detail::kSeed2, size ^ hash_detail::kSeed1);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The common search is settled in the group of eight slots from its start, read at once:
// without a branch a slot, whose outcome the processor cannot foresee. A text is stored once,
// so the first slot of the group with its tag that holds it is the answer, wherever it lies;
// only a miss needs the empty slots: none of the tags before the group's first empty one
// means none at all. Past the last probed slot the group reads the empty slots that follow
// it, where the probe would go on from the first slot instead: they tell nothing of a miss.
// Whatever the group leaves open (another text with the tag before the empty slot, no empty
// slot among the probed ones) goes to the search slot by slot, from the group's start, or
// from the slot after it when none of the group's slots shows the tag.
template <typename IsMatch>
QUELVANE_ALWAYS_INLINE bool PositionTable::Find(uint32_t hash, IsMatch isMatch,
                                                uint32_t* position) const {
  if (probed == 0) return false;
  uint32_t tag = TagBits(hash);
  size_t at = SlotOf(hash);
  const uint32_t* group = slots.data() + at;
  unsigned tags = TagMask(group, tag);
  uint32_t candidate = PositionIn(group, tags);
  if (candidate != kNoPosition && isMatch(candidate)) {
    *position = candidate;
    return true;
  }
  if (NoneBeforeEmpty(tags, EmptyMask(group) & ProbedMask(at))) return false;
  return FindOneByOne(tags == 0 ? After(at) : at, tag, isMatch, position);
}

QUELVANE_ALWAYS_INLINE uint32_t PositionTable::FirstCandidate(uint32_t hash) const {
  const uint32_t* group = slots.data() + SlotOf(hash);
  return PositionIn(group, TagMask(group, TagBits(hash)));
}

inline bool PositionTable::NoneBeforeEmpty(unsigned tags, unsigned empties) {
  unsigned beforeEmpty = (empties & (0u - empties)) - 1;  // all of them without an empty one
  return empties != 0 && (tags & beforeEmpty) == 0;
}

// An empty slot shows the tag 0 and holds position + 1 = 0: kNoPosition either way.
inline uint32_t PositionTable::PositionIn(const uint32_t* group, unsigned tags) const {
  uint32_t slot = tags != 0 ? group[LowestBit(tags)] : 0;
  return (slot & positionMask) - 1;
}

template <typename IsMatch>
bool PositionTable::FindOneByOne(size_t at, uint32_t tag, IsMatch isMatch,
                                 uint32_t* position) const {
  if (probed == 0) return false;
  for (;; at = Next(at)) {
    uint32_t slot = slots[at];
    if (slot == 0) return false;
    if ((slot & ~positionMask) == tag && isMatch((slot & positionMask) - 1)) {
      *position = (slot & positionMask) - 1;
      return true;
    }
  }
}

inline unsigned PositionTable::LowestBit(unsigned bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctz(bits));
#else
  unsigned at = 0;
  while ((bits >> at & 1) == 0) ++at;
  return at;
#endif
}

// Bit i tells whether slot i of the group shows `tag` (an empty one shows the tag 0).
inline unsigned PositionTable::TagMask(const uint32_t* group, uint32_t tag) const {
#if defined(__SSE2__)
  __m128i tagOf = _mm_set1_epi32(static_cast<int>(tag));
  __m128i tagBits = _mm_set1_epi32(static_cast<int>(~positionMask));
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 4));
  return ByteMask(_mm_cmpeq_epi32(_mm_and_si128(low, tagBits), tagOf),
                  _mm_cmpeq_epi32(_mm_and_si128(high, tagBits), tagOf));
#else
  unsigned mask = 0;
  for (unsigned i = 0; i < kGroup; ++i)
    mask |= static_cast<unsigned>((group[i] & ~positionMask) == tag) << i;
  return mask;
#endif
}

// Bit i tells whether slot i of the group is empty.
inline unsigned PositionTable::EmptyMask(const uint32_t* group) {
#if defined(__SSE2__)
  __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 4));
  return ByteMask(_mm_cmpeq_epi32(low, zero), _mm_cmpeq_epi32(high, zero));
#else
  unsigned mask = 0;
  for (unsigned i = 0; i < kGroup; ++i) mask |= static_cast<unsigned>(group[i] == 0) << i;
  return mask;
#endif
}

#if defined(__SSE2__)
// Eight comparisons' results (all ones or zero, four in each half) narrowed to one bit each.
inline unsigned PositionTable::ByteMask(__m128i low, __m128i high) {
  __m128i halves = _mm_packs_epi32(low, high);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(halves, _mm_setzero_si128())));
}
#endif

// One probe: a match met on the way keeps its position, the first empty slot takes the new one.
template <typename IsMatch>
bool PositionTable::Insert(uint32_t hash, uint32_t position, IsMatch isMatch) {
  if (probed == 0) return false;
  uint32_t tag = TagBits(hash);
  for (size_t at = SlotOf(hash);; at = Next(at)) {
    uint32_t slot = slots[at];
    if (slot == 0) {
      if (count >= maxCount || position >= positionMask) return false;
      slots[at] = tag | (position + 1);
      ++count;
      return true;
    }
    if ((slot & ~positionMask) == tag && isMatch((slot & positionMask) - 1)) return true;
  }
}

// Fills a table with the positions of a list's texts as they come, in list order. A large
// table does not fit the cache, so each text is hashed as it comes and its slot fetched, and
// it is stored kAhead texts later, when the slot has arrived from memory; a small one takes
// each text at once.
class PositionFiller {
 public:
  static constexpr size_t kAhead = 16;
  static constexpr size_t kCachedSlotBytes = 256 * 1024;

  // Starts filling `table`, which has been Reset with room for the texts to come.
  void Start(PositionTable* table);
  bool Filling() const { return table != nullptr; }
  // The text at `position` of the list; `textAt(p)` gives the list's text at position p.
  template <typename TextAt>
  void Add(uint32_t position, std::string_view text, TextAt textAt);
  // Stores the texts still waiting and stops. False when some position found no room.
  template <typename TextAt>
  bool Finish(TextAt textAt);

 private:
  template <typename TextAt>
  void StoreWaiting(size_t count, TextAt textAt);

  PositionTable* table = nullptr;
  bool complete = true;
  bool ahead = false;  // whether texts wait for their slots
  uint32_t waitingHash[kAhead];
  uint32_t waitingPosition[kAhead];
  size_t waiting = 0;
};

template <typename TextAt>
void PositionFiller::Add(uint32_t position, std::string_view text, TextAt textAt) {
  uint32_t hash = PositionTable::Hash(text);
  if (!ahead) {
    auto sameText = [&](uint32_t at) { return SameText(textAt(at), text); };
    if (!table->Insert(hash, position, sameText)) complete = false;
    return;
  }
  table->Prefetch(hash);
  if (waiting == kAhead) StoreWaiting(kAhead, textAt);
  waitingHash[waiting] = hash;
  waitingPosition[waiting] = position;
  ++waiting;
}

template <typename TextAt>
bool PositionFiller::Finish(TextAt textAt) {
  StoreWaiting(waiting, textAt);
  table = nullptr;
  return complete;
}

// Stores the waiting texts, all `count` of them: the callers pass the queue's length, as a
// constant when it is full, which the compiler's loop can use.
template <typename TextAt>
void PositionFiller::StoreWaiting(size_t count, TextAt textAt) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t position = waitingPosition[i];
    // The text is read only for a stored position whose tag matches, which is rare.
    auto sameText = [&](uint32_t at) { return SameText(textAt(at), textAt(position)); };
    if (!table->Insert(waitingHash[i], position, sameText)) complete = false;
  }
  waiting = 0;
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_POSITION_TABLE_H_
