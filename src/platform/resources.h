// Resources built into the Linux binary (from res/): what the Windows build takes
// from its resource script. The icon of resource id 101 is held as PNG bytes.
#ifndef QUELVANE_PLATFORM_RESOURCES_H_
#define QUELVANE_PLATFORM_RESOURCES_H_

#include <cstddef>

namespace quelvane_res {

constexpr int kIconResourceId = 101;

// The bytes of res/quelvane.png: 256x256, 32-bit RGBA.
extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;

}  // namespace quelvane_res

#endif  // QUELVANE_PLATFORM_RESOURCES_H_
