// Constant initial values of variables. Object mode takes a constant of the variable's own
// kind; naked variables also take strings into Uint16 arrays and pointers, nested arrays
// (extending array lengths that are not given or too short) and member lists of naked
// structures.
#include <memory>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using BVSConversions::CutToRange;
using declarations::kTopLevel;
using declarations::kStructureNest;
using declarations::kClassNest;

constexpr char kLooseFit[] = "初期値が変数の型に適合しません。";
constexpr char kBadReferenceValue[] = "参照型変数に不正な初期値が指定されています。";
constexpr char kTypeMismatch[] = "初期値が変数の型と一致しません。";
constexpr char kNakedReference[] = "naked モードで参照型の初期値に即値が指定されています";
constexpr char kStringNotPointer[] = "文字列の初期値が const uint16 * 型でない変数に指定されています";
constexpr char kStringNotArray[] = "文字列の初期値が uint16[] 型でない変数に指定されています";
constexpr char kStringElsewhere[] = "文字列の初期値が const uint16 * でも uint16[] でもない変数に指定されています";
constexpr char kStringTooLong[] = "配列長以上の文字列が初期値に指定されています";
constexpr char kArrayTooLong[] = "初期値配列が境界値を超えているため配列長定義を自動延長します";
constexpr char kClassWithConstructor[] = "コンストラクタの定義されたクラスに初期値が指定されています";
constexpr char kClassWithDestructor[] = "デストラクタの定義されたクラスに初期値が指定されています";
constexpr char kClassWithVirtuals[] = "仮想関数をメンバに持つクラスの初期値が指定されています";
constexpr char kTooManyMembers[] = "クラスの初期値要素が多すぎます";
constexpr char kMemberWithoutType[] = "内部エラー：メンバ変数の型情報が見つかりません";
constexpr char kArrayForScalar[] = "配列でない変数の初期値に配列が指定されています";
constexpr char kNakedMismatch[] = "初期値が naked 変数の型と一致しません。";
constexpr char kNotEnumerationValue[] = " 列挙型へ適合しない初期値です";

constexpr std::uint32_t kSizeNotGiven = 0x80000000u;

using Owned = std::unique_ptr<BVSObject>;

BVSReference* AsReference(BVSObject* o) {
  return o != nullptr && o->GetKind() == BVSKind::kReference ? static_cast<BVSReference*>(o) : nullptr;
}
BVSArray* AsArray(BVSObject* o) {
  return o != nullptr && o->GetKind() == BVSKind::kArray ? static_cast<BVSArray*>(o) : nullptr;
}

bool IsUint16(BVSObject* o) {
  return o != nullptr && o->GetKind() == BVSKind::kInteger && static_cast<BVSInteger*>(o)->GetMask() == BVSInteger::kUInt16;
}

// The length rule of naked arrays: a length not given becomes `needed`; a shorter one is
// extended to it with the warning, which does not stop the conversion.
void ExtendLength(BVSCompiler& c, BVSArray& type, std::uint32_t count, std::uint32_t needed, const char* warning) {
  const std::uint32_t given = type.GetDeclaredSize();
  if ((given & kSizeNotGiven) != 0) {
    type.SetDeclaredSize(needed);
  } else if (given < count) {
    type.SetDeclaredSize(needed);
    c.Warn(warning, c.FileName.GetText(), c.LineNumber);
  }
}

}  // namespace

const char* BVSCompiler::AssignInitialValue(BVSObject** value, const BVSTypeInfo& declared, BVSObject* constant) {
  Owned owned(constant);
  *value = nullptr;
  {
    // The match only reads the constant: the probe holds it for the match and gives it back.
    BVSTypeInfo probe(BVSTypeInfo::kConstant, constant);
    const std::int32_t match = BVSTypeInfo::MatchArgument(declared, probe, 4);
    probe.TakeTypeObject();
    if (match > 1 && WarningLevel > 0) {
      if (const char* stop = Warn(kLooseFit, FileName.GetText(), LineNumber)) return stop;
    }
  }
  Owned fresh(DuplicateTypeObject(declared.TypeObject));
  if (fresh == nullptr) return kTypeMismatch;
  // A successful assignment releases its source as a temporary of the evaluation context.
  if (const char* m = fresh->Assign(Services(), constant)) return m;
  if (Services() != nullptr) owned.release();
  *value = fresh.release();
  return nullptr;
}

