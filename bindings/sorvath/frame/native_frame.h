// What every engine native of the RuxalTez4 package shares: reaching the engine object behind
// a script object, wrapping a new or kept engine object, results and the one exception natives
// raise themselves ("NullPointerException").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/bsl_object.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/vm/l_argument_reader.h"

namespace SSystem {
class SObject;
}

namespace Sorvath {

class LArrayBufAlias;
class LAliasSet;
class LContext;
class LVirtualMachine;

// A native of the package: sorvath_func_ and its registration name.
#define SORVATH_NATIVE(name) void sorvath_func_##name(::Sorvath::LContext &context)

// The reference a wrapper of a new engine object holds: it owns the object through a smart
// holder and revokes the memory aliases handed out over it when the last wrapper lets go
// (Dispose, or the wrapper's death). A graphics object is linked to it as its owner: while the
// engine holds the object (MGLObjectHold) the reference, and with it the object and what it
// keeps, stays.
class LOwningReference : public LReference, public MovenaGL::MGLObjectOwner {
 public:
  LOwningReference();
  ~LOwningReference() override;
  LAliasSet &Aliases() { return *m_pAliases; }

  // What a script left open on the engine object (a buffer lock): each open gives the step
  // that undoes it; the script's own undo takes the newest back.
  void PushOpenStep(std::function<void()> undo);
  void DropNewestOpenStep();
  // The script is done with the object, whoever else still holds it (a painter's target): its
  // aliases are revoked and what it left open is undone, newest first.
  void OnScriptDispose() override;

  // What the engine object points at without owning it (a painter's target image): kept in a
  // numbered slot while it is attached, and let go only after the engine object is gone.
  void Keep(size_t slot, std::shared_ptr<Object> held);
  // What the slot keeps now (null when nothing).
  std::shared_ptr<Object> Kept(size_t slot);

  bool HoldOwner() override;
  void DropOwner() override;
  void VisitHeldObjects(HeldObjectVisit visit, void *data) override;
  bool MayHoldObjects() const override { return m_bMayHoldObjects; }

 private:
  friend std::shared_ptr<LOwningReference> MakeOwningReference(BSLObject *made);

  std::unique_ptr<LAliasSet> m_pAliases;
  std::mutex m_mtxOpen;
  std::vector<std::function<void()>> m_vecOpenSteps;
  bool m_bMayHoldObjects = false;
  std::mutex m_mtxKept;
  std::vector<std::shared_ptr<Object>> m_vecKept;
  // The engine's holds: this reference keeps itself while any is out.
  std::weak_ptr<LOwningReference> m_pSelf;
  std::mutex m_mtxHolds;
  uint32_t m_nHolds = 0;
  std::shared_ptr<LOwningReference> m_pHeldSelf;
};

// The engine object behind an engine-side object, as the class cls; null for anything else, a
// cleared target or another class.
void *GetEngineObject(const std::shared_ptr<Object> &held, const BSLClassRecord *cls);
template <class T>
T *GetEngineObjectAs(const std::shared_ptr<Object> &held) {
  return static_cast<T *>(GetEngineObject(held, BSL_RUNTIME_CLASS(T)));
}

// A new engine object, owned: a smart holder takes it and the reference is attached to that.
std::shared_ptr<LOwningReference> MakeOwningReference(BSLObject *made);
// An engine object the engine keeps: the reference follows it and clears when it dies.
std::shared_ptr<LReference> MakeReference(SSystem::SObject *kept);
// A new wrapper (one count, for the caller) of the class at the dotted path, holding held; a
// path the machine does not know gives a wrapper without class.
LObjPtr NewNativeObject(LVirtualMachine &vm, const char32_t *classPath, std::shared_ptr<Object> held);
// The object (or the null object) as the native's result.
void ReturnObject(LContext &context, LObject *object);
// A new engine object (null: the null object) in a new wrapper of classPath as the result.
void ReturnOwnedObject(LContext &context, const char32_t *classPath, BSLObject *made);
void ThrowNullPointer(LContext &context);

// The cursor of one native call, over the landed argument reader: the frame's reading
// operations by width, and this / object arguments unwrapped with their held reference.
class LNativeArgs {
 public:
  explicit LNativeArgs(LContext &context) : m_context(context), m_reader(context) {}

  LContext &Context() { return m_context; }
  LArgumentReader &Reader() { return m_reader; }

  int32_t NextInt32() { return static_cast<int32_t>(m_reader.NextInteger()); }
  int64_t NextInt64() { return m_reader.NextInteger(); }
  double NextDouble() { return m_reader.NextDouble(); }
  bool NextBoolean() { return m_reader.NextBoolean(); }
  // Argument n (from the frame base) without moving the cursor.
  int64_t PeekInt64(uint64_t n) const { return static_cast<int64_t>(m_reader.WordAt(n)); }
  // bytes at the pointer argument; a negative or overflowing count reads as null.
  void *NextPointer(int64_t count, uint64_t elementBytes);
  void *NextPointer(uint64_t bytes) { return m_reader.NextPointer(bytes); }

  // The next argument's engine object as T; the engine-side object stays held for the call.
  template <class T>
  T *NextEngineObject() {
    std::shared_ptr<Object> held = m_reader.NextNativeObject();
    T *object = GetEngineObjectAs<T>(held);
    if (object != nullptr) Hold(std::move(held));
    return object;
  }
  // The same for a required argument (this included): null after raising the null exception.
  template <class T>
  T *NeedEngineObject() {
    T *object = NextEngineObject<T>();
    if (object == nullptr) ThrowNullPointer(m_context);
    return object;
  }
  void *NeedPointer(uint64_t bytes);
  void *NeedPointer(int64_t count, uint64_t elementBytes);
  // The engine-side object of the last object NextEngineObject gave.
  const std::shared_ptr<Object> &LastHeld() const {
    return m_vecHeld.empty() ? m_aHeld[m_nHeld - 1] : m_vecHeld.back();
  }
  // The engine-side object of the first one (this, for a method), null before any.
  const std::shared_ptr<Object> &FirstHeld() const { return m_aHeld[0]; }

  // Constructor steps: attach the owned object to this, then read this back as T (null after
  // raising, the made object already deleted, when this is no wrapper).
  template <class T>
  T *Construct(BSLObject *made) {
    AttachToThis(made);
    return NeedEngineObject<T>();
  }

 private:
  void AttachToThis(BSLObject *made);
  void Hold(std::shared_ptr<Object> held) {
    if (m_nHeld < kInlineHeld) {
      m_aHeld[m_nHeld++] = std::move(held);
    } else {
      m_vecHeld.push_back(std::move(held));
    }
  }

  // A native holds this and a few object arguments: those take no allocation.
  static constexpr size_t kInlineHeld = 4;

  LContext &m_context;
  LArgumentReader m_reader;
  size_t m_nHeld = 0;
  std::shared_ptr<Object> m_aHeld[kInlineHeld];
  std::vector<std::shared_ptr<Object>> m_vecHeld;
};

// A pointer object over engine memory, kept by owner, as the result; aliases (when given)
// learns it so that the binding can revoke it. A null address gives the null object.
std::shared_ptr<LArrayBufAlias> ReturnAlias(LContext &context, void *address, uint64_t bytes,
                                            std::shared_ptr<Object> owner, LAliasSet *aliases);
// A pointer object over a copy of the bytes as the result.
void ReturnCopy(LContext &context, const void *address, uint64_t bytes);
// A new String of the engine's wide text (null: the empty text) as the result.
void ReturnString(LContext &context, const wchar_t *text);

}  // namespace Sorvath
