// The register form of finished code: the words of a function body translated once into
// operations on frame slots (locals and the operand stack's places alike, addressed from the
// frame base), with the stack's traffic, the stack top and the frame end worked out at
// translation. It runs next to the words, which stay the contract: every word it cannot
// prove safe and exact becomes an exit to the words at that place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/vm/l_code_buffer.h"

namespace Sorvath {

class LClass;

// The operations; the binary ones come in four forms, each over every fused operation.
enum RegisterOpcode : uint16_t {
  regExit = 0,   // back to the words at `word`, with the stack top and frame end written
  regNop,        // nothing: a block with no operation of its own
  regEnter,      // EnterFunction of `imm` locals: the frame is made here
  regMove,       // f[dst] = f[a]
  regMoveImm,    // f[dst] = imm
  regZero,       // f[dst .. dst + imm) = 0
  regLoadKind,   // f[dst] = Load[kind] of f[a]
  regStoreKind,  // f[dst] = Storage[kind] of f[a]
  regArgBase,    // ap = fp + imm
  regArgument,   // f[dst] = the argument at ap + imm when below fp + b, else 0
  regTest,       // f[a] != 0 takes edge 1
  regElemLoad,   // f[dst] = address, f[dst + 1] = Load[kind] of element f[a] of the array at b
  regElemStore,  // f[dst] = address; Store[kind] of f[c] at element f[a] of the array at b
  regResult,     // f[dst] = the value register's plain value
  regCall,       // a known script function, entered in its own register form; d2: the slot + 1
                 // of a global pointer argument's pair (regGlobalPointer), which only a frame
                 // entry that counts it (c2) takes uncounted; nextBase: bit k set where a pair
                 // at the place k + 1 below the call's top (kPlainPairPlaces at most) is dropped
                 // by the words behind plainly, given back after a native's call
  // LoadResult of f[a] as kind, LeaveFunction, Return; see kReturnKeepsResult and
  // kReturnObjectResult. d2: the top's slot + 1 when f[a] is a local whose value the words find
  // there, written only on leaving.
  regReturn,
  // A global's read or write through the pointer object the code holds (imm), at offset imm2:
  // f[dst + 2] = Load[kind], or Store[kind] of f[c]; the pair the words push below the value
  // (the object and its second word) is left to the translation, which knows it.
  regHeldLoad,
  regHeldStore,
  regIntToDouble,  // f[dst] = the double of the long f[a]
  regLongDiv,      // f[dst] = f[a] / f[b] of longs, left to the words for a divisor of 0;
                   // c = 1: by the constant imm, neither 0 nor -1
  regLongMod,      // f[dst] = f[a] % f[b] of longs, the same
  // An element of the array the pointer f[b] points at (a local's, borrowed, its pair unlinked):
  // f[dst] = the address of element f[a] at offset imm, then f[dst + 1] = Load[kind], or
  // Store[kind] of f[c]. d2: as regCall's, a global pointer argument's pair waiting above it.
  regPointerElemLoad,
  regPointerElemStore,
  // An object argument taken into its local at a frame's entry, as PushArgument, AddRef,
  // StoreLocal and LinkLocalObject take it: the object f[a] counted, f[dst] = f[a], and the
  // local linked into the hold chain through f[imm]. Only where nothing the form runs after it
  // in the frame pops below the local.
  regArgumentLink,
  // A member (or an element at a constant offset) through the object or pointer in local a, at
  // offset imm: f[dst] = Load[kind], or Store[kind] of f[c]; anything but a plain pointer's or a
  // script object's data in its window is left to the word.
  regMemberLoad,
  regMemberStore,
  // A global pointer read as the base of an element's access: f[dst] = element imm2 of the
  // namespace imm. A plain pointer the context keeps (LGlobalBaseCache) is taken uncounted with
  // f[dst + 1] = 0, as a local's base; the first base of an access (c = 1) may renew what is
  // kept. Anything else is read as GetElement and LinkTopObject read it: counted, f[dst + 1] =
  // the hold chain, which then starts at f[dst]; the access (c2 = 1) unlinks and releases it
  // once it is done.
  // kind = kGlobalObjectRead: any global object read so, always counted and linked.
  regGlobalPointer,
  // A pop (a FreeStack) of imm slots where an object local may be linked at or above the new
  // top: a block of its own, which goes on as it is while nothing is linked at or above its
  // floor (nothing the words' pop would release), as a run entering there would; else it pops
  // as the words do, releasing what it drops, and goes on while nothing is linked there after.
  // c = kCheckedPopOfAJump: the pop of a Jump (`continue` out of a body with object locals),
  // whose edge is the jump's; where it cannot let go of what it drops in place, the words make
  // the jump, pop and all. b: the slot + 1 of a pair right below what it pops that the words
  // behind drop plainly, given back after the pop as a call's receiver pair is; 0 for none.
  // b2: bit k set where a pair at the place k + 1 below the new top (kPlainPairPlaces at most)
  // is dropped by those words plainly too (an earlier call's receiver below its result), given
  // back so when it is linked there.
  // c = kCheckedPopOfAStore: the pop of a StoreLocal of a plain value (`double rate = (double)
  // (Double) rates[code];`, the pairs of the element's read below it), the value moved from
  // f[a] into the local dst first.
  regCheckedPop,
  // A word run in place as the words run it (b2: its opcode; its op1 in b, op2 in c, op3 in
  // kind, imm32 in a, imm64 in imm): NewObject, CloneObject, CastObject, ObjectToInteger,
  // ObjectToDouble, GetElement, GetElementAs, SetElement, SetElementAs, BinaryOperator (by the
  // operator table), AddRef, Release, LinkTopObject, LinkLocalObject or ExchangeLocal, and the
  // d2 - 1 words behind it run so too (m_vecWordsInPlace from imm2 holds all d2). The last of
  // its block: the run goes on at edge 0 only while the stack, the code and the hold chain are
  // as that block's entry asks, else the words go on after the word where it stopped.
  regWordInPlace,
  // An object local's assignment, as LoadLocal, AddRef, LinkTopObject and ExchangeLocal do it:
  // f[a] counted into the object local dst, the local's old object released, the stack left as
  // the exchange leaves it (d2: its top, b2: its frame end, imm2: the word after it), where
  // nothing the words' pops would release is linked at or above d2 (else the words do it). A
  // release that may be the last is made with that stack, and the run goes on at edge 0 only
  // where that block's entry asks, as after a word run in place. c = 1: f[a] is a linked local
  // that the pop right behind drops, so its reference moves (f[a] = 0) instead. c = 2: the
  // value is the pair on top of the stack (at hereDepth - 2), whose link is the last and whose
  // reference moves into the local as the words' exchange and pop hand it over. c = 3: f[a] is
  // the counted object on top that LinkTopObject, the cast words (CastTo) and the exchange hand
  // over, its reference moving where it is its own cast.
  regObjectToLocal,
  // The same of an element, as GetElement (popping c), LinkTopObject and ExchangeLocal do it:
  // element f[b] of the object f[a] (GetElementAt, counted). A null object raises in the words.
  // With a cast (CastTo), CastObject, Release and Move between the link and the exchange.
  regElementToLocal,
  // SetElement of element f[b] of the object f[a] to the object f[c] (counted), the element's
  // old object released, then the word's pop of imm places to the top d2 (b2: its frame end):
  // where the release may be the last or the pop releases what is linked, that is done as the
  // word does it and the run goes on at edge 0 only where that block's entry asks.
  regElementStore,
  regBinary = 32,                        // f[dst] = f[a] op f[b]
  regBinaryImm = regBinary + 32,         // f[dst] = f[a] op imm
  regBranch = regBinaryImm + 32,         // f[a] op f[b] != 0 takes edge 1
  regBranchImm = regBranch + 32,         // f[a] op imm != 0 takes edge 1
  // f[dst] = f[a] + imm, then f[dst] op (c ? f[b] : imm2) != 0 takes edge 1: a counted loop's
  // step and the test at its head, which the step's block jumps to.
  regStepBranch = regBranchImm + 32,
  // An element of a frame array read, an operator of it, and the result stored back in the same
  // element: the element's load's fields, the operator's result in c and its other operand in
  // b2 (a slot) or imm2, the store's address place in d2; the operand after the element, the
  // immediate after it, or the operand before it.
  regElemUpdate = regStepBranch + 32,
  regElemUpdateImm = regElemUpdate + 32,
  regElemUpdateBefore = regElemUpdateImm + 32,
  // f[dst] = f[a] * f[b], then f[c] = f[dst] + imm: x * k + c, doubles or longs.
  regDoubleMulAdd = regElemUpdateBefore + 32,
  regLongMulAdd,
  // A counted loop's step with `s += x` before it that loops on itself (the sum and the counter
  // apart, x the counter, a constant or a slot neither writes): run with both in registers.
  regStepSum = regElemUpdateBefore + 64,
  // A global's read through the pointer object the code holds (regHeldLoad's fields: imm, imm2,
  // kind, dst), then the operator the next operation does: f[c] = f[a] op (preImmediate ?
  // preImm : f[b]), the value read written to f[dst + 2] first.
  regHeldBinary = regStepSum + 32,
  // A global Array's or Map's element read in one: element imm2 of the namespace imm (an array
  // namespace) read under its lock, then its element at the key, f[dst] = that element
  // (counted); the container is borrowed while the lock keeps the global from being stored into.
  // The key: kind 0, the index (c2 ? f[a] : 0) + preImm; kind 1, the String in local a. The b
  // places from dst - b (the container's and the key's, which the words would leave below the
  // result) are written 0. Anything else (null, another class, another key) goes the words' way
  // from the global's push.
  regGlobalElement = regHeldBinary + 32,
  // f[dst] = the word of element (kind 1: imm, else f[b]) of the object f[a], an object local's,
  // uncounted, for the identity test behind it; any other object than a plain container's, null
  // included, is left to the GetElement word, with the local's pair written at c and the key on
  // top (hereDepth - 1) as the words push them. c2 = 1: element imm2 of that element, the two
  // read in one plain step, or else left to the first GetElement word the same way.
  regElementPeek,
  // regMove and regMoveImm whose edge goes to the next operation in order and stands for no jump
  // word: most moves, which then go on without reading their edge.
  regMoveInOrder,
  regMoveImmInOrder,
  // f[dst] = f[a] converted as the words' DoubleToInt (c = kConvertDoubleToLong), DoubleToUInt
  // (kConvertDoubleToULong) or UIntToDouble (kConvertULongToDouble) convert it.
  regConvert,
  regOpcodeCount,
};

// regCall's c: the global argument's pair (d2) is dropped right behind the call by words that
// run no code: a native's call takes back the pair's count and link once it has returned.
inline constexpr int32_t kCallPairDroppedPlainly = 16;
// regCall's c: the receiver's counted pair (its slot + 1 in b) lies right below the arguments and
// is dropped behind the call by words that run no code and read nothing of it: a native's call
// takes back its count and link once it has returned, where another holder keeps the object.
inline constexpr int32_t kCallReceiverPairDroppedPlainly = 32;

// In regWordInPlace's words: a BinaryOperator whose operator function is called (none that
// the words run in line), which the run calls without looking for one of those first.
inline constexpr uint8_t kWordOperatorCall = 255;

// regGlobalPointer's kind: an object read counted and linked, never taken from the context's
// kept pointers.
inline constexpr uint8_t kGlobalObjectRead = 1;

// regConvert's c.
inline constexpr int32_t kConvertDoubleToLong = 0, kConvertDoubleToULong = 1, kConvertULongToDouble = 2;

// regCheckedPop's c: the pop is a Jump's.
inline constexpr int32_t kCheckedPopOfAJump = 1;
// regCheckedPop's c: the pop is a StoreLocal's of a plain value, f[dst] = f[a] made first.
inline constexpr int32_t kCheckedPopOfAStore = 2;
// regCheckedPop's b2: the places below the new top it has a bit for.
inline constexpr int32_t kPlainPairPlaces = 31;

// regReturn's c: LeaveFunction and Return alone (a function without a value, whose frame may
// be popped first), the value register left as it is.
inline constexpr int32_t kReturnKeepsResult = 1;
// regReturn's c: LoadResult of an object (kind past the plain kinds), counted into the value
// register as the words count it.
inline constexpr int32_t kReturnObjectResult = 2;

struct RegisterOp {
  uint16_t code = regNop;
  uint8_t kind = 0;   // type kind; the operation's of the binary forms is in the code
  uint8_t align = 0;  // element words: the alignment asked
  uint8_t jumps0 = 0, jumps1 = 0;  // jump words each edge stands for (the jump budget)
  uint8_t size = 0;                // element words: the bytes the access needs
  // Bit n: edge n goes back (the break flag is looked at); bit n + 2: edge n goes forward to
  // the next operation in order and stands for no jump word, so that a run reaches it without
  // reading the edge or counting; bit n + 4: edge
  // n goes back to the operation itself (a loop of one operation).
  uint8_t back = 0;
  uint32_t next0 = 0, next1 = 0;   // the edges: operation indexes
  const RegisterOp *to0 = nullptr, *to1 = nullptr;  // the same as addresses
  int32_t dst = 0, a = 0, b = 0, c = 0;
  uint32_t word = 0;  // the word it was translated from: exits and yields go on there
  // The stack top and the frame end, from the frame base, where the operation may be entered,
  // left or yield at (the first of a block, the exits, the operations that may exit).
  int32_t depth = 0, frameEnd = 0;
  // Where an operation that may stop leaves the rest to the words: its own word and stack,
  // which differ from the block's start when it is a block's first.
  uint32_t hereWord = 0;
  int32_t hereDepth = 0, hereFrameEnd = 0;
  // At a block's first operation: the lowest stack top, from the frame base, that running on
  // from it can reach in this frame (object pairs at or above it would be released by words).
  int32_t floor = 0;
  int64_t imm = 0;
  int64_t imm2 = 0;
  int32_t b2 = 0, d2 = 0;
  // An element update whose index is scaled first: f[scaleTo] = f[scaleFrom] * scale, then
  // f[scaleCopy] = f[scaleTo] (the product and its move, as the words do them); none when
  // scaleFrom is negative.
  int32_t scaleFrom = -1, scaleTo = 0, scaleCopy = 0;
  int64_t scale = 0;
  // A heap element's access whose base moves come first (b2) may do a second element's base
  // moves and product after them, before its own check, as the words do them before its
  // address: f[nextBase] = f[nextBaseFrom - 1], f[nextBase + 1] = 0 (none when nextBaseFrom is
  // 0), then f[nextScaleTo] = f[nextScaleFrom] * nextScale (none when nextScaleFrom is negative).
  int32_t nextBaseFrom = 0, nextBase = 0;
  int32_t nextScaleFrom = -1, nextScaleTo = 0;
  int64_t nextScale = 0;
  // Or the moves of its index or its value after its base's (b2), up to two, in their order:
  // f[thenTo[n]] = thenFrom[n] < 0 ? thenImm[n] : f[thenFrom[n]]; none where thenTo is negative.
  int32_t thenTo[2] = {-1, -1}, thenFrom[2] = {-1, -1};
  int64_t thenImm[2] = {0, 0};
  // A heap element's access whose base a regGlobalPointer linked: 1. A frame entry that counts
  // its first argument before anything else, which no other word reads: 1.
  uint8_t c2 = 0;
  // A counted loop's step or a return that does the operation before it first: f[preDst] =
  // f[preA] op (preImmediate ? preImm : f[preB]) with the FusedOperation preOp; none when preOp
  // is 0.
  uint8_t preOp = 0, preImmediate = 0;
  int32_t preDst = 0, preA = 0, preB = 0;
  int64_t preImm = 0;
  // regElementToLocal and regObjectToLocal, which have no operation before them, keep in preImm
  // the class the object is cast to on the way (`C c = (C) a[i]`), 0 for none: an object that is
  // not its own cast is left to the words' cast. (A field of its own would make every operation
  // larger.)
  LClass *CastTo() const { return reinterpret_cast<LClass *>(preImm); }
};

// A method whose frame entry reads its receiver and links it, reads at most one other (plain)
// argument and goes on without a jump to reads of one or two of the receiver's plain members and
// a return of a member or of one or two operators over them, the argument or a constant (`return
// count;`, `return busyUntil <= t;`, `return w * h;`, `return arrived + stay <= now;`). Nothing else runs in it, so a call that finds the
// receiver's data in place gives its value without the frame, its count of the receiver and the
// return's checks.
struct GetterShape {
  // Where an operand or the returned value comes from.
  enum Source : uint8_t { kMember, kSecondMember, kArgument, kConstant, kOperator, kReceiver, kOther, kFirst };
  bool valid = false;
  uint8_t members = 0;  // 1 or 2
  uint8_t memberKind[2] = {0, 0};
  uint8_t resultKind = 0, preOp = 0;
  uint8_t left = kOther, right = kOther, returned = kOther;
  // An operator before the return's (`arrived + stay <= now`): its operands, members, the
  // argument or a constant of its own; its value is kFirst. firstOp 0 for none.
  uint8_t firstOp = 0, firstLeft = kOther, firstRight = kOther;
  int64_t firstConstant = 0;
  // The frame entry's read of the receiver and the other argument's read (-1 for none): offsets
  // from the argument base, and the bounds from the callee's frame base below which they read.
  int32_t receiverAt = 0, receiverBound = 0, argumentAt = -1, argumentBound = 0;
  int64_t offset[2] = {0, 0};
  int64_t constant = 0;
};

class LRegisterCode {
 public:
  static constexpr uint32_t kNoEntry = ~uint32_t{0};

