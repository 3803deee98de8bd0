#include "calmeth/corelib/machine/cm_register_natives.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "calmeth/corelib/machine/cm_pointer_mapper.h"
#include "calmeth/corelib/machine/cm_value_words.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "vm/core/runtime.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/processor/context_shell.h"

namespace Calmeth {

namespace {

using BVSMovena2Processor::Context;

// Calls with this many arguments use a fixed array.
constexpr uint32_t kFixedArguments = 15;
// Texts read from machine memory stop here: one String cannot hold more anyway.
constexpr uint64_t kMaxMachineText = 1u << 22;

// One native call: the bound context, the argument words that lie inside the stack segment,
// and the result word. Value words are trusted only when the context handed them out.
class Call {
 public:
  Call(Context *c, uint64_t *arguments) : c_(c), arguments_(arguments) {
    auto *shell = BVSMovena2Processor::ShellOf(c);
    ctx_ = c != nullptr ? static_cast<CMContext *>(shell->GetClientWord()) : nullptr;
    if (c == nullptr || arguments == nullptr) return;
    // The words past the segment's end are not the caller's: they read as 0.
    BVSMovena2Processor::SegmentDescriptor segment{};
    const uint64_t sp = c->registers[BVSMovena2Processor::Register::kSp];
    if (!BVSMovena2Processor::ContextShell::TranslateLocked(*c, segment, sp) || segment.host == nullptr) return;
    const auto *start = reinterpret_cast<const uint8_t *>(arguments);
    const uint8_t *end = segment.host + segment.length;
    if (start >= segment.host && start < end) available_ = static_cast<uint64_t>(end - start) / 8;
  }

  bool Bound() const { return ctx_ != nullptr; }
  CMContext *Ctx() const { return ctx_; }
  Context *Processor() const { return c_; }
  uint64_t Word(uint64_t i) const {
    if (i >= available_) return 0;
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t *>(arguments_) + i * 8, 8);
    return word;
  }
  uint64_t Available() const { return available_; }
  // The value a word stands for; a word never handed out is refused and reads as null.
  CMObject *Value(uint64_t i) const {
    const uint64_t word = Word(i);
    if (word == 0) return nullptr;
    CMObject *value = ctx_->GetValueWords().Resolve(word);
    if (value == nullptr) ctx_->ThrowException(L"値の参照が不正です", nullptr);
    return value;
  }
  CMClass *Class(uint64_t i) const {
    CMObject *value = Value(i);
    return value != nullptr && value->GetKind() == kKindClass ? static_cast<CMClass *>(value) : nullptr;
  }
  void Result(uint64_t word) const { c_->registers[0] = word; }
  // A value result (one reference for compiled code, consumed here).
  void ResultValue(CMObject *value) const { Result(ctx_->GetValueWords().HandOut(ctx_, value)); }
  // Machine truth values: all bits set for true.
  void Truth(bool value) const { Result(value ? ~uint64_t{0} : 0); }
  void Boolean(bool value) const { ResultValue(ctx_->NewBoolean(value)); }
  void Raise(const wchar_t *message, const wchar_t *className = nullptr) const {
    ctx_->ThrowException(message, className);
  }

  // A zero-terminated UTF-32 text at a machine address, read only inside the segment it
  // lies in; an address that does not translate gives the empty text.
  SSystem::SString Text(uint64_t i) const {
    SSystem::SString text(L"");
    const uint64_t address = Word(i);
    if (address == 0) return text;
    BVSMovena2Processor::SegmentDescriptor segment{};
    if (!BVSMovena2Processor::ContextShell::TranslateLocked(*c_, segment, address) || segment.host == nullptr) {
      return text;
    }
    const int64_t o = int64_t{BVSMovena2::OffsetOf(address)} - static_cast<int64_t>(static_cast<uint32_t>(segment.base));
    if (o < 0 || static_cast<uint64_t>(o) + 2 > segment.length) return text;
    const uint64_t units = std::min<uint64_t>((segment.length - static_cast<uint64_t>(o)) / 4, kMaxMachineText);
    std::wstring wide;
    for (uint64_t k = 0; k < units; ++k) {
      uint32_t unit;
      std::memcpy(&unit, segment.host + o + k * 4, 4);
      if (unit == 0) break;
      wide.push_back(static_cast<wchar_t>(unit));
    }
    return SSystem::SString(wide.c_str());
  }

