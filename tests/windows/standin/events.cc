// Event registrations of the stand-in's objects: each handler kept with a reference until
// it is removed or its object goes, tokens counted from 1, both steps recorded.
#include "standin.h"

namespace standin {

HRESULT EventHandlers::Add(IUnknown* handler, EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) {
    Record(std::string("add_") + name + " -> E_POINTER");
    return E_POINTER;
  }
  static std::int64_t nextToken = 1;
  token->value = nextToken++;
  registrations.push_back(Registration{token->value, {}});
  registrations.back().handler = handler;
  Record(std::string("add_") + name + " token=" + std::to_string(token->value));
  return S_OK;
}

HRESULT EventHandlers::Remove(EventRegistrationToken token) {
  Record(std::string("remove_") + name + " token=" + std::to_string(token.value));
  for (auto it = registrations.begin(); it != registrations.end(); ++it) {
    if (it->token == token.value) {
      registrations.erase(it);
      break;
    }
  }
  return S_OK;
}

}  // namespace standin