const char* BVSCompiler::ConvertInitialValue(BVSObject** value, const BVSTypeInfo& declared, BVSObject* constant) {
  *value = nullptr;
  Owned owned(constant);
  if (constant == nullptr) return nullptr;
  BVSObject* type = declared.TypeObject;
  if (type != nullptr && constant->GetKind() == type->GetKind()) {
    // A Boolean declared with a number is true for any number but 0, as the same declaration
    // takes a value worked out at run time (converted to Boolean before it is stored), not
    // the sign bit alone that an Integer object of the Boolean range keeps when assigned.
    const bool boolean = type->GetKind() == BVSKind::kInteger &&
                         static_cast<BVSInteger*>(type)->GetMask() == BVSInteger::kBoolean;
    const bool truth = boolean && static_cast<BVSInteger*>(constant)->GetValue() != 0;
    if (const char* m = AssignInitialValue(value, declared, owned.release())) return m;
    if (boolean && *value != nullptr) static_cast<BVSInteger*>(*value)->Set(truth ? -1 : 0, BVSInteger::kBoolean);
    return nullptr;
  }
  if (CurrentBlock == kTopLevel || CurrentBlock == kStructureNest || CurrentBlock == kClassNest) {
    return kBadReferenceValue;
  }
  BVSObject* referenced = SkipTypeReferences(type);
  if (referenced != nullptr && referenced->GetKind() == constant->GetKind()) return nullptr;
  return kTypeMismatch;
}

