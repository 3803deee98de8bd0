// The machine: the class registry every context of it shares, and the classes it caches for
// the contexts' factories.
#pragma once

#include <vector>

#include "calmeth/values/objects/cm_namespace.h"

namespace Calmeth {

class CMExceptionClass;

// The cached classes, in the order contexts copy them.
enum CMCachedClass : int32_t {
  kCachedClass = 0,
  kCachedVar,
  kCachedFunction,
  kCachedBoolean,
  kCachedInteger,
  kCachedNumber,
  kCachedString,
  kCachedArray,
  kCachedArrayBuffer,
  kCachedException,
  kCachedObject,
  kCachedHashMap,
  kCachedStructure,
  kCachedByte,
  kCachedShort,
  kCachedChar,
  kCachedInt,
  kCachedLong,
  kCachedFloat,
  kCachedDouble,
  // The typed pointer classes, by element type code 0 to 8.
  kCachedTypedPointer,
  kCachedClassCount = kCachedTypedPointer + 9,
};

// Also the outermost namespace of its scripts: their top-level definitions become its members.
class CMVirtualMachine : public CMNamespace {
  BSL_DECLARE_RUNTIME_CLASS(CMVirtualMachine)

 public:
  // Builds, registers and sets up the classes every value of the factories needs:
  // "Object", "Class", "boolean", "Integer", "Number", "String", "Function", "Exception".
  CMVirtualMachine();
  ~CMVirtualMachine() override;

  // Enters the class under its name (the registry keeps one reference), replacing and
  // releasing any other value of that name; queued for set-up unless doNotQueue.
  void RegisterClass(CMClass *cls, bool doNotQueue);
  // A registered class, not referenced, or null.
  CMClass *FindClass(const wchar_t *name);
  // The exception class of that name, made and registered on first use; null gives the
  // default "Exception".
  CMClass *GetExceptionClass(const wchar_t *name);

  // The typed array class of the element class, one level per dimension: registered under
  // the element's full name and "[]", made and cached on first use.
  CMClass *GetArrayClass(CMClass *elementClass, int32_t dimensions);

  CMClass *GetCachedClass(int32_t index) const {
    return index >= 0 && index < kCachedClassCount ? cached_[index] : nullptr;
  }

  // Initialize, then FinishLayout, on every class queued since the last call, in
  // registration order.
  void SetUpQueuedClasses();

  CMObject *CloneDeep(CMContext *ctx) override;
  // Scripts of several threads share the machine's members.
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;

 private:
  // Registers a class just made and hands the maker's reference to the registry.
  void Adopt(CMClass *cls);

  struct Entry {
    SSystem::SString name;
    CMObject *value;
  };
  CMClass *cached_[kCachedClassCount] = {};
  std::vector<Entry> registry_;
  std::vector<CMClass *> setUpQueue_;
};

}  // namespace Calmeth
