/*
 * Builds, shares, compares, scores and prints the type objects that type records hold. A type is a
 * tree: references, pointers, arrays and hashes wrap a target or template, and a null object
 * stands for void. A record's object is private to it, counted through BVSTypeShare, or one of the
 * process-wide Integers, so code that changes one in place first gets a private object from
 * MutableTypeObject. The operand derivations build new trees from duplicates of the source's.
 * Queries, naked layout and texts walk a tree without changing it, while MatchArgument and
 * GetConversionLevel compare two records, from 0 for the best fit to 4 for none.
 */
#include "lindrel/runtime/types/bvs_type_info.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/e_wide_string.h"
#include "base/small_blocks.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_function.h"

namespace {

// Bits 32 to 62. Bit 63 is left out because it marks a signed range: 0x80000000000000FF is a
// signed 8-bit range, and counting its top bit as magnitude would make it 64 bits wide.
constexpr std::uint64_t kMagnitude64 = 0x7FFFFFFF00000000ull;

BVSReference* AsReference(BVSObject* object) {
  return object != nullptr && object->GetKind() == BVSKind::kReference
             ? static_cast<BVSReference*>(object)
             : nullptr;
}

// A reference without target, or whose target is one: the untyped reference.
bool IsUntypedReference(BVSObject* object) {
  BVSReference* r = AsReference(object);
  if (r == nullptr) return false;
  BVSObject* target = r->GetTarget();
  // Looks two levels deep: an empty reference, or a reference to an empty one. Null and
  // non-reference objects answer false.
  return target == nullptr || (AsReference(target) != nullptr && AsReference(target)->GetTarget() == nullptr);
}

BVSPointer* AsPointer(BVSObject* object) {
  return object != nullptr && object->GetKind() == BVSKind::kPointer ? static_cast<BVSPointer*>(object)
                                                                      : nullptr;
}

BVSArray* AsArray(BVSObject* object) {
  return object != nullptr && object->GetKind() == BVSKind::kArray ? static_cast<BVSArray*>(object) : nullptr;
}

BVSHash* AsHash(BVSObject* object) {
  return object != nullptr && object->GetKind() == BVSKind::kHash ? static_cast<BVSHash*>(object) : nullptr;
}

// An array's dimension as declared: the unbounded size reads as negative (not given).
std::int32_t DimensionOf(BVSArray* array) { return static_cast<std::int32_t>(array->GetDeclaredSize()); }

// Steps past every array dimension; an array without element stays itself.
BVSObject* SkipArrayDimensions(BVSObject* t) {
  // The bound ends the walk on a chain that leads back into itself; real declarations stop long
  // before it.
  for (int steps = 0; steps < 256; ++steps) {
    BVSArray* a = AsArray(t);
    if (a == nullptr || a->GetTemplate() == nullptr) return t;
    t = a->GetTemplate();
  }
  return t;
}

std::uint64_t RangeOf(BVSObject* object) {
  // The cast is unchecked, so callers test for kInteger first. The mask is read as unsigned so
  // that bit 63 can be tested and shifted without sign extension.
  return static_cast<std::uint64_t>(static_cast<BVSInteger*>(object)->GetMask());
}

std::int32_t RealKindOf(BVSObject* object) { return static_cast<BVSReal*>(object)->GetRealKind(); }

// The type names of one class are mostly the same text: equal without reading it.
bool NamesEqual(const wchar_t* a, const wchar_t* b) { return a == b || EWideString::Compare(a, b) == 0; }

// The class information of a class-instance type object, or null.
BVSClassInfo* ClassOf(BVSObject* object) {
  // Only the kByName kind counts: an array or string that carries class information still gives
  // null here, which keeps the built-in kinds out of the class rules.
  return object != nullptr && object->GetKind() == BVSKind::kByName ? object->GetClassInfo() : nullptr;
}

bool IsNumberEnumeration(BVSObject* object) {
  BVSClassInfo* c = ClassOf(object);
  return c != nullptr && (c->IsIntegerClass() || c->IsRealClass());
}

}  // namespace

// Returns the first object that is not a reference, or the innermost empty reference when the
// chain ends without a type. Nothing is copied, so the result still belongs to the tree passed in
// and must be duplicated before another record holds it.
BVSObject* SkipTypeReferences(BVSObject* typeObject) {
  BVSObject* object = typeObject;
  for (int steps = 0; steps < 256; ++steps) {
    BVSReference* r = AsReference(object);
    if (r == nullptr || r->GetTarget() == nullptr) return object;
    object = r->GetTarget();
  }
  return object;
}

// Takes ownership of `target`, whose reference wrappers are destroyed on the way, so the caller
// must not use the pointer it passed afterwards.
BVSObject* MakeTypeReference(BVSObject* target) {
  // References collapse their chains, so a reference to a reference is one to its target:
  // the inner reference gives up what it holds and goes.
  while (target != nullptr && target->GetKind() == BVSKind::kReference) {
    auto* inner = static_cast<BVSReference*>(target);
    // The target is taken out before the wrapper is deleted, so that deleting the wrapper does not
    // take the target with it.
    target = inner->TakeHeldObject();
    delete inner;
  }
  // Stays empty, and so untyped, when `target` is null or was a chain of references that held
  // nothing.
  auto* reference = new BVSReference();
  // An empty reference assigned a non-reference object holds it.
  if (target != nullptr) reference->Assign(nullptr, target);
  return reference;
}

// Keeps the second level that MakeTypeReference would collapse: given a reference to Integer, the
// result is a reference to a reference to Integer. An `inner` that is no reference, or an empty
// one, has no level worth keeping and takes the collapsing way. Owns `inner` either way.
BVSObject* MakeTypeReferenceToReference(BVSObject* inner) {
  BVSReference* typed = AsReference(inner);
  if (typed == nullptr || typed->GetTarget() == nullptr) return MakeTypeReference(inner);
  auto* reference = new BVSReference();
  reference->SetOwnedTarget(inner, nullptr, 0, -1, 0);
  return reference;
}

// Takes ownership of `target`; null makes a pointer to void. The marker says that what is pointed
// at is const. Whether the pointer itself is const is a flag of the record that holds it, not of
// this object.
BVSObject* MakeTypePointer(BVSObject* target, bool constMarker) {
  auto* pointer = new BVSPointer();
  if (target != nullptr) pointer->SetOwnedTarget(target, nullptr, 0, -1, 0);
  pointer->SetFlag(constMarker ? 1 : 0);
  return pointer;
}

// Rebuilds pointers and references level by level, so the copy shares no level of them with the
// source. Everything else is left to the object's own Duplicate.
BVSObject* DuplicateTypeObject(BVSObject* typeObject) {
  if (typeObject == nullptr) return nullptr;
  if (BVSPointer* p = AsPointer(typeObject)) {
    return MakeTypePointer(p->GetTarget() != nullptr ? DuplicateTypeObject(p->GetTarget()) : nullptr,
                           p->GetFlag() != 0);
  }
  if (BVSReference* r = AsReference(typeObject)) {
    BVSObject* target = r->GetTarget() != nullptr ? DuplicateTypeObject(r->GetTarget()) : nullptr;
    // A reference to a typed reference stays one; other chains collapse as they are made.
    BVSReference* inner = AsReference(r->GetTarget());
    // Decided on the source's inner reference, not on the duplicate. A reference to an empty
    // reference is not chained, so it is copied as a single empty reference.
    const bool chained = inner != nullptr && inner->GetTarget() != nullptr;
    return chained ? MakeTypeReferenceToReference(target) : MakeTypeReference(target);
  }
  return typeObject->Duplicate();
}

// ---- lasting Integer types

