// The root of every game-script value. The execution context drives every value class through
// these virtual operations: assignment, operators, comparison, elements, member functions,
// conversions, naked memory, saving and loading. An operation that can fail returns a UTF-8
// message constant, null for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/small_blocks.h"

#include "lindrel/runtime/objects/object_list.h"
#include "system/memory/script_heap.h"
#include "vm/objects/vm_object.h"

class BSLFileObject;
class BVSClassInfo;
class BVSContextServices;
class BVSReference;
class EStreamBuffer;
class EWideString;
struct BVSPluginBlock;

// Kind codes; also the kind byte of a saved object.
namespace BVSKind {
constexpr int32_t kByName = 0;
constexpr int32_t kReference = 1;
constexpr int32_t kArray = 2;
constexpr int32_t kHash = 3;
constexpr int32_t kInteger = 4;
constexpr int32_t kReal = 5;
constexpr int32_t kString = 6;
constexpr int32_t kPointer = 8;
constexpr int32_t kPointerReference = 21;
constexpr int32_t kBuffer = 22;
constexpr int32_t kNone = 255;
// Kinds recycled through the context's pools.
bool IsPooled(int32_t kind);
}  // namespace BVSKind

// Operation codes shared by every class.
namespace BVSOp {
enum Unary : uint32_t { kPlus, kNegate, kBitNot, kLogicalNot, kPreIncrement, kPreDecrement,
                        kPostIncrement, kPostDecrement };
enum Binary : uint32_t { kAdd, kSubtract, kMultiply, kDivide, kRemainder, kAnd, kOr, kXor,
                         kLogicalAnd, kLogicalOr, kShiftRight, kShiftLeft };
enum Compare : uint32_t { kNotEqual, kEqual, kLess, kLessEqual, kGreater, kGreaterEqual,
                          kNotSame, kSame };
}  // namespace BVSOp

#pragma pack(push, 4)
// Filled by GetMemberFunction and GetMemberFunctionAt; packed, shared with the image's
// function records.
struct MemberFunctionHandle {
  uint32_t kind;
  BVSObject *object;
  int32_t memberOffset;
  int32_t memberCount;
  int32_t functionOffset;
  int32_t reserved;  // left as the caller set it
  int32_t functionIndex;

  // `object` sits at offset 4, off its natural alignment: read and write it through these
  // (a copy), never through a reference or pointer to the field.
  BVSObject *Object() const {
    BVSObject *value;
    std::memcpy(&value, reinterpret_cast<const char *>(this) + offsetof(MemberFunctionHandle, object),
                sizeof value);
    return value;
  }
  void SetObject(BVSObject *value) {
    std::memcpy(reinterpret_cast<char *>(this) + offsetof(MemberFunctionHandle, object), &value,
                sizeof value);
  }
};
#pragma pack(pop)
static_assert(offsetof(MemberFunctionHandle, object) == 4);
static_assert(offsetof(MemberFunctionHandle, functionIndex) == 28);
static_assert(sizeof(MemberFunctionHandle) == 32);

struct CastResult {
  BVSObject *object;
  int32_t memberOffset;
  int32_t memberCount;  // -1: every member from memberOffset on
  int32_t functionOffset;
};

class BVSObject : public BVSMovena2::Object {
  BSL_DECLARE_RUNTIME_CLASS(BVSObject)

 public:
  BVSObject() = default;
  BVSObject(const BVSObject &) = delete;
  BVSObject &operator=(const BVSObject &) = delete;
  // Most values end with no referrer, plug-in block or result: that check is inline.
  ~BVSObject() override {
    if (referrers_ != nullptr || pluginInterface_ != nullptr || result_ != nullptr) ReleaseLinksAtEnd();
  }

