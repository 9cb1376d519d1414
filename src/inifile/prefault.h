// Faulting in a large block that is about to be filled with one call, instead of one page
// fault for every 4 KB as it fills. Only where the system offers it; elsewhere a no-op.
#ifndef QUELVANE_INIFILE_PREFAULT_H_
#define QUELVANE_INIFILE_PREFAULT_H_

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace inifile {

inline void PrefaultForWrite(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr size_t kWorthIt = 256 * 1024;  // smaller blocks come from the heap, mostly faulted
  if (bytes < kWorthIt) return;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  uintptr_t first = (begin + page - 1) & ~(page - 1);
  uintptr_t last = (begin + bytes) & ~(page - 1);
  // Only whole pages inside the block; a refusal (an older kernel) changes nothing.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace inifile

#endif  // QUELVANE_INIFILE_PREFAULT_H_
