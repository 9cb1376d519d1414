// The count of the layer's COM objects alive.
#include "platform/common/com.h"

namespace platform {
namespace {

int liveObjects = 0;  // trivially destructible: still valid during static destruction

}  // namespace

int AddLiveObject() { return ++liveObjects; }
int DropLiveObject() { return --liveObjects; }

}  // namespace platform
