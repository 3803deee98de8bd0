/*
 * Counts the fake windows alive and registers the native constructor that puts one behind a
 * script's Window.
 */
#include "fake_window.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace sorvath_window_test {

FakeWindow::FakeWindow() { ++s_alive; }
FakeWindow::~FakeWindow() { --s_alive; }

namespace {

SORVATH_NATIVE(RuxalTez4Test_FakeWindow_init) {
  Sorvath::LNativeArgs args(context);
  args.Construct<MovenaGL::MGLAbstractWindow>(new FakeWindow());
}

Sorvath::LNativeFuncEntry fakeNatives[] = {
    {U"RuxalTez4Test_FakeWindow_<init>", &sorvath_func_RuxalTez4Test_FakeWindow_init, nullptr},
};

// Registration happens as a side effect of initializing this constant, so it is done before a test
// runs its script.
const bool fakeRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : fakeNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sorvath_window_test
