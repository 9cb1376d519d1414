// The one observer slot of the layer; a plain pointer, so it stays valid during static
// destruction.
#include "platform/common/observer.h"

#include "platform/common/no_destructor.h"

namespace platform {
namespace {

CallObserver* installed = nullptr;

}  // namespace

void SetCallObserver(CallObserver* observer) { installed = observer; }

CallObserver& Observer() {
  static NoDestructor<CallObserver> nothing;
  return installed != nullptr ? *installed : *nothing.get();
}

}  // namespace platform
