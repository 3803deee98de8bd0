// Virtual-function vectors of naked classes. Each slot holds 0x01000000 in its high word and
// the entry address, completed by the linker (a symbol reference) or, for an entry that needs
// `this` adjusted or another kind of call, by the piece itself pointing at an offset gate.
#include <string>
#include <vector>

#include "lindrel/compiler/declarations/temporary_registers.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr std::uint8_t kReturnOpcode = 18;

constexpr char kVariadicVirtual[] = "仮想関数に可変長引数が指定されています";
constexpr char kNakedToObjectGate[] = "naked モードから object モードへのコールゲートは現在対応していない機能です";
constexpr std::uint32_t kDataPiece = 1;
constexpr std::uint32_t kSubVectorFlags = 17;
// Includes kObjectCallBit (0x80), so a function that carries that bit takes a gate even when
// `this` needs no adjustment.
constexpr std::uint32_t kGateBits = 0x800000C0u;
constexpr std::uint32_t kObjectCallBit = 0x80;
using machine_registers::kStackPointer;
constexpr std::uint32_t kMaxNesting = 64;

using MemberFunction = BVSClassInfo::MemberFunction;
using P = BVSPrototypeInfo;

// A gate still owed to a slot. It is only noted while the slots are written, because its code in
// between would break the 8-byte spacing that slot offsets are computed from.
struct Gate {
  std::int32_t slot;
  MemberFunction* function;
  // Bytes to add to the incoming `this`; negative when the implementation's part lies before the
  // part called through.
  std::int32_t adjustment;
};

struct Vector {
  BVSExecutionImageCompiler& piece;
  EWideString name;
  std::uint32_t start;
  // Counts the parents' slots too, so the next slot is at start + slots * 8 throughout the walk.
  std::int32_t slots = 0;
  std::vector<Gate> gates;
  std::uint32_t visits = 0;  // parent parts walked, bounded as the class layout's walk is
};

// A lattice of shared parents is walked path by path; the layout stopped at this many parts.
constexpr std::uint32_t kMaxVectorVisits = 65536;

bool IsVirtual(const MemberFunction* f) { return f != nullptr && (f->Flags & P::kVirtual) != 0; }

// One slot: a direct reference, a gate, or nothing for an abstract entry.
void AddSlot(Vector& v, MemberFunction* f, bool needsGate, std::int32_t adjustment) {
  // Taken before the write below: with start 0 and two slots written, the third goes to byte 16.
  const std::uint32_t at = v.start + static_cast<std::uint32_t>(v.slots) * 8;
  if ((f->Flags & P::kAbstract) == 0) {
    if (needsGate) {
      v.gates.push_back({v.slots, f, adjustment});
    } else {
      v.piece.AddSymbolReference(f->FullName.GetText(), at);
    }
  }
  // Little-endian, so the last byte makes the high word 0x01000000. The low word stays 0 for an
  // abstract entry and is filled in later for the others.
  const std::uint8_t slot[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  v.piece.WriteBytes(slot, 8);
  ++v.slots;
}

// Appends one sub-vector for each parent part with virtual entries, depth first. Functions are
// taken from `root`'s table rather than the parent's, so a slot names what `root` has at that
// position. `offset` and `indexOffset` add up the parts' byte offsets and table bases on the way
// down.
void AddParentVectorSlots(Vector& v, const BVSClassInfo& root, const BVSClassInfo& current, std::int32_t offset,
                          std::int32_t indexOffset, std::uint32_t depth) {
  if (depth > kMaxNesting) return;
  for (const BVSClassInfo::ParentClass* parent : current.ParentClasses) {
    if (++v.visits > kMaxVectorVisits) return;
    if (parent == nullptr || parent->Class == nullptr) continue;
    const BVSClassInfo& p = *parent->Class;
    const BVSClassInfo::CastInfo* cast = current.FindCastInfo(p.FullName.GetText());
    // A parent skipped here is not descended into either.
    if (cast == nullptr || declarations::CountVirtualEntries(p) == 0) continue;
    const std::uint32_t at = v.start + static_cast<std::uint32_t>(v.slots) * 8;
    EWideString sub = v.name + L"+";
    // The suffix is the byte distance from the vector's start: after three slots the name ends in
    // "+24".
    sub += std::to_wstring(static_cast<std::int64_t>(v.slots) * 8).c_str();
    v.piece.AddFunction(sub.GetText(), at, kSubVectorFlags);
    const std::int32_t partOffset = offset + cast->Offset;
    const std::int32_t partIndex = indexOffset + cast->FunctionBase;
    for (std::uint32_t i = 0; i < p.MemberFunctions.GetLength(); ++i) {
      const std::int64_t index = static_cast<std::int64_t>(partIndex) + i;
      // A negative index becomes null, which IsVirtual rejects.
      MemberFunction* f = index >= 0 ? root.MemberFunctions.GetAt(static_cast<std::uint32_t>(index)) : nullptr;
      if (!IsVirtual(f)) continue;
      const BVSClassInfo::CastInfo* impl = f->Cast;
      const bool elsewhere = impl != nullptr && impl->Class != &p && impl->Offset != partOffset;
      // The caller's `this` points at this part, so the difference leads to the implementing part:
      // a part at 16 whose function is implemented at 0 gives -16.
      AddSlot(v, f, (f->Flags & kGateBits) != 0 || elsewhere, impl != nullptr ? impl->Offset - partOffset : 0);
    }
    AddParentVectorSlots(v, root, p, partOffset, partIndex, depth + 1);
  }
}

}  // namespace

