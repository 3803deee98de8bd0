// Addresses only the linker knows: a code symbol or function (storage class 1 in the top
// byte), naked globals, shared and constant variables (4, 5, 6), loaded as an 8-byte value in
// object mode or into a temporary register in naked mode.
#include "lindrel/compiler/declarations/temporary_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

using declarations::kLoadOpcode;

constexpr char kNativePointer[] = "native 関数のポインタは取得出来ません";
constexpr std::uint8_t kLinearAddressOpcode = 25;
constexpr std::uint8_t kNakedDereferenceOpcode = 26;
constexpr std::uint8_t kImmediate = 0;
constexpr std::uint8_t kInteger64Form = 7;
constexpr std::uint8_t kInteger64Code = 4;  // the value code of a 64-bit integer
constexpr std::uint8_t kMoveImmediateOpcode = 0x9B;

using Linker = BVSExecutionImageLinker;

void WriteLoad64(BVSExecutionImageCompiler& out) {
  out.WriteOpcode(kLoadOpcode);
  out.WriteByte(kImmediate);
  out.WriteByte(kInteger64Form);
}

}  // namespace

void BVSCompiler::LoadSymbolAddress(const wchar_t* name) {
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode == 0) {
    WriteLoad64(out);
    out.AddSymbolReference(name, out.GetCodeLength());
    const std::uint8_t codeSymbol[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    out.WriteBytes(codeSymbol, 8);
  } else {
    const std::int32_t reg = declarations::TakeTemporaryRegister(*this);
    if (const char* m = out.EmitMoveSymbolAddress(static_cast<std::uint32_t>(reg), name)) {
      RaiseError(m, FileName.GetText(), LineNumber);
    }
  }
}

void BVSCompiler::LoadFunctionAddress(BVSTypeInfo& operand, const BVSPrototypeInfo& prototype) {
  auto* function = new BVSFunction;
  function->GetPrototype() = prototype;
  if ((prototype.Flags & BVSPrototypeInfo::kMember) != 0) {
    // Found as every class name of the compiler is: the open blocks' classes count too.
    EWideString className;
    prototype.GetScopeName(className);
    if (className.GetLength() != 0) function->SetOwningClass(FindClassInfo(className.GetText()));
  }
  operand.Flags = 0;
  operand.SetTypeObject(MakeTypePointer(function, false));
  operand.ResetLocation();

  BVSExecutionImageCompiler& out = *Output;
  const bool native = (prototype.Flags & BVSPrototypeInfo::kNative) != 0;
  if (native) {
    if (NakedMode == 0) {
      WriteLoad64(out);
    } else {
      const std::int32_t reg = declarations::TakeTemporaryRegister(*this);
      out.WriteOpcode(kMoveImmediateOpcode);
      out.WriteByte(static_cast<std::uint8_t>(reg));
    }
    out.WriteNativeFunctionReference(prototype.FullName.GetText());
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    out.WriteBytes(zero, 4);
  } else {
    LoadSymbolAddress(prototype.FullName.GetText());
  }
  if (NakedMode != 0) declarations::SetLastTemporaryRegister(*this, operand);
  if (native) RaiseError(kNativePointer, FileName.GetText(), LineNumber);
}

bool BVSCompiler::LoadNakedGlobalAddress(BVSTypeInfo& operand, const wchar_t* name) {
  // A file-private static is known by its internal name.
  if (const EWideString* alias = NameAliases.FindValue(name)) name = alias->GetText();
  const BVSTypeInfo* declared = DeclaredNaked.FindValue(name);
  if (declared == nullptr) return false;
  const Linker::NamedList lists[] = {Linker::kGlobalNames, Linker::kSharedNames, Linker::kConstantNames};
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < 3 && found < 0; ++i) {
    if (ModuleCode.GetNamedList(lists[i]).FindValue(name) != nullptr) found = i;
  }
  if (found < 0) return false;

  BVSExecutionImageCompiler& out = *Output;
  operand = *declared;
  if (NakedMode != 0) {
    const auto reg = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(*this));
    const char* m = found == 0   ? out.EmitMoveGlobalAddress(reg, name)
                    : found == 1 ? out.EmitMoveSharedAddress(reg, name)
                                 : out.EmitMoveConstAddress(reg, name);
    if (m != nullptr) RaiseError(m, FileName.GetText(), LineNumber);
    operand.ResetLocation();
    operand.LocationBytes[1] = 1;
    operand.LocationRegisters[1] = static_cast<std::int32_t>(reg);
    OperandLocation::SetMemory(operand, static_cast<std::int32_t>(reg), -1, 0, 0);
    operand.LocationBytes[1] = 1;
    return true;
  }
  WriteLoad64(out);
  const std::uint32_t at = out.GetCodeLength();
  if (found == 0) {
    out.AddGlobalDataReference(name, at);
  } else if (found == 1) {
    out.AddSharedDataReference(name, at);
  } else {
    out.AddConstDataReference(name, at);
  }
  const std::uint8_t zero[8] = {};
  out.WriteBytes(zero, 8);
  out.WriteOpcode(kLinearAddressOpcode);
  out.WriteOpcode(kNakedDereferenceOpcode);
  const BVSObject* type = declared->TypeObject;
  if (type != nullptr && type->GetKind() == BVSKind::kReference &&
      static_cast<const BVSReference*>(type)->GetTarget() != nullptr) {
    // A variable of reference type holds the address it was bound to: the slot is read as
    // that address, and the variable is the storage found there (naked code's use reads the
    // slot the same way, as a local's, name resolution).
    out.WriteByte(kInteger64Code);
    out.WriteOpcode(kLinearAddressOpcode);
    out.WriteOpcode(kNakedDereferenceOpcode);
    out.WriteByte(static_cast<std::uint8_t>(BVSTypeInfo::GetValueCode(static_cast<const BVSReference*>(type)->GetTarget())));
    return true;
  }
  if (type != nullptr && (type->GetKind() == BVSKind::kString || type->GetKind() == BVSKind::kHash)) {
    // A naked String or Hash holds its object's address: the slot is read as that address,
    // and the variable is the object found there.
    out.WriteByte(kInteger64Code);
    out.WriteOpcode(kLinearAddressOpcode);
    out.WriteOpcode(kNakedDereferenceOpcode);
    out.WriteByte(0);
    return true;
  }
  // The storage is read as the declared type keeps it (0, an object, would read an Integer's
  // bytes as an object handle).
  out.WriteByte(static_cast<std::uint8_t>(BVSTypeInfo::GetValueCode(declared->TypeObject)));
  return true;
}
