// Calls the engine package's natives as hostile script code could: every registered
// "RuxalTez4_" native, its argument slots taken from input bytes. Shared by the fuzz target and
// a smoke test, so the driver itself is built and run by every test build.
//
// Slots hold what the machine would put there for the declared argument (the package's
// declarations are compiled first): an object slot always an object or null, never a forged
// word, since a compiled script cannot make one.
//
// Input: calls of [native byte][count byte] and (count & 15) slots of [kind][operand]; the count
// byte's high four bits extend the native byte (the package has more than 256 natives). For an
// object argument, kind % 3: 0 null, 1 a prepared object (operand picks: wrappers of every
// class, a disposed wrapper, a string, an array, pointers of 0, 3, 8, 136 and 4096 bytes), 2 the
// last result object of this input (null before its first). For a number, kind % 4: 0 zero, 1 a small integer, 2 an extreme integer
// (-1, INT32_MAX, INT64_MIN, 2^31), 3 a double (NaN, infinities, -0.0, 1e30, 0.5) as its bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace sorvath_image_test {

class PackageNativeDriver {
 public:
  PackageNativeDriver() {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    {
      Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &) {});
      Sorvath::LCurrentCompiler current(&compiler);
      Sorvath::LString text;
      const char *utf8 = Sorvath::EnginePackageSource();
      text.FromUtf8(reinterpret_cast<const uint8_t *>(utf8), std::strlen(utf8));
      Sorvath::LSourceFile source(text.c_str());
      compiler.CompileSource(source);
    }
    for (const Sorvath::LNativeFuncEntry *e = Sorvath::LNativeFuncEntry::s_pHead; e != nullptr; e = e->pNext) {
      if (!std::u32string_view(e->pwszName).starts_with(U"RuxalTez4_")) continue;
      auto bound = vm().m_mapNativeBindings.find(Sorvath::LVirtualMachine::NativeSymbolToName(e->pwszName).Text());
      if (bound == vm().m_mapNativeBindings.end() || bound->second.empty()) continue;
      auto *function = static_cast<Sorvath::LFunctionObj *>(bound->second.front().Get());
      if (!function->m_spPrototype) continue;
      Native native{e, {}};
      const Sorvath::LPrototype &prototype = *function->m_spPrototype;
      if ((prototype.m_accMod & Sorvath::LType::modStatic) == 0) native.objectSlots.push_back(true);
      for (const Sorvath::LType &type : prototype.m_argList.m_vecArgTypes) native.objectSlots.push_back(!type.IsPrimitive());
      natives_.push_back(native);
    }
    context_ = std::make_unique<Sorvath::LContext>(&vm(), 64);
    // One wrapper per class with a constructor, made by the package's own constructors.
    for (const Native &native : natives_) {
      if (!std::u32string_view(native.entry->pwszName).ends_with(U"_<init>")) continue;
      Sorvath::LObjPtr wrapper = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
      Call(native.entry, {Word(wrapper.Get())});
      prepared_.push_back(wrapper);
    }
    // Constructors that need an object (a scene composer its manager) get the first wrapper
    // with which they make one; the scripted bases' second constructors take a type id.
    for (const Native &native : natives_) {
      const std::u32string_view name(native.entry->pwszName);
      if (name.ends_with(U"_<init>_1")) {
        Sorvath::LObjPtr wrapper = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
        Sorvath::LObjPtr tag = Sorvath::LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, Sorvath::LString(U"tag")));
        Call(native.entry, {Word(wrapper.Get()), Word(tag.Get())});
        prepared_.push_back(wrapper);
        continue;
      }
      if (!name.ends_with(U"_<init>") || native.objectSlots.size() < 2 || !native.objectSlots[1]) continue;
      const size_t made = prepared_.size();
      for (size_t i = 0; i < made; ++i) {
        Sorvath::LObjPtr wrapper = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
        Call(native.entry, {Word(wrapper.Get()), Word(prepared_[i].Get())});
        if (Sorvath::EngineObjectOf(wrapper.Get(), &BSLObject::kClassRecord) == nullptr) continue;
        prepared_.push_back(wrapper);
        break;
      }
    }
    Sorvath::LObjPtr disposed = Sorvath::LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
    prepared_.push_back(disposed);
    prepared_.push_back(Sorvath::LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, Sorvath::LString(U"../x.bmp"))));
    auto *array = new Sorvath::LArrayObj(vm().m_pArrayClass);
    prepared_.push_back(Sorvath::LObjPtr::Adopt(array));
    for (size_t i = 0; i + 3 < prepared_.size(); ++i) array->Add(prepared_[i].Get(), nullptr);
    for (uint64_t bytes : {0, 3, 8, 136, 4096}) {
      std::vector<uint8_t> zeros(bytes == 0 ? 1 : bytes);
      prepared_.push_back(Sorvath::LObjPtr::Adopt(context_->NewPointerObjOnMemory(zeros.data(), bytes)));
    }
  }
  ~PackageNativeDriver() {
    last_ = Sorvath::LObjPtr();
    prepared_.clear();
    context_.reset();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
  }

  size_t NativeCount() const { return natives_.size(); }
  // Natives of the classes named by prefix (as "RuxalTez4.Image.") that the package declares and
  // no registration implements.
  std::vector<std::u32string> UnimplementedDeclarations(std::u32string_view prefix) {
    std::vector<std::u32string> missing;
    for (const auto &[name, functions] : vm().m_mapNativeBindings) {
      if (name.starts_with(prefix) && vm().m_mapNativeFuncs.count(name) == 0) missing.push_back(name);
    }
    return missing;
  }
  // Registrations of those classes that bind to no declaration: a native the package numbers
  // differently from its key is never called.
  std::vector<std::u32string> UnboundRegistrations(std::u32string_view prefix) {
    std::vector<std::u32string> unbound;
    for (const Sorvath::LNativeFuncEntry *e = Sorvath::LNativeFuncEntry::s_pHead; e != nullptr; e = e->pNext) {
      const std::u32string name = Sorvath::LVirtualMachine::NativeSymbolToName(e->pwszName).Text();
      if (name.starts_with(prefix) && vm().m_mapNativeBindings.count(name) == 0) unbound.push_back(name);
    }
    return unbound;
  }

  void Run(const uint8_t *data, size_t size) {
    while (size >= 2) {
      const Native &native = natives_[(size_t{data[0]} | size_t{data[1]} >> 4 << 8) % natives_.size()];
      size_t slots = data[1] & 15;
      data += 2;
      size -= 2;
      std::vector<uint64_t> words;
      while (words.size() < slots && size >= 2) {
        // Slots past the declared ones are numbers: the machine pushes no more than declared.
        const bool object = words.size() < native.objectSlots.size() && native.objectSlots[words.size()];
        words.push_back(NextSlot(data, size, object));
      }
      Call(native.entry, words);
    }
    // The last result goes with its input: the next one starts without it, and what this one
    // made and let go of is gone when its leak check runs.
    last_ = Sorvath::LObjPtr();
  }

 private:
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(vm_.Get()); }
  static uint64_t Word(Sorvath::LObject *object) { return reinterpret_cast<uintptr_t>(object); }

  uint64_t NextSlot(const uint8_t *&data, size_t &size, bool object) {
    const uint8_t kind = data[0], operand = data[1];
    data += 2;
    size -= 2;
    if (object) {
      if (kind % 3 == 1) return Word(prepared_[operand % prepared_.size()].Get());
      return kind % 3 == 2 ? Word(last_.Get()) : 0;
    }
    switch (kind % 4) {
      case 1:
        return static_cast<uint64_t>(static_cast<int64_t>(operand) - 64);
      case 2: {
        const int64_t extremes[] = {-1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::min(),
                                    int64_t{1} << 31};
        return static_cast<uint64_t>(extremes[operand % 4]);
      }
      case 3: {
        const double values[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0, 1e30, 0.5};
        return std::bit_cast<uint64_t>(values[operand % 6]);
      }
      default:
        return 0;
    }
  }

  void Call(const Sorvath::LNativeFuncEntry *native, const std::vector<uint64_t> &words) {
    Sorvath::LStackBuffer &stack = *context_->m_spStack;
    const size_t n = words.size() < 32 ? words.size() : 32;
    for (size_t i = 0; i < n; ++i) stack.m_pWords[i] = words[i];
    stack.m_iArgBase = 0;
    stack.m_nTop = n;
    native->pfnNative(*context_);
    // An object result is kept for later slots; raised exceptions are dropped.
    last_ = context_->m_valResult.m_pObject;
    context_->m_valResult = Sorvath::LValue();
    context_->m_pCaught = Sorvath::LObjPtr();
    stack.m_nTop = 0;
  }

  Sorvath::LObjPtr vm_ = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  struct Native {
    const Sorvath::LNativeFuncEntry *entry;
    std::vector<bool> objectSlots;  // by argument slot, this included
  };
  std::vector<Native> natives_;
  std::unique_ptr<Sorvath::LContext> context_;
  std::vector<Sorvath::LObjPtr> prepared_;
  Sorvath::LObjPtr last_;
};

}  // namespace sorvath_image_test
