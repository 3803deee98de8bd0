// Calls the package's natives by registration name on a bare context, the way compiled script
// code calls them: argument words in slots, this first. The package's declarations are compiled
// first, so results get their script classes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_object.h"
#include "system/thread/system_locks.h"

namespace sorvath_render_test {

class NativeRig {
 public:
  NativeRig() {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &) {});
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LString text;
    const char *utf8 = Sorvath::EnginePackageSource();
    text.FromUtf8(reinterpret_cast<const uint8_t *>(utf8), std::strlen(utf8));
    Sorvath::LSourceFile source(text.c_str());
    compiler.CompileSource(source);
    context = std::make_unique<Sorvath::LContext>(&vm(), 64);
  }
  ~NativeRig() {
    kept.clear();
    context.reset();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
  }

  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_vm.Get()); }

  // A wrapper referring to an engine object the test keeps.
  Sorvath::LObject *Wrap(SSystem::SObject *object) {
    auto *wrapper = new Sorvath::LNativeObj(nullptr);
    wrapper->SetNativeObject(Sorvath::MakeReference(object));
    kept.push_back(Sorvath::LObjPtr::Adopt(wrapper));
    return wrapper;
  }
  // A new wrapper made by the class's constructor native.
  Sorvath::LObject *Construct(std::u32string_view init) {
    auto *wrapper = new Sorvath::LNativeObj(nullptr);
    kept.push_back(Sorvath::LObjPtr::Adopt(wrapper));
    Call(init, {Obj(wrapper)});
    return wrapper;
  }
  // A script pointer over the test's memory (no copy: what natives write is seen there).
  Sorvath::LObject *Pointer(void *address, uint64_t bytes) {
    auto alias = std::make_shared<Sorvath::LArrayBufAlias>(address, bytes, nullptr);
    kept.push_back(Sorvath::LObjPtr::Adopt(context->NewPointerObj(alias)));
    return kept.back().Get();
  }
  static uint64_t Obj(const Sorvath::LObject *object) { return reinterpret_cast<uintptr_t>(object); }
  static uint64_t I(int64_t value) { return static_cast<uint64_t>(value); }
  static uint64_t D(double value) { return std::bit_cast<uint64_t>(value); }

  // Runs the native; false when none has that name.
  bool Call(std::u32string_view name, const std::vector<uint64_t> &words) {
    const Sorvath::LNativeFuncEntry *entry = nullptr;
    for (const Sorvath::LNativeFuncEntry *e = Sorvath::LNativeFuncEntry::s_pHead; e != nullptr; e = e->pNext) {
      if (name == e->pwszName) entry = e;
    }
    if (entry == nullptr) return false;
    context->m_valResult = Sorvath::LValue();
    context->m_pCaught = Sorvath::LObjPtr();
    Sorvath::LStackBuffer &stack = *context->m_spStack;
    size_t n = 0;
    for (uint64_t word : words) stack.m_pWords[n++] = word;
    stack.m_iArgBase = 0;
    stack.m_nTop = n;
    entry->pfnNative(*context);
    stack.m_nTop = 0;
    return true;
  }
  bool Raised() const { return static_cast<bool>(context->m_pCaught); }
  int64_t Integer() const { return context->m_valResult.GetInt(); }
  double Double() const { return context->m_valResult.GetDouble(); }
  Sorvath::LObject *Result() const { return context->m_valResult.m_pObject.Get(); }
  template <class T>
  T *ResultAs() const {
    auto *wrapper = dynamic_cast<Sorvath::LNativeObj *>(Result());
    return wrapper != nullptr ? Sorvath::GetEngineObjectAs<T>(wrapper->GetNativeObject()) : nullptr;
  }

  std::unique_ptr<Sorvath::LContext> context;
  std::vector<Sorvath::LObjPtr> kept;

 private:
  Sorvath::LObjPtr m_vm = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
};

}  // namespace sorvath_render_test