  std::vector<RegisterOp> m_vecOps;
  // By word index: the operation a run entering there starts with, kNoEntry for none.
  std::vector<uint32_t> m_vecEntries;
  uint64_t m_nWords = 0;
  // The words regWordInPlace operations run, kept here: the form runs without the code's words.
  std::vector<LCodeBuffer::Word> m_vecWordsInPlace;
  // One past the highest slot any operation writes, from the frame base.
  int64_t m_nTop = 0;
  // By operation index, for the first operation after a call that hands back a counted pair
  // (kCallPairDroppedPlainly, kCallReceiverPairDroppedPlainly): the pair's slot + 1, which a
  // script callee's return into it gives back; 0 for none. Empty when no call does.
  std::vector<int32_t> m_vecReturnPairs;
  // By operation index, for the first operation after a call whose places below its top the
  // words behind drop plainly (regCall's nextBase): those bits, at which a script callee's return
  // into it gives back the pairs in the way of that block. Empty when no call has them.
  std::vector<int32_t> m_vecReturnPlaces;
  // The getter the function is from its frame entry at m_nGetterEnter, where valid.
  GetterShape m_getter;
  uint32_t m_nGetterEnter = 0;
};

// Translates the words of `code` (fused or not) into their register form, or gives null when no
// block of them can be translated. Words changed afterwards are not seen by the form.
std::shared_ptr<const LRegisterCode> TranslateWords(const std::vector<LCodeBuffer::Word> &words);

}  // namespace Sorvath
