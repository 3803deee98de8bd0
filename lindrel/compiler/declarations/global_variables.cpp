// Variables outside functions: declarations checked against definitions, object-mode globals
// and shared variables as objects of the module image, naked ones as 8-byte aligned slots of
// its data images with their initial bytes, and the code for what only run time can set.
#include <vector>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/declarations/temporary_registers.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using declarations::kFreeOpcode;
using declarations::kLoadOpcode;
using declarations::kStoreOpcode;

constexpr char kDeclaredTwice[] = " が二重に定義されています。";
constexpr char kGlobalHead[] = "大域変数 '";
constexpr char kDefinedTwice[] = "' は既に定義されています。";
constexpr char kDiffersFromDeclaration[] = "' の型が宣言と異なっています。";
constexpr char kVoidVariable[] = "void 変数が定義されています。";

constexpr std::uint8_t kGlobalStorage = 3;
constexpr std::uint8_t kSharedStorage = 4;
constexpr std::uint8_t kIndexForm = 4;
constexpr std::uint8_t kPlainStore = 0xFF;
using machine_registers::kThisRegister;
// The flag bits on which two declarations of one name have to agree; a difference in other flags
// is not reported.
constexpr std::uint32_t kMatchedBits = BVSTypeInfo::kConst | BVSTypeInfo::kNaked;

using Linker = BVSExecutionImageLinker;

// The reference list of object-mode globals and of object-mode shared variables.
constexpr Linker::NamedList kObjectGlobalRefs = Linker::kNamed32First;
constexpr Linker::NamedList kObjectSharedRefs = Linker::kNamed32Second;

// A list that exists already is left as it is, so uses recorded earlier under the name survive a
// second registration.
void EnterName(ImageNamedLists& list, const wchar_t* name) {
  if (list.FindValue(name) == nullptr) list.InsertElement(name, new ImageNumberList);
}

bool SameDeclaration(const BVSTypeInfo& a, const BVSTypeInfo& b) {
  return (a.Flags & kMatchedBits) == (b.Flags & kMatchedBits) && BVSTypeInfo::IsSameType(a.TypeObject, b.TypeObject);
}