const char* BVSCompiler::ConvertNakedInitialValue(BVSObject** value, BVSTypeInfo& declared, BVSObject* constant) {
  *value = nullptr;
  if (constant == nullptr) return nullptr;
  Owned owned(constant);
  // A declared length may grow and an array's element be replaced, in place.
  BVSObject* type = declared.MutableTypeObject();
  if (BVSReference* r = AsReference(type); r != nullptr && r->GetTarget() != nullptr) return kNakedReference;
  BVSObject* stripped = SkipTypeReferences(type);
  const std::int32_t kind = constant->GetKind();
  const std::int32_t strippedKind = stripped != nullptr ? stripped->GetKind() : -1;

  if (kind == BVSKind::kString) {
    const auto* text = static_cast<BVSString*>(constant);
    if (strippedKind == BVSKind::kPointer) {
      BVSObject* pointee = SkipTypeReferences(static_cast<BVSReference*>(stripped)->GetTarget());
      if (!IsUint16(pointee)) return kStringNotPointer;
      *value = owned.release();
      return nullptr;
    }
    BVSArray* array = AsArray(stripped);
    if (array == nullptr || array->GetTemplate() == nullptr) return kStringElsewhere;
    BVSObject* element = array->GetTemplate();
    while (AsArray(element) != nullptr && AsArray(element)->GetTemplate() != nullptr) element = AsArray(element)->GetTemplate();
    if (!IsUint16(element)) return kStringNotArray;
    const std::uint32_t length = text->GetLength();
    ExtendLength(*this, *array, length, length + 1, kStringTooLong);
    auto characters = std::make_unique<BVSArray>();
    characters->SetDeclaredSize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      characters->Elements().Add(new BVSInteger(static_cast<std::uint32_t>(text->GetText()[i]) & 0xFFFF, BVSInteger::kUInt16));
    }
    *value = characters.release();
    return nullptr;
  }

  if (kind == BVSKind::kArray) {
    auto* items = static_cast<BVSArray*>(constant);
    const std::uint32_t count = items->GetCount();
    BVSArray* array = AsArray(stripped);
    if (array != nullptr && array->GetTemplate() != nullptr) {
      ExtendLength(*this, *array, count, count, kArrayTooLong);
      BVSTypeInfo element(declared.Flags, DuplicateTypeObject(array->GetTemplate()));
      auto converted = std::make_unique<BVSArray>();
      converted->SetDeclaredSize(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        BVSObject* item = items->Elements().GetAt(i);
        BVSObject* result = nullptr;
        if (const char* m = ConvertNakedInitialValue(&result, element, item != nullptr ? item->Duplicate() : nullptr)) return m;
        converted->Elements().Add(result);
      }
      array->SetTemplate(DuplicateTypeObject(element.TypeObject));
      *value = converted.release();
      return nullptr;
    }
    BVSObject* element = stripped;
    while (AsArray(element) != nullptr) element = AsArray(element)->GetTemplate();
    BVSClassInfo* info = element != nullptr && !BVSTypeInfo::IsPrimitiveObject(element) ? element->GetClassInfo() : nullptr;
    if (info == nullptr || !info->IsNaked()) return kArrayForScalar;
    if (info->NeedsConstructorCall(false)) return kClassWithConstructor;
    if (info->NeedsDestructorCall(false)) return kClassWithDestructor;
    if (info->CountVirtualFunctions(-1) != 0) return kClassWithVirtuals;
    const std::uint32_t members = info->MemberTypes.GetLength();
    if (count > members) return kTooManyMembers;
    auto converted = std::make_unique<BVSArray>();
    converted->SetDeclaredSize(members);
    for (std::uint32_t i = 0; i < members; ++i) {
      const BVSTypeInfo* member = info->MemberTypes.GetAt(i);
      if (member == nullptr) return kMemberWithoutType;
      BVSTypeInfo memberType(*member);
      BVSObject* item = i < count ? items->Elements().GetAt(i) : nullptr;
      BVSObject* result = nullptr;
      if (const char* m = ConvertNakedInitialValue(&result, memberType, item != nullptr ? item->Duplicate() : nullptr)) return m;
      converted->Elements().Add(result);
    }
    *value = converted.release();
    return nullptr;
  }

  const bool numbers = (kind == BVSKind::kReal && strippedKind == BVSKind::kInteger) ||
                       (kind == BVSKind::kInteger && strippedKind == BVSKind::kReal);
  if (type != nullptr && (kind == type->GetKind() || numbers)) {
    // A naked variable is memory: a number it cannot hold keeps the low bytes of its type, as
    // an assigned one does, not the sign and low bits an Integer object of that range keeps
    // (a Uint64 keeps all eight: -1 stays -1, where its object would drop the sign bit).
    std::int64_t whole = 0;
    const bool cut = (kind == BVSKind::kInteger || kind == BVSKind::kReal) && type->GetKind() == BVSKind::kInteger &&
                     constant->ToInteger(&whole) == nullptr;
    // Read before the assignment, which gives the constant back.
    const bool truth = kind == BVSKind::kReal ? BVSConversions::NakedRealTruth(static_cast<BVSReal*>(constant)->GetValue())
                                              : kind == BVSKind::kInteger && static_cast<BVSInteger*>(constant)->GetValue() != 0;
    if (const char* m = AssignInitialValue(value, declared, owned.release())) return m;
    if (cut && *value != nullptr && (*value)->GetKind() == BVSKind::kInteger) {
      auto* integer = static_cast<BVSInteger*>(*value);
      integer->Set(CutToRange(whole, integer->GetMask()), integer->GetMask());
    }
    // A Boolean is true for any number that is not zero, as a condition and an assignment take
    // it, not the sign bit alone that an Integer object of its range keeps.
    if (type->GetKind() == BVSKind::kInteger && static_cast<BVSInteger*>(type)->GetMask() == BVSInteger::kBoolean &&
        *value != nullptr && (*value)->GetKind() == BVSKind::kInteger) {
      static_cast<BVSInteger*>(*value)->Set(truth ? -1 : 0, BVSInteger::kBoolean);
    }
    return nullptr;
  }

  if (strippedKind == BVSKind::kPointer) {
    if (kind == BVSKind::kReference && static_cast<BVSReference*>(constant)->GetTarget() == nullptr) {
      *value = MakeTypeReference(nullptr);
      return nullptr;
    }
    if (kind == BVSKind::kInteger && static_cast<BVSInteger*>(constant)->GetValue() == 0) {
      *value = new BVSInteger(0, BVSInteger::kFull);
      return nullptr;
    }
  }
  BVSClassInfo* info = stripped != nullptr && strippedKind != BVSKind::kReference ? stripped->GetClassInfo() : nullptr;
  if (info == nullptr) return kNakedMismatch;
  if ((info->IsIntegerClass() || info->IsRealClass()) && !info->HasConstantValue(constant)) {
    const std::string warning = NameToUTF8(info->FullName.GetText()) + kNotEnumerationValue;
    Warn(warning.c_str(), FileName.GetText(), LineNumber);
  }
  *value = owned.release();
  return nullptr;
}