// Writes the class's own slots, then the parents' sub-vectors, then the gates, patching each gated
// slot once its gate's position is known. Null means no message, and it is also the answer for a
// null class or when no piece could be created.
const char* BVSCompiler::BuildVirtualFunctionVector(BVSClassInfo* info) {
  if (info == nullptr) return nullptr;
  const EWideString name = info->FullName + L"::<vfvector>";
  BVSExecutionImageCompiler* piece = CreateImageCompiler(name.GetText(), kDataPiece);
  if (piece == nullptr) return nullptr;
  BVSExecutionImageCompiler* const previousOutput = Output;
  const std::uint8_t previousNaked = NakedMode;
  Output = piece;
  Vector v{*piece, name, piece->GetCodeLength(), 0, {}};

  for (MemberFunction* f : info->MemberFunctions) {
    if (!IsVirtual(f)) continue;
    const BVSClassInfo::CastInfo* impl = f->Cast;
    // An implementation at offset 0 shares the object's address, so `this` needs no change.
    const bool elsewhere = impl != nullptr && impl->Class != info && impl->Offset > 0;
    AddSlot(v, f, (f->Flags & kGateBits) != 0 || elsewhere, impl != nullptr ? impl->Offset : 0);
  }
  AddParentVectorSlots(v, *info, *info, 0, 0, 0);
  // Must come before the gates are written: the size covers the slots, sub-vectors included, but
  // not the gate code that follows in the same piece.
  if (FunctionEntry* entry = piece->FindFunction(name.GetText())) entry->entry.size = piece->GetCodeLength() - entry->entry.address;

  const char* result = nullptr;
  for (const Gate& gate : v.gates) {
    const std::uint32_t slotAt = v.start + static_cast<std::uint32_t>(gate.slot) * 8;
    // The code's end is where this gate is about to start, so the slot is patched before anything
    // of the gate is emitted.
    piece->PatchDword(slotAt, piece->GetCodeLength());
    piece->GetOffsetList(BVSExecutionImageLinker::kCodeReferences).Add(slotAt);
    if ((gate.function->Flags & P::kNakedCall) == 0) {
      NakedMode = 0;
      result = EmitObjectGate(*info, *gate.function, gate.adjustment);
      // Set again after each object gate so that later gates go on in this piece.
      Output = piece;
      if (result != nullptr) break;
      continue;
    }
    NakedMode = 1;
    // Control enters a gate from a virtual call, so no register binding from code written earlier
    // may be relied on.
    piece->ClearRegisterCache();
    const auto t1 = declarations::TakeTemporaryRegister(*this);
    const auto t2 = declarations::TakeTemporaryRegister(*this);
    if (gate.adjustment != 0) {
      std::int32_t reg = t1;
      // The return address is on top of the stack, so `this` is at sp + 8. It is changed in place
      // there, and the callee finds it as an ordinary argument.
      const char* m = piece->EncodeMemoryOperand(false, 1, 0, reg, kStackPointer, 8, -1, 0, true);
      if (m == nullptr) m = piece->EmitAddImmediate(static_cast<std::uint32_t>(t1), static_cast<std::uint32_t>(t1), gate.adjustment);
      if (m == nullptr) m = piece->EncodeMemoryOperand(true, 1, 0, reg, kStackPointer, 8, -1, 0, true);
      // An emitter's message is reported and the loop goes on; only a message in `result` stops
      // it.
      if (m != nullptr) ReportError(m, FileName.GetText(), LineNumber);
    }
    if ((gate.function->Flags & kObjectCallBit) != 0) {
      result = kNakedToObjectGate;
    } else if ((gate.function->Flags & P::kNative) != 0) {
      const char* m = piece->EmitPop(static_cast<std::uint32_t>(t2));
      if (m == nullptr) m = piece->EmitSyscall(gate.function->FullName.GetText());
      if (m != nullptr) ReportError(m, FileName.GetText(), LineNumber);
    } else {
      // A jump rather than a call: the original return address stays on the stack, so the target
      // returns straight to the gate's caller.
      const char* m = piece->EmitMoveSymbolAddress(static_cast<std::uint32_t>(t2), gate.function->FullName.GetText());
      if (m == nullptr) m = piece->EmitJumpIndirect(static_cast<std::uint32_t>(t2));
      if (m != nullptr) ReportError(m, FileName.GetText(), LineNumber);
    }
    // Reached by every naked gate, the unsupported one included, so the two registers taken above
    // are given back before the loop can end.
    declarations::ReleaseTemporaryRegisters(*this, 2);
    NakedMode = previousNaked;
    if (result != nullptr) break;
  }
  Output = previousOutput;
  NakedMode = previousNaked;
  return result;
}

