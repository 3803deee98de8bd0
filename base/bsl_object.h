// Root class of the base library and its run-time class identity.
//
// A class is identified by the address of its static class record, not by the compiler's
// type information: records are plain constant data, so identity checks are address
// comparisons and work across every library linked into the engine.
#pragma once

class BSLObject;

// One per declaring class; constant after static initialisation.
struct BSLClassRecord {
  const char* name;            // qualified name as written in the source ("SSystem::SObject")
  const BSLClassRecord* base;  // record of the first (primary) base; null only for BSLObject
  BSLObject* (*create)();      // set only for classes creatable by name
};

// Declares the four run-time class operations and the class record inside a class body.
// Pair it with BSL_IMPLEMENT_RUNTIME_CLASS in one .cpp file.
#define BSL_DECLARE_RUNTIME_CLASS(Class)                                     \
 public:                                                                     \
  static const BSLClassRecord kClassRecord;                                  \
  const BSLClassRecord* GetRuntimeClass() const override;                    \
  const char* GetClassName() const override;                                 \
  bool IsKindOf(const BSLClassRecord* cls) const override;                   \
  void* DynamicCast(const BSLClassRecord* cls) override;                     \
                                                                             \
 private:

// Defines what BSL_DECLARE_RUNTIME_CLASS declared. The bases are listed in declaration
// order, primary base first; only the primary base is linked in the record, the others are
// reached by IsKindOf and DynamicCast only.
#define BSL_IMPLEMENT_RUNTIME_CLASS(Class, NameText, ...)                              \
  const BSLClassRecord Class::kClassRecord{                                            \
      NameText, BSLRuntimeClassDetail::PrimaryRecord<__VA_ARGS__>(), nullptr};         \
  const BSLClassRecord* Class::GetRuntimeClass() const { return &kClassRecord; }       \
  const char* Class::GetClassName() const { return kClassRecord.name; }                \
  bool Class::IsKindOf(const BSLClassRecord* cls) const {                              \
    return BSLRuntimeClassDetail::KindOf<Class, __VA_ARGS__>(this, cls);               \
  }                                                                                    \
  void* Class::DynamicCast(const BSLClassRecord* cls) {                                \
    return BSLRuntimeClassDetail::Cast<Class, __VA_ARGS__>(this, cls);                 \
  }

// The same for a class whose record is filled with a creation function (classes that can
// be created by name).
#define BSL_IMPLEMENT_CREATABLE_CLASS(Class, NameText, CreateFn, ...)                  \
  const BSLClassRecord Class::kClassRecord{                                            \
      NameText, BSLRuntimeClassDetail::PrimaryRecord<__VA_ARGS__>(), CreateFn};        \
  const BSLClassRecord* Class::GetRuntimeClass() const { return &kClassRecord; }       \
  const char* Class::GetClassName() const { return kClassRecord.name; }                \
  bool Class::IsKindOf(const BSLClassRecord* cls) const {                              \
    return BSLRuntimeClassDetail::KindOf<Class, __VA_ARGS__>(this, cls);               \
  }                                                                                    \
  void* Class::DynamicCast(const BSLClassRecord* cls) {                                \
    return BSLRuntimeClassDetail::Cast<Class, __VA_ARGS__>(this, cls);                 \
  }

// The record of a class, by name of the class.
#define BSL_RUNTIME_CLASS(Class) (&Class::kClassRecord)

class BSLObject {
 public:
  static const BSLClassRecord kClassRecord;

  BSLObject() = default;
  BSLObject(const BSLObject&) = default;
  BSLObject& operator=(const BSLObject&) = default;
  // Inline: objects of every class end through here, the script compiler's by the hundred
  // thousand.
  virtual ~BSLObject() = default;

  // The record of the most derived class that declares a run-time class.
  virtual const BSLClassRecord* GetRuntimeClass() const;
  // The name text of that record.
  virtual const char* GetClassName() const;
  // True when cls is this object's class or any class it derives from (primary and
  // secondary bases alike). Null gives false.
  virtual bool IsKindOf(const BSLClassRecord* cls) const;
  // The address of the part of this object that is of class cls, or null. The primary path
  // wins, so the record of BSLObject always gives the object's own address.
  virtual void* DynamicCast(const BSLClassRecord* cls);

  // Whether this object's class or one on its chain of primary bases has exactly this name.
  // Secondary bases are not found by name.
  bool IsKindOfName(const char* name) const;
};

namespace BSLRuntimeClassDetail {

template <class Primary, class... Others>
constexpr const BSLClassRecord* PrimaryRecord() {
  return &Primary::kClassRecord;
}

template <class Self, class... Bases>
bool KindOf(const Self* self, const BSLClassRecord* cls) {
  if (cls == nullptr) return false;
  if (cls == &Self::kClassRecord) return true;
  return ((static_cast<const Bases*>(self)->Bases::IsKindOf(cls)) || ...);
}

template <class Self, class... Bases>
void* Cast(Self* self, const BSLClassRecord* cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &Self::kClassRecord) return static_cast<void*>(self);
  void* found = nullptr;
  // Declaration order, first answer wins.
  (void)(((found = static_cast<Bases*>(self)->Bases::DynamicCast(cls)) != nullptr) || ...);
  return found;
}

}  // namespace BSLRuntimeClassDetail

// Typed narrowing through the run-time class: the part of obj that is a T, or null.
template <class T>
T* BSLCast(BSLObject* obj) {
  return obj ? static_cast<T*>(obj->DynamicCast(&T::kClassRecord)) : nullptr;
}
template <class T>
const T* BSLCast(const BSLObject* obj) {
  return obj ? static_cast<const T*>(const_cast<BSLObject*>(obj)->DynamicCast(&T::kClassRecord))
             : nullptr;
}
template <class T>
bool BSLIsKindOf(const BSLObject* obj) {
  return obj != nullptr && obj->IsKindOf(&T::kClassRecord);
}
