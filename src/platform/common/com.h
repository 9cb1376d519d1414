// The layer's COM objects: IUnknown from ComObject, each object counted while alive and
// its creation, releases and destruction reported to the observer.
#ifndef QUELVANE_PLATFORM_COMMON_COM_H_
#define QUELVANE_PLATFORM_COMMON_COM_H_

#include "platform/com_object.h"
#include "platform/common/observer.h"
#include "platform/webview2.h"

namespace platform {

// Counts one more or one fewer object alive; returns the count after the change.
int AddLiveObject();
int DropLiveObject();

// A getter's answer: `value` in *out and S_OK, or E_POINTER when out is null.
template <class T, class Value>
HRESULT GiveOut(const Value& value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// The base of the layer's objects. `typeName` (a literal) names the interface to the
// observer. Derived keeps its destructor private and befriends ComObject.
template <class Derived, class Interface>
class LayerObject : public ComObject<Derived, Interface> {
 protected:
  LayerObject(const char* typeName, REFIID ownId)
      : ComObject<Derived, Interface>(ownId), typeName(typeName) {
    Observer().OnObjectCreated(typeName, AddLiveObject());
  }
  ~LayerObject() { Observer().OnObjectDestroyed(typeName, DropLiveObject()); }

 private:
  friend class ComObject<Derived, Interface>;
  void Released(ULONG left) { Observer().OnObjectReleased(typeName, left); }

  const char* typeName;
};

}  // namespace platform

#endif  // QUELVANE_PLATFORM_COMMON_COM_H_