// Plain Integer types of the usual ranges (value 0, no links) and small Integer constants are
// most of the type objects a compile makes: declarations, operator results, literals. One
// object of each lasts for the process, and records copy or share it by pointer: nothing to
// allocate, count or free. The objects are never changed (MutableTypeObject hands out a private
// duplicate) and never deleted, so records that leave the compiler, images read by other
// threads included, may hold them too.
namespace {

// The order is the index that LastingIndexOf returns and the order of the first storage slots. A
// range added here needs its case there; the static_assert below stops the build when the two
// disagree.
constexpr std::int64_t kLastingRanges[] = {BVSInteger::kFull,  BVSInteger::kBoolean, BVSInteger::kInt8,
                                           BVSInteger::kUInt8, BVSInteger::kInt16,   BVSInteger::kUInt16,
                                           BVSInteger::kInt32, BVSInteger::kUInt32,  BVSInteger::kUInt64};
constexpr std::size_t kLastingCount = sizeof kLastingRanges / sizeof kLastingRanges[0];
// The constants kept, each of the narrowest range that holds it (as a literal is).
constexpr std::int64_t kLeastConstant = -256;
// With -256 as the least, this makes 1280 constants. They follow the nine plain types in the
// storage, so the constant 0 sits at index 9 + 256 = 265, apart from the plain kBoolean type at
// index 1.
constexpr std::int64_t kMostConstant = 1023;
constexpr std::size_t kConstantCount = static_cast<std::size_t>(kMostConstant - kLeastConstant + 1);

// Built in place (no heap charge) and never destroyed: no record can outlive them. The plain
// types first, then the constants in value order.
alignas(BVSInteger) unsigned char g_lastingStorage[kLastingCount + kConstantCount][sizeof(BVSInteger)];

// One unsigned comparison covers both ends: an address below the storage wraps round to a huge
// difference and fails as one above it does. Null fails the same way, so callers need no null
// test.
bool IsLastingType(const BVSObject* object) {
  return reinterpret_cast<std::uintptr_t>(object) - reinterpret_cast<std::uintptr_t>(g_lastingStorage) <
         sizeof g_lastingStorage;
}

BVSInteger* LastingInteger(std::size_t i) {
  // The initializer of a function-local static runs once, and other threads that arrive meanwhile
  // wait for it, so no caller sees a half-built table. Every path that hands out a lasting object
  // for the first time comes through here.
  static const bool built = [] {
    for (std::size_t k = 0; k < kLastingCount; ++k) new (g_lastingStorage[k]) BVSInteger(0, kLastingRanges[k]);
    for (std::size_t k = 0; k < kConstantCount; ++k) {
      const std::int64_t value = kLeastConstant + static_cast<std::int64_t>(k);
      // Constants get the range that SetIntegerConstant would narrow them to from kFull: 5 becomes
      // kInt8, 200 kUInt8, 1000 kInt16. A literal taken from the table therefore has the same type
      // as one built on the heap.
      new (g_lastingStorage[kLastingCount + k])
          BVSInteger(value, BVSTypeInfo::NarrowedConstantRange(value, BVSInteger::kFull));
    }
    return true;
  }();
  (void)built;
  return std::launder(reinterpret_cast<BVSInteger*>(g_lastingStorage[i]));
}

// The place of a range among the lasting ones, or -1.
constexpr int LastingIndexOf(std::int64_t range) {
  switch (range) {
    case BVSInteger::kFull: return 0;
    case BVSInteger::kBoolean: return 1;
    case BVSInteger::kInt8: return 2;
    case BVSInteger::kUInt8: return 3;
    case BVSInteger::kInt16: return 4;
    case BVSInteger::kUInt16: return 5;
    case BVSInteger::kInt32: return 6;
    case BVSInteger::kUInt32: return 7;
    case BVSInteger::kUInt64: return 8;
    default: return -1;
  }
}

static_assert([] {
  for (std::size_t i = 0; i < kLastingCount; ++i) {
    if (LastingIndexOf(kLastingRanges[i]) != static_cast<int>(i)) return false;
  }
  return true;
}());

// The lasting object equal to `object`, or null when it has none: a plain Integer of value 0
// whose range is one of the usual ones and which nothing links to, or a lasting object already.
inline BVSObject* LastingEqualOf(BVSObject* object) {
  if (object == nullptr || object->GetKind() != BVSKind::kInteger) return nullptr;
  // Comes before the value test, because a lasting constant such as 7 is its own equal although
  // its value is not 0.
  if (IsLastingType(object)) return object;
  auto* integer = static_cast<BVSInteger*>(object);
  if (integer->GetValue() != 0) return nullptr;
  const int index = LastingIndexOf(integer->GetMask());
  // Any link, plugin block or derived class makes the object more than its value and range;
  // replacing it by the lasting one would lose that.
  if (index < 0 || integer->GetReferrers() != nullptr || integer->GetResult() != nullptr ||
      integer->GetPluginBlock() != nullptr || integer->GetReferenceHead() != nullptr ||
      integer->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSInteger)) {
    return nullptr;
  }
  return LastingInteger(static_cast<std::size_t>(index));
}

// What a record takes for a copy of `other`'s type object: the lasting equal unless the object
// is also the record's value (a constant's object is the value, which code may hand on).
inline BVSObject* LastingForCopy(std::uint32_t flags, BVSObject* object) {
  // Null here means that the caller has to make a duplicate. A constant that is already lasting
  // may still be shared, since nobody changes it in place.
  if ((flags & BVSTypeInfo::kConstant) != 0 && !IsLastingType(object)) return nullptr;
  return LastingEqualOf(object);
}

}  // namespace

namespace {

// Deletes a type object that its last record lets go. Nothing outside its records points into
// a type object (MakeTypeReference takes references apart the same way): a reference that
// holds its target as the target's one referrer, and has no referrers of its own, gives the
// target up without the object-link lock, and the two go one after the other.
void DeleteTypeObject(BVSObject* object) {
  for (int steps = 0; steps < 256; ++steps) {
    BVSReference* r = AsReference(object);
    // An object that something still refers to leaves the loop and goes through the plain delete
    // below, which also handles null.
    if (r == nullptr || r->GetReferrers() != nullptr) break;
    BVSObject* target = r->GetTarget();
    if (target == nullptr || r->GetHeld() != target || target->GetReferrers() != r || r->GetNextReferrer() != nullptr) {
      break;
    }
    // One level goes per turn, so a chain of references is taken apart without nesting one
    // destructor in another.
    object = r->TakeHeldObject();
    delete r;
  }
  delete object;
}

}  // namespace

// ---- sharing

// Debug builds remember the shape of a type object when it becomes shared and check it each
// time a holder lets go while others remain: a change in place behind a shared record (which
// the other holders would see) stops the program there.
#ifndef NDEBUG
#define BVS_TYPE_SHARE_CHECKED 1
#else
#define BVS_TYPE_SHARE_CHECKED 0
#endif

// The holder count of a type object that two or more records hold. It is made when a second record
// joins, so a record with a private object pays for no count and has a null share_.
struct BVSTypeShare {
  // Starts at 2 for the record that held the object alone and the one that is joining it.
  std::atomic<std::uint32_t> holders{2};
#if BVS_TYPE_SHARE_CHECKED
  // The digest taken when the object last went from one holder to several; a later mismatch means
  // that somebody wrote to it without asking MutableTypeObject.
  std::uint64_t shape = 0;
#endif

  static void* operator new(std::size_t size) {
    if (void* block = BSLSmallBlocks::Allocate(size)) return block;
    throw std::bad_alloc();
  }
  static void operator delete(void* block, std::size_t size) noexcept { BSLSmallBlocks::Free(block, size); }
};

