// The holder of the layer's process-wide state: made on first use and never destroyed, so
// that objects released during static destruction still find the tables they report to.
#ifndef QUELVANE_PLATFORM_COMMON_NO_DESTRUCTOR_H_
#define QUELVANE_PLATFORM_COMMON_NO_DESTRUCTOR_H_

#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// Wraps an instance whose destructor is never run. Meant for function-local statics:
//   static NoDestructor<Table> table;  return *table.get();
template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage) T(std::forward<Args>(args)...);
  }
  ~NoDestructor() = default;
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  // The instance; valid for the rest of the process.
  T* get() { return std::launder(reinterpret_cast<T*>(storage)); }

 private:
  alignas(T) unsigned char storage[sizeof(T)];
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_NO_DESTRUCTOR_H_