  // Values come and go by the thousand (the compiler's type records, the machine's
  // temporaries): their storage is kept for reuse by the thread that frees it.
  // Every value counts against the script heap: a nothrow creation past its limit gives null
  // (the caller's out-of-memory path); one that cannot fail is counted all the same.
  static void *operator new(std::size_t size) {
    SSystem::ForceChargeScriptHeap(BSLSmallBlocks::BlockSize(size));
    if (void *block = BSLSmallBlocks::Allocate(size)) return block;
    SSystem::RefundScriptHeap(BSLSmallBlocks::BlockSize(size));
    throw std::bad_alloc();
  }
  static void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (!SSystem::ChargeScriptHeap(BSLSmallBlocks::BlockSize(size), SSystem::ScriptLanguage::kLindrel)) {
      return nullptr;
    }
    void *block = BSLSmallBlocks::Allocate(size);
    if (block == nullptr) SSystem::RefundScriptHeap(BSLSmallBlocks::BlockSize(size));
    return block;
  }
  static void *operator new(std::size_t, void *place) noexcept { return place; }
  static void operator delete(void *block, std::size_t size) noexcept {
    BSLSmallBlocks::Free(block, size);
    SSystem::RefundScriptHeap(BSLSmallBlocks::BlockSize(size));
  }
  static void operator delete(void *block, const std::nothrow_t &) noexcept;
  static void operator delete(void *, void *) noexcept {}

  // The machine's view: context shells are mapped to their script context.
  void ReleaseResources(BVSMovena2::VirtualMachine *machine,
                        BVSMovena2::ProcessorContext *context) override;
  int32_t PrepareToSave(BVSMovena2::VirtualMachine *machine,
                        BVSMovena2::ProcessorContext *context) override;
  int32_t SaveObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *machine,
                     BVSMovena2::ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *machine,
                     BVSMovena2::ProcessorContext *context) override;
  int32_t FinishLoading(BVSMovena2::VirtualMachine *machine,
                        BVSMovena2::ProcessorContext *context) override;

  // This object when its type name equals name exactly (null counts as empty), else null.
  virtual BVSObject *IsTypeOf(const wchar_t *name);
  // A new independent copy owned by the caller (null when the class cannot copy).
  virtual BVSObject *Duplicate();
  virtual const char *Assign(BVSContextServices *context, BVSObject *source);
  virtual const char *UnaryOperation(BVSContextServices *context, uint32_t code);
  virtual const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                                      BVSObject *operand);
  virtual const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                              BVSObject *operand);
  virtual const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript);
  virtual const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name);
  virtual BVSObject *GetElementAt(int32_t elementIndex);
  virtual BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value);
  virtual const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                            const wchar_t *name);
  virtual const char *GetMemberFunction(BVSContextServices *context,
                                        MemberFunctionHandle *handle, const wchar_t *name);
  virtual const char *GetMemberFunctionAt(BVSContextServices *context,
                                          MemberFunctionHandle *handle, int32_t functionIndex);
  // The result object is pushed on the context's object stack.
  virtual const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                           ObjectList &arguments);
  virtual const char *ToBoolean(int32_t *truth);
  virtual const char *SizeOf(int64_t *size);
  virtual const wchar_t *GetValueTypeName();
  virtual const char *CastTo(CastResult *cast, const wchar_t *typeName);
  virtual const char *ToInteger(int64_t *value);
  virtual const char *ToReal(double *value);
  virtual const char *ToString(EWideString *text);
  virtual void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite);
  virtual void UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address, bool forWrite);
  virtual void LinkChildren();
  // Detaches every reference whose target is this object.
  virtual void NotifyReferences(BVSContextServices *context);
  virtual const char *ResolveLoadedReferences(BVSContextServices *context);
  virtual const char *Serialize(BSLFileObject *file, BVSContextServices *context);
  virtual const char *Deserialize(BSLFileObject *file, BVSContextServices *context);
  virtual const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context);
  // Called on the first reference of a list: detaches the references whose target is target.
  virtual void DetachReferences(BVSObject *target);
  virtual void Recycle(BVSContextServices *context);
  virtual BVSPluginBlock *GetPluginInterface();
  virtual void *QueryInterface(const wchar_t *id);

  int32_t GetKind() const { return kind_; }
  BVSClassInfo *GetClassInfo() const { return classInfo_; }
  void SetClassInfo(BVSClassInfo *info) { classInfo_ = info; }
  BVSObject *GetParent() const { return parent_; }
  int32_t GetIndexInParent() const { return indexInParent_; }
  void SetParent(BVSObject *parent, int32_t index) {
    parent_ = parent;
    indexInParent_ = index;
  }
  BVSReference *GetReferrers() const { return referrers_; }
  // The object an operation left for its caller; taking it clears the field.
  BVSObject *GetResult() const { return result_; }
  BVSObject *TakeResult() {
    BVSObject *r = result_;
    result_ = nullptr;
    return r;
  }
  void SetResult(BVSObject *object);
  BVSPluginBlock *GetPluginBlock() const { return pluginInterface_; }

 protected:
  explicit BVSObject(int32_t kind) : kind_(kind) {}
  // The destructor's rest: detaches the referrers, releases the plug-in block, deletes the
  // result.
  void ReleaseLinksAtEnd();

  int32_t kind_ = 0;
  BVSClassInfo *classInfo_ = nullptr;
  BVSObject *parent_ = nullptr;
  int32_t indexInParent_ = 0;
  BVSReference *referrers_ = nullptr;  // links live in the references
  BVSObject *result_ = nullptr;
  BVSPluginBlock *pluginInterface_ = nullptr;

  friend class BVSReference;
};

// Messages shared by several classes.
namespace BVSMessage {
extern const char kArgumentCount[];        // "関数の引数の数が一致しません。"
extern const char kUndefinedMember[];      // "定義されていないメンバ関数の呼び出しです。"
extern const char kUndefinedMemberCall[];  // "定義されていないメンバ関数を呼び出しています。"
extern const char kInvalidMember[];        // "不正なメンバ関数を呼び出そうとしました。"
extern const char kNoSource[];             // "代入元オブジェクトが存在しません。"
extern const char kIntegerArgument[];      // "整数型引数に不正な型のオブジェクトが渡されました。"
}  // namespace BVSMessage

// Compares ids over their whole length, ASCII a-z folded to capitals, every other code exactly.
bool InterfaceIdEquals(const wchar_t *id, const char *name);
// The truth of comparison code 0 (!=) ... 5 (>=) for a three-way result.
bool CompareTruth(uint32_t code, int compare);
// The truth of comparison code 0 ... 5 between two reals, by IEEE rules (NaN: only != holds).
bool CompareReals(uint32_t code, double a, double b);
// The bytes [offset, offset + length) of an 8-byte value, or null when they are not inside it.
void *LockValueBytes(void *value, int32_t byteOffset, int32_t byteLength);
// Fills a descriptor with an 8-byte value as the object's memory.
BVSMovena2::SegmentDescriptor *ValueMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor,
                                                void *value);
// The last pooled object of a kind when it is of class cls (its address as that class); null
// when the pool is empty. A pooled object of another class is deleted.
void *TakePooled(BVSContextServices *context, int32_t kind, const BSLClassRecord *cls);
// Follows references (kind 1) to the first object that is not one; null when a chain ends.
// Most objects asked are no reference: those are answered in line.
BVSObject *FollowReferenceChain(BVSObject *object);
inline BVSObject *FollowReferences(BVSObject *object) {
  return object == nullptr || object->GetKind() != BVSKind::kReference ? object : FollowReferenceChain(object);
}
