// ComRef, the shell's reference-counted COM pointer: one reference of its own, released on
// reassignment, on receiving a getter's output and on destruction.
#include "platform/com_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A COM object that counts its references and notes when it goes.
class Counted final : public ICoreWebView2 {
 public:
  // The object starts with one reference, the maker's, which each test must give back by a Release
  // call. The events list has to outlive the object, because Release still writes to it at the
  // end.
  explicit Counted(std::vector<std::string>* events, const char* name)
      : events(events), name(name) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Taking a reference is not noted. The tests see it only through the counts that later releases
  // leave behind.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be gone by the return. The event is
    // written before the delete for the same reason: name and events are members.
    ULONG left = --refs;
    events->push_back(std::string(name) + " " + std::to_string(left));
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                       EventRegistrationToken*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }

  // A getter's output: hands over a reference of the caller's own.
  static void Give(Counted* object, ICoreWebView2** out) {
    // The reference is added before the pointer is handed over, as COM getters do, so the receiver
    // owns it and must not add another.
    object->AddRef();
    *out = object;
  }

 private:
  // Private, so that only Release can end an object. A Counted on the stack would not compile.
  ~Counted() = default;
  std::vector<std::string>* events;
  const char* name;
  ULONG refs = 1;
};

// The count goes 1 for the maker, 2 once ref takes it, 1 after the maker's Release and 0 when the
// scope closes. The final "a 0" shows that the pointer gave back exactly the one reference it
// took.
TEST(ComRef, TakesItsOwnReferenceAndReleasesOnDestruction) {
  std::vector<std::string> events;
  auto* a = new Counted(&events, "a");
  {
    ComRef<ICoreWebView2> ref;
    EXPECT_FALSE(ref);
    ref = a;
    EXPECT_TRUE(ref);
    a->Release();  // the maker lets go; the pointer keeps it alive
    EXPECT_EQ(events, std::vector<std::string>{"a 1"});
  }
  EXPECT_EQ(events, (std::vector<std::string>{"a 1", "a 0"}));
}

// Here the makers keep their references to the end, so a wrong order shows up as a wrong count
// instead of a dead object.
TEST(ComRef, ReassignmentReleasesTheOldOneAfterTakingTheNew) {
  std::vector<std::string> events;
  auto* a = new Counted(&events, "a");
  auto* b = new Counted(&events, "b");
  ComRef<ICoreWebView2> ref;
  ref = a;
  // b rises to 2 and a falls from 2 to 1, which gives "a 1".
  ref = b;
  EXPECT_EQ(ref.Get(), b);
  // This step shows the order. Taking first lifts b to 3 and the release leaves "b 2"; releasing
  // first would have noted "b 1", and with no other owner the object would have been deleted
  // before it was taken again.
  ref = ref.Get();  // the same object again: still alive
  ref = nullptr;
  a->Release();
  b->Release();
  EXPECT_EQ(events, (std::vector<std::string>{"a 1", "b 2", "b 1", "a 0", "b 0"}));
}

TEST(ComRef, ReceiveReleasesWhatItHeldThenTakesTheGettersReference) {
  std::vector<std::string> events;
  auto* a = new Counted(&events, "a");
  auto* b = new Counted(&events, "b");
  {
    ComRef<ICoreWebView2> ref;
    ref = a;
    a->Release();
    // Receive is evaluated as an argument, before Give runs, so a, held by ref alone since its
    // maker let go, is already gone when b arrives. Give then lifts b to 2.
    Counted::Give(b, ref.Receive());
    EXPECT_EQ(events, (std::vector<std::string>{"a 1", "a 0"}));
    EXPECT_EQ(ref.Get(), b);
    // Leaves b at 1, held by ref, and the end of the scope brings it to 0. Had the pointer added a
    // reference on top of the getter's, "b 0" would never appear.
    b->Release();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"a 1", "a 0", "b 1", "b 0"}));
}

}  // namespace
