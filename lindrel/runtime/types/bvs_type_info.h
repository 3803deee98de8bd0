// The descriptor of a game-script type: flags and a type object, a script value whose kind
// and fields give the type's shape (an int16 Integer stands for int16, a Reference whose
// target is a Real for a reference to Real). With the constant flag the type object is also
// the value. The location fields serve the compiler's operand descriptor only.
//
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class BVSClassInfo;
class BVSFunction;
class BVSObject;
class EWideString;

// How a type finds the compiler's classes by name ("Array", "Hash", "String").
class BVSClassNames {
 public:
  virtual BVSClassInfo* FindClassByName(const wchar_t* name) = 0;

 protected:
  ~BVSClassNames() = default;
};

// Kind of a function value object.
inline constexpr std::int32_t kFunctionKind = 23;

// How many records hold one shared type object (see BVSTypeInfo::ShareFrom).
struct BVSTypeShare;

struct BVSTypeInfo {
  static constexpr std::uint32_t kConst = 0x00000001;
  static constexpr std::uint32_t kNaked = 0x08000000;
  static constexpr std::uint32_t kConstant = 0x40000000;

  std::uint32_t Flags = 0;
  // Owned, shared read-only (ShareFrom), or one of the process-lasting Integer types; null is void.
  BVSObject* TypeObject = nullptr;
  std::uint8_t LocationBytes[3] = {0, 0, 0};
  std::int32_t LocationRegisters[2] = {-1, -1};
  std::int64_t LocationWord = -1;
  std::int32_t Displacement[2] = {0, 0};

  BVSTypeInfo() = default;
  BVSTypeInfo(std::uint32_t flags, BVSObject* typeObject) : Flags(flags), TypeObject(typeObject) {}
  // Copies every field; the type object is duplicated, never shared (a lasting Integer type,
  // or a plain Integer that equals one, is held as the lasting one).
  BVSTypeInfo(const BVSTypeInfo& other);
  BVSTypeInfo& operator=(const BVSTypeInfo& other);
  // Takes every field and the type object; the source ends void with its location kept.
  BVSTypeInfo(BVSTypeInfo&& other) noexcept { TakeFields(other); }
  BVSTypeInfo& operator=(BVSTypeInfo&& other) noexcept {
    if (this != &other) {
      ReleaseTypeObject();
      TakeFields(other);
    }
    return *this;
  }
  ~BVSTypeInfo() { ReleaseTypeObject(); }

  // Sharing. The compiler hands one operand's type on to the next many times per expression
  // (a variable's declared type to its uses, an assignment's target to its value): such a
  // record may share the source's type object instead of duplicating it. A shared type object
  // is read-only for every holder: SetTypeObject and the derivations below replace it (the
  // others keep theirs), TakeTypeObject and MutableTypeObject hand out a private one (a
  // duplicate while others hold it). Code that changes a type object in place, or takes it
  // over, goes through those two. The plain copy above never shares, so records that leave
  // the compiler's hands (prototypes, class members, images) own their type objects alone.
  // A share marks its source too: share only from the compiler's own records (operands,
  // locals), never from an image's, which other threads may be reading.
  struct SharedTag {};
  static constexpr SharedTag kShared{};
  BVSTypeInfo(const BVSTypeInfo& other, SharedTag);
  // Every field of `other`; the type object shared with it.
  void ShareFrom(const BVSTypeInfo& other);
  // Only the type object, shared with `other`; flags and location stay.
  void ShareTypeObjectOf(const BVSTypeInfo& other);
  // The type object, owned by the caller; the record ends void.
  BVSObject* TakeTypeObject();
  // The type object, held by this record alone (duplicated first while shared).
  BVSObject* MutableTypeObject();
  bool IsTypeObjectShared() const { return share_ != nullptr; }

  // The compiler keeps records in its lists and drops them by the thousand: their storage is
  // kept for reuse by the thread that frees it.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
  static void operator delete(void*, void*) noexcept {}

  // Takes the object; the previous one is deleted (or left to the records sharing it).
  void SetTypeObject(BVSObject* object);
  // Holds `object`'s own Duplicate, or the lasting Integer type equal to it; `object` stays.
  void SetDuplicateOf(BVSObject* object);
  void ResetLocation();

  // The compiler's operand derivations: the destination's previous type object is released
  // and its location fields reset. SetReference: a reference to (a duplicate of) the source's
  // type; Dereference: the source's type with references skipped. Both take the source's flags.
  void SetReference(const BVSTypeInfo& source);
  void Dereference(const BVSTypeInfo& source);
  // SetPointer: a pointer to the source's type (references skipped) whose const marker is the
  // source's const flag, which the destination loses. SetPointee: what a pointer points to,
  // const when its marker is set; other types are taken as they are.
  void SetPointer(const BVSTypeInfo& source);
  void SetPointee(const BVSTypeInfo& source);
  // For a constant integer, the narrowest range word that holds its value.
  void NarrowConstantRange();
  // The range NarrowConstantRange gives a constant `value` of range `range`.
  static std::int64_t NarrowedConstantRange(std::int64_t value, std::int64_t range);
  // The record becomes the Integer constant `value`, of the narrowest range that holds it (what
  // a literal is); the location stays.
  void SetIntegerConstant(std::int64_t value);

