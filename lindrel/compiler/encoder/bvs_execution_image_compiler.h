// The image that a compilation writes: every instruction of the compiler and the inline
// assembler goes through its emitters. It keeps frame slots in registers 1 to 7, 11 and 12
// (the register cache, CacheRegister), remembers the last instruction for four one-instruction rewrites,
// and records every operand that linking or loading must patch.
//
// Emitters answer null on success or a message (UTF-8); the ones that say so return the code
// offset of an operand the caller patches later.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/front/hot_cold.h"
#include "lindrel/compiler/linker/bvs_execution_image_linker.h"

struct BVSTypeInfo;

namespace BVSMovena2 {
struct EncodedInstruction;
}

class BVSExecutionImageCompiler : public BVSExecutionImageLinker {
  BSL_DECLARE_RUNTIME_CLASS(BVSExecutionImageCompiler)

 public:
  // The record the rewrites read: where the last instruction starts, its opcode (-1: none,
  // nothing merges with it) and its output and input registers.
  struct LastInstruction {
    std::int32_t offset = 0;
    std::int32_t opcode = -1;
    std::uint32_t output = 0;
    std::uint32_t input = 0;
    std::uint64_t joins = 0;  // JoinCount where it starts
  };

  struct RegisterCacheEntry {
    std::uint8_t mapped = 0;         // bound to a frame slot
    std::uint8_t reloadPending = 0;  // stale: reload from the slot before use
    std::uint8_t dirty = 0;          // newer than the slot
    std::int32_t referenceCount = 0; // operands holding the register
    std::int32_t age = 0;            // accesses to other entries since the last use
    std::int32_t displacement = 0;   // the slot, from the frame base
    std::uint32_t width = 0;         // width code of the access
  };
  // Entry i of the cache holds register CacheRegister(i): entries 0 to 7 registers 0 to 7, the
  // last two the registers 11 and 12, which no fixed role takes (8 to 10 are sp, bp and tp).
  // Entry 0 (the call's result) binds no slot. Every conversion between an entry and its
  // register goes through these two.
  static constexpr std::int32_t kCacheEntries = 10;
  static constexpr std::uint32_t CacheRegister(std::int32_t entry) {
    return static_cast<std::uint32_t>(entry < 8 ? entry : entry + 3);
  }
  // The entry that caches `reg`, or -1.
  static constexpr std::int32_t CacheEntryOf(std::uint32_t reg) {
    return reg < 8 ? static_cast<std::int32_t>(reg) : reg == 11 || reg == 12 ? static_cast<std::int32_t>(reg) - 3 : -1;
  }
  using RegisterCache = std::array<RegisterCacheEntry, kCacheEntries>;

  static constexpr std::uint32_t kFrameBase = machine_registers::kFrameBase;
  static constexpr std::uint32_t kZeroRegister = 240;

  BVSExecutionImageCompiler();
  ~BVSExecutionImageCompiler() override;

  void ClearImage() override;
  // Also forgets the parent and class images, the last instruction, the register cache and
  // the condition mark: the image answers and writes as a new one.
  void ClearAsNew() override;
  // The class index: the parent image's when it knows the name, else the class image's, else
  // this image's, or -1.
  std::int32_t FindClassIndex(const wchar_t* name);
  std::uint32_t FindSymbol(const wchar_t* name) override;
  void SetParentImage(BVSExecutionImageCompiler* parent) { parent_ = parent; }
  BVSExecutionImageCompiler* GetParentImage() const { return parent_; }
  // The image that holds the module's classes (the compiler's target): code written here
  // numbers classes as that image does, since the linker keeps the numbers.
  void SetClassImage(BVSExecutionImage* image) { classImage_ = image; }

  const LastInstruction& GetLastInstruction() const { return last_; }
  // The code's end as a position the compiler keeps (a jump target, an entry): no rewrite
  // reaches back across a position handed out here.
  std::uint32_t GetCodeSize() const {
    keptPosition_ = GetCodeLength();
    ++joins_;
    return GetCodeLength();
  }
  // The code's end kept from the rewrites only (an operand patched later), no jump target: the
  // join count stays.
  std::uint32_t KeepCodeSize() const {
    keptPosition_ = GetCodeLength();
    return GetCodeLength();
  }
  // Positions handed out so far that code may jump to (GetCodeSize, a loop's head, NoteJoin):
  // while the count stays the same, the code written since is reached only through the code
  // before it.
  std::uint64_t JoinCount() const { return joins_; }
  void NoteJoin() { ++joins_; }
  // Of registers `first` to `first` + `count` - 1 (at most 32), those (bit i) that no
  // instruction written since `from` changes; 0 when that code jumps, calls or returns, holds
  // an instruction not read here, or the code is shorter than `from`.
  std::uint32_t RegistersUnchangedSince(std::uint32_t from, std::uint32_t first, std::int32_t count);
  // The 64-bit frame loads at `loads` (7 bytes each, load i into register `first` + i) end where
  // the code after them begins: of the loads whose bit `candidates` holds, those whose register
  // nothing after the loads reads are cut, and the code after them moves down. Only over code
  // of register, frame and plain memory forms (none with an operand that is patched or listed
  // later) and with no position handed out since `joins`; no rewrite reaches back across the
  // moved code afterwards. The bits cut (0: nothing changed); `failure` the message of a buffer
  // that could not take the moved code again.
  std::uint32_t CutUnreadLoads(std::uint32_t loads, std::int32_t count, std::uint32_t first, std::uint32_t candidates,
                               std::uint64_t joins, const char*& failure);

