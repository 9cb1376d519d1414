// A reference-counted pointer to a COM interface, the one the shell and the platform core
// both hold COM objects through: one reference of its own, released on reassignment,
// on receiving a getter's output and on destruction.
#ifndef QUELVANE_PLATFORM_COM_REF_H_
#define QUELVANE_PLATFORM_COM_REF_H_

#include "platform/webview2.h"

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }

  // A copy takes a reference of its own; a move hands the reference over.
  ComRef(const ComRef& other) { *this = other.held; }
  ComRef& operator=(const ComRef& other) { return *this = other.held; }
  ComRef(ComRef&& other) noexcept : held(other.held) { other.held = nullptr; }
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      held = other.held;
      other.held = nullptr;
    }
    return *this;
  }

  // Takes a reference of its own to `object`, then releases the one it held.
  ComRef& operator=(T* object) {
    if (object != nullptr) object->AddRef();
    T* old = held;
    held = object;
    if (old != nullptr) old->Release();
    return *this;
  }

  // For a getter's output: releases what it held, then receives the getter's reference.
  T** Receive() {
    Reset();
    return &held;
  }

  // Releases what it held; returns the count that Release left, 0 when nothing was held.
  ULONG Reset() {
    T* old = held;
    held = nullptr;
    return old != nullptr ? old->Release() : 0;
  }

  T* Get() const { return held; }
  T* operator->() const { return held; }
  explicit operator bool() const { return held != nullptr; }

 private:
  T* held = nullptr;
};

#endif  // QUELVANE_PLATFORM_COM_REF_H_