  // Queries (references skipped unless said otherwise).
  bool HasNoElementType() const;
  BVSFunction* GetFunctionType() const;
  // A hash's element, or the first non-array element of an array's dimensions.
  BVSObject* GetElementType() const;
  BVSObject* GetInnermostType() const;
  BVSClassInfo* GetInnermostClass() const;
  std::uint32_t GetArrayElementCount() const;
  std::int32_t GetValueCode() const { return GetValueCode(TypeObject); }
  static std::int32_t GetValueCode(BVSObject* typeObject);
  static bool IsPrimitiveObject(BVSObject* typeObject);
  bool IsValueType(bool arrayCounts) const;
  static bool IsValueObject(BVSObject* typeObject, bool arrayAnswer);
  bool IsNakedPointerOrIntegerClass() const;
  // The naked class of the (array) element, or null.
  BVSClassInfo* GetNakedElementClass() const;
  // The class whose members the value's object answers: its own class unless naked or a
  // number enumeration, else the compiler's "Array", "Hash" or "String"; null for primitives.
  BVSClassInfo* GetElementClass(BVSClassNames* names) const;
  static BVSClassInfo* GetObjectClass(BVSObject* typeObject, BVSClassNames* names);

  // Naked memory: null on success or the message; size and object slots filled either way.
  static const char* GetNakedLayout(BVSObject* typeObject, std::int32_t* size, std::int32_t* slots);
  static std::int32_t GetNakedAlignment(BVSObject* typeObject);

  // Declaration texts.
  void GetTypeText(EWideString& out) const;
  static void GetObjectTypeText(EWideString& out, BVSObject* typeObject);
  // Appends the decorations and returns the innermost object they apply to.
  static BVSObject* GetDecorationText(EWideString& out, BVSObject* typeObject);

  // Identity and argument scores (0 exact to 4 no fit); mode 4 allows user conversions.
  static bool IsSameType(BVSObject* a, BVSObject* b);
  // Whether a pointer to `pointee` may point at `argument` (its arrays' elements, or through
  // pointers that do not drop a const).
  static bool IsPointerCompatible(BVSObject* pointee, BVSObject* argument);
  // A naked string: a naked pointer to 16-bit integers (the address of UTF-16 characters),
  // which becomes a String object where it crosses into object code.
  static bool IsNakedText(const BVSTypeInfo& value);
  static std::int32_t MatchArgument(const BVSTypeInfo& parameter, const BVSTypeInfo& argument,
                                    std::int32_t mode);
  // The compiler's level of converting `source` to `target` for overload choice: the argument
  // score, except that an Integer reaching an Integer of its own type is identical (0): a
  // variable of the same range, or a constant given to the full Integer (a literal's type).
  // So Which( 5 ) prefers Which( Integer ) to Which( Real ), where both score 1.
  static std::int32_t GetConversionLevel(const BVSTypeInfo& target, const BVSTypeInfo& source,
                                         std::int32_t mode);

  // Integer range words: width in bits, naked size, value code.
  static std::int32_t RangeBitWidth(std::uint64_t range);
  static std::int32_t RangeNakedSize(std::uint64_t range);
  static std::int32_t RangeValueCode(std::uint64_t range);
  // Bits a constant needs (the argument's own width for large magnitudes).
  static std::int32_t ConstantWidth(std::int64_t value, std::uint64_t range);

  // The flags stay; the place the value lives (bytes, registers, word, displacements) is copied.
  void CopyLocationOf(const BVSTypeInfo& other) noexcept {
    for (int i = 0; i < 3; ++i) LocationBytes[i] = other.LocationBytes[i];
    LocationRegisters[0] = other.LocationRegisters[0];
    LocationRegisters[1] = other.LocationRegisters[1];
    LocationWord = other.LocationWord;
    Displacement[0] = other.Displacement[0];
    Displacement[1] = other.Displacement[1];
  }

 private:
  // Lets go of the type object: deleted unless other records still share it. A void record
  // shares nothing.
  void ReleaseTypeObject() {
    if (TypeObject != nullptr) LetGoOfTypeObject();
  }
  void LetGoOfTypeObject();
  void TakeFields(BVSTypeInfo& other) noexcept {
    Flags = other.Flags;
    TypeObject = other.TypeObject;
    share_ = other.share_;
    other.TypeObject = nullptr;
    other.share_ = nullptr;
    CopyLocationOf(other);
  }

  // Non-null while the type object is shared; the source of a share gains one too, hence
  // mutable.
  mutable BVSTypeShare* share_ = nullptr;
};

// A new type object equal to the input: references and pointers get duplicated targets
// (pointers keep their const marker), every other object its own Duplicate; null gives null.
BVSObject* DuplicateTypeObject(BVSObject* typeObject);
// Follows references to their targets; a reference without target ends the walk there.
BVSObject* SkipTypeReferences(BVSObject* typeObject);
// A new reference that holds `target` (null: the untyped reference). A reference given as
// target collapses into it (references never chain).
BVSObject* MakeTypeReference(BVSObject* target);
// A new reference that holds the reference `inner` as it is: a reference to a reference, the
// type of a variable of reference type in naked code, whose storage holds an address. A
// non-reference `inner` gives MakeTypeReference's answer.
BVSObject* MakeTypeReferenceToReference(BVSObject* inner);
// A new pointer type that holds `target` (null: points at nothing), const marker as given.
BVSObject* MakeTypePointer(BVSObject* target, bool constMarker);