  // ---- buffer primitives
  const char* WriteByte(std::uint8_t byte);
  const char* WriteBytes(const void* bytes, std::uint32_t count);
  // Starts an instruction written byte by byte: nothing merges across it.
  const char* WriteOpcode(std::uint8_t opcode);
  // WriteOpcode(opcode) then WriteBytes(operands, count) in one append, when all fit (at most
  // 15 operand bytes); false (and nothing written) otherwise, for the caller to write them one
  // by one.
  bool TryWriteOpcodeAndBytes(std::uint8_t opcode, const void* operands, std::uint32_t count) {
    ++clobbers_;  // what such code does to the registers is not known here
    // Nearly every instruction of object code: the bytes go straight into the storage.
    std::uint32_t& length = CodeLengthField();
    std::uint8_t* to = count <= 15 && static_cast<std::uint32_t>(CodeBytes().GetLength()) == length
                           ? CodeBytes().ClaimInRoom(1 + count)
                           : nullptr;
    if (to == nullptr) return TryWriteOpcodeAndBytesGrowing(opcode, operands, count);
    to[0] = opcode;
    CopyOperandBytes(to + 1, static_cast<const std::uint8_t*>(operands), count);
    Begin(-1);
    length += 1 + count;
    return true;
  }
  // Overwrites a 32-bit operand written before (jump displacements, frame sizes).
  void PatchDword(std::uint32_t offset, std::uint32_t value);
  std::uint32_t ReadDword(std::uint32_t offset) const;

  // ---- memory access
  const char* EncodeMemoryOperand(bool store, std::int32_t mode, std::uint32_t width, std::int32_t& reg,
                                  std::int32_t base, std::int32_t displacement, std::int32_t index,
                                  std::int32_t scale, bool uncached);
  const char* EmitLoad(std::int32_t& reg, const BVSTypeInfo& operand, bool keepReference,
                       std::int32_t extraDisplacement, bool uncached);
  const char* EmitStoreInstruction(std::int32_t reg, const BVSTypeInfo& operand, bool keepReference,
                                   std::int32_t extraDisplacement, bool uncached);
  // The width code of a load or store of a value of the operand's type.
  static std::uint32_t GetAccessWidth(const BVSTypeInfo& operand, bool keepReference);

  // ---- register forms
  const char* EmitMove(std::uint32_t out, std::uint32_t in);
  const char* EmitOperation(std::uint8_t opcode, std::uint32_t out, std::uint32_t in);
  // The operation, unless the last instruction is the same one on the same registers and no
  // jump lands after it: for operations that give the same when repeated (a cut to a width).
  const char* EmitUnlessRepeated(std::uint8_t opcode, std::uint32_t out, std::uint32_t in);
  // out = out op in, where `in` is a temporary register whose value dies with the operation: a
  // move into `in` written just before is folded in (the operation reads the move's source),
  // and an immediate moved into `in` becomes the constant register that holds it or, for add,
  // sub and mul, the operation's 32-bit immediate form.
  const char* EmitOperationOnSpentSource(std::uint8_t opcode, std::uint32_t out, std::uint32_t in);
  // At the code's end "move copy, x", where `copy` is about to take copy - spent and be moved
  // down into `spent` (a temporary below it): the move is cut and "neg spent; add spent, x"
  // written instead ("move spent, x; sub spent, acc" where spent is a call's result still in
  // acc), true; false and nothing changed for other code.
  bool SubtractFromMovedCopy(std::uint32_t copy, std::uint32_t spent);
  // Every temporary register's value is dropped (a statement has ended). When the code ends in
  // "move t, c; op t, ...; move c, t" (a cached local read, changed and written back, as
  // `i += 1` makes) or "move c, t; op t, ...; move c, t", the operation is made on c itself;
  // "move t, x; move c, t" becomes "move c, x", and "op t, x, imm; move c, t" "op c, x, imm".
  void DropSpentCopies();
  const char* EmitUnaryOperation(std::uint8_t opcode, std::uint32_t reg);
  const char* EmitPacked(std::uint8_t operation, std::uint32_t out, std::uint32_t in);
  const char* EmitConvertRealToInteger(std::uint32_t out, std::uint32_t in);
  const char* EmitConvertIntegerToReal(std::uint32_t out, std::uint32_t in);
  const char* EmitArithmetic(std::uint32_t out, std::uint32_t in);
  const char* EmitAnd(std::uint32_t out, std::uint32_t in);
  const char* EmitXor(std::uint32_t out, std::uint32_t in);
  const char* EmitCompare(std::uint32_t out, std::uint32_t in);
  const char* EmitCompareEqual(std::uint32_t out, std::uint32_t in);
  const char* EmitCompareLess(std::uint32_t out, std::uint32_t in);
  const char* EmitCompareGreater(std::uint32_t out, std::uint32_t in);
  const char* EmitPush(std::uint32_t reg);
  // A push of temporary `reg` whose value dies with it: a copy into `reg` written just before
  // is folded in (the push reads the copy's source).
  const char* EmitPushOfSpent(std::uint32_t reg);
  const char* EmitPop(std::uint32_t reg);
  const char* EmitPushRange(std::uint32_t first, std::int32_t count);
  const char* EmitPopRange(std::uint32_t first, std::int32_t count);
  const char* EmitShiftRightLogical(std::uint32_t out, std::uint32_t in, std::int32_t count);
  const char* EmitShiftRightArithmetic(std::uint32_t out, std::uint32_t in, std::int32_t count);
  const char* EmitShiftImmediate(std::uint32_t out, std::uint32_t in, std::int32_t count);
  // When the code ends in "move reg, x" (x another register, after the last kept position),
  // the move goes and x is answered: the caller reads x where it would have read reg, and
  // writes reg before it reads reg. -1 and nothing changed otherwise.
  std::int32_t TakeCopyInto(std::uint32_t reg);
  const char* EmitMaskMove(std::uint32_t out, std::uint32_t in, std::uint32_t mask);
  const char* EmitAddImmediate(std::uint32_t out, std::uint32_t in, std::int32_t immediate);
  const char* EmitMultiplyImmediate(std::uint32_t out, std::uint32_t in, std::int32_t immediate);

