/*
 * Readies an execution image for a context and later shuts its plug-in modules down.
 * InitializeImage starts the modules first, then binds the class initialisers and prepares the
 * member functions, and stops at the first failure with its message; null means success. Modules
 * started before a failure stay marked as initialised, and ReleaseImage goes by that mark.
 */
#include "script/runtime/context/image_startup.h"

#include <string>

#include "script/runtime/context/bvs_context.h"
#include "script/runtime/context/context_text.h"
#include "script/runtime/image/bvs_execution_image.h"
#include "script/vm/environment/environment_vm.h"

namespace ImageStartup {

const char kMissingMemberMetadata[] = "Missing member metadata";
// Begins with a space because the class name is put directly in front of it.
const char kMissingInitialImage[] = " クラスの初期値情報が見つかりません。";

namespace {

// The message lives as long as the process; one start-up at a time composes it.
const char *ComposeMessage(const std::string &text) {
  // Each thread has its own buffer, so a returned pointer holds until that thread composes its
  // next message or ends.
  static thread_local std::string message;
  message = text;
  return message.c_str();
}

void StartPluginModules(BVSExecutionImage &image, BVSContext &context, bool start) {
  BVSMovena2::EnvironmentVM *environment = image.GetEnvironmentVM();
  if (environment == nullptr) return;
  for (BVSMovena2::PluginModuleEntry &module : environment->GetPluginModules()) {
    // Skips modules already in the wanted state: when starting, one with initialized 1 is passed
    // over, and when stopping, one with 0. A repeated call therefore runs no callback twice.
    if (module.description == nullptr || (module.initialized != 0) == start) continue;
    void **functions = reinterpret_cast<void **>(context.GetPluginContextHandle());
    if (start) {
      if (module.description->initialize != nullptr) module.description->initialize(functions);
    } else if (module.description->finalize != nullptr) {
      module.description->finalize(functions);
    }
    // Set even when the module has no initialize callback, so its finalize still runs at release.
    module.initialized = start ? 1 : 0;
  }
}

}  // namespace

const char *BindClassInitializers(BVSExecutionImage &image) {
  const auto &classes = image.GetClasses();
  for (uint32_t i = 0; i < classes.GetLength(); ++i) {
    BVSClassInfo *info = classes.GetAt(i);
    if (info == nullptr) continue;
    // Emptied first, so that starting the image again does not gather the same destructors twice.
    info->DestructorList.RemoveAll();
    info->CollectDestructors(info);
    if (!info->IsNaked()) continue;
    // A naked class named Foo is looked up as "Foo::<image>". Without that entry the start-up
    // fails, and classes later in the list stay unbound.
    const std::wstring name = std::wstring(info->FullName.GetText()) + L"::<image>";
    const FunctionEntry *entry = image.FindFunction(name.c_str());
    if (entry == nullptr) {
      return ComposeMessage(BVSContextText::ToUtf8(info->FullName.GetText()) +
                            kMissingInitialImage);
    }
    info->InitialImageAddress = entry->entry.address;
  }
  return nullptr;
}

const char *PrepareMemberFunctions(BVSExecutionImage &image) {
  const auto &classes = image.GetClasses();
  for (uint32_t i = 0; i < classes.GetLength(); ++i) {
    BVSClassInfo *info = classes.GetAt(i);
    if (info == nullptr || info->IsNaked()) continue;
    for (uint32_t f = 0; f < info->MemberFunctions.GetLength(); ++f) {
      BVSClassInfo::MemberFunction *function = info->MemberFunctions.GetAt(f);
      if (function == nullptr) return kMissingMemberMetadata;
      if ((function->Flags & 0x80000000u) == 0) continue;
      // Bit 0x20 exempts a function in native classes only. Flags 0x80000020 leave it untouched
      // there, while in any other class that is not naked it still gets Kind 4 and a zero entry.
      if ((function->Flags & 0x20u) != 0 && info->IsNativeClass()) continue;
      function->Kind = 4;
      function->FunctionEntry = 0;
      if (info->IsNativeClass()) {
        function->ObjectIndex = 0;
        function->MemberBase = 0;
        function->MemberCount = -1;
        function->FunctionBase = 0;
      }
    }
  }
  return nullptr;
}

const char *InitializeImage(BVSExecutionImage &image, BVSContext &context) {
  StartPluginModules(image, context, true);
  if (const char *failure = BindClassInitializers(image)) return failure;
  if (const char *failure = PrepareMemberFunctions(image)) return failure;
  return nullptr;
}

// Class metadata stays as start-up left it; only the modules change state.
void ReleaseImage(BVSExecutionImage &image, BVSContext &context) {
  StartPluginModules(image, context, false);
}

}  // namespace ImageStartup
