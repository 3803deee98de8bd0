// The yes or no the engine reads from a script method's result, one row per kind of result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/script_truth.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace sorvath_window_test {
namespace {

using Sorvath::LObjPtr;
using Sorvath::LType;
using Sorvath::LValue;

// The value is typed as a 32-bit integer although the parameter is wider, so rows should stay
// within that range.
LValue Integer(int64_t v) {
  LValue value;
  value.m_type = LType(LType::typeInt32);
  value.SetInt(v);
  return value;
}
LValue Real(double d) {
  LValue value;
  value.m_type = LType(LType::typeDouble);
  value.SetDouble(d);
  return value;
}
LValue Object(LObjPtr object) {
  LValue value;
  value.m_type = LType(LType::typeObject);
  // The address is read before the next line moves the reference out of the parameter.
  value.m_value = reinterpret_cast<uintptr_t>(object.Get());
  value.m_pObject = std::move(object);
  return value;
}

TEST(SorvathTruthRule, EachKindOfResultReadsAsTheEngineExpects) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  LObjPtr vmHeld = LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  auto &vm = *static_cast<Sorvath::LVirtualMachine *>(vmHeld.Get());
  vm.Initialize();
  // The machine is made current before any object is created and stays so until the rows are gone.
  Sorvath::g_pCurrentMachine = &vm;

  auto storage = Sorvath::LArrayBufStorage::Make(8);
  const int32_t two = 2;
  // Just the first four of the eight bytes are filled, enough for the int that the pointer at
  // offset 0 reads.
  std::memcpy(storage->data(), &two, 4);
  // Bounds are the whole storage, 0 to 8. Offset 0 reads the 2 and counts as true; offset 8 is one
  // past the end, where there is no int to read, and counts as false.
  auto pointerAt = [&](uint64_t offset) {
    auto *pointer = new Sorvath::LPointerObj(vm.GetPointerClassAs(LType(LType::typeInt32)));
    pointer->SetPointer(storage, 0, 8);
    pointer->m_iPos = offset;
    return LObjPtr::Adopt(pointer);
  };
  LValue boolTrue;
  // 0x100 is nonzero as a whole but its lowest byte is 0, so a test of the full value would
  // wrongly give true.
  boolTrue.m_type = LType(LType::typeBoolean);
  boolTrue.m_value = 0x100;  // only the lowest byte counts

  {
  // Numbers are false when they equal zero, so -0.0 is false and NaN true. Boxed integers and
  // pointers are judged by the number they hold or point to, other objects by being there at all.
  const struct {
    const char *name;
    LValue value;
    bool expected;
  } rows[] = {
      {"int 0", Integer(0), false},
      {"int 2", Integer(2), true},
      {"boolean with a high byte only", std::move(boolTrue), false},
      {"0.0", Real(0.0), false},
      {"-0.0", Real(-0.0), false},
      {"NaN", Real(std::nan("")), true},
      {"pointer to int 2", Object(pointerAt(0)), true},
      {"pointer outside its bounds", Object(pointerAt(8)), false},
      {"boxed int 0", Object(LObjPtr::Adopt(new Sorvath::LIntegerObj(vm.m_pIntegerClass, 0))), false},
      {"boxed int 3", Object(LObjPtr::Adopt(new Sorvath::LIntegerObj(vm.m_pIntegerClass, 3))), true},
      {"another object", Object(LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr))), true},
      {"null", Object(LObjPtr()), false},
  };
  for (const auto &row : rows) EXPECT_EQ(Sorvath::IsTrueResult(row.value), row.expected) << row.name;
  }  // the values go before their machine

  // Cleared first, so that the global does not outlast the machine, which vmHeld lets go at the
  // end of the test.
  Sorvath::g_pCurrentMachine = nullptr;
  vm.ReleaseAll();
}

}  // namespace
}  // namespace sorvath_window_test