  // ---- immediates and addresses: each stores the code offset of its 64-bit immediate
  const char* EmitMoveImmediate(std::uint32_t out, std::int64_t value, std::uint32_t* offset = nullptr);
  const char* EmitMoveRealImmediate(std::uint32_t out, double value, std::uint32_t* offset = nullptr);
  const char* EmitMoveSymbolAddress(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);
  // The address of an image symbol found by name (a function or class), listed for the linker.
  const char* EmitMoveFunctionAddress(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);
  const char* EmitMoveClassIndex(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);
  // `text` is UTF-16 (null: the empty text).
  const char* EmitMoveStringAddress(std::uint32_t out, const char16_t* text, std::uint32_t length,
                                    std::uint32_t* offset = nullptr);
  const char* EmitMoveGlobalAddress(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);
  const char* EmitMoveSharedAddress(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);
  const char* EmitMoveConstAddress(std::uint32_t out, const wchar_t* name, std::uint32_t* offset = nullptr);

  // ---- stack and control flow: the offset of the 32-bit operand the caller patches
  const char* EmitAddSP(std::int32_t amount, std::uint32_t* offset = nullptr);
  const char* EmitJump(std::int32_t displacement, std::uint32_t* offset = nullptr);
  const char* EmitConditionalNotJump(std::uint32_t reg, std::int32_t displacement, std::uint32_t* offset = nullptr);
  const char* EmitConditionalJump(std::uint32_t reg, std::int32_t displacement, std::uint32_t* offset = nullptr);
  const char* EmitJumpIndirect(std::uint32_t reg);
  // Before a conditional jump on `reg` whose value nothing reads after the jump: when the code
  // ends in "and reg, one; cmp.eq reg, zero" or "... cmp.ne reg, zero" (a parity test, `x % 2
  // == 0`), the comparison goes, since the jumps test bit 0 and the masked value is 0 or 1.
  // 1: it went and the jump's sense flips (an equality with zero); 0: it went, the same sense;
  // -1: nothing changed.
  std::int32_t DropParityComparison(std::uint32_t reg);
  const char* EmitCall(const wchar_t* name, std::uint32_t* offset = nullptr);
  const char* EmitCallIndirect(std::uint32_t reg);
  const char* EmitSyscall(const wchar_t* name, std::uint32_t* offset = nullptr);
  const char* EmitSyscallIndirect(std::uint32_t reg);
  const char* EmitReturn();

  // ---- register cache
  const RegisterCache& GetRegisterCache() const { return cache_; }
  RegisterCache& GetRegisterCache() { return cache_; }
  void ClearRegisterCache();
  std::int32_t FindCachedRegister(std::int32_t displacement, std::uint32_t width) const;
  void TouchRegister(std::int32_t i);
  const char* FlushRegister(std::int32_t i);
  const char* WriteBackRegisters();
  // Writes back the registers newer than their slots and keeps every binding, without taking
  // the others' slots to be up to date (a branch whose join keeps the bindings reads no slot).
  const char* WriteBackChangedRegisters();
  const char* FlushRegisterCache();
  void SettleRegisterCache();
  void SettleRegisterRange(std::int32_t low, std::int32_t high);
  const char* ReloadRegisters();
  const char* InvalidateRegisterRange(std::int32_t low, std::int32_t high);
  // The cache of `snapshot` where two ways join: a register newer than its slot on either way
  // is marked so.
  void RestoreRegisterCache(const RegisterCache& snapshot) { RestoreRegisterCache(snapshot, true); }
  // The cache of `snapshot` where a way that skipped the code just written starts (an Else
  // branch, the way past an If): its own marks only.
  void StartSkippingWay(const RegisterCache& snapshot) { RestoreRegisterCache(snapshot, false); }
  void RestoreRegisterCache(const RegisterCache& snapshot, bool joining);
  bool MatchRegisterCache(const RegisterCache& snapshot);
  const char* AccessFrameSlot(bool store, bool hasIndex, std::uint32_t width, std::int32_t& reg,
                              std::int32_t displacement, std::int32_t index, std::int32_t shift, bool uncached);
  // "load c, [bp + d]; move t, c" at the code's end (or before a last "op t, y" that does not
  // read c), c a cache register the load filled and nothing else holds: "load t, [bp + d]"
  // (and the operation), c let go. For a value the next call takes (an argument), whose
  // registers the call ends anyway. Nothing changes when the code is another.
  const char* LoadCopyDirectly(std::uint32_t t);
  // Whether the last instruction, at the code's end, moved a number that is no NaN into `reg`
  // (as a Real: an exponent of all ones with a mantissa is a NaN).
  bool MovedNonNanConstant(std::uint32_t reg);
  // At the end of a naked function without locals whose body starts at `body`: each frame exit
  // that every way in reaches with sp at bp already pops bp and returns at once (see
  // frame_exits.cpp). Code whose stack the walk cannot follow stays as it is.
  void DropNeedlessFrameExits(std::uint32_t body);
  // Whether a naked function's code from `body` to the code's end leaves its frame's slots alone:
  // no access below bp, no indexed frame access, and sp and bp named by no instruction but the
  // stack's own (push, pop, call, add.sp) and the frame's exits ("move sp, bp", "pop bp; ret").
  // Such a frame needs no room.
  bool FrameSlotsUnread(std::uint32_t body) const;
  // A naked function's return of its own call's result, the call being the last code written:
  // "push r, n; call f; add.sp 8n", "push r; call f; add.sp 8" or "call f" alone, f being
  // `name`, with `arguments` words pushed and no position handed out since the push. The call
  // goes: each argument is stored into the frame's own slot for it (bp + 16 + 8i) and a jump
  // to `body` (the code after the frame's entry) takes its place, so the frame serves the new
  // run and its exit returns to the first caller. The caller vouches that the frame holds
  // nothing that outlives the return (see tail_calls.cpp). `taken` says whether it was made
  // (nothing changed otherwise); the message of a full buffer.
  const char* TakeTailCall(const wchar_t* name, std::uint32_t body, std::int32_t arguments, bool& taken);
  // Of the `count` argument registers from `first`, pushed at `push`, those (bit i) that hold
  // there what the frame's slot bp + 16 + 8i holds, judged by the straight code from `from`
  // and by the cache as it stood at the push; `written` lists the slots (bit i) that stores
  // about to go wrote meanwhile, which then no longer hold what the cache said.
  std::uint32_t ArgumentsInTheirSlots(std::uint32_t from, std::uint32_t push, std::uint32_t first,
                                      std::int32_t count, std::uint32_t written);