// Compiles a small function that forwards its own arguments to `function` on the adjusted `this`
// and returns. It writes to the current Output and expects NakedMode to be 0 already.
const char* BVSCompiler::EmitObjectGate(BVSClassInfo& info, BVSClassInfo::MemberFunction& function,
                                        std::int32_t adjustment) {
  if (const char* m = BeginFunction(&info, function, function.ArgumentNames, 1)) return m;
  if ((function.Flags & P::kVariadic) != 0) {
    BVSSourceStream empty(L"");
    // The function begun above is closed even though it is refused.
    EndFunctionBody(empty);
    return kVariadicVirtual;
  }
  BVSExecutionImageCompiler& out = *Output;
  // this, moved to the part the function belongs to, as naked memory; then the arguments.
  EmitLoadLocal(0);
  EmitAddressOf(adjustment);
  EmitNakedDereference(0);
  EObjArray<BVSTypeInfo> arguments;
  for (std::uint32_t i = 0; i < function.ArgumentTypes.GetLength(); ++i) {
    const BVSTypeInfo* type = function.ArgumentTypes.GetAt(i);
    // A missing type still adds an entry, which keeps the count passed to the call equal to the
    // number of values loaded.
    arguments.Add(type != nullptr ? new BVSTypeInfo(*type) : new BVSTypeInfo);
    // Local 0 is `this`, so argument i is local i + 1.
    EmitLoadLocal(static_cast<std::int32_t>(i + 1));
  }
  BVSTypeInfo self(0, new BVSStructure(&info));
  const char* called = EmitMemberFunctionCall(&info, self, &function, arguments,
                                              static_cast<std::int32_t>(arguments.GetLength()), 0x300, true);
  if (called != nullptr) ReportError(ResultText(called), FileName.GetText(), LineNumber);
  ReportEncoderResult(out.WriteOpcode(kReturnOpcode));
  // The return's operand byte: 1 when the function's result has a type object, else 0.
  ReportEncoderResult(out.WriteByte(function.ResultType.TypeObject != nullptr ? 1 : 0));
  EControlNest* top = ControlNests.GetLength() != 0 ? ControlNests.GetAt(ControlNests.GetLength() - 1) : nullptr;
  const EWideString destructor = info.FullName + L"::~" + info.Name;
  // The return was emitted directly, so the innermost nest is marked as returned by hand before
  // the body is closed. The destructor of a naked class is left unmarked; for FullName "A::B" and
  // Name "B" that is the scope "A::B::~B".
  if (top != nullptr && !(info.IsNaked() && top->ScopeName == destructor)) top->BranchReturned = 1;
  BVSSourceStream empty(L"");
  return EndFunctionBody(empty);
}