// Position of the first element with this name, found by a linear search, or -1. Elements without
// a name are passed over.
std::int32_t IndexOfName(const BVSGlobal& table, const wchar_t* name) {
  for (std::uint32_t i = 0; i < table.GetCount(); ++i) {
    const wchar_t* held = table.GetElementName(i);
    if (held != nullptr && EWideString::Compare(held, name) == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Code that leaves the naked mode and the code writer as it found them.
class WriterScope {
 public:
  // The old writer and mode are saved in the initializer list, before the body overwrites them, so
  // scopes may nest.
  WriterScope(BVSCompiler& c, BVSExecutionImageCompiler& writer, std::uint8_t naked)
      : c_(c), output_(c.Output), naked_(c.NakedMode) {
    c.Output = &writer;
    c.NakedMode = naked;
  }
  // Restoring here covers the early returns on an error message as well; without it the caller
  // would go on writing into the wrong code.
  ~WriterScope() {
    c_.Output = output_;
    c_.NakedMode = naked_;
  }
  // A copy would restore the saved state a second time, at the end of its own life.
  WriterScope(const WriterScope&) = delete;
  WriterScope& operator=(const WriterScope&) = delete;

 private:
  BVSCompiler& c_;
  BVSExecutionImageCompiler* output_;
  std::uint8_t naked_;
};

// Start-up code that constructs an object-mode global or shared variable whose type needs a
// default constructor: the variable is loaded by index and its constructor called.
const char* ConstructAtStart(BVSCompiler& c, ImageNamedLists& refs, std::uint8_t storage, const wchar_t* name,
                             std::uint32_t index, const BVSTypeInfo& declared) {
  // Types without a default constructor to run cost no start-up code and record no use of the
  // name.
  if (!c.NeedsDefaultConstruction(declared.TypeObject)) return nullptr;
  // The mode comes from the compiler's options, not from whatever function or declaration is being
  // compiled at the moment.
  WriterScope scope(c, c.ModuleCode, (c.Options & BVSCompiler::kDefaultNaked) != 0 ? 1 : 0);
  BVSExecutionImageCompiler& out = c.ModuleCode;
  // Records where the four-byte index will stand: past the opcode, the storage byte and the form
  // byte. With 100 bytes of code so far, that is 103. The length has to be read before the opcode
  // is written.
  if (ImageNumberList* uses = refs.FindValue(name)) uses->Add(out.GetCodeLength() + 3);
  const std::uint8_t load[2] = {storage, kIndexForm};
  if (const char* m = out.WriteOpcode(kLoadOpcode)) return m;
  if (const char* m = out.WriteBytes(load, 2)) return m;
  if (const char* m = out.WriteBytes(&index, 4)) return m;
  return c.CallDefaultConstructor(c.GetObjectTypeInfo(SkipTypeReferences(declared.TypeObject)), false);
}

}  // namespace

// Enters a name without defining the variable. For naked names shared is tested before const, so a
// shared constant counts as shared; in object mode isConst has no effect on the list chosen.
void BVSCompiler::RegisterGlobalName(const wchar_t* name, bool naked, bool shared, bool isConst) {
  if (name == nullptr) return;
  Linker::NamedList list = Linker::kGlobalNames;
  if (!naked) {
    list = shared ? kObjectSharedRefs : kObjectGlobalRefs;
  } else if (shared) {
    list = Linker::kSharedNames;
  } else if (isConst) {
    list = Linker::kConstantNames;
  }
  EnterName(ModuleCode.GetNamedList(list), name);
}

// Repeating a declaration is allowed as long as it matches the first. Naked and object-mode names
// live in separate tables and are not compared with each other. For a naked variable the caller's
// own record gains kNaked, before it is compared or copied.
const char* BVSCompiler::DeclareGlobalVariable(const wchar_t* name, BVSTypeInfo& declared, bool naked) {
  if (naked) declared.Flags |= BVSTypeInfo::kNaked;
  EWStrTagArray<BVSTypeInfo>& table = naked ? DeclaredNaked : DeclaredObjects;
  const BVSTypeInfo* earlier = table.FindValue(name);
  if (earlier == nullptr) {
    table.InsertElement(name, new BVSTypeInfo(declared));
    return nullptr;
  }
  return SameDeclaration(*earlier, declared) ? nullptr : Compose("", name, kDeclaredTwice);
}

// Adds the variable to the module's globals, then writes its constructor code, and only then
// compares it with an earlier declaration. On a mismatch the global and its code are therefore
// already in the image.
const char* BVSCompiler::DefineGlobalVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial) {
  BVSGlobal& globals = ModuleCode.GetGlobalPrototypes();
  if (IndexOfName(globals, name) >= 0) return Compose(kGlobalHead, name, kDefinedTwice);
  BVSObject* stored = nullptr;
  if (initial != nullptr) {
    // The table gets a duplicate, not the caller's object. An initial value takes the place of the
    // object otherwise made from the declared type.
    stored = initial->Duplicate();
  } else if (declared.IsNakedPointerOrIntegerClass()) {
    // A naked pointer or integer class is held in object mode as an Integer of full range,
    // starting at zero.
    stored = new BVSInteger(0, BVSInteger::kFull);
  } else {
    stored = DuplicateTypeObject(declared.TypeObject);
  }
  globals.AddElement(name, stored);
  ImageNamedLists& refs = ModuleCode.GetNamedList(kObjectGlobalRefs);
  EnterName(refs, name);
  // The new element is the last one: with five elements after the addition, its index is 4.
  const auto index = static_cast<std::uint32_t>(globals.GetCount() - 1);
  if (const char* m = ConstructAtStart(*this, refs, kGlobalStorage, name, index, declared)) return m;
  const BVSTypeInfo* earlier = DeclaredObjects.FindValue(name);
  if (earlier != nullptr && !SameDeclaration(*earlier, declared)) return Compose(kGlobalHead, name, kDiffersFromDeclaration);
  return nullptr;
}

// Unlike an object-mode global, the table entry is made from the type alone; an initial value is
// stored by start-up code, after any constructor code, so that construction cannot overwrite it.
const char* BVSCompiler::DefineSharedVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial) {
  if (declared.TypeObject == nullptr) return kVoidVariable;
  BVSGlobal& shared = ModuleCode.GetDataTable();
  shared.AddElement(name, DuplicateTypeObject(declared.TypeObject));
  const auto index = static_cast<std::uint32_t>(shared.GetCount() - 1);
  ImageNamedLists& refs = ModuleCode.GetNamedList(kObjectSharedRefs);
  EnterName(refs, name);
  if (const char* m = ConstructAtStart(*this, refs, kSharedStorage, name, index, declared)) return m;
  const BVSTypeInfo* earlier = DeclaredObjects.FindValue(name);
  if (earlier != nullptr && !SameDeclaration(*earlier, declared)) return Compose(kGlobalHead, name, kDiffersFromDeclaration);
  if (initial == nullptr) return nullptr;

  // Start-up code: the shared object, the constant, a plain store, then the value goes.
  WriterScope scope(*this, ModuleCode, (Options & kDefaultNaked) != 0 ? 1 : 0);
  BVSExecutionImageCompiler& out = ModuleCode;
  if (ImageNumberList* uses = refs.FindValue(name)) uses->Add(out.GetCodeLength() + 3);
  const std::uint8_t load[3] = {kSharedStorage, kIndexForm, 0};
  if (const char* m = out.WriteOpcode(kLoadOpcode)) return m;
  if (const char* m = out.WriteBytes(load, 2)) return m;
  if (const char* m = out.WriteBytes(&index, 4)) return m;
  BVSTypeInfo value;
  if (const char* m = LoadConstant(value, initial)) return m;
  if (const char* m = out.WriteOpcode(kStoreOpcode)) return m;
  if (const char* m = out.WriteByte(kPlainStore)) return m;
  // NakedMode is the one the scope set from the options. Object mode frees what the store leaves
  // behind with an opcode; naked mode has a temporary register to give back instead.
  if (NakedMode == 0) return out.WriteOpcode(kFreeOpcode);
  declarations::ReleaseTemporaryRegisters(*this, 1);
  return nullptr;
}

