// Byte-level text helpers shared by the library's own files: the six ASCII white-space
// bytes, trimming by view, byte search in a block. Not part of the public interface.
#ifndef QUELVANE_INIFILE_TEXT_H_
#define QUELVANE_INIFILE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define QUELVANE_INIFILE_SSE2_FINDER 1
#endif

namespace inifile {

// The bytes a file saved as "UTF-8 with BOM" begins with.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

inline bool IsSpace(char c) {
  // One test of a bit for the six: " " and "\t" to "\r".
  constexpr uint64_t kSpaces = uint64_t{1} << ' ' | uint64_t{0x1F} << '\t';
  unsigned char u = static_cast<unsigned char>(c);
  return u <= ' ' && (kSpaces >> u & 1) != 0;
}

inline std::string_view Trimmed(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsSpace(*begin)) ++begin;
  while (end > begin && IsSpace(end[-1])) --end;
  return std::string_view(begin, end - begin);
}

// Byte equality without a library call for the short texts that names and keys are: words
// that overlap at the end cover every length from 4 to 16 in two loads a side, and the first,
// middle and last bytes every length from 1 to 3.
inline bool SameText(std::string_view a, std::string_view b) {
  size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8 && size <= 16) {
    uint64_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 8);
    std::memcpy(&y0, y, 8);
    std::memcpy(&x1, x + size - 8, 8);
    std::memcpy(&y1, y + size - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (size >= 4 && size < 8) {
    uint32_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 4);
    std::memcpy(&y0, y, 4);
    std::memcpy(&x1, x + size - 4, 4);
    std::memcpy(&y1, y + size - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (size != 0 && size < 4) {
    size_t middle = size / 2, last = size - 1;
    return ((x[0] ^ y[0]) | (x[middle] ^ y[middle]) | (x[last] ^ y[last])) == 0;
  }
  return size == 0 || std::memcmp(x, y, size) == 0;
}

// For the few helpers of the per-line work that compilers would otherwise leave as calls.
#if defined(__GNUC__) || defined(__clang__)
#define QUELVANE_INIFILE_INLINE inline __attribute__((always_inline))
#else
#define QUELVANE_INIFILE_INLINE inline
#endif

// The place of the lowest set bit of bits, which are not zero.
inline unsigned LowestBit(uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctzll(bits));
#else
  unsigned at = 0;
  while ((bits & 1) == 0) bits >>= 1, ++at;
  return at;
#endif
}

#if defined(QUELVANE_INIFILE_SSE2_FINDER)
// A bit for each of the 16 bytes from `at` that is `byte`.
inline uint64_t BytePlaces16(const char* at, char byte) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}
#endif

// A bit for each of the `size` bytes from `at` (at most 64) that is `byte`: bit i for at[i].
inline uint64_t BytePlaces(const char* at, size_t size, char byte) {
#if defined(QUELVANE_INIFILE_SSE2_FINDER)
  if (size == 64) {
    return BytePlaces16(at, byte) | BytePlaces16(at + 16, byte) << 16 |
           BytePlaces16(at + 32, byte) << 32 | BytePlaces16(at + 48, byte) << 48;
  }
#endif
  uint64_t bits = 0;
  for (size_t i = 0; i < size; ++i) bits |= static_cast<uint64_t>(at[i] == byte) << i;
  return bits;
}

// Hands `line` each line of the block [begin, end), whose last byte is a line feed, as
// line(start, lineFeed), in order, while it returns true; false when it stopped. The line
// feeds are taken from each 64-byte window's bits, lowest first, one bit operation a line.
template <typename Line>
QUELVANE_INIFILE_INLINE bool ForEachLineIn(const char* begin, const char* end, Line line) {
  const char* start = begin;
  for (const char* window = begin; window < end; window += 64) {
    size_t size = end - window < 64 ? end - window : 64;
    for (uint64_t lineFeeds = BytePlaces(window, size, '\n'); lineFeeds != 0;
         lineFeeds &= lineFeeds - 1) {
      const char* lineFeed = window + LowestBit(lineFeeds);
      if (!line(start, lineFeed)) return false;
      start = lineFeed + 1;
    }
  }
  return true;
}

// The places of one byte in a block, asked for from places that never go back. It keeps a
// mask of the byte's places in a window of 64 bytes, so that the lines in one window cost one
// look at its bytes, and a byte that is rare in the block one sweep, however often asked.
class ByteFinder {
 public:
  explicit ByteFinder(char byte) : byte(byte) {}

  // Starts over on the block [begin, end), which is not empty.
  void Reset(const char* begin, const char* end) {
    this->end = end;
    found = nullptr;
    Look(begin);
  }
  // The first place of the byte in [from, end), or end. `from` lies in the block and is no
  // lower than in the previous call since Reset.
  QUELVANE_INIFILE_INLINE const char* Next(const char* from) {
    // The last answer holds for every place up to it: the byte is nowhere in between.
    if (found != nullptr && from <= found) return found;
    if (static_cast<size_t>(from - window) >= kWindow) Look(from);
    for (;;) {
      uint64_t after = places >> (from - window);
      if (after != 0) return found = from + LowestBit(after);
      if (end - window <= static_cast<ptrdiff_t>(kWindow)) return found = end;
      Look(window + kWindow);
      from = window;
    }
  }

 private:
  static constexpr size_t kWindow = 64;

  // The window from `at`: a bit for each byte of it in the block that is the byte sought.
  void Look(const char* at) {
    window = at;
    size_t size = end - at < static_cast<ptrdiff_t>(kWindow) ? end - at : kWindow;
    places = BytePlaces(at, size, byte);
  }

  const char byte;
  const char* end = nullptr;
  const char* window = nullptr;  // where the window starts
  uint64_t places = 0;           // bit i: the byte at window + i is the byte sought
  const char* found = nullptr;   // the last answer, null before the first
};

}  // namespace inifile

#endif  // QUELVANE_INIFILE_TEXT_H_
