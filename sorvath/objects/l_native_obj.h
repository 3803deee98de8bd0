// Native objects: generic objects that hold one shared engine object, which the bindings store
// when a script constructs the instance and read back on every call. The shared pointer is
// changed under a lock, so a dispose on one thread and a read on another never race.
#pragma once

#include <memory>

#include "sorvath/objects/l_generic_obj.h"

namespace Sorvath {

class LContext;

class LNativeObj : public LGenericObj {
 public:
  explicit LNativeObj(LClass *cls) : LGenericObj(cls) {}
  LNativeObj(const LNativeObj &source);
  ~LNativeObj() override;

  LObject *Clone() override;
  LObject *Duplicate() override;
  void Dispose() override;

  std::shared_ptr<Object> GetNativeObject();
  void SetNativeObject(std::shared_ptr<Object> object);

  static void method_dispose(LContext &context);
  // Identity of the held engine objects; null and empty hold the same nothing.
  static bool operator_eq(LObject *left, LObject *right);
  static bool operator_ne(LObject *left, LObject *right) { return !operator_eq(left, right); }

 private:
  std::shared_ptr<Object> m_pNativeObject;
  LSpinLock m_lockNative;
};

}  // namespace Sorvath