  // ---- what an element access may overlap
  // A local of the function that is an array or a structure takes the frame bytes
  // [low, high): an element access at a variable index inside it reaches, in bounds, only
  // those bytes. Forgotten when the function's cache is cleared.
  void NoteFrameAggregate(std::int32_t low, std::int32_t high);
  // The bytes that an access at a variable index from `displacement` (a frame offset) may
  // reach in bounds: every noted aggregate that holds the offset. False when none holds it, or
  // when the code has taken the address of a frame slot outside the aggregates (a pointer may
  // then hold it, and an access out of bounds must still find the slot's value in memory).
  bool FindIndexedAccessRange(std::int32_t displacement, std::int32_t& low, std::int32_t& high) const;
  // Code the encoder does not read (assembled lines) may have taken a frame slot's address.
  void NoteFrameAddressTaken() { frameSlotAddressTaken_ = true; }
  // The function's body, read ahead, makes no frame slot reachable from outside the cache: no
  // address of a slot is taken (no "&", no slot passed to a reference parameter, no Assembler).
  void NoteFrameUnreachable() { frameMayBeReached_ = false; }
  // Whether a pointer or a callee may reach a cached frame slot: an address was taken so far or
  // may be taken further on (a loop or a Goto may come back to code compiled before it), or an
  // array or structure lies in the frame.
  bool FrameMayBeReached() const { return frameMayBeReached_ || frameSlotAddressTaken_ || !frameAggregates_.empty(); }
  // Writes back the registers bound to a slot that overlaps [low, high).
  const char* WriteBackRegisterRange(std::int32_t low, std::int32_t high);
  // The registers bound to a slot that overlaps [low, high) let go of it (SettleRegisterRange).
  void SettleRegisterOverlap(std::int32_t low, std::int32_t high);

  // ---- loop heads that keep the cached registers
  // A loop whose head keeps the registers bound to their frame slots: its code reads a local
  // cached before the loop from its register instead of loading it at every pass. Starts the
  // head here and gives its number in `head`. The cached registers newer than their slots are
  // written back by the loop's entry (EmitLoopPreheader), or at its exit where nothing in the
  // loop takes the slot to be up to date and the register holds it throughout.
  // Every jump back to the head must go through ReturnToLoopHead.
  const char* BeginLoopHead(std::int32_t& head);
  // Before a jump back to the head: writes the cached registers back, then loads again each
  // register the loop's code read as bound at the head and that no longer holds its slot.
  // With `kept` and `atExit` (the cache where the loop's test leaves it), a register still
  // bound as at the head and at the test, whose slot nothing in the loop took to be up to
  // date, is not written back: `kept` names them, for WriteLoopExit.
  const char* ReturnToLoopHead(std::int32_t head, std::uint32_t* kept = nullptr, const RegisterCache* atExit = nullptr);
  // Where the loop's test leaves it: writes back what was newer than its slot there (`atExit`)
  // and the registers `kept` by ReturnToLoopHead.
  // With `alone` (the test is the only way out) nothing is written: the code after the loop
  // goes on with the registers that hold their slots on every pass as the test leaves them,
  // those newer than their slots marked so.
  const char* WriteLoopExit(std::int32_t head, std::uint32_t kept, const RegisterCache& atExit, bool alone = false);
  // At a Break out of the loop whose head is `head`, the innermost open one: every register
  // bound as at that head that the loop reads as bound (which every pass finds there) goes back
  // to its slot whatever its mark, since an earlier pass may have left a newer value in it; the
  // others go as at any jump (the way back then keeps no newer value in them), and the cache is
  // let go. The loops around this one go on after it and take the slots to be up to date.
  // Another head: the cache is written back and let go as usual.
  const char* LeaveLoopByBreak(std::int32_t head);
  // The jump back to the head after ReturnToLoopHead, which wrote back what the head needs:
  // the bindings end with it without reading a slot (the loop's exit says which go on).
  const char* EmitJumpBackToHead(std::uint32_t* offset);
  // The innermost loop head is closed.
  void EndLoopHead();
  // Where a loop's back jump has been written and before its way out: the loop's entry comes
  // here, loads the constants its code reads from hoisted-constant registers and jumps to
  // the head (with none, the entry goes straight to the head).
  const char* EmitLoopPreheader(std::int32_t head);
  // Code written since may have changed any register: a call, a native routine, object code.
  void NoteRegistersClobbered() { ++clobbers_; }
  // Where a way leaves the code for a branch compiled further on (an If's test for its Else):
  // the innermost loop head then, and what had been written since it.
  struct WayMark {
    std::size_t heads = 0;
    std::uint32_t head = 0;  // the innermost head's position
    std::uint64_t stores = 0;
    std::uint64_t clobbers = 0;
    std::uint32_t touched = 0;
  };
  WayMark MarkWay() const;
  // Where the way `mark` left goes on (an Else or ElseIf branch): a register the innermost
  // loop's entry loads for another branch (a preload), which nothing on this way wrote since
  // the head (no store, no call, no write of it), holds that slot here too. The cache binds
  // it, up to date, where it binds nothing else in that register or slot, so the branch reads
  // it instead of loading the slot again.
  void AddHeldPreloads(const WayMark& mark);

