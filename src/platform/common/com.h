// Reference counting for the layer's COM objects, with a count of the objects alive that
// tests read to see that nothing is left holding a reference.
#ifndef QUELVANE_PLATFORM_COMMON_COM_H_
#define QUELVANE_PLATFORM_COMMON_COM_H_

#include <utility>

#include "platform/webview2.h"

namespace platform {

// How many of the layer's COM objects (environment, controller, view, settings) are alive.
int LiveComObjects();

// The count of one object: starts at 1 for its maker, counts the object as alive while it
// exists, and records each release (with the count left and the objects still alive).
class RefCount {
 public:
  explicit RefCount(const char* typeName);
  ~RefCount();
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

  ULONG Add();
  ULONG Drop();  // the caller deletes its object when this returns 0

 private:
  const char* typeName;
  ULONG count = 1;
};

// A reference the layer itself holds; releases on reset and destruction.
template <class T>
class Held {
 public:
  Held() = default;
  explicit Held(T* object) : object(object) {
    if (object != nullptr) object->AddRef();
  }
  ~Held() { Reset(); }
  Held(const Held& other) : Held(other.object) {}
  Held& operator=(const Held& other) {
    Held copy(other);
    *this = std::move(copy);
    return *this;
  }
  Held(Held&& other) noexcept : object(other.object) { other.object = nullptr; }
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      Reset();
      object = other.object;
      other.object = nullptr;
    }
    return *this;
  }

  // Returns the count that Release left, or 0 when nothing was held.
  ULONG Reset() {
    T* old = object;
    object = nullptr;
    return old != nullptr ? old->Release() : 0;
  }
  T* get() const { return object; }
  T* operator->() const { return object; }

 private:
  T* object = nullptr;
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_COM_H_