namespace {

#if BVS_TYPE_SHARE_CHECKED
// The result depends on the order of the values, so swapping two parts of a type changes the
// digest as well.
std::uint64_t ShapeMix(std::uint64_t digest, std::uint64_t value) {
  digest ^= value + 0x9E3779B97F4A7C15ull + (digest << 6) + (digest >> 2);
  return digest;
}

// Everything a change in place could alter: kinds, classes, values, sizes, markers, and the
// parts below (functions by identity: their prototypes are not the compiler's to change).
std::uint64_t TypeShapeDigest(BVSObject* t, std::uint32_t depth) {
  if (t == nullptr) return 0x5A;
  // Ends the recursion on a tree that contains itself; everything deeper digests alike.
  if (depth > 256) return 0xDEE9;
  std::uint64_t d = ShapeMix(static_cast<std::uint64_t>(t->GetKind()), reinterpret_cast<std::uintptr_t>(t->GetClassInfo()));
  switch (t->GetKind()) {
    case BVSKind::kInteger: {
      auto* integer = static_cast<BVSInteger*>(t);
      return ShapeMix(ShapeMix(d, static_cast<std::uint64_t>(integer->GetValue())), static_cast<std::uint64_t>(integer->GetMask()));
    }
    case BVSKind::kReal: {
      auto* real = static_cast<BVSReal*>(t);
      std::uint64_t bits = 0;
      const double value = real->GetValue();
      static_assert(sizeof bits == sizeof value);
      // The bits are compared, not the number, so a change from 0.0 to -0.0 is noticed and a NaN
      // matches itself.
      std::memcpy(&bits, &value, sizeof bits);
      return ShapeMix(ShapeMix(d, bits), static_cast<std::uint64_t>(real->GetRealKind()));
    }
    case BVSKind::kString: {
      auto* text = static_cast<BVSString*>(t);
      const wchar_t* c = text->GetText();
      d = ShapeMix(d, text->GetLength());
      for (std::uint32_t i = 0; c != nullptr && i < text->GetLength(); ++i) d = ShapeMix(d, static_cast<std::uint64_t>(c[i]));
      return d;
    }
    case BVSKind::kReference: {
      auto* r = static_cast<BVSReference*>(t);
      // Tells a reference that holds its target from one that merely points at it, so a change of
      // ownership shows even when the target stays the same.
      d = ShapeMix(d, r->GetHeld() == r->GetTarget() ? 1 : 2);
      return ShapeMix(d, TypeShapeDigest(r->GetTarget(), depth + 1));
    }
    case BVSKind::kPointer: {
      auto* p = static_cast<BVSPointer*>(t);
      return ShapeMix(ShapeMix(d, static_cast<std::uint64_t>(p->GetFlag())), TypeShapeDigest(p->GetTarget(), depth + 1));
    }
    case BVSKind::kArray: {
      auto* a = static_cast<BVSArray*>(t);
      return ShapeMix(ShapeMix(d, a->GetDeclaredSize()), TypeShapeDigest(a->GetTemplate(), depth + 1));
    }
    case BVSKind::kHash: return ShapeMix(d, TypeShapeDigest(static_cast<BVSHash*>(t)->GetTemplate(), depth + 1));
    // Kinds without a case are told apart by address, so a change inside such an object goes
    // unnoticed.
    default: return ShapeMix(d, reinterpret_cast<std::uintptr_t>(t));
  }
}

void CheckSharedShapeUnchanged(const BVSTypeShare* share, BVSObject* typeObject) {
  if (TypeShapeDigest(typeObject, 0) == share->shape) return;
  std::fprintf(stderr, "BVSTypeInfo: a shared type object was changed in place\n");
  std::abort();
}

void CheckLastingUnchanged(BVSObject* object) {
  auto* integer = static_cast<BVSInteger*>(object);
  // The slot number follows from the address, and with it the value and range the object was built
  // with. Slot 265, for instance, is 265 - 9 = 256 places past -256 and must hold 0.
  const std::size_t i = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(object) - g_lastingStorage[0]) /
                        sizeof(BVSInteger);
  const std::int64_t value = i < kLastingCount ? 0 : kLeastConstant + static_cast<std::int64_t>(i - kLastingCount);
  const std::int64_t range = i < kLastingCount ? kLastingRanges[i] : BVSTypeInfo::NarrowedConstantRange(value, BVSInteger::kFull);
  if (integer->GetValue() == value && integer->GetMask() == range && integer->GetReferrers() == nullptr) return;
  std::fprintf(stderr, "BVSTypeInfo: a lasting Integer type was changed in place\n");
  std::abort();
}
#endif

}  // namespace

BVSTypeInfo::BVSTypeInfo(const BVSTypeInfo& other, SharedTag) { ShareFrom(other); }

// Both records end up with the same type object, where operator= gives this one its own. Flags and
// location are copied in either case and stay independent between the sharers.
void BVSTypeInfo::ShareFrom(const BVSTypeInfo& other) {
  if (this == &other) return;
  Flags = other.Flags;
  CopyLocationOf(other);
  ShareTypeObjectOf(other);
}

void BVSTypeInfo::ShareTypeObjectOf(const BVSTypeInfo& other) {
  // Leaving here for a common count matters: going on would release this record's hold and then
  // take it again.
  if (this == &other || (share_ != nullptr && share_ == other.share_)) return;  // already the same object
  ReleaseTypeObject();
  if (other.TypeObject == nullptr) return;
  // The first share gives the source its count too, although `other` is const. Two threads must
  // therefore not take the first share of one record at the same time.
  if (other.share_ == nullptr) {
    // Tested before a count is made: a lasting object with a count would be deleted when the count
    // ran out.
    if (IsLastingType(other.TypeObject)) {  // held by pointer, without a count
      TypeObject = other.TypeObject;
      return;
    }
    other.share_ = new BVSTypeShare;
#if BVS_TYPE_SHARE_CHECKED
    other.share_->shape = TypeShapeDigest(other.TypeObject, 0);
#endif
  } else if (other.share_->holders.fetch_add(1, std::memory_order_relaxed) == 1) {
#if BVS_TYPE_SHARE_CHECKED
    // Its one holder was free to change it meanwhile.
    other.share_->shape = TypeShapeDigest(other.TypeObject, 0);
#endif
  }
  share_ = other.share_;
  TypeObject = other.TypeObject;
}

// Ends this record's hold. The fields are cleared first, so the record is already empty while the
// object is being deleted. With no count and no lasting object, the record was the sole owner.
void BVSTypeInfo::LetGoOfTypeObject() {
  BVSObject* object = TypeObject;
  BVSTypeShare* share = share_;
  TypeObject = nullptr;
  share_ = nullptr;
  if (share != nullptr) {
    // Whoever takes the count from 1 to 0 deletes. The acquire-release order makes everything the
    // other holders did with the object visible before that happens.
    if (share->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) {
#if BVS_TYPE_SHARE_CHECKED
      CheckSharedShapeUnchanged(share, object);
#endif
      return;
    }
    delete share;
  } else if (IsLastingType(object)) {  // never counted, never deleted
#if BVS_TYPE_SHARE_CHECKED
    CheckLastingUnchanged(object);
#endif
    return;
  }
  DeleteTypeObject(object);
}

// Call this before changing a type object in place, and use the pointer it returns: one read from
// TypeObject earlier may now belong to other records. Null stays null.
BVSObject* BVSTypeInfo::MutableTypeObject() {
  if (IsLastingType(TypeObject)) {
    const auto* lasting = static_cast<BVSInteger*>(TypeObject);
    // Keeps value and range, so the type is unchanged and only becomes private. The lasting object
    // needs no release.
    TypeObject = new BVSInteger(lasting->GetValue(), lasting->GetMask());
    return TypeObject;
  }
  if (share_ == nullptr) return TypeObject;
  // The other holders have left, so the object is private again and the count can go without
  // copying anything.
  if (share_->holders.load(std::memory_order_acquire) == 1) {
    delete share_;
    share_ = nullptr;
    return TypeObject;
  }
  // The copy is made while this record still holds the original; after the release, the last other
  // holder could delete it at any moment.
  BVSObject* copy = DuplicateTypeObject(TypeObject);
  ReleaseTypeObject();
  TypeObject = copy;
  return copy;
}

// Hands the object over to the caller, who must delete it or give it to a record. Going through
// MutableTypeObject first ensures that no other record and no lasting slot still owns what is
// handed out.
BVSObject* BVSTypeInfo::TakeTypeObject() {
  BVSObject* object = MutableTypeObject();
  TypeObject = nullptr;
  return object;
}

// ---- the record

BVSTypeInfo::BVSTypeInfo(const BVSTypeInfo& other) { *this = other; }

BVSTypeInfo& BVSTypeInfo::operator=(const BVSTypeInfo& other) {
  if (this == &other) return *this;
  Flags = other.Flags;
  // The new object is found or duplicated before SetTypeObject releases the old one. A constant
  // of, say, 5000 is always duplicated, while a plain kInt32 type of value 0 is taken by pointer.
  BVSObject* lasting = LastingForCopy(other.Flags, other.TypeObject);
  SetTypeObject(lasting != nullptr ? lasting : DuplicateTypeObject(other.TypeObject));
  CopyLocationOf(other);
  return *this;
}


void* BVSTypeInfo::operator new(std::size_t size) {
  if (void* block = BSLSmallBlocks::Allocate(size)) return block;
  throw std::bad_alloc();
}

void* BVSTypeInfo::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return BSLSmallBlocks::Allocate(size);
}

void BVSTypeInfo::operator delete(void* block, std::size_t size) noexcept { BSLSmallBlocks::Free(block, size); }

// Only after a constructor threw: the size is not known, and any small block is a malloc block.
void BVSTypeInfo::operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

