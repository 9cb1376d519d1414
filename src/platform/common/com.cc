// Reference counts of the layer's COM objects and the count of those alive, each
// creation, release and destruction written to the call log.
#include "platform/common/com.h"

#include <string>

#include "platform/common/call_log.h"

namespace platform {
namespace {

int liveObjects = 0;  // trivially destructible: still valid during static destruction

}  // namespace

int LiveComObjects() { return liveObjects; }

RefCount::RefCount(const char* typeName) : typeName(typeName) {
  ++liveObjects;
  LogCall(std::string(typeName) + " created, live " + std::to_string(liveObjects));
}

RefCount::~RefCount() {
  --liveObjects;
  LogCall(std::string(typeName) + " destroyed, live " + std::to_string(liveObjects));
}

ULONG RefCount::Add() { return ++count; }

ULONG RefCount::Drop() {
  --count;
  LogCall(std::string(typeName) + "::Release -> " + std::to_string(count));
  return count;
}

}  // namespace platform
