// A reference-counted pointer to a COM interface: holds one reference of its own,
// releases it on reassignment and destruction.
#ifndef QUELVANE_SHELL_COM_REF_H_
#define QUELVANE_SHELL_COM_REF_H_

#include "platform/webview2.h"

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() { Reset(); }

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

  void Reset() {
    T* old = held;
    held = nullptr;
    if (old != nullptr) old->Release();
  }

  T* Get() const { return held; }
  T* operator->() const { return held; }
  explicit operator bool() const { return held != nullptr; }

 private:
  T* held = nullptr;
};

#endif  // QUELVANE_SHELL_COM_REF_H_