// Takes ownership of `object`, which may be null or lasting. Flags and location stay as they are.
void BVSTypeInfo::SetTypeObject(BVSObject* object) {
  // Without this test, setting the object already held would release it and then store a pointer
  // to what may be deleted.
  if (object == TypeObject) return;
  ReleaseTypeObject();
  TypeObject = object;
}

void BVSTypeInfo::SetDuplicateOf(BVSObject* object) {
  BVSObject* lasting = LastingEqualOf(object);
  // The duplicate exists before the old object is released, so `object` may be a part of the tree
  // this record holds now.
  SetTypeObject(lasting != nullptr ? lasting : object != nullptr ? object->Duplicate() : nullptr);
}

void BVSTypeInfo::ResetLocation() {
  for (auto& b : LocationBytes) b = 0;
  // -1 stands for no register and no word, because 0 would be a usable value; the displacements
  // start from 0.
  LocationRegisters[0] = LocationRegisters[1] = -1;
  LocationWord = -1;
  Displacement[0] = Displacement[1] = 0;
}

// ---- operand derivations

void BVSTypeInfo::SetReference(const BVSTypeInfo& source) {
  // The source's tree is duplicated before this record changes, so `source` may be this record
  // itself. Chains collapse in MakeTypeReference: a source that is already a reference to Integer
  // gives a reference to Integer again.
  BVSObject* target = DuplicateTypeObject(source.TypeObject);
  Flags = source.Flags;
  SetTypeObject(MakeTypeReference(target));
  ResetLocation();
}

void BVSTypeInfo::Dereference(const BVSTypeInfo& source) {
  // Strips all reference levels at once. A source without a reference is simply copied, and an
  // untyped reference stays one.
  BVSObject* referent = DuplicateTypeObject(SkipTypeReferences(source.TypeObject));
  Flags = source.Flags;
  SetTypeObject(referent);
  ResetLocation();
}

void BVSTypeInfo::SetPointer(const BVSTypeInfo& source) {
  // References are skipped first, so the address of an Integer reference is a pointer to Integer
  // and not a pointer to a reference.
  BVSObject* target = DuplicateTypeObject(SkipTypeReferences(source.TypeObject));
  Flags = source.Flags & ~kConst;
  SetTypeObject(MakeTypePointer(target, (source.Flags & kConst) != 0));
  ResetLocation();
}

// What a pointer points at, as an operand. Worked out in locals before the record changes, so
// `source` may be this record. A pointer to void gives a null type object.
void BVSTypeInfo::SetPointee(const BVSTypeInfo& source) {
  BVSObject* t = SkipTypeReferences(source.TypeObject);
  std::uint32_t flags = source.Flags;
  BVSObject* pointee = nullptr;
  if (BVSPointer* p = AsPointer(t)) {
    pointee = DuplicateTypeObject(p->GetTarget());
    // The const flag of the pointer itself is dropped and the marker takes its place: a const
    // pointer to plain Integer yields a non-const Integer, a pointer to const Integer a const one.
    flags = (flags & ~kConst) | (p->GetFlag() != 0 ? kConst : 0);
  } else {
    // A source that is no pointer keeps its type, without references, and its flags.
    pointee = DuplicateTypeObject(t);
  }
  Flags = flags;
  SetTypeObject(pointee);
  ResetLocation();
}

namespace {
// Any of bits 32 to 62: a 64-bit range.
bool IsWideRangeWord(std::int64_t range) { return (static_cast<std::uint64_t>(range) & 0x7FFFFFFF00000000ull) != 0; }
}  // namespace

// The narrowest range that holds `v`, keeping the current range `r` where it is an equally wide or
// a next wider fit. 100 in kFull becomes kInt8 but stays kUInt8 when it was that; 200 stays kInt16
// or becomes kUInt8. Each test relies on the ones above it having failed, so their order matters.
std::int64_t BVSTypeInfo::NarrowedConstantRange(std::int64_t v, std::int64_t r) {
  if (v == 0 || v == -1) return BVSInteger::kBoolean;
  if (v >= -128 && v <= 127) return r == BVSInteger::kUInt8 || r == BVSInteger::kBoolean ? r : BVSInteger::kInt8;
  if (v >= 128 && v <= 255) return r == BVSInteger::kInt16 ? r : BVSInteger::kUInt8;
  if (v >= -32768 && v <= 32767) return BVSInteger::kInt16;
  if (v >= 32768 && v <= 65535) return r == BVSInteger::kInt32 ? r : BVSInteger::kUInt16;
  if (v >= -0x80000000ll && v <= 0x7FFFFFFF) return BVSInteger::kInt32;
  if (v >= 0x80000000ll && v <= 0xFFFFFFFFll) return BVSInteger::kUInt32;
  // Below -0x80000000: negative values need the full signed range, whatever `r` was.
  if (v < 0) return BVSInteger::kFull;
  // Past 32 bits the range the operation was worked out in (all ones) stays, or the 64-bit
  // range the constant had (Uint64); never a narrow one, which cannot hold the value.
  return IsWideRangeWord(r) ? r : BVSInteger::kFull;
}

void BVSTypeInfo::NarrowConstantRange() {
  if ((Flags & kConstant) == 0 || TypeObject == nullptr || TypeObject->GetKind() != BVSKind::kInteger) return;
  auto* integer = static_cast<BVSInteger*>(TypeObject);
  // Value and range are read before MutableTypeObject, which may let go of the object they come
  // from.
  const std::int64_t v = integer->GetValue();
  const std::int64_t r = integer->GetMask();
  const std::int64_t narrowed = NarrowedConstantRange(v, r);
  // Leaves before MutableTypeObject when nothing would change, so that a shared or lasting
  // constant is not duplicated for nothing.
  if (narrowed == r) return;
  static_cast<BVSInteger*>(MutableTypeObject())->Set(v, narrowed);
}

void BVSTypeInfo::SetIntegerConstant(std::int64_t value) {
  // Drops all other flags. It must be set before NarrowConstantRange, which does nothing to a
  // record without it. The location fields are not touched.
  Flags = kConstant;
  if (value >= kLeastConstant && value <= kMostConstant) {
    // For value 1000 the slot is 9 + 1256 = 1265. Values outside the table, such as 5000, get an
    // object in kFull that is then narrowed, here to kInt16.
    SetTypeObject(LastingInteger(kLastingCount + static_cast<std::size_t>(value - kLeastConstant)));
    return;
  }
  SetTypeObject(new BVSInteger(value, BVSInteger::kFull));
  NarrowConstantRange();
}

// ---- range words

std::int32_t BVSTypeInfo::RangeBitWidth(std::uint64_t r) {
  if (r & kMagnitude64) return 64;
  if (r & 0xFFFF0000u) return 32;
  if (r & 0xFF00u) return 16;
  if (r & 0xFFu) return 8;
  return 1;
}

// Bytes in naked memory. Differs from the bit width in one place: a range of width 1 still takes a
// whole byte.
std::int32_t BVSTypeInfo::RangeNakedSize(std::uint64_t r) {
  if (r & kMagnitude64) return 8;
  if (r & 0xFFFF0000u) return 4;
  if (r & 0xFF00u) return 2;
  return 1;
}

std::int32_t BVSTypeInfo::RangeValueCode(std::uint64_t r) {
  // Signed ranges get the code one below the unsigned one of their size: 15 and 16 for 32 bits, 13
  // and 14 for 16, 11 and 12 for 8. The 64-bit code 4 and the one-bit code 10 ignore the sign.
  const std::int32_t sign = (r >> 63) != 0 ? 1 : 0;
  if (r & kMagnitude64) return 4;
  if (r & 0xFFFF0000u) return 16 - sign;
  if (r & 0xFF00u) return 14 - sign;
  if (r & 0xFFu) return 12 - sign;
  return 10;
}

// Bits a constant needs, so that a small value fits a narrow parameter whatever range it carries.
// Positive values count no sign bit: 127 needs 7, 200 needs 8, 300 needs 15. Negative ones count
// it: -2 needs 8, -129 needs 16.
std::int32_t BVSTypeInfo::ConstantWidth(std::int64_t v, std::uint64_t range) {
  if (v == 0 || v == -1) return 1;
  if (v >= 1 && v <= 127) return 7;
  if (v >= 1 && v <= 255) return 8;
  if (v >= 1 && v <= 32767) return 15;
  if (v >= 1 && v <= 65535) return 16;
  if (v >= 1 && v <= 0x7FFFFFFF) return 31;
  if (v >= 1 && v <= 0xFFFFFFFFll) return 32;
  if (v >= -128 && v <= -2) return 8;
  if (v >= -32768 && v < -128) return 16;
  if (v >= -0x80000000ll && v < -32768) return 32;
  // Values beyond 32 bits take the width of their own range.
  return RangeBitWidth(range);
}