  // ---- what a call of a naked function leaves in the cache registers
  // Bit i: a call of the function may change the register of cache entry i (CacheRegister(i)).
  // A function whose code could not be read through (object code, a jump or call through a
  // register, a call of a function not known here) may change any.
  static constexpr std::uint32_t kAnyCacheRegister = (1u << kCacheEntries) - 1;
  // At the end of naked function `name`, whose code is [start, end) of this image: what a call
  // of it may change, read from its instructions and from what the functions it calls may
  // change (a call of itself adds nothing).
  void RecordCallEffects(const wchar_t* name, std::uint32_t start, std::uint32_t end);
  // What a call of `name` may change: recorded here or in the parent image, else any register.
  std::uint32_t CallEffectsOf(const wchar_t* name) const;
  // A call of naked function `name` after its arguments are pushed: like EmitCall, but the
  // registers a call of it leaves alone stay bound to their slots (every changed one was
  // written back first). A function whose frame slots may be reached through an address
  // (a slot's address taken, an array or structure local) lets the whole cache go, as EmitCall.
  const char* EmitCallKeepingRegisters(const wchar_t* name);
  // Before the arguments of a call of `name` are pushed: the dirty registers the call may
  // change are written back. The others stay dirty across a call EmitCallKeepingRegisters
  // writes, unless a Try has begun in the function (its Catch reads the slots) or the call lets
  // the whole cache go: then every dirty register is written back, as WriteBackRegisters.
  // Inside a loop that reads at least kSavedBlockBreakEven registers of 1 to 7 the call may
  // change, registers 1 up to the highest bound one are pushed here instead, kept bound and
  // dirty as they are, and popped by RestoreSavedBlock after the call.
  const char* WriteBackBeforeCall(const wchar_t* name);
  // The locals at these frame slots are not read again: a register newer than one of them
  // needs no store (the binding stays, up to date as far as anything reads), and the next
  // WriteBackBeforeCall saves none of them in its block.
  void ForgetSlotValues(const std::vector<std::int32_t>& displacements);
  // After a call and the pop of the saved temporaries: the block WriteBackBeforeCall pushed.
  const char* RestoreSavedBlock();
  bool HasSavedBlock() const { return savedBlock_ != 0; }
  static constexpr std::int32_t kSavedBlockBreakEven = 3;
  // A Try began in the function: a fault may land in its Catch, which reads locals from memory.
  void NoteHandlerInFunction() { handlerInFunction_ = true; }
  bool HandlerInFunction() const { return handlerInFunction_; }

  // ---- branch joins that keep the cached registers
  // At the end of a branch: true when every register bound in `atTest` (the cache at the
  // branch's test) is still bound to the same slot; the registers bound since are written back
  // and let go, so the cache then binds what `atTest` does, with the branch's dirty marks.
  // False (and nothing changed) otherwise.
  // A register bound since that still holds its innermost loop head's preload is kept as well
  // (every way here finds it holding its slot), and so is one that `alsoKeep` binds alike
  // (the other branch's cache at a join, whose way holds it too), written back when newer.
  bool KeepBindingsOf(const RegisterCache& atTest, const RegisterCache* alsoKeep = nullptr);
  // The join after the right operand of && or ||, whose branch wrote back every binding: the
  // right operand's changes are written back, and the bindings it left as they were at the
  // branch are kept (as KeepBindingsOf keeps them); when it rebound one of them, everything
  // is written back and let go. Nothing emitted before the join is rewritten after it.
  const char* JoinShortCircuit(const RegisterCache& atBranch);
  // Adds to `into` the bindings of `from` that are up to date with their slots, in entries
  // `into` leaves free, for slots it binds nowhere (a way on which `from` holds as well).
  static void AddBindings(RegisterCache& into, const RegisterCache& from);
  void AddBindingsOf(const RegisterCache& from) { AddBindings(cache_, from); }
  // A jump that leaves the cache as it is (the target knows the cache this path brings).
  const char* EmitJumpKeepingRegisters(std::uint32_t* offset);
  // Writes back the registers `branch` marks dirty, as that branch left them.
  const char* WriteBackBranch(const RegisterCache& branch);
  // At the end of a branch that left other bindings than `atTest`: writes every register back,
  // lets it go and loads each slot `atTest` binds into its register again, so that the cache
  // binds what `atTest` does with registers equal to their slots. False (and nothing written)
  // when an operand holds a register bound in `atTest`.
  bool RebindAsAt(const RegisterCache& atTest, const char** failure);