  // The argument values a2 ... (or from `first`), n of them, borrowed.
  struct Values {
    CMObject *fixed[kFixedArguments];
    std::vector<CMObject *> more;
    CMObject **items = fixed;
    uint32_t count = 0;
  };
  void CollectValues(uint64_t first, uint64_t n, Values &out) const {
    // Never more arguments than words the caller pushed.
    n = std::min(n, first < available_ ? available_ - first : 0);
    if (n > kFixedArguments) {
      out.more.resize(n);
      out.items = out.more.data();
    }
    out.count = static_cast<uint32_t>(n);
    for (uint64_t k = 0; k < n; ++k) out.items[k] = Value(first + k);
  }
  // An argument array for a constructor call.
  CMObject *ArgumentArray(const Values &values) const {
    CMObject *array = ctx_->NewArray(2147483647, nullptr);
    for (uint32_t k = 0; k < values.count; ++k) {
      CMObject::AddRef(values.items[k]);
      CMObject::ReleaseDirect(array->SetElement(ctx_, static_cast<int32_t>(k), values.items[k]));
    }
    return array;
  }

  BVSMovena2::StandardVM *Machine() const { return c_->vm; }
  CMPointerMapper *FindMapper(uint64_t pointer) const {
    BVSMovena2::StandardVM *vm = Machine();
    if (vm == nullptr) return nullptr;
    vm->LockMachine();
    BVSMovena2::Object *object = vm->GetObject(BVSMovena2::SelectorOf(pointer));
    vm->UnlockMachine();
    return BSLCast<CMPointerMapper>(static_cast<SSystem::SObject *>(object));
  }
  // Registers a new mapper (reference of buffer taken over); 0 when the heap refuses it.
  uint64_t NewMapper(CMArrayBuffer *buffer, uint64_t offset, uint64_t length) const {
    auto *mapper = new CMPointerMapper(buffer, offset, length);
    BVSMovena2::StandardVM *vm = Machine();
    uint64_t address = 0;
    if (vm != nullptr) {
      BVSMovena2::HeapAccessScope access;
      address = vm->AddObject(mapper, 0);
    }
    if (address == 0) delete mapper;
    return address;
  }