// ---- queries

bool BVSTypeInfo::HasNoElementType() const {
  BVSObject* t = TypeObject;
  if (t == nullptr) return true;
  if (BVSReference* r = AsReference(t)) return r->GetTarget() == nullptr;
  if (BVSArray* a = AsArray(t)) return a->GetTemplate() == nullptr;
  if (BVSHash* h = AsHash(t)) return h->GetTemplate() == nullptr;
  return t->GetKind() != BVSKind::kPointer;
}

BVSFunction* BVSTypeInfo::GetFunctionType() const {
  BVSObject* t = SkipTypeReferences(TypeObject);
  // Steps through one pointer, so a function and a pointer to it both give the function, but a
  // pointer to a pointer to it gives null.
  if (BVSPointer* p = AsPointer(t)) t = p->GetTarget();
  return t != nullptr && t->GetKind() == kFunctionKind ? static_cast<BVSFunction*>(t) : nullptr;
}

// A hash gives its template and an array the type below all its dimensions. Null means no
// container, or a container declared without an element type. The result still belongs to this
// record.
BVSObject* BVSTypeInfo::GetElementType() const {
  BVSObject* t = SkipTypeReferences(TypeObject);
  if (BVSHash* h = AsHash(t)) return h->GetTemplate();
  if (AsArray(t) == nullptr) return nullptr;
  BVSObject* element = SkipArrayDimensions(t);
  return AsArray(element) != nullptr ? nullptr : element;
}

// Goes through references, hashes and arrays, but stops at a pointer, since the pointer is itself
// the value stored. For a hash of arrays of a class the answer is that class; an untyped container
// answers itself.
BVSObject* BVSTypeInfo::GetInnermostType() const {
  BVSObject* t = TypeObject;
  for (int steps = 0; steps < 256; ++steps) {
    BVSObject* next = nullptr;
    if (BVSReference* r = AsReference(t)) {
      next = r->GetTarget();
    } else if (BVSHash* h = AsHash(t)) {
      next = h->GetTemplate();
    } else if (BVSArray* a = AsArray(t)) {
      next = a->GetTemplate();
    }
    if (next == nullptr) break;
    t = next;
  }
  return t;
}

BVSClassInfo* BVSTypeInfo::GetInnermostClass() const { return ClassOf(GetInnermostType()); }

// The product of the dimensions: [3][4] gives 12, and a type that is no array gives 1. Zero stands
// for void, a dimension not given, a missing element type or too large a product, and also for a
// dimension of 0.
std::uint32_t BVSTypeInfo::GetArrayElementCount() const {
  if (TypeObject == nullptr) return 0;
  BVSObject* t = TypeObject;
  std::uint64_t count = 1;
  for (int steps = 0; steps < 256; ++steps) {
    BVSArray* a = AsArray(t);
    if (a == nullptr) return static_cast<std::uint32_t>(count);
    const std::int32_t dimension = DimensionOf(a);
    if (dimension < 0 || a->GetTemplate() == nullptr) return 0;
    // A product past 32 bits cannot be laid out; it counts as not given.
    count *= static_cast<std::uint64_t>(dimension);
    // Checking at each step keeps `count` within 32 bits, so its product with the next 31-bit
    // dimension cannot overflow the 64-bit variable.
    if (count > 0xFFFFFFFFull) return 0;
    t = a->GetTemplate();
  }
  return 0;
}

// Code 4 covers every 8-byte integer or address, so references, pointers and functions share it
// with 64-bit Integers. Reals give their kind or 5, enumerations the code of their number type,
// and 0 means that the type is no such value.
std::int32_t BVSTypeInfo::GetValueCode(BVSObject* t) {
  if (t == nullptr) return 0;
  switch (t->GetKind()) {
    case BVSKind::kInteger: return RangeValueCode(RangeOf(t));
    case BVSKind::kReal: {
      const std::int32_t kind = RealKindOf(t);
      return kind == BVSReal::kFloat || kind == BVSReal::kDouble ? kind : 5;
    }
    case BVSKind::kReference:
    case BVSKind::kPointer:
    case kFunctionKind: return 4;
    case BVSKind::kByName: {
      BVSClassInfo* c = ClassOf(t);
      return c == nullptr ? 0 : c->IsIntegerClass() ? 4 : c->IsRealClass() ? 5 : 0;
    }
    default: return 0;
  }
}

bool BVSTypeInfo::IsPrimitiveObject(BVSObject* t) {
  if (t == nullptr) return false;
  const std::int32_t kind = t->GetKind();
  return kind == BVSKind::kReference || kind == BVSKind::kInteger || kind == BVSKind::kReal ||
         kind == BVSKind::kPointer || kind == kFunctionKind || IsNumberEnumeration(t);
}

// Whether the type is held as a bare value: a primitive or an instance of a naked class. For
// arrays the kind alone does not tell, so the caller supplies the answer.
bool BVSTypeInfo::IsValueObject(BVSObject* t, bool arrayAnswer) {
  if (t == nullptr) return false;
  if (IsPrimitiveObject(t)) return true;
  if (t->GetKind() == BVSKind::kArray) return arrayAnswer;
  BVSClassInfo* c = ClassOf(t);
  return c != nullptr && c->IsNaked();
}

bool BVSTypeInfo::IsValueType(bool arrayCounts) const {
  // An array under a naked record is plain memory and counts as a value even when the caller did
  // not ask for arrays.
  return IsValueObject(TypeObject, arrayCounts || (Flags & kNaked) != 0);
}

bool BVSTypeInfo::IsNakedPointerOrIntegerClass() const {
  BVSObject* t = SkipTypeReferences(TypeObject);
  // A pointer is settled by the record's naked flag at once and is not looked at as a class.
  if (AsPointer(t) != nullptr) return (Flags & kNaked) != 0;
  BVSClassInfo* c = ClassOf(t);
  return c != nullptr && c->IsIntegerClass();
}

BVSClassInfo* BVSTypeInfo::GetNakedElementClass() const {
  BVSObject* element = SkipArrayDimensions(TypeObject);
  // References are not skipped, so an array of references to a naked class gives null: its
  // elements are addresses, not instances.
  if (element == nullptr || IsPrimitiveObject(element)) return nullptr;
  BVSClassInfo* c = ClassOf(element);
  return c != nullptr && c->IsNaked() ? c : nullptr;
}

BVSClassInfo* BVSTypeInfo::GetElementClass(BVSClassNames* names) const {
  return GetObjectClass(SkipArrayDimensions(TypeObject), names);
}

BVSClassInfo* BVSTypeInfo::GetObjectClass(BVSObject* t, BVSClassNames* names) {
  if (t == nullptr) return nullptr;
  switch (t->GetKind()) {
    case BVSKind::kReference:
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kPointer:
    case kFunctionKind: return nullptr;
    default: break;
  }
  // Naked classes and enumerations have class information but no object behind their values, hence
  // null for them.
  if (BVSClassInfo* c = t->GetClassInfo()) {
    return c->IsNaked() || c->IsIntegerClass() || c->IsRealClass() ? nullptr : c;
  }
  // An array, hash or string object without class information is looked up by its built-in name.
  // Without `names` the answer is null.
  const wchar_t* name = t->GetKind() == BVSKind::kArray    ? L"Array"
                        : t->GetKind() == BVSKind::kHash   ? L"Hash"
                        : t->GetKind() == BVSKind::kString ? L"String"
                                                           : nullptr;
  return name != nullptr && names != nullptr ? names->FindClassByName(name) : nullptr;
}

// ---- naked layout

