// Native code reads and writes the numeric members of a script record by name through this
// interface, without knowing whether it holds a structure of member objects or a block of
// naked memory. Reads of a missing member give the default; writes to one change nothing
// (a dynamic structure adds it).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

class BVSObject;

class BVSStructureInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSStructureInterface)

 public:
  BVSStructureInterface() = default;
  ~BVSStructureInterface() override;

  // The script value behind the interface.
  virtual BVSObject *GetStructureObject() = 0;
  virtual int32_t GetMemberInteger(const wchar_t *name, int32_t defaultValue) = 0;
  virtual double GetMemberReal(const wchar_t *name, double defaultValue) = 0;
  virtual void SetMemberInteger(const wchar_t *name, int32_t value) = 0;
  virtual void SetMemberReal(const wchar_t *name, double value) = 0;
};

// The interface part of a script value, or null when it has none.
BVSStructureInterface *StructureInterfaceOf(BVSObject *object);
