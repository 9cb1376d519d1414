// The position table's sizing and its search past a lookup's first group of slots; its hash and
// its probing are inline in the header, where the lookups and the reader's filling use them.
#include "inifile/position_table.h"

#include <algorithm>
#include <cstring>

#include "inifile/prefault.h"

namespace inifile {
namespace {

// How many bits it takes to write `value`.
unsigned BitsFor(uint64_t value) {
  unsigned bits = 0;
  while (bits < 64 && value >> bits != 0) ++bits;
  return bits;
}

}  // namespace

void PositionTable::Clear() {
  std::vector<uint32_t>().swap(slots);
  probed = 0;
  count = 0;
  maxCount = 0;
  positionBits = 0;
  positionMask = 0;
}

// A load of at most three quarters. Positions 0 .. wanted - 1 are stored as 1 .. wanted.
void PositionTable::Reset(size_t wanted) {
  wanted = std::min<size_t>(std::max<size_t>(wanted, 4), kMaxPositions);
  probed = wanted + wanted / 3 + 1;
  size_t size = probed + kGroup - 1;
  if (size > slots.capacity()) {
    std::vector<uint32_t>().swap(slots);
    slots.reserve(size);
    PrefaultForWrite(slots.data(), size * sizeof(uint32_t));
  }
  slots.assign(size, 0);
  maxCount = static_cast<uint32_t>(wanted);
  count = 0;
  positionBits = BitsFor(wanted);
  positionMask = static_cast<uint32_t>((uint64_t{1} << positionBits) - 1);
}

// A table keeps empty slots, so some group shows one: the groups end.
uint32_t PositionTable::CandidateInGroups(std::string_view text, bool* absent) const {
  uint32_t hash = Hash(text);
  uint32_t tag = TagBits(hash);
  for (size_t at = SlotOf(hash);; at = After(at)) {
    const uint32_t* group = slots.data() + at;
    unsigned tags = TagMask(group, tag);
    uint32_t candidate = PositionIn(group, tags);
    if (candidate != kNoPosition) return candidate;
    unsigned empties = EmptyMask(group) & ProbedMask(at);
    if (tags != 0 || empties != 0) {
      *absent = NoneBeforeEmpty(tags, empties);
      return kNoPosition;
    }
  }
}

void PositionFiller::Start(PositionTable* filled) {
  table = filled;
  complete = true;
  ahead = filled->SlotBytes() > kCachedSlotBytes;
  waiting = 0;
}

}  // namespace inifile