const char* BVSTypeInfo::GetNakedLayout(BVSObject* t, std::int32_t* size, std::int32_t* slots) {
  *size = 0;
  *slots = 0;
  // Null is the success result; a message says why the type cannot be placed. Callers must test
  // the message and not the size, as some failures still fill in 8 bytes and one object slot.
  if (t == nullptr) return "void はメモリ上に配置できません";
  switch (t->GetKind()) {
    case BVSKind::kReference:
    case BVSKind::kPointer:
    case kFunctionKind: *size = 8; return nullptr;
    case BVSKind::kInteger: *size = RangeNakedSize(RangeOf(t)); return nullptr;
    case BVSKind::kReal: *size = RealKindOf(t) == BVSReal::kFloat ? 4 : 8; return nullptr;
    case BVSKind::kArray: {
      auto* array = static_cast<BVSArray*>(t);
      const std::int32_t dimension = DimensionOf(array);
      if (dimension < 0) return "配列サイズが指定されていません";
      if (array->GetTemplate() == nullptr) return "配列要素型が指定されていません";
      std::int32_t elementSize = 0;
      std::int32_t elementSlots = 0;
      // An element that cannot be placed fails the whole array, whose size and slots then stay 0.
      if (const char* message = GetNakedLayout(array->GetTemplate(), &elementSize, &elementSlots)) {
        return message;
      }
      // Sizes beyond 32 bits cannot be placed.
      const std::int64_t total = static_cast<std::int64_t>(dimension) * elementSize;
      const std::int64_t totalSlots = static_cast<std::int64_t>(dimension) * elementSlots;
      // Computed in 64 bits first, so a product too large is seen before the cast. An array of 10
      // 16-bit Integers gives 10 * 2 = 20 bytes and no slots.
      if (total > 0x7FFFFFFF || totalSlots > 0x7FFFFFFF) return "配列サイズが指定されていません";
      *size = static_cast<std::int32_t>(total);
      *slots = static_cast<std::int32_t>(totalSlots);
      return nullptr;
    }
    case BVSKind::kByName: {
      BVSClassInfo* c = ClassOf(t);
      if (c == nullptr) return "naked メモリ上に配置する構造体情報がありません";
      // Tested before the enumeration case, and leaves the slot count at 0.
      if (c->IsNaked()) {
        *size = c->InstanceSize;
        return nullptr;
      }
      *size = 8;
      // An enumeration over Integer or Real is its number.
      if (c->IsIntegerClass() || c->IsRealClass()) return nullptr;
      *slots = 1;
      return "naked メモリ上に配置する構造体が naked ではありません";
    }
    default:
      // Strings, hashes, and whatever else lives as an object: 8 bytes, one object slot.
      *size = 8;
      *slots = 1;
      return "naked メモリ上に配置できないデータです";
  }
}

namespace {

// Each class is walked once per question: member classes can share members (the walk would
// grow exponentially) or, in malformed source, contain themselves (0 marks a class in progress).
using AlignmentMemo = std::unordered_map<const BVSClassInfo*, std::int32_t>;

std::int32_t AlignmentAt(BVSObject* t, std::uint32_t depth, AlignmentMemo& memo) {
  if (t == nullptr) return 8;
  switch (t->GetKind()) {
    case BVSKind::kInteger: return BVSTypeInfo::RangeNakedSize(RangeOf(t));
    case BVSKind::kReal: return RealKindOf(t) == BVSReal::kFloat ? 4 : 8;
    case BVSKind::kArray: {
      BVSObject* element = SkipArrayDimensions(t);
      // An array is aligned as its element is, however many dimensions it has; without an element
      // type it falls back to 8.
      return AsArray(element) != nullptr ? 8 : AlignmentAt(element, depth + 1, memo);
    }
    case BVSKind::kByName: {
      BVSClassInfo* c = ClassOf(t);
      if (c == nullptr || c->CountVirtualFunctions(-1) != 0) return 8;
      // Member types of member types: the walk stops where parents are cut too.
      if (depth > BVSClassInfo::kMaxAncestry) return 8;
      const auto [known, added] = memo.try_emplace(c, 0);
      // A finished class gives its stored answer. One still in progress contains itself, and 8
      // ends that recursion.
      if (!added) return known->second != 0 ? known->second : 8;
      // The largest alignment among the members wins: an 8-bit and a 32-bit Integer give 4, and a
      // class without members gives 1.
      std::int32_t alignment = 1;
      for (const BVSTypeInfo* member : c->MemberTypes) {
        const std::int32_t a = AlignmentAt(member != nullptr ? member->TypeObject : nullptr, depth + 1, memo);
        if (a > alignment) alignment = a;
      }
      // Looked up again instead of written through `known`: the recursion may have inserted
      // classes, and a rehash invalidates iterators.
      memo[c] = alignment;
      return alignment;
    }
    default: return 8;
  }
}

}  // namespace

std::int32_t BVSTypeInfo::GetNakedAlignment(BVSObject* t) {
  AlignmentMemo memo;
  return AlignmentAt(t, 0, memo);
}

// ---- texts

BVSObject* BVSTypeInfo::GetDecorationText(EWideString& out, BVSObject* t) {
  if (BVSReference* r = AsReference(t)) {
    // An untyped reference has nothing to decorate, so it is returned as the base type itself and
    // gets no "&".
    if (r->GetTarget() == nullptr) return t;
    BVSObject* inner = GetDecorationText(out, r->GetTarget());
    out += L"&";
    return inner;
  }
  if (BVSPointer* p = AsPointer(t)) {
    BVSObject* inner = GetDecorationText(out, p->GetTarget());
    if (p->GetFlag() != 0) out += L" const";
    out += L"*";
    return inner;
  }
  if (BVSArray* a = AsArray(t)) {
    BVSObject* element = SkipArrayDimensions(t);
    if (AsArray(element) != nullptr) return t;  // the chain ends without an element
    BVSObject* inner = GetDecorationText(out, element);
    // The element's signs are already written, so an array of 3 pointers reads "*[3]". Dimensions
    // follow outermost first, and one not given prints as "[]".
    for (BVSArray* dim = a; dim != nullptr; dim = AsArray(dim->GetTemplate())) {
      out += L"[";
      const std::int32_t dimension = DimensionOf(dim);
      if (dimension >= 0) out += std::to_wstring(dimension).c_str();
      out += L"]";
    }
    return inner;
  }
  return t;
}

namespace {

// Writes result, decorations and arguments in the form "R (*)(A)". The decorations belong inside
// the first parentheses because they apply to the function, not to its result.
void AppendFunctionText(EWideString& out, BVSFunction* function, const EWideString& decorations,
                        const wchar_t* flagsText) {
  const BVSPrototypeInfo& prototype = function->GetPrototype();
  EWideString result;
  prototype.ResultType.GetTypeText(result);
  out += result;
  out += L" (";
  out += decorations;
  if (flagsText != nullptr) out += flagsText;
  out += L")(";
  EWideString arguments;
  prototype.GetArgumentText(arguments);
  out += arguments;
  out += L")";
}

}  // namespace

void BVSTypeInfo::GetObjectTypeText(EWideString& out, BVSObject* t) {
  EWideString decorations;
  BVSObject* o = GetDecorationText(decorations, t);
  if (o != nullptr && o->GetKind() == kFunctionKind) {
    auto* function = static_cast<BVSFunction*>(o);
    AppendFunctionText(out, function, decorations, nullptr);
    // Of the prototype's flags this text shows the naked call alone; GetTypeText adds const and
    // native.
    if (function->GetPrototype().Flags & BVSPrototypeInfo::kNakedCall) out += L" naked";
    return;
  }
  if (o == nullptr) {
    // A null base is void, so a pointer without target prints as "void*".
    out += L"void";
  } else if (o->GetKind() == BVSKind::kReference) {
    out += L"Reference";
  } else if (BVSHash* h = AsHash(o)) {
    out += L"Hash";
    if (h->GetTemplate() != nullptr) {
      out += L"<";
      // The template's own decorations go inside the brackets, separate from those collected for
      // the hash.
      GetObjectTypeText(out, h->GetTemplate());
      out += L">";
    }
  } else {
    const wchar_t* name = o->GetValueTypeName();
    out += name != nullptr ? name : L"";
  }
  out += decorations;
}

void BVSTypeInfo::GetTypeText(EWideString& out) const {
  EWideString decorations;
  BVSObject* o = GetDecorationText(decorations, TypeObject);
  if (o != nullptr && o->GetKind() == kFunctionKind) {
    auto* function = static_cast<BVSFunction*>(o);
    // The descriptor's flags after the decorations, spaced unless they end in a star.
    const bool star = decorations.GetLength() != 0 &&
                      decorations.GetText()[decorations.GetLength() - 1] == L'*';
    EWideString flags;
    if (Flags & kConst) flags += star ? L"const" : L" const";
    // Once "const" has been written the text no longer ends in a star, so "naked" needs its space
    // again: "*const naked" against "*naked".
    if (Flags & kNaked) flags += (star && !(Flags & kConst)) ? L"naked" : L" naked";
    AppendFunctionText(out, function, decorations, flags.GetText());
    const std::uint32_t p = function->GetPrototype().Flags;
    if (p & BVSPrototypeInfo::kConst) out += L" const";
    if (p & BVSPrototypeInfo::kNakedCall) out += L" naked";
    if (p & BVSPrototypeInfo::kNative) out += L" native";
    return;
  }
  // The prefixes would read as describing the target of a pointer, so for a pointer the record's
  // own flags are left out of the text.
  const bool pointer = TypeObject != nullptr && TypeObject->GetKind() == BVSKind::kPointer;
  if (!pointer) {
    if (Flags & kNaked) out += L"naked ";
    if (Flags & kConst) out += L"const ";
  }
  GetObjectTypeText(out, TypeObject);
}

