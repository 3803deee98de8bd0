// RuxalTez4.Environment: an engine environment of the script's own, loaded from a
// configuration document that opens through the hosting's confined file opening.
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "vm/environment/environment_vm.h"

namespace Sorvath {

SORVATH_NATIVE(RuxalTez4_Environment_init) {
  LNativeArgs args(context);
  // The holder keeps the environment by its machine base; type queries find the rest.
  BVSMovena2::StandardVM *machine = new BVSMovena2::EnvironmentVM();
  args.Construct<BVSMovena2::EnvironmentVM>(machine);
}

SORVATH_NATIVE(RuxalTez4_Environment_loadEnvironment) {
  LNativeArgs args(context);
  auto *environment = args.NeedEngineObject<BVSMovena2::EnvironmentVM>();
  if (environment == nullptr) return;
  const LString path = args.Reader().NextString();
  // A game names the document: never a plain native path outside the host's folders.
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path.c_str(), LPureFile::modeRead);
  if (!opened) {
    context.SetResultBoolean(false);
    return;
  }
  SSorvathFile file(opened);
  context.SetResultBoolean(environment->LoadEnvironment(&file, nullptr) == 0);
}

namespace {

LNativeFuncEntry environmentNatives[] = {
    {U"RuxalTez4_Environment_<init>", &sorvath_func_RuxalTez4_Environment_init, nullptr},
    {U"RuxalTez4_Environment_loadEnvironment", &sorvath_func_RuxalTez4_Environment_loadEnvironment, nullptr},
};

const bool environmentRegistered = [] {
  for (LNativeFuncEntry &entry : environmentNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