  // ---- operands recorded for linking and loading
  const char* WriteSymbolReference(const wchar_t* text);
  const char* WriteRelocatedDword(std::uint32_t classIndex);
  const char* WriteNativeFunctionReference(const wchar_t* name);
  const char* WriteNakedSymbolReference(const wchar_t* name);
  void AddGlobalDataReference(const wchar_t* name, std::uint32_t offset);
  void AddConstDataReference(const wchar_t* name, std::uint32_t offset);
  void AddSharedDataReference(const wchar_t* name, std::uint32_t offset);
  void AddSymbolReference(const wchar_t* name, std::uint32_t offset);
  void AddFunctionReference(const wchar_t* name, std::uint32_t offset);
  // Registers a class name; its number.
  std::uint32_t AddClassName(const wchar_t* name);

  // Where the condition of the statement being compiled starts (-1: none).
  std::int32_t ConditionMark = -1;

  // Does nothing; the last slot of the image compiler.
  virtual void Reserved() {}

 private:
  // A dirty entry's store, out of line: outside naked code no entry is dirty, and the loops over
  // the cache unroll FlushRegister's test, not the writing of the instruction.
  [[gnu::noinline]] const char* WriteBackEntry(std::int32_t i);
  // At a statement's end: an element store's spent value and index copies read at their source.
  void FoldSpentStoreOperands();
  // Whether `spent` holds a call's result taken by "move spent, acc" among the records since the
  // last join (a position code may jump to), with neither register written since.
  bool SpentIsTheResult(std::uint32_t spent);
  // A pointer sum "move x, s; move y, s'; [sll ...;] add x, y" whose add is record `newest`
  // (0 the last), ending at `end`: the base register and the scaled index it adds
  // (element_addressing.cpp).
  struct ElementAddress {
    std::uint32_t start = 0;  // where the sum's first instruction starts
    std::uint32_t base = 0, index = 0, shift = 0;
    std::uint32_t first = 0, second = 0;  // the sum's two temporaries
    // The index worked out in its own temporary (no copy of it in the sum): it keeps its value
    // through the sum, written before it.
    bool madeIndex = false;
    // Loads of frame slots inside the sum (a cached local loaded again), which stay, oldest first.
    std::int32_t keptCount = 0;
    LastInstruction kept[2];
  };
  // Writes the instructions that stood between a sum and its access again (element_addressing.cpp).
  const char* EmitBetween(const void* instructions, std::int32_t count);
  // Writes the kept loads of `element` again after a cut to its start.
  const char* EmitKeptLoads(const ElementAddress& element, const std::uint8_t (*bytes)[8]);
  bool MatchElementAddress(std::int32_t newest, std::uint32_t end, std::uint32_t sum, ElementAddress& out);
  // "sum; load x, [x]" as "load x, [base + index << shift]": `folded` says whether it was made
  // (nothing is changed otherwise); the message of a full buffer.
  const char* FoldElementLoad(std::uint32_t width, std::uint32_t reg, std::uint32_t address, bool& folded);
  // At a statement's end: "sum; [load v;] store [x], v" as "[load v;] store [base + index << shift], v".
  void FoldElementStore();
  // At the code's end "f t, c; x; [y;] op t, z; move c, t", f a copy or an operation of c with
  // an immediate, x and y register forms that touch neither c nor t, z not c (`r := r * 10 + x %
  // 10`): the same made on c ("f c, c; x; [y;] op c, z"), true; false and nothing changed
  // otherwise.
  bool FoldAccumulation(std::uint32_t c, std::uint32_t t);
  // At the code's end "w t, ...; r1; ...; rn; move c, t", every one a register form, w writing t
  // without reading it, none of them writing c and none after w reading c unless w is "move t,
  // c" and t still holds c there (`h := h * h % m`): the run with t renamed c, the move gone,
  // true; false and nothing changed otherwise.
  bool RenameRunInto(std::uint32_t c, std::uint32_t t);
  // "move in, s; pop ...; op out, in" at the code's end, the pop touching neither s nor in:
  // "pop ...; op out, s" (see EmitOperationOnSpentSource); false and nothing changed otherwise.
  bool FoldCopyAcrossPop(std::uint8_t opcode, std::uint32_t out, std::uint32_t in);
  // At the code's end "move u, c; op u, z" (u a temporary): the operation is made on c instead
  // ("op c, z"), true; false and nothing changed for other code.
  bool OperateOnCopiedSource(std::uint32_t c, std::uint32_t u);
  // Before a test of v against zero (or one): a signed remainder of v by a power of two that
  // ends the code becomes the mask alone (the remainder is zero exactly when the masked bits
  // are), or the mask with the sign bit (it is one exactly when those bits give one).
  void FoldRemainderTested(std::uint32_t v, bool againstOne);
  // Appends one encoded instruction (or raw bytes) to the code buffer: in place while the
  // storage has room (its capacity stays within the code's limit), else through the growing
  // path.
  const char* Append(const std::uint8_t* bytes, std::uint32_t n) {
    std::uint32_t& length = CodeLengthField();
    if (static_cast<std::uint32_t>(CodeBytes().GetLength()) == length && CodeBytes().AppendInRoom(bytes, n)) {
      length += n;
      return nullptr;
    }
    return AppendGrowing(bytes, n);
  }
  // Kept out of line and cold (the buffer grows a few times a module), so that the in-place
  // step needs no frame and the rest is a tail call laid out apart.
  LINDREL_COLD const char* AppendGrowing(const std::uint8_t* bytes, std::uint32_t n);
  LINDREL_COLD const char* AppendByteGrowing(std::uint8_t byte);
  LINDREL_COLD bool TryWriteOpcodeAndBytesGrowing(std::uint8_t opcode, const void* operands, std::uint32_t count);
  // Copies up to 15 operand bytes with at most two overlapping loads and stores of one width.
  static void CopyOperandBytes(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    if (count >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + count - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + count - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + count - 4, &tail, 4);
    } else if (count >= 2) {
      std::uint16_t head, tail;
      std::memcpy(&head, from, 2);
      std::memcpy(&tail, from + count - 2, 2);
      std::memcpy(to, &head, 2);
      std::memcpy(to + count - 2, &tail, 2);
    } else if (count == 1) {
      to[0] = from[0];
    }
  }
  const char* Append(const BVSMovena2::EncodedInstruction& instruction);
  // Starts an instruction: the record takes its offset and opcode (-1 for none).
  void Begin(std::int32_t opcode) {
    for (int k = kEarlierInstructions - 1; k > 0; --k) before_[k] = before_[k - 1];
    before_[0] = last_;
    last_.offset = static_cast<std::int32_t>(GetCodeLength());
    last_.opcode = opcode;
    last_.joins = joins_;
  }
  // Whether the last instruction, `length` bytes long, is still the end of the code (bytes
  // written without WriteOpcode after it stop the rewrites).
  bool EndsAtCode(std::uint32_t length) const {
    return last_.offset >= 0 && std::uint64_t(last_.offset) + length == GetCodeLength();
  }
  // Cuts the code back to `offset` (the storage stays), the start of the last instruction or
  // of one of the ten before it: their records go and those of the instructions before return.
  void CutTo(std::int32_t offset) {
    if (!callTargets_.empty()) callTargets_.erase(callTargets_.lower_bound(static_cast<std::uint32_t>(offset)), callTargets_.end());
    CodeBytes().Grow(static_cast<std::uint32_t>(offset), CodeBytes().GetBase());
    CodeLengthField() = static_cast<std::uint32_t>(offset);
    for (int k = 0; k <= kEarlierInstructions && last_.offset >= offset; ++k) {
      last_ = before_[0];
      for (int j = 0; j + 1 < kEarlierInstructions; ++j) before_[j] = before_[j + 1];
      before_[kEarlierInstructions - 1] = LastInstruction{};
    }
    if (last_.offset >= offset) last_ = LastInstruction{};
    if (pushCacheAt_ >= offset) pushCacheAt_ = -1;
  }
  const char* EmitRegisterPair(std::uint8_t opcode, std::uint32_t out, std::uint32_t in);
  const char* EmitShift(std::uint8_t opcode, std::uint32_t out, std::uint32_t in, std::int32_t count);
  const char* EmitRange(std::uint8_t opcode, std::uint32_t first, std::int32_t count);
  const char* EmitRegisterOnly(std::uint8_t opcode, std::uint32_t reg, std::uint32_t limit, bool recordOutput);
  const char* EmitImmediateForm(std::uint8_t opcode, std::uint32_t out, std::uint32_t in, std::int32_t immediate);
  const char* EmitDisplacementForm(std::uint8_t opcode, std::int32_t reg, std::int32_t displacement,
                                   std::uint32_t* offset);
  const char* EmitTaggedAddress(std::uint32_t out, std::uint64_t value, std::uint32_t* offset);
  const char* EmitNamedAddress(std::uint32_t out, NamedList list, const wchar_t* name, std::uint32_t* offset);
  const char* WriteFrameAccess(bool store, bool hasIndex, std::uint32_t width, std::uint32_t reg,
                               std::int32_t displacement, std::uint32_t index, std::uint32_t shift);
  // Before an element load of t indexed by t: a copy of c into t one instruction back goes, and
  // `index` becomes c (see register_cache.cpp).
  void IndexBySourceAcross(std::uint32_t& index);
  void AddNamedReference(NamedList list, const wchar_t* name, std::uint32_t offset);
  // Writes a 32-bit value and lists its offset.
  const char* WriteListedDword(std::uint32_t value, OffsetList list);

  BVSExecutionImageCompiler* parent_ = nullptr;
  BVSExecutionImage* classImage_ = nullptr;
  LastInstruction last_;
  // The instructions before the last, newest first: one more than the longest rewrite reads,
  // so that a rewrite that cut its last instruction still finds the ones it reads.
  static constexpr int kEarlierInstructions = 10;
  LastInstruction before_[kEarlierInstructions];
  RegisterCache cache_{};
  // The cache as it stood at the last push written (a tail call reads which argument registers
  // held their slot's value there) and where that push starts (-1: none since).
  RegisterCache pushCache_{};
  std::int32_t pushCacheAt_ = -1;
  mutable std::uint32_t keptPosition_ = 0;  // the last position GetCodeSize handed out
  mutable std::uint64_t joins_ = 0;         // JoinCount
  // An open loop head: the bindings it started with, and which of them the loop's code read.
  struct LoopHead {
    RegisterCache binding{};
    std::uint32_t relied = 0;       // bit i: register i was read as bound at the head
    std::uint32_t compromised = 0;  // bit i: the loop took register i's slot to be up to date
    std::uint32_t entryJump = 0;    // the operand of the jump that enters the loop
    std::uint32_t position = 0;     // the head
    std::uint32_t constants = 0;    // bit k: the loop reads hoisted constant k
    std::uint64_t clobbersAtHead = 0;
    std::uint64_t storesAtHead = 0;
    std::uint32_t touched = 0;    // bit i: register i was written since the head
    std::uint32_t preloaded = 0;  // bit i: the entry loads register i's binding before the head
    // Bit i: a preload nothing wrote over since, so register i has held its binding's slot on
    // every way from the head here (the code before the preload wrote neither it nor memory).
    std::uint32_t held = 0;
    // Registers newer than their slots where the loop began (bit i; their slots in
    // entryBinding): the entry writes back only those the last way back found it must
    // (entryStores), the exit the others.
    std::uint32_t entryDirty = 0;
    std::uint32_t entryStores = 0;
    RegisterCache entryBinding{};
  };
  std::uint64_t stores_ = 0;  // store instructions written so far
  // A register written (bound, loaded, moved into) since the open heads began.
  void NoteRegisterTouched(std::int32_t i) {
    for (LoopHead& head : loopHeads_) {
      head.touched |= 1u << i;
      head.held &= ~(1u << i);
    }
  }
  // Register i is bound as the innermost head's preload bound it and nothing wrote it since:
  // a way that left the code before the preload finds it holding that slot too.
  bool HeldSinceHead(std::int32_t i) const;
  // A load of a frame slot into register i (free, or bound at the head to a slot the loop has
  // not read) at the first use in a loop's pass: when
  // nothing since the head wrote memory or any register i, the loop's entry loads it instead
  // and the head binds it (true; the load is not written).
  bool PreloadAtHead(std::int32_t i);
  // The innermost open loop that relies on entry i's binding (read it as bound at its head):
  // the first loop that reads the value again. -1 when none does.
  std::int32_t ReliedDepth(std::int32_t i) const;
  // The unreferenced entry a miss takes when none is free, or -1 when operands hold them all.
  std::int32_t EntryToEvict() const;
  // A free entry (1 or later) for a miss on the slot, or -1 when none is free.
  std::int32_t FreeEntryFor(std::int32_t displacement, std::uint32_t width) const;
  // Constants that loops read from registers of their own (kFirstHoistedRegister + k), loaded
  // before the loop's head: each keeps its value while any loop is open.
  static constexpr std::uint32_t kFirstHoistedRegister = 200;
  static constexpr std::int32_t kHoistedConstants = 16;
  struct HoistedConstant {
    std::uint64_t bits = 0;
    bool used = false;
  };
  std::array<HoistedConstant, kHoistedConstants> hoisted_{};
  std::uint64_t clobbers_ = 0;  // instructions written so far that may change any register
  // The register that holds `bits` for the innermost loop, taken on for it; -1 when none can
  // (no loop, a call since its head, every register taken).
  std::int32_t HoistedConstantRegister(std::uint64_t bits);
  // The innermost loop's constants written again into their registers.
  const char* ReloadHoistedConstants(const LoopHead& head);
  std::vector<LoopHead> loopHeads_;
  // The function's array and structure locals, as frame byte ranges (NoteFrameAggregate).
  std::vector<std::pair<std::int32_t, std::int32_t>> frameAggregates_;
  // The code has put the address of a frame slot outside them into a register.
  bool frameSlotAddressTaken_ = false;
  bool frameMayBeReached_ = true;  // until the body's read-ahead tells otherwise
  // The callee of each near call written by EmitCall, by the call's offset (a cut drops those
  // past it), and what a call of each naked function recorded so far may change.
  std::map<std::uint32_t, std::wstring> callTargets_;
  std::map<std::wstring, std::uint32_t> callEffects_;
  // The registers a call of some function recorded here may change: a miss prefers others.
  std::uint32_t recordedEffects_ = 0;
  bool handlerInFunction_ = false;
  // Registers 1 to savedBlock_ pushed for the call being written (0: none).
  std::int32_t savedBlock_ = 0;
  // Cache entries whose locals ForgetSlotValues was told are not read again, for the call
  // being written: its saved block leaves them out (WriteBackBeforeCall clears it).
  std::uint32_t notReadAgain_ = 0;
  // The block of registers from 1 worth pushing around a call that may change `changed`, or 0.
  std::int32_t SavedBlockFor(std::uint32_t changed) const;
  // What a call of `name` may change when the cache can stay bound across it, else kAnyCacheRegister.
  std::uint32_t KeptAcrossCall(const wchar_t* name) const;
  // An instruction reading `in` as a value: the frame base read so may become a slot's
  // address (immediate: what the instruction adds to it).
  void NoteFrameBaseRead(std::uint32_t out, std::uint32_t in, bool hasImmediate, std::int32_t immediate);
  // A read of cached register i: the open heads that bound it to the same slot rely on it.
  void NoteLoopReliance(std::int32_t i);
  // Cached register i's slot is taken to be up to date (its value is not written, or the
  // binding ends): the open heads that bound it must write it back at their loop's end.
  void NoteLoopMemoryUse(std::int32_t i);
  // The same for a binding `e` of entry i that the cache no longer holds.
  void NoteLoopMemoryUse(std::int32_t i, const RegisterCacheEntry& e);
};