// ---- identity and scores

namespace {

// An array type's dimensions, outermost first, and its innermost element (null when the chain
// ends without one).
struct ArrayShape {
  std::int32_t dimensions[64];
  std::int32_t count = 0;
  bool tooDeep = false;
  BVSObject* element = nullptr;
};

void ReadArrayShape(BVSArray* array, ArrayShape& shape) {
  BVSObject* t = array;
  while (BVSArray* a = AsArray(t)) {
    // Reached when a 65th dimension follows. The element stays null, and the mark makes
    // SameDimensions refuse the shape, so a cut-off list is not compared as if it were complete.
    if (shape.count == 64) {
      shape.tooDeep = true;
      return;
    }
    shape.dimensions[shape.count++] = DimensionOf(a);
    t = a->GetTemplate();
  }
  shape.element = t;
}

bool SameDimensions(const ArrayShape& a, const ArrayShape& b) {
  if (a.tooDeep || b.tooDeep || a.count != b.count) return false;
  for (std::int32_t i = 0; i < a.count; ++i) {
    if (a.dimensions[i] != b.dimensions[i]) return false;
  }
  return true;
}

}  // namespace

// Void equals void and nothing else. The type names are compared first, then the value type names,
// then the parts that each kind holds.
bool BVSTypeInfo::IsSameType(BVSObject* a, BVSObject* b) {
  if (a == nullptr || b == nullptr) return a == b;
  // A reference is the same type only as another reference, whatever the names say: answered
  // before the names are asked for (a value given to a reference's place is the common case).
  if (a->GetKind() == BVSKind::kReference && b->GetKind() != BVSKind::kReference) return false;
  if (!NamesEqual(a->GetTypeName(), b->GetTypeName())) return false;
  if (BVSReference* ra = AsReference(a)) {
    BVSReference* rb = AsReference(b);
    if (rb == nullptr) return false;
    return IsSameType(ra->GetTarget(), rb->GetTarget());
  }
  // Integers, reals and strings have no case of their own below, so for them these names must tell
  // the whole type, ranges included.
  if (!NamesEqual(a->GetValueTypeName(), b->GetValueTypeName())) return false;
  if (BVSArray* aa = AsArray(a)) {
    BVSArray* ab = AsArray(b);
    if (ab == nullptr) return false;
    ArrayShape sa, sb;
    ReadArrayShape(aa, sa);
    ReadArrayShape(ab, sb);
    // Two arrays without an element type are the same when their dimensions agree, because null
    // elements compare equal.
    return SameDimensions(sa, sb) && IsSameType(sa.element, sb.element);
  }
  if (BVSHash* ha = AsHash(a)) {
    BVSHash* hb = AsHash(b);
    return hb != nullptr && IsSameType(ha->GetTemplate(), hb->GetTemplate());
  }
  if (BVSPointer* pa = AsPointer(a)) {
    BVSPointer* pb = AsPointer(b);
    return pb != nullptr && (pa->GetFlag() != 0) == (pb->GetFlag() != 0) &&
           IsSameType(pa->GetTarget(), pb->GetTarget());
  }
  if (a->GetKind() == kFunctionKind && b->GetKind() == kFunctionKind) {
    const BVSPrototypeInfo& pa = static_cast<BVSFunction*>(a)->GetPrototype();
    const BVSPrototypeInfo& pb = static_cast<BVSFunction*>(b)->GetPrototype();
    // Flags outside this set, such as kStatic or kVirtual, do not make two function types differ.
    constexpr std::uint32_t kFlags = BVSPrototypeInfo::kNative | BVSPrototypeInfo::kMember |
                                     BVSPrototypeInfo::kNakedCall | BVSPrototypeInfo::kConst;
    constexpr std::uint32_t kResultFlags = kNaked | kConst;
    if ((pa.Flags & kFlags) != (pb.Flags & kFlags)) return false;
    if ((pa.ResultType.Flags & kResultFlags) != (pb.ResultType.Flags & kResultFlags)) return false;
    if (!IsSameType(pa.ResultType.TypeObject, pb.ResultType.TypeObject)) return false;
    if (!pa.IsSameArgumentList(pb.ArgumentTypes)) return false;
    BVSClassInfo* ca = static_cast<BVSFunction*>(a)->GetOwningClass();
    BVSClassInfo* cb = static_cast<BVSFunction*>(b)->GetOwningClass();
    if (ca == nullptr || cb == nullptr) return ca == cb;
    // Compared by name, so two class information objects with the same full name count as one
    // class. Above, a function with an owner never equals one without.
    return ca->FullName == cb->FullName;
  }
  return true;
}

// Whether a pointer to `a` can serve where a pointer to `t` is wanted. Both are what the pointers
// point at, not the pointers themselves.
bool BVSTypeInfo::IsPointerCompatible(BVSObject* t, BVSObject* a) {
  for (int steps = 0; steps < 256; ++steps) {
    if (IsSameType(t, a)) return true;
    if (BVSArray* array = AsArray(a)) {
      // An array may stand for any of its levels: with `t` Integer and `a` Integer[3][4], the walk
      // goes to Integer[4], then to Integer, and matches.
      a = array->GetTemplate();
      if (a == nullptr) return false;
      continue;
    }
    BVSPointer* pt = AsPointer(t);
    BVSPointer* pa = AsPointer(a);
    if (pt == nullptr || pa == nullptr) return false;
    // A pointer to const never becomes a pointer to non-const.
    if (pt->GetFlag() == 0 && pa->GetFlag() != 0) return false;
    t = pt->GetTarget();
    a = pa->GetTarget();
    // Below the first level, void matches only void; a pointer to a pointer to void does not take
    // every pointer to a pointer.
    if (t == nullptr || a == nullptr) return t == a;
  }
  return false;
}

namespace {

// The score for a pointer parameter. References are already stripped from `p` and `a`, while `P`
// and `A` still supply the naked, const and constant flags.
std::int32_t MatchPointerParameter(const BVSTypeInfo& P, const BVSTypeInfo& A, BVSPointer* p, BVSObject* a) {
  const bool pNaked = (P.Flags & BVSTypeInfo::kNaked) != 0;
  const bool aNaked = (A.Flags & BVSTypeInfo::kNaked) != 0;
  const bool pToConst = p->GetFlag() != 0;
  BVSObject* target = p->GetTarget();
  switch (a->GetKind()) {
    case BVSKind::kArray: {
      // An array becomes a pointer only when both sides are naked.
      if (!pNaked || !aNaked) return 4;
      if ((A.Flags & BVSTypeInfo::kConst) != 0 && !pToConst) return 4;
      if (target == nullptr) return 0;
      // The array itself or any of its element levels.
      for (BVSObject* level = a; level != nullptr;) {
        if (BVSTypeInfo::IsSameType(target, level)) return 0;
        BVSArray* array = AsArray(level);
        level = array != nullptr ? array->GetTemplate() : nullptr;
      }
      return 4;
    }
    case BVSKind::kPointer: {
      auto* from = static_cast<BVSPointer*>(a);
      // The score of an otherwise exact match: giving an ordinary pointer to a naked parameter
      // costs 1.
      const std::int32_t r = pNaked && !aNaked ? 1 : 0;
      if (!pToConst && from->GetFlag() != 0) return 4;
      if (target == nullptr) return r;
      BVSObject* fromTarget = from->GetTarget();
      // A pointer to void may point to anything, so a typed parameter takes it at 3, while a void
      // parameter above took any pointer at `r`.
      if (fromTarget == nullptr) return 3;
      if (BVSTypeInfo::IsPointerCompatible(target, fromTarget)) return r;
      // A derived class's pointer to its base: the cast table names the base.
      BVSClassInfo* c = ClassOf(fromTarget);
      if (c == nullptr) return 4;
      const wchar_t* name = target->GetValueTypeName();
      BVSClassInfo::CastInfo* cast = name != nullptr ? c->FindCastInfo(name) : nullptr;
      if (cast == nullptr || cast->Class == nullptr) return 4;
      // A naked class and one that is not are laid out differently, so the cast counts only when
      // base and derived class agree on it.
      return cast->Class->IsNaked() == c->IsNaked() ? 1 : 4;
    }
    case BVSKind::kString:
      // Code 14 is the unsigned 16-bit range, so a string fits a pointer to such units and no
      // other.
      return target != nullptr && target->GetKind() == BVSKind::kInteger &&
                     BVSTypeInfo::RangeValueCode(RangeOf(target)) == 14
                 ? 1
                 : 4;
    case BVSKind::kInteger:
      if ((A.Flags & BVSTypeInfo::kConstant) != 0) {
        // The constant 0 is the null pointer and fits any pointer exactly. Other integers reach
        // naked pointers alone, and then at 3.
        if (static_cast<BVSInteger*>(a)->GetValue() == 0) return 0;
        return pNaked ? 3 : 4;
      }
      return pNaked ? 3 : 4;
    default: return 4;
  }
}

}  // namespace