 private:
  Context *c_;
  uint64_t *arguments_;
  CMContext *ctx_ = nullptr;
  uint64_t available_ = 0;
};

#define NATIVE(Name)                                             \
  const wchar_t *Name(Context *processor, uint64_t *arguments) { \
    Call call(processor, arguments);                             \
    if (!call.Bound()) return nullptr;                           \
    CMContext *ctx = call.Ctx();                                 \
    (void)ctx;
#define END_NATIVE \
  return nullptr;  \
  }

// ---- references and conversions

NATIVE(AddRef)
  if (CMObject *value = call.Value(0)) ctx->GetValueWords().AddCodeReference(value);
END_NATIVE

NATIVE(ReleaseRef)
  CMObject *value = call.Value(0);
  if (value == nullptr) return nullptr;
  // Only a reference compiled code took may be given back.
  if (!ctx->GetValueWords().TakeCodeReference(value)) {
    call.Raise(L"値の参照が不正です");
    return nullptr;
  }
  ctx->ReleaseObject(value);
END_NATIVE

void ChangePointerReference(const Call &call, bool add) {
  const uint64_t pointer = call.Word(0);
  CMPointerMapper *mapper = call.FindMapper(pointer);
  if (mapper == nullptr) return;
  // The count is one atomic step: no lock is needed around it.
  if (add) {
    mapper->AddPointerReference();
    return;
  }
  if (mapper->DropPointerReference()) {
    call.Machine()->RemoveObject(BVSMovena2::MakeAddress(BVSMovena2::SelectorOf(pointer), 0), call.Processor());
  }
}

NATIVE(AddPtrRef)
  ChangePointerReference(call, true);
END_NATIVE

NATIVE(ReleasePtrRef)
  ChangePointerReference(call, false);
END_NATIVE

NATIVE(RealizeInteger)
  CMObject *value = call.Value(0);
  int64_t integer = 0;
  if (value == nullptr || !value->GetInteger(integer)) {
    call.Raise(L"整数へ変換できません");
    integer = 0;
  }
  call.Result(static_cast<uint64_t>(integer));
END_NATIVE

NATIVE(RealizeRealNumber)
  CMObject *value = call.Value(0);
  double number = 0;
  if (value == nullptr || !value->GetNumber(number)) {
    call.Raise(L"数値へ変換できません");
    number = 0;
  }
  call.Result(std::bit_cast<uint64_t>(number));
END_NATIVE

NATIVE(CloneObject)
  CMObject *value = call.Value(0);
  call.ResultValue(value != nullptr ? value->CloneDeep(ctx) : nullptr);
END_NATIVE

// ---- value creation

NATIVE(NewInteger)
  call.ResultValue(ctx->NewInteger(static_cast<int64_t>(call.Word(0)), 7));
END_NATIVE

NATIVE(NewRealNumber)
  call.ResultValue(ctx->NewNumber(std::bit_cast<double>(call.Word(0))));
END_NATIVE

NATIVE(NewString)
  SSystem::SString text = call.Text(0);
  call.ResultValue(ctx->NewString(text.GetWideCharArray()));
END_NATIVE

NATIVE(NewArray)
  call.ResultValue(ctx->NewArray(call.Word(1), call.Class(0)));
END_NATIVE

NATIVE(NewObject)
  CMClass *cls = call.Class(0);
  call.Result(0);
  if (cls == nullptr) return nullptr;
  Call::Values values;
  call.CollectValues(2, call.Word(1), values);
  CMObject *array = call.ArgumentArray(values);
  CMObject *instance = cls->NewInstance(ctx, array);
  ctx->ReleaseObject(array);
  call.ResultValue(instance);
END_NATIVE

NATIVE(CastObject)
  CMClass *cls = call.Class(0);
  CMObject *value = call.Value(1);
  call.Result(0);
  if (cls == nullptr || value == nullptr) return nullptr;
  CMObject *cast = cls->CastObject(ctx, value, static_cast<uint32_t>(call.Word(2)) != 0);
  if (cast == nullptr) {
    SSystem::SString message(value->GetScriptClassName());
    message += L" から ";
    message += cls->GetName();
    message += L" へキャストできません";
    call.Raise(message.GetWideCharArray());
    return nullptr;
  }
  call.ResultValue(cast);
END_NATIVE

// ---- machine pointers into script buffers

NATIVE(CreatePointer)
  const uint64_t size = call.Word(0);
  call.Result(0);
  auto *buffer = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  if (size > UINT32_MAX || !buffer->Resize(static_cast<uint32_t>(size))) {
    CMObject::ReleaseDirect(buffer);
    call.Raise(L"メモリが不足しています。");
    return nullptr;
  }
  call.Result(call.NewMapper(buffer, 0, size));
END_NATIVE

NATIVE(RealizePointer)
  auto *pointer = BSLCast<CMTypedArrayPointer>(call.Value(0) != nullptr ? call.Value(0)->Dereference() : nullptr);
  call.Result(0);
  if (pointer == nullptr) return nullptr;
  CMObject::AddRef(pointer->GetBuffer());
  call.Result(call.NewMapper(pointer->GetBuffer(), pointer->GetOffset(), pointer->GetByteLength()));
END_NATIVE

NATIVE(BoundPointer)
  const uint64_t source = call.Word(0);
  const uint64_t o = BVSMovena2::OffsetOf(source);
  uint64_t c = call.Word(1);
  call.Result(0);
  CMPointerMapper *mapper = call.FindMapper(source);
  if (mapper == nullptr || o > mapper->GetLength()) return nullptr;
  // Clipped without forming o + c, which may wrap.
  if (c > mapper->GetLength() - o) c = mapper->GetLength() - o;
  CMObject::AddRef(mapper->GetBuffer());
  call.Result(call.NewMapper(mapper->GetBuffer(), mapper->GetOffset() + o, c));
END_NATIVE

NATIVE(NewBufferPointer)
  CMClass *cls = call.Class(0);
  call.Result(0);
  if (cls == nullptr) return nullptr;
  Call::Values values;
  call.CollectValues(2, call.Word(1), values);
  CMObject *array = call.ArgumentArray(values);
  CMObject *instance = cls->NewInstance(ctx, array);
  ctx->ReleaseObject(array);
  auto *pointer = BSLCast<CMTypedArrayPointer>(instance);
  if (pointer == nullptr) {
    ctx->ReleaseObject(instance);
    call.Raise(L"バッファポインタの構築に失敗しました");
    return nullptr;
  }
  CMArrayBuffer *buffer = pointer->GetBuffer();
  CMObject::AddRef(buffer);
  call.Result(call.NewMapper(buffer, 0, buffer != nullptr ? buffer->GetViewLength() : 0));
  ctx->ReleaseObject(instance);
END_NATIVE

NATIVE(NewTypedPointer)
  CMClass *cls = call.Class(0);
  call.Result(0);
  if (cls == nullptr) return nullptr;
  CMObject *made = cls->NewDefaultValue(ctx);
  auto *pointer = BSLCast<CMTypedArrayPointer>(made);
  if (pointer == nullptr) {
    CMObject::ReleaseDirect(made);
    call.Raise(L"ポインタオブジェクトの構築に失敗しました");
    return nullptr;
  }
  const uint64_t source = call.Word(1);
  if (CMPointerMapper *mapper = source != 0 ? call.FindMapper(source) : nullptr) {
    const uint64_t o = BVSMovena2::OffsetOf(source);
    CMObject::AddRef(mapper->GetBuffer());
    // The attach rule clips the window to the buffer's view as it stands now.
    pointer->AttachBuffer(mapper->GetBuffer(), pointer->GetElementType(), mapper->GetOffset() + o,
                          o < mapper->GetLength() ? static_cast<int64_t>(mapper->GetLength() - o) : 0);
  }
  call.ResultValue(pointer);
END_NATIVE

// ---- calls

NATIVE(CallFunctionVirtual)
  SSystem::SString name = call.Text(0);
  const uint64_t index = call.Word(1);
  CMObject *self = call.Value(2);
  call.Result(0);
  // The class of what `this` designates: a variable's pointer dispatches on the value it holds.
  CMClass *cls = self != nullptr ? self->GetClass() : nullptr;
  CMFunctionObject *function = cls != nullptr ? cls->FindMethodFunction(name.GetWideCharArray()) : nullptr;
  CMFunctionPrototype *prototype =
      function != nullptr && index < function->GetPrototypeCount() ? function->GetPrototype(static_cast<uint32_t>(index))
                                                                    : nullptr;
  if (prototype == nullptr) {
    ctx->ReleaseObject(function);
    call.Raise(L"関数が見つかりません");
    return nullptr;
  }
  Call::Values values;
  call.CollectValues(4, call.Word(3), values);
  CMObject *result = ctx->CallPrototype(prototype, self, values.items, values.count, 1);
  ctx->ReleaseObject(function);
  call.ResultValue(result);
END_NATIVE

NATIVE(CallFunctionObj)
  CMObject *target = call.Value(0) != nullptr ? call.Value(0)->Dereference() : nullptr;
  CMObject *self = call.Value(1);
  call.Result(0);
  if (target == nullptr || target->GetKind() != kKindFunction) {
    call.Raise(L"関数ではありません");
    return nullptr;
  }
  Call::Values values;
  call.CollectValues(3, call.Word(2), values);
  auto *function = static_cast<CMFunctionObject *>(target);
  call.ResultValue(ctx->CallFunctionObject(function, self, values.items, values.count, 1));
END_NATIVE

NATIVE(CallFunctionProto)
  const CMFunctionPrototype *prototype = ctx->GetValueWords().ResolvePrototype(call.Word(0));
  CMObject *self = call.Value(1);
  call.Result(0);
  if (prototype == nullptr) return nullptr;
  Call::Values values;
  call.CollectValues(3, call.Word(2), values);
  call.ResultValue(
      ctx->CallPrototype(const_cast<CMFunctionPrototype *>(prototype), self, values.items, values.count, 0));
END_NATIVE

// ---- members and elements

NATIVE(GetMemberAs)
  CMObject *object = call.Value(0);
  SSystem::SString name = call.Text(1);
  call.Result(0);
  CMObject *member = object != nullptr ? object->GetMember(ctx, name.GetWideCharArray()) : nullptr;
  if (member == nullptr) {
    if (object == nullptr || object->Dereference() == nullptr) {
      SSystem::SString message(L"null ポインタに対して ");
      message += name;
      message += L" メンバを参照しています";
      call.Raise(message.GetWideCharArray(), L"NullPointerException");
    } else {
      SSystem::SString message(name);
      message += L" メンバが見つかりません";
      call.Raise(message.GetWideCharArray());
    }
    return nullptr;
  }
  call.ResultValue(member);
END_NATIVE

NATIVE(GetElementAs)
  CMObject *container = call.Value(0);
  CMObject *index = call.Value(1);
  call.Result(0);
  if (index == nullptr) {
    call.Raise(L"要素の参照で指標が null です");
    return nullptr;
  }
  if (container == nullptr) {
    call.Raise(L"null への要素参照です");
    return nullptr;
  }
  if (index->IsInteger()) {
    int64_t i = 0;
    index->GetInteger(i);
    const auto at = static_cast<uint64_t>(i);
    if (at > 2147483647u || at > container->GetLength()) {
      call.Raise(L"指標が範囲を超えています");
      return nullptr;
    }
    call.ResultValue(container->GetElement(ctx, static_cast<int32_t>(at)));
    return nullptr;
  }
  SSystem::SString text;
  if (!index->ToText(text)) {
    call.Raise(L"要素の参照で指標型が不正です");
    return nullptr;
  }
  call.ResultValue(container->GetMember(ctx, text.GetWideCharArray()));
END_NATIVE

// ---- exceptions and positions

// A source place compiled code names: only the groups of the code the context runs count.
CMParenthesis *Group(const Call &call, uint64_t i) {
  const uint64_t word = call.Word(i);
  return call.Ctx()->GetValueWords().IsKnownGroup(word) ? reinterpret_cast<CMParenthesis *>(static_cast<uintptr_t>(word))
                                                        : nullptr;
}

NATIVE(SetCurrentPosition)
  ctx->SetCurrentPosition(Group(call, 0), call.Word(1));
END_NATIVE

NATIVE(SetExceptionPosition)
  ctx->SetExceptionPosition(Group(call, 0), call.Word(1));
END_NATIVE

NATIVE(IsException)
  call.Truth(ctx->GetPendingException() != nullptr);
END_NATIVE

NATIVE(ThrowException)
  if (ctx->GetPendingException() != nullptr) return nullptr;
  SSystem::SString message = call.Text(0);
  SSystem::SString className = call.Text(1);
  ctx->ThrowException(message.GetWideCharArray(), call.Word(1) != 0 ? className.GetWideCharArray() : nullptr);
END_NATIVE

// ---- unary operators

NATIVE(OperatorBoolean)
  CMObject *value = call.Value(0);
  call.Truth(value != nullptr && value->GetBoolean());
END_NATIVE

NATIVE(OperatorLogicalNot)
  CMObject *value = call.Value(0);
  call.Truth(value == nullptr || !value->GetBoolean());
END_NATIVE

template <CMObject *(CMObject::*Operation)(CMContext *)>
const wchar_t *Unary(Context *processor, uint64_t *arguments) {
  Call call(processor, arguments);
  if (!call.Bound()) return nullptr;
  CMObject *value = call.Value(0);
  call.ResultValue(value != nullptr ? (value->*Operation)(call.Ctx()) : nullptr);
  return nullptr;
}

// ---- binary operators and assignments

// The right operand, or a typed null pointer standing in for a null one; one reference.
CMObject *RightOperand(const Call &call) {
  CMObject *right = call.Value(1);
  if (right == nullptr) return call.Ctx()->NewPointer(nullptr, nullptr);
  right->AddRef();
  return right;
}

template <CMObject *(CMObject::*Operation)(CMContext *, CMObject *)>
const wchar_t *Binary(Context *processor, uint64_t *arguments) {
  Call call(processor, arguments);
  if (!call.Bound()) return nullptr;
  CMObject *left = call.Value(0);
  call.Result(0);
  if (left == nullptr) return nullptr;
  CMObject *right = RightOperand(call);
  CMObject *result = (left->*Operation)(call.Ctx(), right);
  call.Ctx()->ReleaseObject(right);
  call.ResultValue(result);
  return nullptr;
}

template <bool kEqual>
const wchar_t *Equality(Context *processor, uint64_t *arguments) {
  Call call(processor, arguments);
  if (!call.Bound()) return nullptr;
  CMObject *left = call.Value(0);
  if (left == nullptr) {
    CMObject *right = call.Value(1);
    const bool rightNull = right == nullptr || right->Dereference() == nullptr;
    call.Boolean(kEqual ? rightNull : !rightNull);
    return nullptr;
  }
  return Binary<kEqual ? &CMObject::Equal : &CMObject::NotEqual>(processor, arguments);
}

template <CMObject *(CMObject::*Operation)(CMContext *, CMObject *)>
const wchar_t *Assignment(Context *processor, uint64_t *arguments) {
  Call call(processor, arguments);
  if (!call.Bound()) return nullptr;
  CMObject *target = call.Value(0);
  call.Result(0);
  if (target == nullptr) {
    call.Raise(L"null への代入です");
    return nullptr;
  }
  if ((target->GetDeclarationFlags() & kDeclConst) != 0) {
    call.Raise(L"const オブジェクトへの代入です");
    return nullptr;
  }
  CMObject *right = RightOperand(call);
  CMObject *result = (target->*Operation)(call.Ctx(), right);
  call.Ctx()->ReleaseObject(right);
  call.ResultValue(result);
  return nullptr;
}

// ---- identity, logic and type tests

CMObject *Designated(CMObject *value) { return value != nullptr ? value->Dereference() : nullptr; }

NATIVE(PointerEqual)
  call.Boolean(Designated(call.Value(0)) == Designated(call.Value(1)));
END_NATIVE

NATIVE(PointerNotEqual)
  call.Boolean(Designated(call.Value(0)) != Designated(call.Value(1)));
END_NATIVE

NATIVE(LogicalAnd)
  CMObject *left = call.Value(0);
  bool result = left != nullptr && left->GetBoolean();
  if (result) {
    CMObject *right = call.Value(1);
    result = right != nullptr && right->GetBoolean();
  }
  call.Boolean(result);
END_NATIVE

NATIVE(LogicalOr)
  CMObject *left = call.Value(0);
  bool result = left != nullptr && left->GetBoolean();
  if (!result) {
    CMObject *right = call.Value(1);
    result = right != nullptr && right->GetBoolean();
  }
  call.Boolean(result);
END_NATIVE

bool PointerEquals(const Call &call) {
  CMObject *left = call.Value(0);
  CMObject *right = call.Value(1);
  if (auto *pointer = BSLCast<CMTypedArrayPointer>(Designated(left))) return pointer->Equals(right);
  return right == nullptr;
}

NATIVE(PtrOperatorEqual)
  call.Truth(PointerEquals(call));
END_NATIVE

NATIVE(PtrOperatorNotEqual)
  call.Truth(!PointerEquals(call));
END_NATIVE

NATIVE(OperatorInstanceOf)
  CMObject *value = call.Value(0);
  CMObject *type = Designated(call.Value(1));
  call.Result(0);
  if (type == nullptr || type->GetKind() != kKindClass) {
    call.Raise(L"instanceof の右辺が型指定ではありません");
    return nullptr;
  }
  call.Truth(value != nullptr && value->IsInstanceOf(static_cast<CMClass *>(type)) != nullptr);
END_NATIVE

#undef NATIVE
#undef END_NATIVE

// Sorted by name, as the machine's table keeps them.
const CMRegisterNativeEntry kNatives[] = {
    {L"__ncm_add_ptr_ref", &AddPtrRef},
    {L"__ncm_add_ref", &AddRef},
    {L"__ncm_bound_pointer", &BoundPointer},
    {L"__ncm_call_function_obj", &CallFunctionObj},
    {L"__ncm_call_function_proto", &CallFunctionProto},
    {L"__ncm_call_function_virtual", &CallFunctionVirtual},
    {L"__ncm_cast_object", &CastObject},
    {L"__ncm_clone_object", &CloneObject},
    {L"__ncm_create_pointer", &CreatePointer},
    {L"__ncm_get_element_as", &GetElementAs},
    {L"__ncm_get_member_as", &GetMemberAs},
    {L"__ncm_is_exception", &IsException},
    {L"__ncm_new_Array", &NewArray},
    {L"__ncm_new_Object", &NewObject},
    {L"__ncm_new_Pointer", &NewBufferPointer},
    {L"__ncm_new_String", &NewString},
    {L"__ncm_new_integer", &NewInteger},
    {L"__ncm_new_pointer", &NewTypedPointer},
    {L"__ncm_new_real_number", &NewRealNumber},
    {L"__ncm_operator_add", &Binary<&CMObject::Add>},
    {L"__ncm_operator_bit_and", &Binary<&CMObject::BitAnd>},
    {L"__ncm_operator_bit_not", &Unary<&CMObject::BitNot>},
    {L"__ncm_operator_bit_or", &Binary<&CMObject::BitOr>},
    {L"__ncm_operator_bit_xor", &Binary<&CMObject::BitXor>},
    {L"__ncm_operator_boolean", &OperatorBoolean},
    {L"__ncm_operator_decrement", &Unary<&CMObject::Decrement>},
    {L"__ncm_operator_div", &Binary<&CMObject::Divide>},
    {L"__ncm_operator_equal", &Equality<true>},
    {L"__ncm_operator_grater_equal", &Binary<&CMObject::GreaterOrEqual>},
    {L"__ncm_operator_grater_than", &Binary<&CMObject::Greater>},
    {L"__ncm_operator_increment", &Unary<&CMObject::Increment>},
    {L"__ncm_operator_instance_of", &OperatorInstanceOf},
    {L"__ncm_operator_less_equal", &Binary<&CMObject::LessOrEqual>},
    {L"__ncm_operator_less_than", &Binary<&CMObject::Less>},
    {L"__ncm_operator_logical_and", &LogicalAnd},
    {L"__ncm_operator_logical_not", &OperatorLogicalNot},
    {L"__ncm_operator_logical_or", &LogicalOr},
    {L"__ncm_operator_mod", &Binary<&CMObject::Modulo>},
    {L"__ncm_operator_move", &Assignment<&CMObject::Assign>},
    {L"__ncm_operator_move_add", &Assignment<&CMObject::AddAssign>},
    {L"__ncm_operator_move_bit_and", &Assignment<&CMObject::BitAndAssign>},
    {L"__ncm_operator_move_bit_or", &Assignment<&CMObject::BitOrAssign>},
    {L"__ncm_operator_move_bit_xor", &Assignment<&CMObject::BitXorAssign>},
    {L"__ncm_operator_move_div", &Assignment<&CMObject::DivideAssign>},
    {L"__ncm_operator_move_mod", &Assignment<&CMObject::ModuloAssign>},
    {L"__ncm_operator_move_mul", &Assignment<&CMObject::MultiplyAssign>},
    {L"__ncm_operator_move_shift_left", &Assignment<&CMObject::ShiftLeftAssign>},
    // The contract name of ">>=": a right shift despite the name.
    {L"__ncm_operator_move_shift_left_arithmetic", &Assignment<&CMObject::ShiftRightAssign>},
    {L"__ncm_operator_move_shift_right", &Assignment<&CMObject::ShiftRightUnsignedAssign>},
    {L"__ncm_operator_move_sub", &Assignment<&CMObject::SubtractAssign>},
    {L"__ncm_operator_mul", &Binary<&CMObject::Multiply>},
    {L"__ncm_operator_negate", &Unary<&CMObject::Negate>},
    {L"__ncm_operator_not_equal", &Equality<false>},
    {L"__ncm_operator_plus", &Unary<&CMObject::UnaryPlus>},
    {L"__ncm_operator_pointer_equal", &PointerEqual},
    {L"__ncm_operator_pointer_not_equal", &PointerNotEqual},
    {L"__ncm_operator_shift_left", &Binary<&CMObject::ShiftLeft>},
    {L"__ncm_operator_shift_right", &Binary<&CMObject::ShiftRightUnsigned>},
    {L"__ncm_operator_shift_right_arithmetic", &Binary<&CMObject::ShiftRight>},
    {L"__ncm_operator_sub", &Binary<&CMObject::Subtract>},
    {L"__ncm_ptr_operator_equal", &PtrOperatorEqual},
    {L"__ncm_ptr_operator_not_equal", &PtrOperatorNotEqual},
    {L"__ncm_realize_integer", &RealizeInteger},
    {L"__ncm_realize_pointer", &RealizePointer},
    {L"__ncm_realize_real_number", &RealizeRealNumber},
    {L"__ncm_release_ptr_ref", &ReleasePtrRef},
    {L"__ncm_release_ref", &ReleaseRef},
    {L"__ncm_set_currrent_position", &SetCurrentPosition},
    {L"__ncm_set_exception_position", &SetExceptionPosition},
    {L"__ncm_throw_exception", &ThrowException},
};

}  // namespace

const CMRegisterNativeEntry *GetRegisterNatives(uint32_t &count) {
  count = static_cast<uint32_t>(std::size(kNatives));
  return kNatives;
}

void RegisterCalmethNatives(BVSMovena2::StandardVM &machine) {
  for (const CMRegisterNativeEntry &entry : kNatives) {
    machine.RegisterNative(entry.name, reinterpret_cast<void *>(entry.function));
  }
}

}  // namespace Calmeth