// Reserves an aligned slot in one of three data images, fills in the bytes known now, and adds
// code for the rest: set-up goes to InitializerCode, destruction to LateInitializerCode.
const char* BVSCompiler::DefineNakedGlobalVariable(const wchar_t* name, const BVSTypeInfo& declared, BVSObject* initial,
                                                   bool shared, bool isConst) {
  if (declared.TypeObject == nullptr) return kVoidVariable;
  Linker::DataImage image = Linker::kGlobalData;
  Linker::NamedList refs = Linker::kGlobalNames;
  // Names the data image inside the symbol's value, and later selects the matching address
  // instruction: 4 for global, 5 for constant, 6 for shared data.
  std::uint64_t classCode = 4;
  if (shared) {
    image = Linker::kSharedData;
    refs = Linker::kSharedNames;
    classCode = 6;
  } else if (isConst || (declared.Flags & BVSTypeInfo::kConst) != 0) {
    image = Linker::kConstantData;
    refs = Linker::kConstantNames;
    classCode = 5;
  }

  std::uint64_t bytes = 0;
  bool holdsObjects = false;
  if (const char* m = declarations::NakedPlacement(declared.TypeObject, &bytes, &holdsObjects)) return m;
  const auto used = static_cast<std::uint64_t>(ModuleCode.GetDataImage(image).GetLength());
  // Rounds up to a multiple of 8: 13 bytes used give offset 16, and 16 stay 16.
  const std::uint64_t offset = (used + 7) & ~std::uint64_t{7};
  // Tested before the name and symbol are entered, so a variable refused here leaves neither
  // behind.
  if (offset + bytes > kMaxDataImageBytes) return kDataImageTooLarge;

  EnterName(ModuleCode.GetNamedList(refs), name);
  // The class code fills the top byte and the offset the 56 bits below it: offset 16 in constant
  // data becomes 0x0500000000000010.
  ModuleCode.GetSymbolTable().InsertElement(name, new NAKED_SYMBOL_INFO{{0, offset | classCode << 56}});

  // The padding, then the variable's bytes with its initial value.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(offset - used + bytes), 0);
  // Skips the padding: with 13 bytes used and an 8-byte variable the buffer has 11 bytes, and the
  // variable starts at index 3.
  std::uint8_t* variable = data.data() + (offset - used);
  // This pass, with 0 as the last argument, fills the buffer and tells whether code is still
  // needed; the later call with 1 runs while the initializer code is the output.
  const bool needsCode = WriteNakedInitialData(variable, bytes, declared, initial, 0);
  if (!data.empty() && !ModuleCode.AppendData(image, data.data(), data.size())) return kDataImageTooLarge;

  // Naked classes that need construction or have virtual functions are set up by code.
  BVSObject* element = declared.TypeObject;
  while (element != nullptr && element->GetKind() == BVSKind::kArray) element = static_cast<BVSArray*>(element)->GetTemplate();
  // Stays null for elements that are not named types, and for an array without an element type, so
  // the tests below check it first.
  BVSClassInfo* elementClass = element != nullptr && element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
  // Handles of Strings, Hashes and object classes get their objects at start, as naked locals
  // do: the data image can only hold zero, and the exit code destroys what they hold.
  const bool constructed = holdsObjects || (elementClass != nullptr && elementClass->IsNaked() &&
                                            (NeedsDefaultConstruction(declared.TypeObject) ||
                                             declarations::CountVirtualEntries(*elementClass) > 0));
  auto moveAddress = [&](BVSExecutionImageCompiler& out, std::uint32_t reg) {
    return classCode == 6   ? out.EmitMoveSharedAddress(reg, name)
           : classCode == 5 ? out.EmitMoveConstAddress(reg, name)
                            : out.EmitMoveGlobalAddress(reg, name);
  };
  // Construction takes precedence over needsCode: InitializeNakedVariable is given the initial
  // value itself, so the second branch must not run as well.
  if (constructed) {
    WriterScope scope(*this, InitializerCode, 1);
    BVSExecutionImageCompiler& out = InitializerCode;
    // The register is borrowed as the variable's base address, so its old value is saved around
    // the set-up.
    if (const char* m = out.EmitPush(kThisRegister)) return m;
    if (const char* m = moveAddress(out, kThisRegister)) return m;
    BVSTypeInfo at(declared);
    // The location is set on a copy, as declared is still needed unchanged for the destruction
    // code and the final comparison.
    OperandLocation::SetMemory(at, static_cast<std::int32_t>(kThisRegister), -1, 0, 0);
    const char* m = InitializeNakedVariable(at, initial);
    // The result of the initialization is held back until the pop and the flush are written, so
    // that the push keeps its partner even when it failed.
    if (const char* popped = out.EmitPop(kThisRegister)) return popped;
    if (const char* flushed = out.FlushRegisterCache()) return flushed;
    if (m != nullptr) return m;
  } else if (needsCode) {
    WriterScope scope(*this, InitializerCode, 1);
    BVSExecutionImageCompiler& out = InitializerCode;
    if (const char* m = out.EmitPush(kThisRegister)) return m;
    if (const char* m = moveAddress(out, kThisRegister)) return m;
    BVSTypeInfo at(declared);
    OperandLocation::SetMemory(at, static_cast<std::int32_t>(kThisRegister), -1, 0, 0);
    WriteNakedInitialData(variable, bytes, at, initial, 1);
    if (const char* popped = out.EmitPop(kThisRegister)) return popped;
    if (const char* flushed = out.FlushRegisterCache()) return flushed;
  }

  // Naked data that holds objects is destroyed when the image ends.
  const bool destroyed = (elementClass != nullptr && elementClass->NeedsDestructorCall(true)) ||
                         (element != nullptr && (element->GetKind() == BVSKind::kHash || element->GetKind() == BVSKind::kString));
  // Judged by the element below all array levels, so an array of Strings is destroyed too.
  if (destroyed) {
    WriterScope scope(*this, LateInitializerCode, 1);
    BVSExecutionImageCompiler& out = LateInitializerCode;
    const auto reg = static_cast<std::uint32_t>(AllocTempRegister());
    // DestroyNakedTemporary is passed only the type, so the address has to be in the newly
    // allocated temporary register before that call.
    if (const char* m = moveAddress(out, reg)) return m;
    if (const char* m = DestroyNakedTemporary(declared)) return m;
    if (const char* flushed = out.FlushRegisterCache()) return flushed;
  }

  // The earlier record carries kNaked, one of the compared bits, so declared must carry it as well
  // to match.
  if (const BVSTypeInfo* earlier = DeclaredNaked.FindValue(name)) {
    return SameDeclaration(*earlier, declared) ? nullptr : Compose(kGlobalHead, name, kDiffersFromDeclaration);
  }
  // Without an earlier declaration the definition enters itself as one, and a later
  // DeclareGlobalVariable of the name is checked against it.
  auto* record = new BVSTypeInfo(declared);
  record->Flags |= BVSTypeInfo::kNaked;
  DeclaredNaked.InsertElement(name, record);
  return nullptr;
}
