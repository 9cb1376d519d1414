// The base of the layer's COM objects: reference counting and interface lookup written
// once, with a count of the objects alive that tests read to see that nothing is left.
#ifndef QUELVANE_PLATFORM_COMMON_COM_H_
#define QUELVANE_PLATFORM_COMMON_COM_H_

#include "platform/common/observer.h"
#include "platform/webview2.h"

namespace platform {

// How many of the layer's COM objects (environment, controller, view, settings) are alive.
int LiveComObjects();

// Counts one more or one fewer object alive; returns the count after the change.
int AddLiveObject();
int DropLiveObject();

// Implements IUnknown for `Derived`, which implements `Interface`: answers IUnknown and
// `Interface`'s own id, starts with one reference for its maker and deletes the object
// when the last reference goes. Derived keeps its destructor private and befriends
// ComObject so that objects die through Release only.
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
    Observer().OnObjectReleased(typeName, left);
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  // `typeName` (a literal) names the interface to the observer; `ownId` is its id.
  ComObject(const char* typeName, REFIID ownId) : typeName(typeName), ownId(ownId) {
    Observer().OnObjectCreated(typeName, AddLiveObject());
  }
  ~ComObject() { Observer().OnObjectDestroyed(typeName, DropLiveObject()); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  const char* typeName;
  REFIID ownId;
  ULONG count = 1;
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_COM_H_
