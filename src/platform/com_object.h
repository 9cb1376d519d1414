// IUnknown written once for the COM objects of our own, in the shell and in the platform
// core alike: interface lookup, a reference count that starts at 1, deletion at 0.
#ifndef QUELVANE_PLATFORM_COM_OBJECT_H_
#define QUELVANE_PLATFORM_COM_OBJECT_H_

#include "platform/webview2.h"

// Implements IUnknown for `Derived`, which implements `Interface`: answers IUnknown and the
// id given to the constructor, starts with one reference for its maker and deletes the
// object as a `Derived` when the last reference goes. Before that, each release calls
// Derived's `Released(left)` when it has one (a base that watches its objects defines it;
// ComObject must be able to reach it and Derived's destructor).
template <class Derived, class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, ownId)) {
      AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --count;
    static_cast<Derived*>(this)->Released(left);
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  explicit ComObject(REFIID ownId) : ownId(ownId) {}
  ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  void Released(ULONG /*left*/) {}

 private:
  REFIID ownId;
  ULONG count = 1;
};

#endif  // QUELVANE_PLATFORM_COM_OBJECT_H_