std::int32_t BVSTypeInfo::GetConversionLevel(const BVSTypeInfo& target, const BVSTypeInfo& source,
                                             std::int32_t mode) {
  // MatchArgument gives every Integer that fits a score of 1, which cannot rank two Integer
  // overloads. Here one of those becomes 0.
  const std::int32_t level = MatchArgument(target, source, mode);
  if (level != 1) return level;
  BVSObject* t = SkipTypeReferences(target.TypeObject);
  BVSObject* s = SkipTypeReferences(source.TypeObject);
  if (t == nullptr || s == nullptr || t->GetKind() != BVSKind::kInteger || s->GetKind() != BVSKind::kInteger) {
    return level;
  }
  const std::uint64_t range = RangeOf(t);
  // The constant 5 scores 1 against both a kInt32 and a kFull parameter; this makes the kFull one
  // win. A value that is not constant prefers the parameter of exactly its own range.
  if ((source.Flags & kConstant) != 0) return range == static_cast<std::uint64_t>(BVSInteger::kFull) ? 0 : level;
  return range == RangeOf(s) ? 0 : level;
}

// Asks for the width alone, so signed and unsigned 16-bit units both count as text. The naked flag
// is the record's, not the pointer object's.
bool BVSTypeInfo::IsNakedText(const BVSTypeInfo& value) {
  BVSPointer* text = (value.Flags & kNaked) != 0 ? AsPointer(SkipTypeReferences(value.TypeObject)) : nullptr;
  BVSObject* unit = text != nullptr ? text->GetTarget() : nullptr;
  return unit != nullptr && unit->GetKind() == BVSKind::kInteger && RangeBitWidth(RangeOf(unit)) == 16;
}

// Scores one argument `A` against one parameter `P`: 0 fits as it is, 1 needs a standard
// conversion, 2 a class's conversion operator, 3 may not fit or is of a type not yet known, and 4
// cannot be passed. The steps run in order, and later ones rely on the earlier ones having
// returned.
std::int32_t BVSTypeInfo::MatchArgument(const BVSTypeInfo& P, const BVSTypeInfo& A, std::int32_t mode) {
  BVSObject* p = P.TypeObject;
  BVSObject* a = A.TypeObject;
  const bool aConstant = (A.Flags & kConstant) != 0;
  const bool aConst = (A.Flags & kConst) != 0;
  const bool pConst = (P.Flags & kConst) != 0;
  BVSReference* pr = AsReference(p);
  // 1. A null reference constant binds to a typed reference.
  if (pr != nullptr && pr->GetTarget() != nullptr && IsUntypedReference(a) && aConstant) return 0;
  // 2. Untyped references take anything; a const argument cannot bind a typed non-const one.
  if (!aConst || pConst) {
    if (IsUntypedReference(p)) return 0;
  } else if (pr != nullptr) {
    // A const argument without a const parameter. Parameters that are no references go on below,
    // since they receive a value and cannot change the argument.
    return pr->GetTarget() == nullptr ? 0 : 4;
  }
  // 3, 4.
  if (a == nullptr) return 4;
  if (IsUntypedReference(a)) {
    if (!aConstant) return 3;
    BVSObject* ps = SkipTypeReferences(p);
    // The null reference constant also serves as a null pointer, at 1. For other parameters the
    // missing type is settled later, hence 3.
    return ps != nullptr && ps->GetKind() == BVSKind::kPointer ? 1 : 3;
  }
  // 5.
  p = SkipTypeReferences(p);
  // Still a reference after skipping means that the chain ends without a type, and so takes any
  // argument.
  if (AsReference(p) != nullptr) return 0;
  a = SkipTypeReferences(a);
  if (AsReference(a) != nullptr) return 3;
  // 6. Class instances: the same class, or a conversion operator of theirs.
  if (a->GetKind() == BVSKind::kByName) {
    if (NamesEqual(p->GetValueTypeName(), a->GetValueTypeName())) return 0;
    BVSClassInfo* c = ClassOf(a);
    // Conversion operators are considered in mode 4 alone; in other modes classes of different
    // names do not match.
    if (c != nullptr && mode == 4) return c->HasConversionTo(P) ? 2 : 4;
    return 4;
  }
  // 7. By the parameter's kind.
  const std::int32_t ak = a->GetKind();
  switch (p->GetKind()) {
    case BVSKind::kInteger:
      if (ak == BVSKind::kInteger) {
        // A constant is judged by its value: 300 needs 15 bits and so fails an 8-bit parameter
        // with 3 but fits a 16-bit one with 1. Other arguments are judged by their whole range.
        const std::int32_t needed = aConstant
            ? ConstantWidth(static_cast<BVSInteger*>(a)->GetValue(), RangeOf(a))
            : RangeBitWidth(RangeOf(a));
        return RangeBitWidth(RangeOf(p)) < needed ? 3 : 1;
      }
      if (ak == BVSKind::kReal || ak == BVSKind::kString || ak == BVSKind::kArray) return 3;
      if (ak == BVSKind::kPointer) return (A.Flags & kNaked) != 0 ? 3 : 4;
      return 4;
    case BVSKind::kReal:
      if (ak == BVSKind::kReal) return 0;
      return ak == BVSKind::kInteger ? 1 : 4;
    case BVSKind::kString:
      if (ak == BVSKind::kString) return 0;
      return IsNakedText(A) ? 1 : 4;
    case BVSKind::kArray: {
      if (ak != BVSKind::kArray) return 4;
      ArrayShape sp, sa;
      ReadArrayShape(static_cast<BVSArray*>(p), sp);
      ReadArrayShape(static_cast<BVSArray*>(a), sa);
      if (SameDimensions(sp, sa)) {
        // A parameter array without an element type takes any array of the same dimensions.
        if (sp.element == nullptr) return 0;
        if (sa.element != nullptr) return IsSameType(sp.element, sa.element) ? 0 : 4;
        return 3;
      }
      // With different dimensions, an argument whose element type is not given can still turn out
      // to fit; a typed one cannot.
      return sa.element == nullptr ? 3 : 4;
    }
    case BVSKind::kHash: {
      if (ak != BVSKind::kHash) return 4;
      BVSObject* pe = static_cast<BVSHash*>(p)->GetTemplate();
      BVSObject* ae = static_cast<BVSHash*>(a)->GetTemplate();
      if (IsSameType(pe, ae)) return 0;
      // A hash argument without a template may still hold the right elements, so it scores 3 and
      // not 4.
      return ae == nullptr ? 3 : 4;
    }
    case BVSKind::kPointer: return MatchPointerParameter(P, A, static_cast<BVSPointer*>(p), a);
    default: {
      BVSClassInfo* c = ClassOf(p);
      if (c == nullptr) return NamesEqual(p->GetValueTypeName(), a->GetValueTypeName()) ? 0 : 4;
      if ((c->IsIntegerClass() || c->IsRealClass()) && c->HasConstantValue(a)) return 1;
      // Class instances have already returned in step 6, so assignment is asked here for the
      // built-in kinds of argument, again in mode 4 alone.
      if (mode == 4) return c->HasAssignmentFrom(a) ? 1 : 4;
      return 4;
    }
  }
}
