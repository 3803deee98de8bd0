// Constant initial values of naked variables written straight into a data image. Integers
// take the width of their range, reals of their precision; structures and arrays are walked
// member by member and element by element, every write kept inside the variable's bytes.
// Only a string stored in a pointer needs code: its address is known at run time.
#include <cstring>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/naked_stores.h"
#include "lindrel/compiler/declarations/utf16_text.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

constexpr std::uint32_t kSizeNotGiven = 0x80000000u;
constexpr std::uint32_t kResultRegister = 0;

BVSObject* ItemOf(BVSObject* value, std::uint32_t i) {
  if (value == nullptr || value->GetKind() != BVSKind::kArray) return nullptr;
  return static_cast<BVSArray*>(value)->Elements().GetAt(i);
}

BVSTypeInfo Advanced(const BVSTypeInfo& base, std::uint32_t flags, BVSObject* type, std::int64_t by) {
  BVSTypeInfo part(base);
  part.Flags = flags;
  part.SetTypeObject(DuplicateTypeObject(type));
  part.Displacement[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(base.Displacement[1]) + by);
  return part;
}

}  // namespace

bool BVSCompiler::WriteNakedInitialData(std::uint8_t* data, std::uint64_t room, const BVSTypeInfo& variable,
                                        BVSObject* value, std::int32_t pass) {
  BVSObject* type = variable.TypeObject;
  if (type == nullptr || data == nullptr) return false;
  const bool listOrNone = value == nullptr || value->GetKind() == BVSKind::kArray;

  if (type->GetKind() == BVSKind::kByName) {
    BVSClassInfo* info = type->GetClassInfo();
    if (!listOrNone || info == nullptr || !info->IsNaked()) return false;
    bool needsCode = false;
    for (std::uint32_t i = 0; i < info->MemberTypes.GetLength(); ++i) {
      const BVSTypeInfo* member = info->MemberTypes.GetAt(i);
      if (member == nullptr) continue;
      const std::int64_t offset = i < info->MemberOffsets.GetLength() ? info->MemberOffsets.GetAt(i) : -1;
      if (offset < 0 || static_cast<std::uint64_t>(offset) >= room) continue;
      BVSObject* item = ItemOf(value, i);
      if (item == nullptr) item = member->TypeObject;  // the member's declared default
      const BVSTypeInfo part = Advanced(variable, member->Flags, member->TypeObject, offset);
      needsCode |= WriteNakedInitialData(data + offset, room - static_cast<std::uint64_t>(offset), part, item, pass);
    }
    return needsCode;
  }

  if (type->GetKind() == BVSKind::kArray) {
    auto* array = static_cast<BVSArray*>(type);
    const std::uint32_t length = array->GetDeclaredSize();
    if (!listOrNone || array->GetTemplate() == nullptr || (length & kSizeNotGiven) != 0) return false;
    if (value == nullptr || length == 0) return false;
    std::int32_t elementSize = 0;
    std::int32_t slots = 0;
    if (BVSTypeInfo::GetNakedLayout(array->GetTemplate(), &elementSize, &slots) != nullptr || elementSize <= 0) return false;
    bool needsCode = false;
    const std::uint32_t given = static_cast<BVSArray*>(value)->GetCount();
    for (std::uint32_t i = 0; i < length && i < given; ++i) {
      const std::uint64_t offset = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(elementSize);
      if (offset >= room) break;
      BVSObject* item = ItemOf(value, i);
      if (item == nullptr) continue;
      const BVSTypeInfo part = Advanced(variable, variable.Flags, array->GetTemplate(), static_cast<std::int64_t>(offset));
      needsCode |= WriteNakedInitialData(data + offset, room - offset, part, item, pass);
    }
    return needsCode;
  }

  if (value == nullptr) return false;
  if (type->GetKind() == BVSKind::kInteger && value->GetKind() == BVSKind::kInteger) {
    declarations::StoreInteger(data, room, static_cast<BVSInteger*>(value)->GetValue(),
                               static_cast<BVSInteger*>(type)->GetMask());
    return false;
  }
  if (type->GetKind() == BVSKind::kReal && value->GetKind() == BVSKind::kReal) {
    const double v = static_cast<BVSReal*>(value)->GetValue();
    if (static_cast<BVSReal*>(type)->GetRealKind() == BVSReal::kFloat) {
      const auto f = static_cast<float>(v);
      if (room >= sizeof f) std::memcpy(data, &f, sizeof f);
    } else if (room >= sizeof v) {
      std::memcpy(data, &v, sizeof v);
    }
    return false;
  }
  if (type->GetKind() == BVSKind::kPointer) {
    if (value->GetKind() != BVSKind::kString) return false;
    if (pass == 1) {
      const std::u16string units = WideToUtf16(static_cast<BVSString*>(value)->GetText(), static_cast<BVSString*>(value)->GetLength());
      const char* m = Output->EmitMoveStringAddress(kResultRegister, units.c_str(), static_cast<std::uint32_t>(units.size()));
      if (m == nullptr) m = Output->EmitStoreInstruction(kResultRegister, variable, false, 0, false);
      if (m != nullptr) ReportError(m, FileName.GetText(), LineNumber);
    }
    return true;
  }
  return false;
}
