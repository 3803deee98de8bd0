#include "sorvath/vm/register_code.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "sorvath/classes/builtin_class_descs.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/exact_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/word_fusion.h"

namespace Sorvath {

namespace {

// The getter a callee is, from its frame entry on; not valid for any other callee.
GetterShape GetterOf(const RegisterOp &enter) {
  GetterShape g;
  using S = GetterShape;
  if (enter.code != regEnter || enter.c != 1 || enter.jumps0 != 0 || enter.to0 == nullptr) return g;
  const RegisterOp *link = enter.to0;
  if (link->code != regArgumentLink || link->a != enter.dst || link->jumps0 != 0 || link->to0 == nullptr) return g;
  // What each slot the callee writes holds by then; a slot it has not written reads as another.
  struct Held {
    int64_t slot;
    uint8_t source;
  } held[12];
  int count = 0;
  const auto write = [&held, &count](int64_t slot, uint8_t source) {
    for (int k = 0; k < count; ++k) {
      if (held[k].slot == slot) {
        held[k].source = source;
        return;
      }
    }
    held[count++] = {slot, source};
  };
  const auto read = [&held, &count](int64_t slot) -> uint8_t {
    for (int k = 0; k < count; ++k) {
      if (held[k].slot == slot) return held[k].source;
    }
    return S::kOther;
  };
  write(enter.dst, S::kReceiver);
  write(link->dst, S::kReceiver);
  write(link->imm, S::kOther);  // the hold chain's word
  const auto operand = [](uint8_t source) {
    return source == S::kMember || source == S::kSecondMember || source == S::kArgument || source == S::kFirst;
  };
  // Then the other argument's read, moves of what is read, the members' reads and at most one
  // operator over them, in any order, up to the return.
  const RegisterOp *at = link->to0;
  for (int steps = 0; at->code != regReturn; ++steps, at = at->to0) {
    if (steps == 8 || at->jumps0 != 0 || at->to0 == nullptr) return g;
    if (at->code == regArgument && g.argumentAt < 0) {
      g.argumentAt = static_cast<int32_t>(at->imm);
      g.argumentBound = at->b;
      write(at->dst, S::kArgument);
    } else if (at->code == regMove || at->code == regMoveInOrder) {
      write(at->dst, read(at->a));
    } else if (at->code == regMemberLoad && g.members < 2 && at->b2 == 0 && at->imm >= 0 &&
               at->kind < LContext::kKinds && read(at->a) == S::kReceiver) {
      g.memberKind[g.members] = at->kind;
      g.offset[g.members] = at->imm;
      write(at->dst, g.members == 0 ? S::kMember : S::kSecondMember);
      ++g.members;
    } else if (g.firstOp == 0 && at->code > regBinary && at->code < int{regBinary} + int{fusedOperationCount} &&
               operand(read(at->a)) && operand(read(at->b))) {
      // The operators raise nothing (a long's division is an operation of its own).
      g.firstOp = static_cast<uint8_t>(at->code - regBinary);
      g.firstLeft = read(at->a);
      g.firstRight = read(at->b);
      write(at->dst, S::kFirst);
    } else if (g.firstOp == 0 && at->code > regBinaryImm && at->code < int{regBinaryImm} + int{fusedOperationCount} &&
               operand(read(at->a))) {
      g.firstOp = static_cast<uint8_t>(at->code - regBinaryImm);
      g.firstLeft = read(at->a);
      g.firstRight = S::kConstant;
      g.firstConstant = at->imm;
      write(at->dst, S::kFirst);
    } else {
      return g;
    }
  }
  if (g.members == 0) return g;
  const RegisterOp &r = *at;
  if (r.code != regReturn || r.imm != 0 || r.c != 0) return g;
  if (r.preOp != 0) {
    g.preOp = r.preOp;
    g.left = read(r.preA);
    g.right = r.preImmediate != 0 ? static_cast<uint8_t>(S::kConstant) : read(r.preB);
    g.constant = r.preImm;
    if (!operand(g.left) || !(operand(g.right) || g.right == S::kConstant)) return g;
    write(r.preDst, S::kOperator);
  }
  g.returned = read(r.a);
  if (!operand(g.returned) && g.returned != S::kOperator) return g;
  g.resultKind = r.kind;
  g.receiverAt = static_cast<int32_t>(enter.imm2);
  g.receiverBound = enter.b;
  g.valid = true;
  return g;
}

// The code of one operation in a family of register operations.
constexpr uint16_t FamilyCode(RegisterOpcode family, FusedOperation operation) {
  return static_cast<uint16_t>(static_cast<uint16_t>(family) + static_cast<uint16_t>(operation));
}

using Word = LCodeBuffer::Word;
constexpr uint32_t kNone = LRegisterCode::kNoEntry;
// Frames, counts and code past these are left to the words: the form's fields are 32-bit.
constexpr int64_t kMaxSlots = int64_t{1} << 18;
static_assert(kWordOperatorCall >= kOpcodeCount);
// Places kept pending and values remembered in one block: past these the block writes its
// places and forgets (translation stays linear in the words).
constexpr size_t kMaxPending = 1024;
constexpr size_t kMaxComputed = 64;
constexpr size_t kMaxWords = size_t{1} << 24;

int64_t FunctionWordOf(LBinaryOperatorFunction fn) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn)); }

// Kinds whose slot form is the word itself: every kind of 64 bits and the objects.
bool PlainKind(uint8_t k) { return k >= 7 && k != 9 && k < LContext::kKinds; }

bool Commutes(uint8_t o) {
  switch (o) {
    case fusedLongAdd: case fusedLongMul: case fusedLongAnd: case fusedLongOr: case fusedLongXor:
    case fusedLongEq: case fusedLongNe: case fusedDoubleAdd: case fusedDoubleMul: case fusedIntAdd: case fusedIntMul:
    case fusedUIntAdd: case fusedUIntMul:
      return true;
    default:
      return false;
  }
}

// The comparison with its operands swapped; fusedNone when there is none.
uint8_t Mirrored(uint8_t o) {
  switch (o) {
    case fusedLongLt: return fusedLongGt;
    case fusedLongGt: return fusedLongLt;
    case fusedLongLe: return fusedLongGe;
    case fusedLongGe: return fusedLongLe;
    case fusedDoubleLt: return fusedDoubleGt;
    case fusedDoubleGt: return fusedDoubleLt;
    case fusedDoubleLe: return fusedDoubleGe;
    case fusedDoubleGe: return fusedDoubleLe;
    default: return Commutes(o) ? o : static_cast<uint8_t>(fusedNone);
  }
}

// What a place of the operand stack holds while the block is translated: its value is in its
// own slot (real), or is still where it came from (a slot below it, or a constant).
struct Operand {
  bool imm = false;
  int32_t slot = 0;
  uint64_t value = 0;
};

struct Place {
  bool real = true;
  Operand op;
};

struct PendingEdge {
  uint32_t op;
  int which;
  uint32_t word;
  int32_t depth, frameEnd;
  uint8_t jumps;
};

struct BlockStart {
  uint32_t word;
  int32_t depth, frameEnd;
};

class Translator {
 public:
  explicit Translator(const std::vector<Word> &code) : m_words(code.size()), m_borrowed(code.size()) {
    for (size_t i = 0; i < code.size(); ++i) {
      m_words[i] = UnfusedWord(code[i]);
      m_borrowed[i] = code[i].opcode == opPushHeldPointer ? 1 : 0;
    }
  }

  std::shared_ptr<const LRegisterCode> Run() {
    const size_t n = m_words.size();
    if (n == 0 || n >= kMaxWords) return nullptr;
    m_target.assign(n, 0);
    for (const Word &w : m_words) {
      if (w.opcode == opLinkLocalObject && w.imm64 >= 1 && w.imm64 <= kMaxSlots) {
        const int64_t slot = w.imm64 - 1;
        m_lowestLinkedLocal = m_lowestLinkedLocal < 0 ? slot : std::min(m_lowestLinkedLocal, slot);
        m_linkedLocals.push_back(slot);
      }
    }
    std::sort(m_linkedLocals.begin(), m_linkedLocals.end());
    m_blockOp.assign(n, kNone);
    m_started.assign(n, 0);
    m_linkedInPlace.assign(n, 0);
    FindWordDepths();
    for (const Word &w : m_words) {
      if ((w.opcode == opJump || w.opcode == opJumpIfZero || w.opcode == opJumpIfNonZero) &&
          static_cast<uint64_t>(w.imm64) < n) {
        m_target[static_cast<size_t>(w.imm64)] = 1;
      }
    }
    // Frames begin at their EnterFunction words; a call's entry is one of them.
    for (size_t i = 0; i < n; ++i) {
      if (m_words[i].opcode == opEnterFunction && !m_target[i]) ProcessBlock(static_cast<uint32_t>(i), 0, 0, true);
    }
    for (int round = 0; round < 2; ++round) {
      while (!m_work.empty()) {
        const BlockStart s = m_work.back();
        m_work.pop_back();
        ProcessBlock(s.word, s.depth, s.frameEnd, false);
      }
      // Then the places the words reach behind words the form leaves to them.
      if (round == 0) SeedBehindWords();
    }
    if (m_code.m_vecOps.empty()) return nullptr;
    ResolveEdges();
    LinkReturns();
    FuseEntryArguments();
    FuseElementUpdates();
    FuseScaledIndexes();
    FusePointerElements();
    FuseMultiplyAdds();
    ThreadEdges();
    FuseConditionTests();
    ComputeFloors();
    CheckArgumentLinks();
    ExitAtWordsBeforeExits();
    FuseSteps();
    FuseStepPredecessors();
    FuseReturnOperations();
    FuseHeldReads();
    m_code.m_nWords = n;
    m_code.m_vecEntries.assign(n, kNone);
    for (size_t i = 0; i < n; ++i) m_code.m_vecEntries[i] = m_blockOp[i];
    m_code.m_nTop = m_maxTop;
    auto made = std::make_shared<LRegisterCode>(std::move(m_code));
    for (RegisterOp &op : made->m_vecOps) {
      if (op.code == regCall && (op.c & 4) != 0) op.to0 = &made->m_vecOps[op.next0];
      if (!HasEdges(op.code)) continue;
      op.to0 = &made->m_vecOps[op.next0];
      op.back = op.jumps0 != 0 && op.to0->word <= op.word ? 1 : 0;
      const auto next = static_cast<uint32_t>(&op - made->m_vecOps.data()) + 1;
      if (op.back == 0 && op.next0 == next && op.jumps0 == 0) op.back |= 4;
      if (op.back == 1 && op.to0 == &op) op.back |= 16;
      if (HasTwoEdges(op.code)) {
        op.to1 = &made->m_vecOps[op.next1];
        if (op.jumps1 != 0 && op.to1->word <= op.word) op.back |= 2;
        if ((op.back & 2) == 0 && op.next1 == next && op.jumps1 == 0) op.back |= 8;
        if ((op.back & 2) != 0 && op.to1 == &op) op.back |= 32;
      }
      if (SumKeptInRegisters(op)) op.code = static_cast<uint16_t>(op.code - regStepBranch + regStepSum);
      if ((op.back & 4) != 0 && op.code == regMove) op.code = regMoveInOrder;
      if ((op.back & 4) != 0 && op.code == regMoveImm) op.code = regMoveImmInOrder;
    }
    for (const RegisterOp &op : made->m_vecOps) {
      if (op.code != regEnter) continue;
      made->m_getter = GetterOf(op);
      made->m_nGetterEnter = static_cast<uint32_t>(&op - made->m_vecOps.data());
      break;
    }
    return made;
  }

 private:
  std::vector<RegisterOp> &Ops() { return m_code.m_vecOps; }

  // --- the operand stack of the block being translated ---
  Operand OperandAt(int32_t pos) const {
    if (pos >= m_base && pos - m_base < static_cast<int32_t>(m_sym.size())) {
      const Place &p = m_sym[static_cast<size_t>(pos - m_base)];
      if (!p.real) return p.op;
    }
    return Operand{false, pos, 0};
  }
  void PushPlace(Place p) {
    if (m_sym.size() >= kMaxPending) {
      FlushBelow(m_depth);
      m_base = m_depth;
      m_sym.clear();
    }
    m_sym.push_back(p);
    ++m_depth;
    m_maxTop = std::max<int64_t>(m_maxTop, m_depth + 2);
  }
  void PushOperand(const Operand &op) {
    if (!op.imm && op.slot == m_depth) {
      PushPlace(Place{});
    } else {
      PushPlace(Place{false, op});
    }
  }
  void PopPlaces(int32_t count) {
    m_depth -= count;
    if (m_depth < m_base) {
      m_base = m_depth;
      m_sym.clear();
    } else {
      m_sym.resize(static_cast<size_t>(m_depth - m_base));
    }
    m_frameEnd = std::min(m_frameEnd, m_depth);
    m_min = std::min(m_min, m_depth);
  }
  void MarkReal(int32_t pos) {
    if (pos >= m_base && pos < m_depth) m_sym[static_cast<size_t>(pos - m_base)] = Place{};
  }
  void Materialize(int32_t pos) {
    Place &p = m_sym[static_cast<size_t>(pos - m_base)];
    if (p.real) return;
    const Operand op = p.op;
    p = Place{};
    EmitMove(pos, op);
  }
  // A move of a constant or of a slot's word into `dst`.
  void EmitMove(int32_t dst, const Operand &from) {
    RegisterOp r;
    r.dst = dst;
    if (from.imm) {
      r.code = regMoveImm;
      r.imm = static_cast<int64_t>(from.value);
    } else {
      r.code = regMove;
      r.a = from.slot;
    }
    Emit(r);
  }
  void FlushBelow(int32_t top) {
    for (int32_t pos = m_base; pos < std::min(top, m_depth); ++pos) Materialize(pos);
  }
  // An uncounted read of the element `key` names in `object`'s word, the pair kept at `objectAt`.
  RegisterOp ElementPeek(const Place &object, const Place &key, int32_t objectAt) const {
    RegisterOp r;
    r.code = regElementPeek;
    r.a = object.op.slot;
    SetKeyOperand(r, key);
    r.c = objectAt;
    return r;
  }
  // The key of an element operation on top of the places: a constant, or the slot it is read from.
  void SetKeyOperand(RegisterOp &r, const Place &key) const {
    if (!key.real && key.op.imm) {
      r.kind = 1;
      r.imm = static_cast<int64_t>(key.op.value);
    } else {
      r.b = key.real ? m_depth - 1 : key.op.slot;
    }
  }
  // Places below `below` still reading slot s get their value before s is written.
  void Invalidate(int32_t s, int32_t below) {
    for (int32_t pos = m_base; pos < std::min(below, m_depth); ++pos) {
      const Place &p = m_sym[static_cast<size_t>(pos - m_base)];
      if (!p.real && !p.op.imm && p.op.slot == s) Materialize(pos);
    }
  }
  bool ReadsSlot(int32_t s, int32_t below) const {
    for (int32_t pos = m_base; pos < std::min(below, m_depth); ++pos) {
      const Place &p = m_sym[static_cast<size_t>(pos - m_base)];
      if (!p.real && !p.op.imm && p.op.slot == s) return true;
    }
    return false;
  }
  void MarkLast(uint32_t op, int32_t dst) {
    m_lastOp = static_cast<int32_t>(op);
    m_lastDst = dst;
  }
  // The top place, when the last operation wrote it and nothing came since.
  bool TopIsLastResult() const {
    return m_lastOp >= 0 && static_cast<size_t>(m_lastOp) + 1 == m_code.m_vecOps.size() &&
           m_lastDst == m_depth - 1 && m_depth > m_base && m_sym.back().real;
  }

  // --- values already computed in the block, by operation and operands ---
  struct Computed {
    uint16_t code;
    int32_t a, b;
    int64_t imm;
    int32_t dst;
  };
  void Forget(int32_t first, int64_t end) {
    std::erase_if(m_computed, [first, end](const Computed &c) {
      const auto in = [first, end](int64_t s) { return s >= first && s < end; };
      return in(c.dst) || in(c.a) || (c.code < regBinaryImm && in(c.b));
    });
  }
  // What an operation writes makes the values read from or kept there stale.
  void Wrote(const RegisterOp &r) {
    if (r.code >= regBinary && r.code < regBranch) {
      Forget(r.dst, int64_t{r.dst} + 1);
      return;
    }
    switch (r.code) {
      case regMove: case regMoveImm: case regLoadKind: case regStoreKind: case regArgument: case regResult:
        Forget(r.dst, int64_t{r.dst} + 1);
        return;
      case regZero:
        Forget(r.dst, r.dst + r.imm);
        return;
      case regElemLoad:
        Forget(r.dst, int64_t{r.dst} + 2);
        return;
      case regElemStore: {
        Forget(r.dst, int64_t{r.dst} + 1);
        const int64_t bytes = static_cast<uint32_t>(r.imm);
        Forget(r.b, r.b + (bytes + 7) / 8);
        return;
      }
      case regNop: case regArgBase: case regTest:
        return;
      default:
        m_computed.clear();
        return;
    }
  }

  // --- operations and edges ---
  // Operations that may stop and leave the rest to the words: they carry their own place.
  static bool MayLeave(uint16_t code) {
    return code == regElemLoad || code == regElemStore || code == regResult || code == regCall ||
           code == regReturn || code == regHeldLoad || code == regHeldStore || code == regLongDiv ||
           code == regLongMod || code == regPointerElemLoad || code == regPointerElemStore || code == regMemberLoad ||
           code == regMemberStore || code == regWordInPlace || code == regObjectToLocal || code == regElementToLocal ||
           code == regElementStore || code == regGlobalElement || code == regElementPeek;
  }
  uint32_t Emit(RegisterOp r) {
    r.hereWord = m_word;
    r.hereDepth = m_depth;
    r.hereFrameEnd = m_frameEnd;
    if (m_blockFirst == kNone) {
      // The block's first operation is where it is entered and where a jump to it yields: it
      // carries the block's start (nothing before it wrote).
      return PlaceOp(r, m_blockStart, m_startDepth, m_startFrameEnd);
    }
    return PlaceOp(r, m_word, m_depth, m_frameEnd);
  }
  uint32_t PlaceOp(RegisterOp r, uint32_t word, int32_t depth, int32_t frameEnd) {
    r.word = word;
    r.depth = depth;
    r.frameEnd = frameEnd;
    if (!MayLeave(r.code)) {
      r.hereWord = word;
      r.hereDepth = depth;
      r.hereFrameEnd = frameEnd;
    }
    const auto index = static_cast<uint32_t>(Ops().size());
    if (m_open != kNone) Ops()[m_open].next0 = index;
    Wrote(r);
    Ops().push_back(r);
    m_opBlock.push_back(m_block);
    m_entryState.push_back(m_blockFirst == kNone ? 1 : 0);
    if (m_blockFirst == kNone) m_blockFirst = index;
    const bool continues = HasEdges(r.code) && !HasTwoEdges(r.code);
    m_open = continues ? index : kNone;
    m_lastOp = -1;
    return index;
  }
  void AddEdge(uint32_t op, int which, uint32_t word, int32_t depth, int32_t frameEnd, uint8_t jumps) {
    m_edges.push_back({op, which, word, depth, frameEnd, jumps});
    m_min = std::min(m_min, depth);
    if (word < m_words.size() && !m_started[word]) {
      m_started[word] = 1;
      m_work.push_back({word, depth, frameEnd});
    }
  }
  // Ends the block by going on at `word` with the stack as it is (all real below `depth`).
  void EndWithEdge(uint32_t word, int32_t depth, int32_t frameEnd, uint8_t jumps) {
    FlushBelow(depth);
    if (m_open == kNone) {
      RegisterOp nop;
      nop.code = regNop;
      Emit(nop);
    }
    AddEdge(m_open, 0, word, depth, frameEnd, jumps);
    m_open = kNone;
  }
  uint32_t ExitOp(uint32_t word, int32_t depth, int32_t frameEnd) {
    const auto key = std::make_tuple(word, depth, frameEnd);
    if (auto it = m_exits.find(key); it != m_exits.end()) return it->second;
    RegisterOp r;
    r.code = regExit;
    r.word = word;
    r.depth = depth;
    r.frameEnd = frameEnd;
    const auto index = static_cast<uint32_t>(Ops().size());
    Ops().push_back(r);
    m_opBlock.push_back(-1);
    m_entryState.push_back(1);
    m_exits.emplace(key, index);
    return index;
  }

  // Operations that only NOPs of the block's start come before take the block's start as
  // their place: nothing before them wrote.
  void CarryBlockStart() {
    uint32_t k = m_blockFirst;
    while (k != kNone && Ops()[k].code == regNop && k + 1 < Ops().size() && m_opBlock[k + 1] == m_block &&
           Ops()[k].next0 == k + 1) {
      RegisterOp &next = Ops()[k + 1];
      next.word = Ops()[k].word;
      next.depth = Ops()[k].depth;
      next.frameEnd = Ops()[k].frameEnd;
      m_entryState[k + 1] = 1;
      k = k + 1;
    }
  }

  // Where the words go on into the form after running words of their own: jump targets and
  // the places after calls, with the stack every word leaves (a word whose stack is not known
  // from its opcode ends the search; places reached with two stacks are left out). The form
  // checks the stack when it is entered, so this only finds where to look.
  void SeedBehindWords() {
    const size_t n = m_words.size();
    const std::vector<int32_t> &depth = m_wordDepth;
    const std::vector<int32_t> &frameEnd = m_wordFrameEnd;
    const std::vector<uint8_t> &mixed = m_wordMixed;
    for (size_t i = 0; i < n; ++i) {
      if (depth[i] == kUnknownDepth || mixed[i] || m_started[i]) continue;
      const bool afterCall = i > 0 && (m_words[i - 1].opcode == opCall || m_words[i - 1].opcode == opCallVirtual ||
                                       m_words[i - 1].opcode == opCallIndirect);
      if (!m_target[i] && !afterCall) continue;
      m_started[i] = 1;
      m_work.push_back({static_cast<uint32_t>(i), depth[i], frameEnd[i]});
    }
  }

  // The stack every word is reached with from its frame's entry, by the words' opcodes
  // (kUnknownDepth where no known stack reaches it; mixed where two do).
  static constexpr int32_t kUnknownDepth = -1;
  void FindWordDepths() {
    const size_t n = m_words.size();
    constexpr int32_t kUnknown = kUnknownDepth;
    m_wordDepth.assign(n, kUnknown);
    m_wordFrameEnd.assign(n, 0);
    m_wordMixed.assign(n, 0);
    std::vector<int32_t> &depth = m_wordDepth;
    std::vector<int32_t> &frameEnd = m_wordFrameEnd;
    std::vector<uint8_t> &mixed = m_wordMixed;
    std::vector<uint32_t> work;
    const auto reach = [&](uint64_t at, int64_t d, int64_t e) {
      if (at >= n || d < 0 || d >= kMaxSlots || mixed[at]) return;
      if (depth[at] == kUnknown) {
        depth[at] = static_cast<int32_t>(d);
        frameEnd[at] = static_cast<int32_t>(e);
        work.push_back(static_cast<uint32_t>(at));
      } else if (depth[at] != d || frameEnd[at] != e) {
        mixed[at] = 1;
      }
    };
    for (size_t i = 0; i < n; ++i) {
      if (m_words[i].opcode == opEnterFunction && m_words[i].imm32 >= 0) reach(i + 1, m_words[i].imm32, m_words[i].imm32);
    }
    while (!work.empty()) {
      const uint32_t at = work.back();
      work.pop_back();
      if (mixed[at]) continue;
      const Word &w = m_words[at];
      int64_t d = depth[at], e = frameEnd[at];
      const auto pop = [&](int64_t k) {
        k = std::max<int64_t>(k, 0);
        if (k > d) return false;
        d -= k;
        e = std::min(e, d);
        return true;
      };
      switch (w.opcode) {
        case opNoOperation: case opReleaseLocal: case opLinkLocalObject: case opSetArgumentBase:
        case opSetOperatorData: case opClearException: case opCheckLocalPointer: case opCheckPointer:
        case opAllocBuffer: case opAddRef: case opRelease: case opStoreLocalImmediate: case opStorePointer:
        case opStoreLocalPointer: case opStoreLocalAddress: case opStoreAddress: case opObjectToInteger:
        case opObjectToDouble: case opIntToDouble: case opUIntToDouble: case opDoubleToInt: case opDoubleToUInt:
        case opCall: case opCallVirtual:
          reach(at + 1, d, e);
          break;
        case opEnterTry:
          reach(at + 1, d + 3, e);
          break;
        case opSynchronize:
          reach(at + 1, d + 2, e);
          break;
        case opAllocLocals:
          d += std::max<int32_t>(w.imm32, 0);
          reach(at + 1, d, d);
          break;
        case opFreeStack: case opLoadResult: case opMove: case opStoreLocal: case opExchangeLocal:
        case opSetElement: case opSetElementAs:
          if (pop(w.imm32)) reach(at + 1, d, e);
          break;
        case opBinaryOperator: case opUnaryOperator: case opCastObject: case opGetElement: case opGetElementAs:
        case opGetElementName:
          if (pop(w.imm32)) reach(at + 1, d + 1, e);
          break;
        case opSetStackTop:
          if (w.imm64 >= 0) reach(at + 1, w.imm64, w.imm64 < d ? std::min<int64_t>(e, w.imm64) : e);
          break;
        case opCallIndirect:
          if (pop(1)) reach(at + 1, d, e);
          break;
        case opJump:
          if (pop(w.imm32)) reach(static_cast<uint64_t>(w.imm64), d, e);
          break;
        case opJumpIfZero: case opJumpIfNonZero: {
          const int64_t fall = std::max<int64_t>(w.imm32, 0), taken = fall + w.GetExtra();
          if (taken <= d) reach(static_cast<uint64_t>(w.imm64), d - taken, std::min(e, d - taken));
          if (fall <= d) reach(at + 1, d - fall, std::min(e, d - fall));
          break;
        }
        case opLinkTopObject: case opPushResult: case opPushException: case opPushArgument: case opPushImmediate:
        case opLoadLocal: case opLoadLocalIndexed: case opDuplicate: case opPointerAddress:
        case opPointerAddressIndexed: case opLocalPointerAddressIndexed: case opLoadLocalPointer:
        case opLoadLocalPointerIndexed: case opLoadPointer: case opLoadLocalAddress: case opLoadAddress:
        case opNewLocalPointer: case opGetBufferPointer: case opGetLocalBufferPointer: case opCloneObject:
        case opNewObject: case opObjectToString: case opNewInteger: case opNewDouble: case opFrameElementAddress:
          reach(at + 1, d + 1, e);
          break;
        default:
          break;  // frames, try blocks, throws and returns: their stack is not the block's
      }
    }
  }

  // Whether the pop at word i drops a pair the form linked in place before it (an object
  // argument read from a global, a new object, a `with` subject): such a pop starts a block of
  // its own, as a linked local's does, and lets go of the pair there. The pairs the form keeps
  // unlinked (a held global's, a receiver's, a global pointer's) are not looked at. The look goes
  // on past jumps and returns: a pair linked before a branch (`with (o) { if (c) ...; long n; }`)
  // is still on the stack where the branch's paths meet, and the form's own edge into the block
  // there checks nothing.
  bool DropsLinkedPair(uint32_t i) const {
    constexpr uint32_t kLookBack = 256;
    if (m_wordDepth[i] == kUnknownDepth || m_wordMixed[i]) return false;
    const int64_t top = int64_t{m_wordDepth[i]} - std::max<int32_t>(m_words[i].imm32, 0);
    int64_t lowest = m_wordDepth[i];  // the lowest stack top from a word after k up to i
    bool branched = false;            // a jump or a return lies between k and i
    for (uint32_t k = i; k-- > 0;) {
      // A long statement (`o.q = ...` over many words) may have linked a pair the pop drops
      // before the words looked at: one that stayed on the stack since is taken as linked.
      if (i - k > kLookBack) return lowest >= top + 2;
      const uint8_t opcode = m_words[k].opcode;
      if (opcode == opEnterFunction) return false;
      if (opcode == opJump || opcode == opJumpIfZero || opcode == opJumpIfNonZero || opcode == opReturn ||
          opcode == opFreeStackJump) {
        branched = true;
      }
      // Past a branch only a pair the stack kept all the way counts: the words looked at there
      // may be another path's, whose own pairs came and went.
      if (m_linkedInPlace[k] && m_wordDepth[k] != kUnknownDepth && !m_wordMixed[k] && m_wordDepth[k] - 1 >= top &&
          (!branched || lowest >= m_wordDepth[k])) {
        return true;
      }
      if (m_wordDepth[k] != kUnknownDepth) lowest = std::min<int64_t>(lowest, m_wordDepth[k]);
    }
    return false;
  }

  // Whether the operator at `i` pops, with its operands, a pair that a word run in place linked
  // and that is still on the stack (`holding.loans * 2`): the form's operator would overwrite it
  // unreleased. A pair linked before a call is given back by the call's return, or keeps the
  // block after the call out of the form; and no access of several words may be under way.
  bool OperatorPopsLinkedPair(uint32_t i) const {
    constexpr uint32_t kLookBack = 256;
    if (m_wordDepth[i] == kUnknownDepth || m_wordMixed[i] || !m_pointerAddresses.empty() ||
        !m_memberBaseLoads.empty() || !m_globalElements.empty() || m_globalArgumentCall != kNone ||
        std::any_of(m_globalBaseAddresses.begin(), m_globalBaseAddresses.end(),
                    [i](uint32_t address) { return address > i; })) {
      return false;
    }
    const int64_t top = int64_t{m_wordDepth[i]} - std::max<int32_t>(m_words[i].imm32, 0);
    int64_t lowest = m_wordDepth[i];  // the lowest stack top from a word after k up to i
    for (uint32_t k = i; k-- > 0;) {
      // Words past those looked at may have linked a pair the operator pops: it runs as its
      // word does.
      if (i - k > kLookBack) return lowest >= top + 2;
      const uint8_t opcode = m_words[k].opcode;
      if (opcode == opJump || opcode == opJumpIfZero || opcode == opJumpIfNonZero || opcode == opEnterFunction ||
          opcode == opReturn || opcode == opCall || opcode == opCallVirtual || m_wordDepth[k] == kUnknownDepth ||
          m_wordMixed[k]) {
        return false;
      }
      const int64_t pair = int64_t{m_wordDepth[k]} - 1;
      if (m_linkedInPlace[k] && pair >= top && lowest >= pair + 2) return true;
      lowest = std::min<int64_t>(lowest, m_wordDepth[k]);
    }
    return false;
  }

  // Whether a LinkLocalObject of the code links a local in [from, to): a block's own object
  // local (`Node rest = p.next` in a loop's body), which its block's pop drops.
  bool LinksLocalIn(int64_t from, int64_t to) const {
    const auto at = std::lower_bound(m_linkedLocals.begin(), m_linkedLocals.end(), from);
    return at != m_linkedLocals.end() && *at < to;
  }

  // --- blocks ---
  void ProcessBlock(uint32_t start, int32_t depth, int32_t frameEnd, bool enter) {
    m_started[start] = 1;
    m_word = m_blockStart = start;
    m_depth = m_base = m_startDepth = depth;
    m_frameEnd = m_startFrameEnd = frameEnd;
    m_min = depth;
    m_maxTop = std::max<int64_t>(m_maxTop, int64_t{depth} + 2);
    m_sym.clear();
    m_computed.clear();
    m_pointerAddresses.clear();
    m_memberBaseLoads.clear();
    m_globalElements.clear();
    m_uncountedAddRefs.clear();
    m_uncountedPairs.clear();
    m_open = kNone;
    m_blockFirst = kNone;
    m_lastOp = -1;
    m_block = static_cast<int32_t>(m_blockMin.size());
    const size_t opsBefore = Ops().size();
    const size_t edgesBefore = m_edges.size();
    m_blockMin.push_back(depth);
    bool first = true;
    for (uint32_t i = start;; ++i) {
      m_word = i;
      if (!first && i < m_words.size() && m_target[i]) {
        EndWithEdge(i, m_depth, m_frameEnd, 0);
        break;
      }
      if (i >= m_words.size()) {
        // Falling off the end: the words raise it.
        EndWithEdge(i, m_depth, m_frameEnd, 0);
        break;
      }
      const int status = enter && first ? Enter(m_words[i]) : Translate(i);
      if (status < 0) {
        if (first) {
          // Nothing of the block can run in the form: the words take it from its start.
          Ops().resize(opsBefore);
          m_opBlock.resize(opsBefore);
          m_entryState.resize(opsBefore);
          m_edges.resize(edgesBefore);
          m_blockMin.pop_back();
          return;
        }
        FlushBelow(m_depth);
        const uint32_t exit = ExitOp(i, m_depth, m_frameEnd);
        if (m_open == kNone) {
          RegisterOp nop;
          nop.code = regNop;
          Emit(nop);
        }
        Ops()[m_open].next0 = exit;
        m_open = kNone;
        m_min = std::min(m_min, m_depth);
        break;
      }
      first = false;
      if (status > 0) break;  // the word ended the block
      i += m_extra;
      m_extra = 0;
    }
    m_blockMin[static_cast<size_t>(m_block)] = m_min;
    if (m_blockFirst != kNone) m_blockOp[start] = m_blockFirst;
  }

  // Whether the frame entering at word e counts its first argument before anything else, as
  // the compiler's entry takes an object argument (PushArgument 0, AddRef, StoreLocal,
  // LinkLocalObject), and no other word of the code reads that argument: a caller may then pass
  // it a pointer it does not count itself.
  bool CountsFirstArgumentAt(uint32_t e) {
    if (!m_onlyEntriesReadFirstArgument.has_value()) {
      // Every read of a first argument is the one right behind a frame entry.
      bool only = true;
      for (size_t k = 0; k < m_words.size() && only; ++k) {
        const Word u = UnfusedWord(m_words[k]);
        if (u.opcode == opPushArgument && u.imm32 == 0) only = k > 0 && m_words[k - 1].opcode == opEnterFunction;
      }
      m_onlyEntriesReadFirstArgument = only;
    }
    if (!*m_onlyEntriesReadFirstArgument || e + 4 >= m_words.size()) return false;
    for (uint32_t k = e + 1; k <= e + 4; ++k) {
      if (m_target[k]) return false;
    }
    const Word push = UnfusedWord(m_words[e + 1]);
    const Word &addRef = m_words[e + 2], &store = m_words[e + 3], &link = m_words[e + 4];
    return push.opcode == opPushArgument && push.imm32 == 0 && addRef.opcode == opAddRef && addRef.op1 == 0 &&
           store.opcode == opStoreLocal && store.op1 == 0 && store.op3 == LType::typeObject && store.imm32 == 1 &&
           link.opcode == opLinkLocalObject && link.imm64 == store.imm64 + 1;
  }

  int Enter(const Word &w) {
    if (w.imm32 < 0 || w.imm32 >= kMaxSlots) return -1;
    RegisterOp r;
    r.code = regEnter;
    r.imm = w.imm32;
    r.c2 = CountsFirstArgumentAt(m_word) ? 1 : 0;
    // The locals it clears: f[a .. a + b2).
    r.a = 0;
    r.b2 = w.imm32;
    PlaceOp(r, m_blockStart, 0, 0);
    m_depth = m_base = m_frameEnd = w.imm32;
    m_min = m_depth;
    m_maxTop = std::max<int64_t>(m_maxTop, m_depth + 2);
    return 0;
  }

  static constexpr uint32_t kMostWorkedArguments = 16;

  // A word of an argument that neither runs script code nor writes a local: a plain push, an
  // operator the machine does itself (a long's / and % among them: a divisor of 0 raises in the
  // words, which release no pair that was never linked), or a text literal's copy with its link.
  bool ArgumentWorkedInPlace(uint32_t k) const {
    const Word &w = m_words[k];
    if (PlainPush(w)) return true;
    if (w.opcode == opBinaryOperator) {
      return FusedOperationOf(w.imm64) != fusedNone || w.imm64 == FunctionWordOf(s_LongBinaryOperators[3].m_pfnFunc) ||
             w.imm64 == FunctionWordOf(s_LongBinaryOperators[4].m_pfnFunc);
    }
    if (w.opcode != opCloneObject || w.imm64 == 0 || k + 1 >= m_words.size() || m_target[k + 1] ||
        m_words[k + 1].opcode != opLinkTopObject) {
      return false;
    }
    return IsExactly<LStringObj>(reinterpret_cast<const LObject *>(w.imm64));
  }

  // A call's receiver or object arguments loaded from locals of the frame, each counted and
  // linked as a pair only to be released once the call is over: `local.method(a, 2.0)` or
  // `sort(a, tmp, lo, hi)`, with only copies of those and plain values (primitive locals,
  // immediates) pushed as its arguments. The locals hold their references across the call
  // (neither those pushes nor anything in the call can store into the caller's frame), so the
  // form counts nothing; a pair that is never linked is never released by the words either.
  // Called at the first pair's AddRef; the AddRefs of all are kept.
  bool ReceiverFromLocal(uint32_t i) {
    const Word &w = m_words[i];
    if (w.op1 != 0 || i == 0 || i + 4 >= m_words.size() || !IsPointerBasePush(i - 1)) return false;
    constexpr uint32_t kMostObjects = 4;
    constexpr uint32_t kMostPlainArguments = 8;
    std::vector<uint32_t> addRefs{i};
    uint32_t at = i + 2;  // past the first pair's link
    while (addRefs.size() < kMostObjects && at < m_words.size() && IsPointerBasePush(at)) {
      addRefs.push_back(at + 1);
      at += 3;
    }
    // Arguments worked out before the call's base is set (`t.find("{", (int) at)`): plain
    // pushes, the machine's own arithmetic, copies of text literals and global objects' reads
    // (`v.dot(origin)`, the global's own pair counted and linked as the words have it), none of
    // which runs script code or writes a local.
    const uint32_t firstWorked = at;
    while (at < m_words.size() && at - firstWorked < kMostWorkedArguments) {
      if (IsGlobalPointerPush(at)) {
        at += 6;
      } else if (ArgumentWorkedInPlace(at)) {
        at += m_words[at].opcode == opCloneObject ? 2 : 1;
      } else {
        break;
      }
    }
    if (at >= m_words.size() || m_words[at].opcode != opSetArgumentBase) return false;
    uint32_t call = at + 1;
    const uint32_t firstArgument = call;
    while (call < m_words.size() && call - firstArgument < kMostPlainArguments + kMostObjects &&
           (PlainPush(m_words[call]) || m_words[call].opcode == opDuplicate)) {
      ++call;
    }
    if (call == firstArgument || call >= m_words.size() ||
        (m_words[call].opcode != opCall && m_words[call].opcode != opCallVirtual)) {
      return false;
    }
    for (uint32_t k = i; k <= call; ++k) {
      if (m_target[k]) return false;
    }
    m_uncountedAddRefs = std::move(addRefs);
    return true;
  }

  // A global pointer passed as a call's first argument, with only plain values (primitive
  // locals, immediates, copies of them) after it: `swap(v, i, j)`. The words push the pointer's
  // pair, set the arguments' base above it and pass a copy of the pointer. It is read as the base
  // of an element is (regGlobalPointer): taken from the context uncounted where it keeps it, and
  // the call's d2 names its pair, which the call counts and links before anything but a script
  // callee whose entry takes its own count may see the pointer. Called at the namespace's push.
  bool GlobalPointerArgument(uint32_t i) {
    constexpr uint32_t kMostPlainArguments = 8;
    if (!IsGlobalPointerPush(i) || i + 10 >= m_words.size()) return false;
    // The read of an element whose base lies below the pair may come first (tally(counts,
    // data[i])): its address and value stay above the pair, and it counts the pair before it
    // leaves to the words.
    uint32_t at = i + 6;
    uint32_t earlierRead = kNone;
    const Word &address = m_words[at];
    if (address.opcode == opPointerAddressIndexed && address.op1 >= 2 && address.op2 >= 2 && !m_target[at] &&
        !m_target[at + 1] && std::find(m_pointerAddresses.begin(), m_pointerAddresses.end(), at) != m_pointerAddresses.end() &&
        m_words[at + 1].opcode == opLoadAddress && m_words[at + 1].op1 == 0 && m_words[at + 1].imm32 == 0) {
      earlierRead = at;
      at += 2;
    }
    const uint8_t copy = earlierRead == kNone ? 1 : 3;  // the pointer's place from the top
    if (m_target[at] || m_target[at + 1] || m_words[at].opcode != opSetArgumentBase || m_words[at].imm32 != 0 ||
        m_words[at + 1].opcode != opDuplicate || m_words[at + 1].op1 != copy) {
      return false;
    }
    const int64_t pair = m_depth;
    int64_t depth = pair + copy + 2;  // the pair, the read's address and value, the pointer's copy
    uint32_t call = at + 2;
    for (; call < m_words.size() && call - (at + 2) < kMostPlainArguments && !m_target[call]; ++call, ++depth) {
      const Word &w = m_words[call];
      if (PlainPush(w)) continue;
      // A copy of anything but the pair's two words.
      const int64_t from = depth - 1 - w.op1;
      if (w.opcode != opDuplicate || from < 0 || from == pair || from == pair + 1) break;
    }
    if (call >= m_words.size() || m_target[call] ||
        (m_words[call].opcode != opCall && m_words[call].opcode != opCallVirtual)) {
      return false;
    }
    FlushBelow(m_depth);
    m_globalArgumentCall = call;
    m_globalArgumentPair = m_depth;
    m_globalArgumentRead = earlierRead;
    ReadGlobalPointer(i);
    return true;
  }

  // An object argument taken into its local at the frame's entry: PushArgument (translated
  // before), AddRef, StoreLocal and LinkLocalObject. The block ends behind it, so that the
  // lowest stack top reached after it is the next block's floor; where that floor does not stay
  // above the local, the operation becomes an exit to the words at its AddRef (CheckArgumentLinks).
  int ArgumentLink(uint32_t i) {
    const Word &w = m_words[i];
    if (w.op1 != 0 || i == 0 || i + 2 >= m_words.size() || m_target[i + 1] || m_target[i + 2] ||
        m_blockFirst == kNone || m_words[i - 1].opcode != opPushArgument || !StackIndex(0)) {
      return -1;
    }
    const Word &store = m_words[i + 1], &link = m_words[i + 2];
    if (store.opcode != opStoreLocal || store.op1 != 0 || store.op3 != LType::typeObject || store.imm32 != 1 ||
        link.opcode != opLinkLocalObject || link.imm64 != store.imm64 + 1) {
      return -1;
    }
    const int64_t slot = store.imm64;
    if (slot < 0 || slot + 1 >= m_depth - 1 || slot + 1 >= m_frameEnd) return -1;  // both below the argument
    const auto local = static_cast<int32_t>(slot);
    FlushBelow(m_depth);
    Invalidate(local, m_depth);
    Invalidate(local + 1, m_depth);
    RegisterOp r;
    r.code = regArgumentLink;
    r.a = m_depth - 1;
    r.dst = local;
    r.imm = local + 1;
    m_argumentLinks.push_back(Emit(r));
    MarkReal(local);
    MarkReal(local + 1);
    PopPlaces(1);
    EndWithEdge(i + 3, m_depth, m_frameEnd, 0);
    return 1;
  }

  // A word that makes, reads, writes, counts, links or lets go of objects, run in place as the
  // words run it (a new object, an element read or written, an operator of the table's, a pair
  // or a local linked, a local exchanged): the stack real below it, the block
  // ending behind it. What the word pops is the words' pop, which releases what it must: it
  // lowers neither this block's floor nor, through the edge, the floors before it; the run
  // checks the next block's entry once the word is done. The words right behind it that no
  // jump reaches and that would each be run in place the same way go with it, run one after
  // another by the one operation (`(String) words[i]`: the element read, its link, the cast and
  // the release of what was cast): the run looks at the next block's entry once, behind the last.
  int InPlaceWord(uint32_t i) {
    int32_t pushes = 0, pops = 0;
    if (!InPlaceStackEffect(m_words[i], pushes, pops) || m_depth + pushes + 2 >= kMaxSlots) return -1;
    FlushBelow(m_depth);
    const Word &w = m_words[i];
    RegisterOp r;
    r.code = regWordInPlace;
    r.b2 = w.opcode;
    r.b = w.op1;
    r.c = w.op2;
    r.kind = w.op3;
    r.a = w.imm32;
    r.imm = w.imm64;
    const uint32_t at = Emit(r);
    const int32_t min = m_min;
    RunsInPlace(i, pushes, pops);
    uint32_t count = 1;
    for (; count < kInPlaceRun && i + count < m_words.size() && !m_target[i + count]; ++count) {
      const Word &next = m_words[i + count];
      if (!RunsInPlaceBehindAWord(next.opcode) || !InPlaceStackEffect(next, pushes, pops) ||
          m_depth + pushes + 2 >= kMaxSlots) {
        break;
      }
      RunsInPlace(i + count, pushes, pops);
    }
    Ops()[at].d2 = static_cast<int32_t>(count);
    Ops()[at].imm2 = static_cast<int64_t>(m_code.m_vecWordsInPlace.size());
    for (uint32_t k = i; k < i + count; ++k) {
      Word kept = m_words[k];
      if (kept.opcode == opBinaryOperator && !LContext::IsInlinedOperator(static_cast<uint64_t>(kept.imm64))) {
        kept.opcode = kWordOperatorCall;
      }
      m_code.m_vecWordsInPlace.push_back(kept);
    }
    EndWithEdge(i + count, m_depth, m_frameEnd, 0);
    m_min = min;
    return 1;
  }

  // The words run in place one after another at most.
  static constexpr uint32_t kInPlaceRun = 8;

  // Those that Translate leaves to InPlaceWord whatever comes before them: behind a word run in
  // place, a LinkTopObject links what that word pushed (an uncounted receiver's count is no
  // word run in place).
  static bool RunsInPlaceBehindAWord(uint8_t opcode) {
    switch (opcode) {
      case opLinkTopObject: case opNewObject: case opLinkLocalObject: case opGetElementAs: case opSetElementAs:
      case opCastObject: case opRelease: case opObjectToInteger: case opObjectToDouble:
        return true;
      default:
        return false;
    }
  }

  // What a word run in place pops and pushes, false for a word the words are to run (or raise).
  bool InPlaceStackEffect(const Word &w, int32_t &pushes, int32_t &pops) const {
    pushes = 0;
    pops = 0;
    switch (w.opcode) {
      case opNewObject:
        if (w.imm64 == 0) return false;  // the words raise it
        pushes = 1;
        return true;
      case opLinkTopObject:
        if (m_depth < 1) return false;
        pushes = 1;
        return true;
      case opLinkLocalObject:
        return w.imm64 >= 1 && LocalIndex(w.imm64);
      case opExchangeLocal:
        if (!LocalIndex(w.imm64) || !StackIndex(w.op1) || w.op3 >= LContext::kKinds || !PopsFit(w.imm32)) return false;
        pops = std::max<int32_t>(w.imm32, 0);
        return true;
      case opAddRef: case opRelease:
        return StackIndex(w.op1);
      case opCloneObject:
        pushes = 1;
        return true;
      case opObjectToInteger: case opObjectToDouble:
        return StackIndex(w.op1) && StackIndex(w.op2);
      case opCastObject:
        if (!StackIndex(w.op1) || !PopsFit(w.imm32)) return false;
        pops = std::max<int32_t>(w.imm32, 0);
        pushes = 1;
        return true;
      case opGetElement: case opGetElementAs: case opBinaryOperator:
        if (!StackIndex(w.op1) || !StackIndex(w.op2) || !PopsFit(w.imm32)) return false;
        if (w.opcode == opBinaryOperator && w.imm64 == 0) return false;
        pops = std::max<int32_t>(w.imm32, 0);
        pushes = 1;
        return true;
      case opSetElement: case opSetElementAs:
        if (!StackIndex(w.op1) || !StackIndex(w.op2) || !StackIndex(w.op3) || !PopsFit(w.imm32)) return false;
        pops = std::max<int32_t>(w.imm32, 0);
        return true;
      default:
        return false;
    }
  }

  // The stack after word i run in place, as the words leave it.
  void RunsInPlace(uint32_t i, int32_t pushes, int32_t pops) {
    const Word &w = m_words[i];
    if (w.opcode == opLinkTopObject) m_linkedInPlace[i] = 1;
    if (pops > 0) PopPlaces(pops);
    for (int32_t k = 0; k < pushes; ++k) PushPlace(Place{});
    if (w.opcode == opLinkLocalObject) MarkReal(static_cast<int32_t>(w.imm64));
  }

  // A word run in place from which the run goes straight on to an exit, through moves and
  // operators only, only delays the words: it becomes the exit, at its own word.
  void ExitAtWordsBeforeExits() {
    auto &ops = Ops();
    const auto straight = [](uint16_t code) {
      return code == regNop || code == regMove || code == regMoveImm || code == regWordInPlace ||
             code == regCheckedPop || (code >= regBinary && code < regBranch);
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (RegisterOp &op : ops) {
        if (op.code != regWordInPlace) continue;
        uint32_t next = op.next0;
        for (int k = 0; k < 16 && straight(ops[next].code); ++k) next = ops[next].next0;
        if (ops[next].code != regExit) continue;
        op.code = regExit;
        op.word = op.hereWord;
        op.depth = op.hereDepth;
        op.frameEnd = op.hereFrameEnd;
        changed = true;
      }
    }
  }

  // A local linked by the form is popped, from there on, by no operation of the form: else the
  // link is left to the words.
  void CheckArgumentLinks() {
    auto &ops = Ops();
    for (uint32_t k : m_argumentLinks) {
      RegisterOp &op = ops[k];
      if (op.code != regArgumentLink) continue;
      const RegisterOp &next = ops[op.next0];
      if (m_opBlock[op.next0] < 0 || next.floor <= op.dst) op.code = regExit;
    }
  }

  bool IsUncountedAddRef(uint32_t i) const {
    return std::find(m_uncountedAddRefs.begin(), m_uncountedAddRefs.end(), i) != m_uncountedAddRefs.end();
  }

  // A push that neither runs code nor touches an object: a primitive local or an immediate.
  bool PlainPush(const Word &w) const {
    if (w.opcode == opPushImmediate) return true;
    return w.opcode == opLoadLocal && w.op3 >= LType::typeBoolean && w.op3 <= LType::typeDouble && w.imm64 >= 0 &&
           w.imm64 < m_frameEnd;
  }

  bool PopsFit(int64_t n) const { return n <= m_depth; }
  bool StackIndex(uint8_t k) const { return k < m_depth; }
  bool LocalIndex(int64_t i) const { return i >= 0 && i < m_depth; }

  // Translates word i; 0 to go on, 1 when it ended the block, -1 when it is left to the words.
  int Translate(uint32_t i) {
    const Word &w = m_words[i];
    switch (w.opcode) {
      case opNoOperation:
        return 0;
      case opPushImmediate:
        if (m_borrowed[i] != 0) return HeldPointer(i);
        if (const int pair = ObjectPairWords(i); pair != kNotMatched) return pair;
        if (PointerElementBase(i) || GlobalPointerArgument(i) || GlobalElementRead(i) || GlobalObjectRead(i)) return 0;
        PushOperand(Operand{true, 0, static_cast<uint64_t>(w.imm64)});
        return 0;
      case opLoadLocal: {
        if (!LocalIndex(w.imm64) || w.op3 >= LContext::kKinds) return -1;
        const auto slot = static_cast<int32_t>(w.imm64);
        if (const int pair = ObjectPairWords(i); pair != kNotMatched) return pair;
        if (PointerElementBase(i) || MemberBase(i)) return 0;
        if (PlainKind(w.op3)) {
          PushOperand(OperandAt(slot));
          return 0;
        }
        FlushBelow(m_depth);
        RegisterOp r;
        r.code = regLoadKind;
        r.kind = w.op3;
        r.dst = m_depth;
        r.a = slot;
        MarkLast(Emit(r), m_depth);
        PushPlace(Place{});
        return 0;
      }
      case opDuplicate:
        if (!StackIndex(w.op1)) return -1;
        PushOperand(OperandAt(m_depth - 1 - w.op1));
        return 0;
      case opFreeStack:
        // The frame's pops before its end are LeaveFunction's.
        if (EndsFunction(i + 1)) return ReturnKeepingResult(i + 1);
        if (w.imm32 > 0) {
          if (!PopsFit(w.imm32)) return -1;
          // Dropping a local the words link (an object argument or local) releases it: such a
          // pop starts a block of its own, which the words take while anything is linked at or
          // above its floor, so that the form's blocks before it stay above the local and a
          // frame holding one still runs its loops in the form.
          if (m_depth - w.imm32 <= m_lowestLinkedLocal || LinksLocalIn(m_depth - w.imm32, m_depth) ||
              DropsLinkedPair(i)) {
            if (i != m_blockStart) {
              EndWithEdge(i, m_depth, m_frameEnd, 0);
              return 1;
            }
            RegisterOp r;
            r.code = regCheckedPop;
            r.imm = w.imm32;
            // The pair right below what it pops, when the words behind drop it plainly
            // (`if (book.post("a" + x, "a" + y, n))`: the receiver below the texts).
            if (const int32_t pair = m_depth - w.imm32 - 2; pair >= 0 && PairDroppedPlainly(i + 1, pair)) r.b = pair + 1;
            // And the places below the new top that the same words drop plainly, where an earlier
            // call's receiver pair may wait (`a.asInteger() * b.asNumber()`: the first receiver
            // stays below the first result until the operator's pop): bit k for the place k + 1
            // below the new top.
            r.b2 = PlacesDroppedPlainly(i + 1, m_depth - w.imm32);
            Emit(r);
          }
          PopPlaces(w.imm32);
        }
        return 0;
      case opAllocLocals: {
        if (w.imm32 < 0 || m_depth + int64_t{w.imm32} >= kMaxSlots) return -1;
        if (w.imm32 <= 4) {
          for (int32_t k = 0; k < w.imm32; ++k) PushOperand(Operand{true, 0, 0});
        } else {
          FlushBelow(m_depth);
          RegisterOp r;
          r.code = regZero;
          r.dst = m_depth;
          r.imm = w.imm32;
          Emit(r);
          for (int32_t k = 0; k < w.imm32; ++k) PushPlace(Place{});
        }
        m_frameEnd = m_depth;
        return 0;
      }
      case opStoreLocalImmediate: {
        if (!LocalIndex(w.imm32) || w.op3 >= LContext::kKinds) return -1;
        const uint64_t value = static_cast<uint64_t>(w.imm64);
        Invalidate(w.imm32, m_depth);
        RegisterOp r;
        r.code = regMoveImm;
        r.dst = w.imm32;
        r.imm = static_cast<int64_t>(LContext::s_pfnSlotToStorage[w.op3](&value));
        Emit(r);
        MarkReal(w.imm32);
        return 0;
      }
      case opStoreLocal:
        return StoreLocal(i);
      case opMove: {
        if (!StackIndex(w.op1) || !StackIndex(w.op2)) return -1;
        const int64_t pops = std::max<int64_t>(w.imm32, 0);
        if (!PopsFit(pops)) return -1;
        FlushBelow(m_depth);
        const int32_t to = m_depth - 1 - w.op2;
        const int32_t from = m_depth - 1 - w.op1;
        if (to != from) {
          RegisterOp r;
          r.code = regMove;
          r.dst = to;
          r.a = from;
          Emit(r);
        }
        PopPlaces(static_cast<int32_t>(pops));
        return 0;
      }
      case opBinaryOperator: {
        // An operator whose pop drops a linked pair (`holding.loans * 2`, `s + keep.v`): the
        // words' operator, run in place, lets go of the pair as its pop does.
        if (std::find(m_operatorsInPlace.begin(), m_operatorsInPlace.end(), i) != m_operatorsInPlace.end() ||
            OperatorPopsLinkedPair(i)) {
          return InPlaceWord(i);
        }
        if (w.imm64 == FunctionWordOf(s_LongBinaryOperators[3].m_pfnFunc)) return LongDivision(i, false);
        if (w.imm64 == FunctionWordOf(s_LongBinaryOperators[4].m_pfnFunc)) return LongDivision(i, true);
        const FusedOperation o = FusedOperationOf(w.imm64);
        if (o == fusedNone) return InPlaceWord(i);
        return Binary(i, o, w.op1, w.op2, std::max<int64_t>(w.imm32, 0), false, 0);
      }
      case opUnaryOperator: {
        // Each as the binary operation with a constant that gives the same word: ! as == 0, ~
        // as ^ ~0, a long's - as * -1 (both wrap alike) and a double's - as ^ the sign bit.
        const auto fn = reinterpret_cast<LUnaryOperatorFunction>(w.imm64);
        const struct {
          LUnaryOperatorFunction fn;
          uint8_t o;
          uint64_t constant;
        } kUnaries[] = {
            {s_LongUnaryOperators[2].m_pfnFunc, fusedLongAdd, 1},
            {s_LongUnaryOperators[3].m_pfnFunc, fusedLongSub, 1},
            {s_LongUnaryOperators[5].m_pfnFunc, fusedLongEq, 0},
            {s_LongUnaryOperators[4].m_pfnFunc, fusedLongXor, ~uint64_t{0}},
            {s_LongUnaryOperators[1].m_pfnFunc, fusedLongMul, ~uint64_t{0}},
            {s_DoubleUnaryOperators[1].m_pfnFunc, fusedLongXor, uint64_t{1} << 63},
        };
        for (const auto &unary : kUnaries) {
          if (fn != nullptr && fn == unary.fn) {
            return Binary(i, unary.o, w.op1, 0, std::max<int64_t>(w.imm32, 0), true, unary.constant);
          }
        }
        return -1;
      }
      case opJump: {
        if (static_cast<uint64_t>(w.imm64) >= m_words.size()) return -1;
        const int64_t pops = std::max<int64_t>(w.imm32, 0);
        if (!PopsFit(pops)) return -1;
        const int32_t depth = m_depth - static_cast<int32_t>(pops);
        // A jump dropping linked locals or pairs (`continue` out of a body that holds objects):
        // its pop checked in a block of its own, as a FreeStack's, so that the blocks before it
        // need not leave to the words whenever such a local is linked.
        if (pops > 0 && (depth <= m_lowestLinkedLocal || LinksLocalIn(depth, m_depth) || DropsLinkedPair(i))) {
          if (i != m_blockStart) {
            EndWithEdge(i, m_depth, m_frameEnd, 0);
            return 1;
          }
          RegisterOp r;
          r.code = regCheckedPop;
          r.imm = pops;
          r.c = kCheckedPopOfAJump;
          Emit(r);
        }
        EndWithEdge(static_cast<uint32_t>(w.imm64), depth, std::min(m_frameEnd, depth), 1);
        return 1;
      }
      case opJumpIfZero:
      case opJumpIfNonZero:
        return Branch(w);
      case opIntToDouble: {
        if (!StackIndex(w.op1) || !StackIndex(w.op2)) return -1;
        // Converted where the long still is (a local, a constant), without moving it first.
        const int32_t to = m_depth - 1 - w.op2;
        const Operand from = OperandAt(m_depth - 1 - w.op1);
        Invalidate(to, m_depth);
        if (from.imm && to >= m_base) {
          const double value = static_cast<double>(static_cast<int64_t>(from.value));
          m_sym[static_cast<size_t>(to - m_base)] = Place{false, Operand{true, 0, std::bit_cast<uint64_t>(value)}};
          Forget(to, int64_t{to} + 1);
          return 0;
        }
        if (from.imm) {
          FlushBelow(m_depth);
          EmitMove(to, from);
        }
        RegisterOp r;
        r.code = regIntToDouble;
        r.a = from.imm ? to : from.slot;
        r.dst = to;
        Emit(r);
        MarkReal(to);
        return 0;
      }
      case opDoubleToInt: case opDoubleToUInt: case opUIntToDouble: {
        // `(long) x` of a double and the unsigned kinds' conversions, where the value lies, as
        // their words convert it (a NaN to 0, out of range to the nearest end).
        if (!StackIndex(w.op1) || !StackIndex(w.op2)) return -1;
        const int32_t to = m_depth - 1 - w.op2;
        const Operand from = OperandAt(m_depth - 1 - w.op1);
        Invalidate(to, m_depth);
        if (from.imm) {
          FlushBelow(m_depth);
          EmitMove(to, from);
        }
        RegisterOp r;
        r.code = regConvert;
        r.c = w.opcode == opDoubleToInt    ? kConvertDoubleToLong
              : w.opcode == opDoubleToUInt ? kConvertDoubleToULong
                                           : kConvertULongToDouble;
        r.a = from.imm ? to : from.slot;
        r.dst = to;
        Emit(r);
        MarkReal(to);
        return 0;
      }
      case opSetArgumentBase: {
        if (w.imm32 < 0 || w.imm32 > m_depth) return -1;
        RegisterOp r;
        r.code = regArgBase;
        r.imm = m_depth - w.imm32;
        Emit(r);
        return 0;
      }
      case opPushArgument: {
        RegisterOp r;
        r.code = regArgument;
        r.dst = m_depth;
        r.imm = w.imm32;
        r.b = m_depth;
        MarkLast(Emit(r), m_depth);
        PushPlace(Place{});
        return 0;
      }
      case opPushResult: {
        FlushBelow(m_depth);
        RegisterOp r;
        r.code = regResult;
        r.dst = m_depth;
        MarkLast(Emit(r), m_depth);
        PushPlace(Place{});
        return 0;
      }
      case opFrameElementAddress:
        return Element(i);
      case opPointerAddressIndexed:
        return std::find(m_pointerAddresses.begin(), m_pointerAddresses.end(), i) != m_pointerAddresses.end()
                   ? PointerElement(i)
                   : -1;
      case opAddRef:
        if (IsUncountedAddRef(i) || ReceiverFromLocal(i) || LocalPairUncounted(i)) return 0;
        if (const int link = ArgumentLink(i); link >= 0) return link;
        return InPlaceWord(i);
      case opLinkTopObject:
        // The receiver's link, after its count was left out: the pair's second word is pushed
        // and nothing is linked, so no pop of the form meets a pair it would have to release.
        if (i == 0 || !IsUncountedAddRef(i - 1)) {
          if (const int cast = CastTopToLocal(i); cast != kNotMatched) return cast;
          return InPlaceWord(i);
        }
        PushOperand(Operand{true, 0, 0});
        return 0;
      case opGetElement:
        if (const int global = GlobalElementByIndex(i); global != kNotMatched) return global;
        if (const int element = ElementToLocal(i); element != kNotMatched) return element;
        if (const int test = ChainIdentityTest(i); test != kNotMatched) return test;
        if (const int test = ElementIdentityTest(i); test != kNotMatched) return test;
        return InPlaceWord(i);
      case opSetElement:
        if (const int store = ElementStore(i); store != kNotMatched) return store;
        return InPlaceWord(i);
      case opExchangeLocal:
        if (const int pair = PairToLocal(i); pair != kNotMatched) return pair;
        return InPlaceWord(i);
      case opCloneObject:
        if (UncopiedTextLiteral(i)) return 0;
        return InPlaceWord(i);
      case opNewObject: case opLinkLocalObject: case opGetElementAs: case opSetElementAs: case opCastObject:
      case opRelease: case opObjectToInteger: case opObjectToDouble:
        return InPlaceWord(i);
      case opCall: case opCallVirtual: {
        if (w.opcode == opCall && w.imm64 == 0) return -1;
        FlushBelow(m_depth);
        RegisterOp r;
        r.code = regCall;
        r.imm = w.imm64;
        // A virtual call names the layout class and the slot; the run looks the function up.
        if (w.opcode == opCallVirtual) {
          r.c |= 8;
          r.b2 = w.imm32;
        }
        if (m_globalArgumentCall == i) {
          r.d2 = m_globalArgumentPair + 1;
          if (PairDroppedPlainly(i + 1, m_globalArgumentPair)) r.c |= kCallPairDroppedPlainly;
          m_globalArgumentCall = kNone;
        } else if (const int32_t pair = LinkedReceiverPair(i); pair >= 0 && PairDroppedPlainly(i + 1, pair)) {
          r.c |= kCallReceiverPairDroppedPlainly;
          r.b = pair + 1;
        }
        // Any other place below the call's top whose pair the words behind drop plainly (a global
        // receiver below an argument's pair): a native's call gives such a pair back too.
        r.nextBase = PlacesDroppedPlainly(i + 1, m_depth);
        // The block's SetArgumentBase with only the arguments' moves after it, and the last
        // argument's move, are done by the call itself (before it may stop: the words expect
        // them done).
        const size_t count = Ops().size();
        size_t base = kNone, move = kNone;
        for (size_t k = count; k-- > 0 && m_opBlock[k] == m_block;) {
          const uint16_t code = Ops()[k].code;
          if (code == regMove && k + 1 == count) move = k;
          if (code == regMove || code == regMoveImm) continue;
          if (code == regArgBase) base = k;
          break;
        }
        if (base != kNone) {
          r.c |= 1;
          r.imm2 = Ops()[base].imm;
          Ops()[base].code = regNop;
        }
        if (move != kNone) {
          r.c |= 2;
          r.dst = Ops()[move].dst;
          r.a = Ops()[move].a;
          Ops()[move].code = regNop;
        }
        Emit(r);
        CarryBlockStart();
        // The call goes on after its word with the stack as it left it: the words' contract.
        if (i + 1 < m_words.size() && !m_started[i + 1]) {
          m_started[i + 1] = 1;
          m_work.push_back({i + 1, m_depth, m_frameEnd});
        }
        return 1;
      }
      case opLoadResult:
        return Return(i);
      case opLeaveFunction:
        // A return a jump reaches (`else return;`) starts its own block.
        return EndsFunction(i) || (i == m_blockStart && EndsFunction(i, true)) ? ReturnKeepingResult(i) : -1;
      case opLoadLocalPointer:
      case opStoreLocalPointer:
        return Member(i);
      case opLoadPointer:
      case opStorePointer:
        return MemberThroughBase(i);
      default:
        return -1;
    }
  }

  static constexpr int kNotMatched = -2;

  // Whether the words from `from` on drop the pair at `pair` in a straight run of words that
  // run no code and read no object (the call's result, plain pushes, the machine's own
  // arithmetic and compares, moves and pops): then nothing can reach the pair's object before
  // it is popped.
  // The counted, linked pair a call's receiver was pushed as (`items.length()`, `name.charAt(i)`:
  // a member or an element read, then its link), right below the call's argument base, with only
  // plain pushes and copies as the arguments: its slot, or -1.
  int32_t LinkedReceiverPair(uint32_t call) const {
    constexpr uint32_t kMostArguments = 8;
    uint32_t k = call;
    while (k > 0 && call - k < kMostArguments && (PlainPush(m_words[k - 1]) || m_words[k - 1].opcode == opDuplicate)) {
      --k;
    }
    if (k < 2 || m_words[k - 1].opcode != opSetArgumentBase || m_words[k - 1].imm32 != 0) return -1;
    // Arguments pushed above the pair before the base (`src.charAt(pos)` with `pos` a global):
    // plain pushes and globals' plain values read through the pointer objects the code holds.
    uint32_t link = k - 2;
    for (uint32_t n = 0; n < kMostArguments && link > 0 && m_words[link].opcode != opLinkTopObject; ++n) {
      if (link >= 4 && IsHeldRead(link - 3)) {  // a held read is four words, none below word 0
        link -= 4;
      } else if (PlainPush(m_words[link])) {
        --link;
      } else {
        return -1;
      }
    }
    if (m_words[link].opcode != opLinkTopObject) return -1;
    for (uint32_t j = link; j <= call; ++j) {
      if (m_target[j] || m_wordDepth[j] == kUnknownDepth || m_wordMixed[j]) return -1;
    }
    const int64_t pair = int64_t{m_wordDepth[link]} - 1;
    for (uint32_t j = link + 1; j <= call; ++j) {
      if (m_wordDepth[j] < pair + 2) return -1;
    }
    return pair >= 0 ? static_cast<int32_t>(pair) : -1;
  }

  // The lowest stack depth the words from `from` reach within PairDroppedPlainly's look-ahead:
  // no pair below it can be dropped by them, so no place below it needs asking.
  int64_t DepthReachedFrom(uint32_t from, int64_t depth) const {
    constexpr uint32_t kLookAhead = 8;
    int64_t reached = depth;
    for (uint32_t k = from; k + 1 < m_words.size() && k - from < kLookAhead && !m_target[k]; ++k) {
      if (m_wordDepth[k] == kUnknownDepth || m_wordDepth[k + 1] == kUnknownDepth) break;
      reached = std::min({reached, int64_t{m_wordDepth[k + 1]}, int64_t{m_wordDepth[k]} - std::max<int64_t>(m_words[k].imm32, 0)});
    }
    return reached;
  }
  // The places from the top down (kPlainPairPlaces at most, none below the frame end) whose pair
  // the words from `from` would drop plainly: bit k for the place k + 1 below `top`.
  int32_t PlacesDroppedPlainly(uint32_t from, int32_t top) const {
    const int64_t lowest = std::max<int64_t>({DepthReachedFrom(from, top), int64_t{m_frameEnd}, 0});
    int32_t places = 0;
    for (int32_t k = 0; k < kPlainPairPlaces && top - 1 - k >= lowest; ++k) {
      if (PairDroppedPlainly(from, top - 1 - k)) places |= int32_t{1} << k;
    }
    return places;
  }

  bool PairDroppedPlainly(uint32_t from, int32_t pair) const {
    constexpr uint32_t kLookAhead = 8;
    for (uint32_t k = from; k < m_words.size() && k - from < kLookAhead && !m_target[k]; ++k) {
      if (k + 1 >= m_words.size() || m_wordDepth[k] == kUnknownDepth || m_wordMixed[k] ||
          m_wordDepth[k + 1] == kUnknownDepth || m_wordMixed[k + 1]) {
        return false;
      }
      // A global's plain value read or written through the pointer object the code holds
      // (`> longest`, `longest = `): the code's own pointer, pushed and used above the pair.
      if (IsHeldRead(k) || IsHeldStore(k)) {
        k += 3;
        continue;
      }
      const Word &w = m_words[k];
      const int64_t depth = m_wordDepth[k];
      switch (w.opcode) {
        case opPushResult: case opPushImmediate: case opFreeStack: case opMove:
          break;
        case opLoadLocal:
          if (!PlainKind(w.op3)) return false;
          break;
        case opLoadLocalPointer:
          // A plain member through an object local (`head`): the local holds its own object.
          if (!PlainKind(w.op3)) return false;
          break;
        case opBinaryOperator:
          // A long's / and % too (`% slots.length()`): a divisor of 0 raises in the words
          // before their pop, and nothing reads the pair then.
          if (FusedOperationOf(w.imm64) == fusedNone && w.imm64 != FunctionWordOf(s_LongBinaryOperators[3].m_pfnFunc) &&
              w.imm64 != FunctionWordOf(s_LongBinaryOperators[4].m_pfnFunc)) {
            return false;
          }
          break;
        case opUnaryOperator:
          // `!queue.empty()`: the operators the form does itself, of a value above the pair.
          if (!PlainUnary(w) || w.op1 >= depth - pair - 2) return false;
          break;
        case opIntToDouble: case opDoubleToInt: case opDoubleToUInt: case opUIntToDouble: {
          // A number converted where it lies, no word of the pair (`a.length() * b.asNumber()`).
          const int64_t from = depth - 1 - w.op1, to = depth - 1 - w.op2;
          if (from == pair || from == pair + 1 || to == pair || to == pair + 1) return false;
          break;
        }
        case opJumpIfZero: case opJumpIfNonZero:
          // A test of the result that pops the pair on either edge (`if (ring.full())`).
          return depth - std::max<int32_t>(w.imm32, 0) <= pair && w.op1 < depth - pair - 2;
        case opStoreLocal:
          // The result stored into a plain local with the pop that drops the pair (`long c =
          // src.charAt(pos);`).
          return PlainKind(w.op3) && w.op1 < depth - pair - 2 && depth - std::max<int32_t>(w.imm32, 0) <= pair;
        default:
          return false;
      }
      // A copy of the pair's object stays on the stack past the pair.
      if (w.opcode == opMove && depth - 1 - w.op1 <= pair + 1 && depth - 1 - w.op2 > pair + 1) return false;
      // An operator pops its operands (the pair among them) before its result takes the place.
      if ((w.opcode == opBinaryOperator || w.opcode == opUnaryOperator) && depth - std::max<int32_t>(w.imm32, 0) <= pair) {
        return true;
      }
      if (m_wordDepth[k + 1] <= pair) return true;
    }
    return false;
  }

  // The words of an object pair pushed at `j` that counts nothing the words would not drop
  // again: an object local's (LoadLocal, AddRef, LinkTopObject) or null's (PushImmediate,
  // LinkTopObject); 0 for none.
  uint32_t ObjectPairLength(uint32_t j) const {
    if (j >= m_words.size()) return 0;
    if (IsPointerBasePush(j)) return 3;
    const Word &w = m_words[j];
    const bool null = w.opcode == opPushImmediate && m_borrowed[j] == 0 && w.op3 == LType::typeObject && w.imm64 == 0;
    return null && j + 2 < m_words.size() && !m_target[j + 1] && m_words[j + 1].opcode == opLinkTopObject ? 2 : 0;
  }

  // An object local's ExchangeLocal of the pair on top of the stack at `pairDepth` (`o = ...`),
  // which pops that pair and maybe places below it: the local, or -1 when the word at `x` is
  // none; *pops its pops.
  int32_t ExchangedLocal(uint32_t x, int32_t pairDepth, int32_t *pops) const {
    if (x >= m_words.size() || m_target[x]) return -1;
    const Word &w = m_words[x];
    if (w.opcode != opExchangeLocal || w.op1 != 1 || w.op3 != LType::typeObject || w.imm32 < 2 ||
        w.imm32 > pairDepth) {
      return -1;
    }
    *pops = w.imm32;
    // A local below what the word pops, with its link word.
    return w.imm64 >= 0 && w.imm64 + 1 < pairDepth - w.imm32 ? static_cast<int32_t>(w.imm64) : -1;
  }

  // Whether the object local `from`, read into `to`, is dropped by the pop at word `pop` right
  // behind (the stack at `depth` there), which releases it through its link (`p = rest` at the
  // end of the body that declared `rest`): its reference can then move instead of being counted
  // for `to` and released by the pop.
  bool LastUseBeforePop(int32_t from, int32_t to, uint32_t pop, int32_t depth) const {
    if (from == to || pop >= m_words.size() || m_target[pop]) return false;
    const Word &w = m_words[pop];
    return w.opcode == opFreeStack && w.imm32 > 0 && w.imm32 <= depth && depth - w.imm32 <= from &&
           std::binary_search(m_linkedLocals.begin(), m_linkedLocals.end(), int64_t{from});
  }

  // An object local written by regObjectToLocal or regElementToLocal, emitted as `r`: the
  // places the words pop after it, as the exchange leaves the stack, and the block ends there.
  int ObjectToLocal(RegisterOp r, int32_t pops, int32_t exchangePops, uint32_t after) {
    FlushBelow(r.c2 != 0 ? m_depth - 3 : m_depth);
    const uint32_t index = Emit(r);
    // The operation's own pop looks at what it drops itself, as a word run in place does: the
    // block's floor stays above it.
    const int32_t min = m_min;
    PopPlaces(pops);
    PushPlace(Place{});
    PushPlace(Place{});
    PopPlaces(exchangePops);
    RegisterOp &made = Ops()[index];
    made.imm2 = after;
    made.d2 = m_depth;
    made.b2 = m_frameEnd;
    EndWithEdge(after, m_depth, m_frameEnd, 0);
    m_min = min;
    return 1;
  }

  // Words of object pairs that only their own words read, at `i` (kNotMatched when none):
  // - two pairs and the identity operator (`p != null`, `a == b`): the objects' words compared,
  //   which the local or the constant holds all the while, so nothing is counted or linked;
  // - an object local's pair exchanged into another object local (`a = b`): regObjectToLocal.
  int ObjectPairWords(uint32_t i) {
    const uint32_t first = ObjectPairLength(i);
    if (first == 0 || i + first >= m_words.size() || m_target[i + first]) return kNotMatched;
    const auto valueOf = [this](uint32_t j) {
      return m_words[j].opcode == opLoadLocal ? OperandAt(static_cast<int32_t>(m_words[j].imm64))
                                              : Operand{true, 0, 0};
    };
    int32_t exchangePops = 0;
    if (first == 3 && m_depth + 2 < kMaxSlots) {
      const int32_t local = ExchangedLocal(i + 3, m_depth + 2, &exchangePops);
      const Operand from = valueOf(i);
      if (local >= 0 && !from.imm) {
        RegisterOp r;
        r.code = regObjectToLocal;
        r.a = from.slot;
        r.dst = local;
        r.c = LastUseBeforePop(static_cast<int32_t>(m_words[i].imm64), local, i + 4, m_depth + 2 - exchangePops) ? 1 : 0;
        return ObjectToLocal(r, 0, exchangePops, i + 4);
      }
    }
    const uint32_t second = ObjectPairLength(i + first);
    const uint32_t at = i + first + second;
    if (second == 0 || at >= m_words.size() || m_target[at]) return kNotMatched;
    const Word &test = m_words[at];
    const bool same = test.imm64 == FunctionWordOf(&OpObjectIdentical);
    const bool differs = test.imm64 == FunctionWordOf(&OpObjectNotIdentical);
    if (test.opcode != opBinaryOperator || test.op1 != 3 || test.op2 != 1 || test.imm32 != 4 || (!same && !differs)) {
      return kNotMatched;
    }
    PushOperand(valueOf(i));
    PushOperand(Operand{true, 0, 0});
    PushOperand(valueOf(i + first));
    PushOperand(Operand{true, 0, 0});
    m_extra = at - i;
    return Binary(at, same ? fusedLongEq : fusedLongNe, 3, 1, 4, false, 0);
  }

  // Whether the places at `pos` and `pos + 1` are a pair the form keeps uncounted and unlinked: an
  // object local's word or null, and a link word of 0.
  bool UncountedPairAt(int32_t pos, bool nullToo) const {
    if (pos < m_base || pos + 1 >= m_depth) return false;
    const Place &object = m_sym[static_cast<size_t>(pos - m_base)];
    const Place &link = m_sym[static_cast<size_t>(pos + 1 - m_base)];
    return !object.real && (!object.op.imm || (nullToo && object.op.value == 0)) && !link.real && link.op.imm &&
           link.op.value == 0;
  }

  // An element of an object local's uncounted pair (`tail`, `p.left`, `a[k]`) compared by identity
  // with null or another object local (`tail == null`, `p.left != q`, `q == p.next`), at the
  // GetElement `i`: the element's word read uncounted (regElementPeek) and compared as two locals'
  // words are, so nothing is counted, linked or let go of. The other pair comes after the
  // element's or lies below the pair the element is read through (pushed first); the operator's
  // pop drops the two pairs and what the GetElement left of its operands, nothing else.
  int ElementIdentityTest(uint32_t i) {
    const Word &w = m_words[i];
    if (w.op2 != 0 || (w.op1 != 2 && w.op1 != 4) || i + 2 >= m_words.size() || m_words[i + 1].opcode != opLinkTopObject ||
        m_depth + 4 >= kMaxSlots) {
      return kNotMatched;
    }
    const int32_t objectAt = m_depth - 1 - w.op1;
    // Where the other pair is, and the operator with its operands' depths (the element's first)
    // and pops.
    uint32_t at;
    uint8_t k1, k2;
    int32_t pops;
    if (w.op1 == 2 && (w.imm32 == 0 || w.imm32 == 1 || w.imm32 == 3) && ObjectPairLength(i + 2) != 0) {
      at = i + 2 + ObjectPairLength(i + 2);
      k1 = 3, k2 = 1, pops = 7 - w.imm32;
    } else if ((w.op1 == 2 && w.imm32 == 3 && UncountedPairAt(objectAt - 2, true)) ||
               (w.op1 == 4 && w.imm32 == 1 && UncountedPairAt(objectAt + 2, true))) {
      at = i + 2;
      k1 = 1, k2 = 3, pops = w.op1 == 2 ? 4 : 6;
    } else {
      return kNotMatched;
    }
    if (!UncountedPairAt(objectAt, false) || at >= m_words.size()) return kNotMatched;
    for (uint32_t k = i + 1; k <= at; ++k) {
      if (m_target[k]) return kNotMatched;
    }
    const Word &test = m_words[at];
    const bool same = test.imm64 == FunctionWordOf(&OpObjectIdentical);
    const bool differs = test.imm64 == FunctionWordOf(&OpObjectNotIdentical);
    // Identity turns round: the operands in either order (`q == p.next` reads p.next first).
    if (test.opcode != opBinaryOperator || !((test.op1 == k1 && test.op2 == k2) || (test.op1 == k2 && test.op2 == k1)) ||
        test.imm32 != pops || (!same && !differs)) {
      return kNotMatched;
    }
    const Place object = m_sym[static_cast<size_t>(objectAt - m_base)];
    const Place key = m_sym[static_cast<size_t>(m_depth - 1 - m_base)];
    // The places the words would find below the read, but the object's pair and the key, which
    // the operation writes if it leaves.
    FlushBelow(w.op1 == 2 ? m_depth - 3 : objectAt);
    if (w.op1 == 4) {
      Materialize(m_depth - 3);
      Materialize(m_depth - 2);
    }
    RegisterOp r = ElementPeek(object, key, objectAt);
    r.dst = m_depth - w.imm32;
    Emit(r);
    PopPlaces(w.imm32);
    PushPlace(Place{});
    PushOperand(Operand{true, 0, 0});
    if (k1 == 3) {
      const Word &other = m_words[i + 2];
      PushOperand(other.opcode == opLoadLocal ? OperandAt(static_cast<int32_t>(other.imm64)) : Operand{true, 0, 0});
      PushOperand(Operand{true, 0, 0});
    }
    m_extra = at - i;
    return Binary(at, same ? fusedLongEq : fusedLongNe, k1, k2, pops, false, 0);
  }

  // A member of a member of an object local's uncounted pair (`a.next.next == null`, `head.left
  // != q`) compared by identity with null or an object local pushed after it, at the inner
  // GetElement `i`: both elements' words read in one plain step (regElementPeek, c2 = 1), the
  // inner element followed but never counted, so that neither pair is counted, linked or let go
  // of. Anything else the run meets (objects shared with another thread, null, other classes)
  // goes to the inner GetElement word, with the local's pair and the key in their places.
  int ChainIdentityTest(uint32_t i) {
    const Word &w = m_words[i];
    if (w.op1 != 2 || w.op2 != 0 || (w.imm32 != 1 && w.imm32 != 3) || i + 6 >= m_words.size() ||
        m_words[i + 1].opcode != opLinkTopObject || m_depth + 8 >= kMaxSlots) {
      return kNotMatched;
    }
    // The other pair after the outer element's (`a.b.c == q`), or between its object and its key
    // (the compiler's order for `a.b.c == q` with a local q, the outer read's object deeper).
    uint32_t other = ObjectPairLength(i + 2);
    const bool between = other != 0;
    const uint32_t keyAt = between ? i + 2 + other : i + 2;
    if (keyAt + 2 >= m_words.size()) return kNotMatched;
    if (!between) other = ObjectPairLength(i + 5);
    const uint32_t at = between ? keyAt + 3 : i + 5 + other;
    const Word &key = m_words[keyAt], &outer = m_words[keyAt + 1];
    if (other == 0 || at >= m_words.size() || key.opcode != opPushImmediate || m_borrowed[keyAt] != 0 ||
        key.op3 == LType::typeObject || outer.opcode != opGetElement || outer.op1 != (between ? 4 : 2) ||
        outer.op2 != 0 || outer.imm32 != 1 || m_words[keyAt + 2].opcode != opLinkTopObject) {
      return kNotMatched;
    }
    const int32_t objectAt = m_depth - 3;
    if (!UncountedPairAt(objectAt, false)) return kNotMatched;
    for (uint32_t k = i + 1; k <= at; ++k) {
      if (m_target[k]) return kNotMatched;
    }
    // The operator pops the three pairs, and the local's too where the inner read left it.
    const int32_t pops = w.imm32 == 1 ? 8 : 6;
    const Word &test = m_words[at];
    const bool same = test.imm64 == FunctionWordOf(&OpObjectIdentical);
    const bool differs = test.imm64 == FunctionWordOf(&OpObjectNotIdentical);
    if (test.opcode != opBinaryOperator || !((test.op1 == 3 && test.op2 == 1) || (test.op1 == 1 && test.op2 == 3)) ||
        test.imm32 != pops || (!same && !differs)) {
      return kNotMatched;
    }
    const Place object = m_sym[static_cast<size_t>(objectAt - m_base)];
    const Place inner = m_sym[static_cast<size_t>(m_depth - 1 - m_base)];
    FlushBelow(objectAt);
    RegisterOp r = ElementPeek(object, inner, objectAt);
    r.c2 = 1;
    r.imm2 = key.imm64;
    // Where the words push the outer element: above the inner element's pair, and above the
    // other pair where that comes between.
    const int32_t base = m_depth - w.imm32;
    r.dst = base + (between ? 4 : 2);
    Emit(r);
    PopPlaces(w.imm32);
    PushOperand(Operand{true, 0, 0});
    PushOperand(Operand{true, 0, 0});
    const Word &pushed = m_words[between ? i + 2 : i + 5];
    const Operand otherOperand =
        pushed.opcode == opLoadLocal ? OperandAt(static_cast<int32_t>(pushed.imm64)) : Operand{true, 0, 0};
    if (between) {
      PushOperand(otherOperand);
      PushOperand(Operand{true, 0, 0});
    }
    PushPlace(Place{});
    PushOperand(Operand{true, 0, 0});
    if (!between) {
      PushOperand(otherOperand);
      PushOperand(Operand{true, 0, 0});
    }
    m_extra = at - i;
    return Binary(at, same ? fusedLongEq : fusedLongNe, test.op1, test.op2, pops, false, 0);
  }

  // The cast words of an element read, linked, into an object local (`C c = (C) a[i]`): the
  // CastObject of the element, the Release of the element and the Move of the cast into its
  // place, at i; the class, or null where the words are not these.
  LClass *ElementCastAt(uint32_t i) const {
    if (i + 2 >= m_words.size() || m_target[i] || m_target[i + 1] || m_target[i + 2]) return nullptr;
    const Word &cast = m_words[i], &release = m_words[i + 1], &move = m_words[i + 2];
    if (cast.opcode != opCastObject || cast.op1 != 1 || cast.imm32 != 0 || cast.imm64 == 0 ||
        release.opcode != opRelease || release.op1 != 2 || release.imm32 != 0 || move.opcode != opMove ||
        move.op1 != 0 || move.op2 != 2 || move.imm32 != 1) {
      return nullptr;
    }
    return reinterpret_cast<LClass *>(cast.imm64);
  }

  // LinkTopObject, the cast words and ExchangeLocal into an object local of the counted object
  // on top (a global's element read, `C c = (C) list[i]` at the top level): regObjectToLocal
  // moving the reference (c = 3) where the object is its own cast.
  int CastTopToLocal(uint32_t i) {
    LClass *castTo = ElementCastAt(i + 1);
    if (castTo == nullptr || m_depth < 1 || m_depth - 1 < m_base || m_depth + 2 >= kMaxSlots ||
        !m_sym[static_cast<size_t>(m_depth - 1 - m_base)].real) {
      return kNotMatched;
    }
    int32_t exchangePops = 0;
    const int32_t local = ExchangedLocal(i + 4, m_depth + 1, &exchangePops);
    if (local < 0) return kNotMatched;
    RegisterOp r;
    r.code = regObjectToLocal;
    r.preImm = reinterpret_cast<int64_t>(castTo);
    r.a = m_depth - 1;
    r.c = 3;
    r.dst = local;
    return ObjectToLocal(r, 1, exchangePops, i + 5);
  }

  // Whether the element read `w` reads an object local's uncounted pair, pushed with its key
  // right above it.
  bool OverLocalPair(const Word &w) const {
    if (w.op1 != 2 || w.op2 != 0 || m_depth - 3 < m_base) return false;
    const Place &object = m_sym[static_cast<size_t>(m_depth - 3 - m_base)];
    const Place &link = m_sym[static_cast<size_t>(m_depth - 2 - m_base)];
    return !object.real && !object.op.imm && !link.real && link.op.imm && link.op.value == 0;
  }

  // GetElement, LinkTopObject [, the cast words] and ExchangeLocal into an object local
  // (`p = p.next`, `Object e = a[i]`, `C c = (C) a[i]`): regElementToLocal.
  int ElementToLocal(uint32_t i) {
    const Word &w = m_words[i];
    if (i + 2 >= m_words.size() || m_target[i + 1] || m_words[i + 1].opcode != opLinkTopObject) return kNotMatched;
    LClass *castTo = ElementCastAt(i + 2);
    // The cast's own push above the pair.
    if (!StackIndex(w.op1) || !StackIndex(w.op2) || w.imm32 < 0 || !PopsFit(w.imm32) ||
        m_depth + (castTo != nullptr ? 3 : 2) >= kMaxSlots) {
      return kNotMatched;
    }
    // A read that leaves its operands (a declaration's) only where it casts, as programs write
    // their element reads, and a cast only over an object local's uncounted pair: the words in
    // place read a linked one (a global's) without leaving the form, which this would leave.
    if (castTo == nullptr ? w.imm32 == 0 : !OverLocalPair(w)) return kNotMatched;
    const uint32_t exchange = castTo != nullptr ? i + 5 : i + 2;
    int32_t exchangePops = 0;
    const int32_t local = ExchangedLocal(exchange, m_depth - w.imm32 + 2, &exchangePops);
    if (local < 0) return kNotMatched;
    RegisterOp r;
    r.code = regElementToLocal;
    r.preImm = reinterpret_cast<int64_t>(castTo);
    r.a = m_depth - 1 - w.op1;
    r.b = m_depth - 1 - w.op2;
    r.c = w.imm32;
    r.dst = local;
    // The uncounted pair of an object local and a key pushed right above it (`p.next`): read
    // where they come from, and written to their places by the operation itself.
    if (w.imm32 == 1 && OverLocalPair(w)) {
      const Place &object = m_sym[static_cast<size_t>(m_depth - 3 - m_base)];
      const Place &key = m_sym[static_cast<size_t>(m_depth - 1 - m_base)];
      r.c2 = 1;
      r.a = object.op.slot;
      SetKeyOperand(r, key);
    }
    return ObjectToLocal(r, w.imm32, exchangePops, exchange + 1);
  }

  // An ExchangeLocal of the pair on top into an object local (`v = new Vec(...)`, `s = s + t`):
  // regObjectToLocal taking the pair's own reference where the pair is the last linked.
  int PairToLocal(uint32_t i) {
    int32_t exchangePops = 0;
    const int32_t local = ExchangedLocal(i, m_depth, &exchangePops);
    if (local < 0 || m_depth < 2 || m_depth + 2 >= kMaxSlots) return kNotMatched;
    RegisterOp r;
    r.code = regObjectToLocal;
    r.c = 2;
    r.dst = local;
    r.imm = exchangePops;
    return ObjectToLocal(r, 2, exchangePops, i + 1);
  }

  // SetElement of an element by its index with the object, the key and the value in their
  // places (`p.next = q`): regElementStore.
  int ElementStore(uint32_t i) {
    const Word &w = m_words[i];
    if (!StackIndex(w.op1) || !StackIndex(w.op2) || !StackIndex(w.op3) || w.imm32 < 0 || !PopsFit(w.imm32) ||
        m_depth + 2 >= kMaxSlots) {
      return kNotMatched;
    }
    FlushBelow(m_depth);
    RegisterOp r;
    r.code = regElementStore;
    r.a = m_depth - 1 - w.op1;
    r.b = m_depth - 1 - w.op2;
    r.c = m_depth - 1 - w.op3;
    r.imm = w.imm32;
    const uint32_t index = Emit(r);
    const int32_t min = m_min;  // as ObjectToLocal keeps it
    PopPlaces(w.imm32);
    Ops()[index].d2 = m_depth;
    Ops()[index].b2 = m_frameEnd;
    Ops()[index].imm2 = i + 1;
    EndWithEdge(i + 1, m_depth, m_frameEnd, 0);
    m_min = min;
    return 1;
  }

  int StoreLocal(uint32_t i) {
    const Word &w = m_words[i];
    if (!LocalIndex(w.imm64) || !StackIndex(w.op1) || w.op3 >= LContext::kKinds) return -1;
    const int64_t pops = std::max<int64_t>(w.imm32, 0);
    if (!PopsFit(pops)) return -1;
    const auto c = static_cast<int32_t>(w.imm64);
    int32_t after = m_depth - static_cast<int32_t>(pops);
    // Places a FreeStack right behind drops are never read again (x++ keeps its old value so).
    if (i + 1 < m_words.size() && !m_target[i + 1] && m_words[i + 1].opcode == opFreeStack &&
        m_words[i + 1].imm32 > 0 && m_words[i + 1].imm32 <= after) {
      after -= m_words[i + 1].imm32;
    }
    const Operand v = OperandAt(m_depth - 1 - w.op1);
    // A plain value stored from a place whose pop drops a pair the words linked, at the start
    // of a block (behind a word run in place: an element's read and its cast converted to a
    // number): the store and the pop checked there, as a FreeStack's, so that the word before it
    // need not leave to the words for the pairs. Inside a block it stays as it is: a block of
    // its own there cost the runs that never link one more than it gave the others.
    if (i == m_blockStart && PlainKind(w.op3) && pops >= 1 && !v.imm && DropsLinkedPair(i)) {
      Invalidate(c, after);
      RegisterOp r;
      r.code = regCheckedPop;
      r.c = kCheckedPopOfAStore;
      r.imm = pops;
      r.dst = c;
      r.a = v.slot;
      Emit(r);
      MarkReal(c);
      PopPlaces(static_cast<int32_t>(pops));
      return 0;
    }
    if (!PlainKind(w.op3)) {
      Invalidate(c, after);
      RegisterOp r;
      if (v.imm) {
        r.code = regMoveImm;
        r.imm = static_cast<int64_t>(LContext::s_pfnSlotToStorage[w.op3](&v.value));
      } else {
        r.code = regStoreKind;
        r.kind = w.op3;
        r.a = v.slot;
      }
      r.dst = c;
      Emit(r);
    } else if (w.op1 == 0 && pops >= 1 && TopIsLastResult() && m_lastDst != c && !ReadsSlot(c, after)) {
      // The operation that made the value writes the local itself.
      Forget(m_lastDst, int64_t{m_lastDst} + 1);
      Forget(c, int64_t{c} + 1);
      Ops()[static_cast<size_t>(m_lastOp)].dst = c;
    } else if (v.imm || v.slot != c) {
      Invalidate(c, after);
      EmitMove(c, v);
    }
    MarkReal(c);
    PopPlaces(static_cast<int32_t>(pops));
    return 0;
  }


  // The bits of 1 / d for a double d = +-2^k whose reciprocal is a normal double too; 0 for any
  // other d (zeros, subnormals, infinities, NaNs, the rest).
  static uint64_t ExactReciprocal(uint64_t d) {
    const uint64_t exponent = (d >> 52) & 0x7FF;
    if ((d & ((uint64_t{1} << 52) - 1)) != 0 || exponent == 0 || exponent == 0x7FF) return 0;
    // 2^(e - 1023) turns into 2^(1023 - e): its biased exponent is 2046 - e, normal from 1 to 2046.
    const uint64_t flipped = 2046 - exponent;
    if (flipped == 0 || flipped >= 0x7FF) return 0;
    return (d & (uint64_t{1} << 63)) | (flipped << 52);
  }

  // An operator of T[k1] and T[k2] (or of T[k1] and the constant for the unary ones) popping n.
  int Binary(uint32_t i, uint8_t o, uint8_t k1, uint8_t k2, int64_t pops, bool unary, uint64_t constant) {
    if (!StackIndex(k1) || (!unary && !StackIndex(k2)) || !PopsFit(pops)) return -1;
    Operand a = OperandAt(m_depth - 1 - k1);
    Operand b = unary ? Operand{true, 0, constant} : OperandAt(m_depth - 1 - k2);
    const int32_t result = m_depth - static_cast<int32_t>(pops);  // where the result lands
    if (a.imm && b.imm) {
      const uint64_t r = ApplyFusedOperation(o, a.value, b.value);
      PopPlaces(static_cast<int32_t>(pops));
      PushOperand(Operand{true, 0, r});
      return 0;
    }
    if (a.imm) {
      if (const uint8_t m = Mirrored(o); m != fusedNone) {
        std::swap(a, b);
        o = m;
      }
    }
    // A conditional jump on the result right behind: the places it keeps are written first.
    const Word *next = i + 1 < m_words.size() && !m_target[i + 1] ? &m_words[i + 1] : nullptr;
    if (next != nullptr && (next->opcode == opJumpIfZero || next->opcode == opJumpIfNonZero) &&
        next->op1 == 0 && next->imm32 >= 1) {
      FlushBelow(result);
    }
    if (a.imm) {
      // A constant on the left of an operator that does not turn round: it takes a slot.
      const int32_t scratch = m_depth + 1;
      m_maxTop = std::max<int64_t>(m_maxTop, scratch + 1);
      EmitMove(scratch, a);
      a = Operand{false, scratch, 0};
    }
    RegisterOp r;
    r.dst = result;
    r.a = a.slot;
    if (b.imm) {
      // A double divided by a power of two is that double multiplied by the power's reciprocal,
      // rounded once from the same exact value, where the reciprocal is a double of its own.
      if (const uint64_t reciprocal = ExactReciprocal(b.value); o == fusedDoubleDiv && reciprocal != 0) {
        o = fusedDoubleMul;
        b.value = reciprocal;
      }
      r.code = static_cast<uint16_t>(regBinaryImm + o);
      r.imm = static_cast<int64_t>(b.value);
    } else {
      r.code = static_cast<uint16_t>(regBinary + o);
      r.b = b.slot;
    }
    // The same operation of the same operands, computed before in the block and still in its
    // slot below: its slot is the result (k * 8 for an element's read and its write).
    for (const Computed &c : m_computed) {
      if (c.code == r.code && c.a == r.a && (b.imm ? c.imm == r.imm : c.b == r.b) && c.dst < result &&
          (next == nullptr || (next->opcode != opJumpIfZero && next->opcode != opJumpIfNonZero))) {
        PopPlaces(static_cast<int32_t>(pops));
        PushOperand(Operand{false, c.dst, 0});
        return 0;
      }
    }
    const uint32_t index = Emit(r);
    if (m_computed.size() >= kMaxComputed) m_computed.erase(m_computed.begin());
    m_computed.push_back({r.code, r.a, r.b, r.imm, r.dst});
    PopPlaces(static_cast<int32_t>(pops));
    PushPlace(Place{});
    MarkLast(index, result);
    return 0;
  }

  int Branch(const Word &w) {
    if (static_cast<uint64_t>(w.imm64) >= m_words.size() || !StackIndex(w.op1)) return -1;
    const int64_t pops = std::max<int64_t>(w.imm32, 0);
    const int64_t takenPops = pops + w.GetExtra();
    if (!PopsFit(takenPops)) return -1;
    const bool onNonZero = w.opcode == opJumpIfNonZero;
    const int32_t taken = m_depth - static_cast<int32_t>(takenPops);
    const int32_t fallen = m_depth - static_cast<int32_t>(pops);
    const auto target = static_cast<uint32_t>(w.imm64);
    const uint32_t after = m_word + 1;
    const Operand cond = OperandAt(m_depth - 1 - w.op1);
    uint32_t op;
    if (w.op1 == 0 && pops >= 1 && TopIsLastResult() && Ops()[static_cast<size_t>(m_lastOp)].code >= regBinary &&
        Ops()[static_cast<size_t>(m_lastOp)].code < regBranch) {
      // The operator that made the condition branches on it.
      RegisterOp &r = Ops()[static_cast<size_t>(m_lastOp)];
      r.code = static_cast<uint16_t>(r.code - regBinary + regBranch);
      op = static_cast<uint32_t>(m_lastOp);
      m_open = kNone;
    } else if (cond.imm) {
      // A constant condition: one way only.
      const bool jumps = (cond.value != 0) == onNonZero;
      const int32_t depth = jumps ? taken : fallen;
      EndWithEdge(jumps ? target : after, depth, std::min(m_frameEnd, depth), 1);
      return 1;
    } else {
      FlushBelow(std::min(taken, fallen));
      RegisterOp r;
      r.code = regTest;
      r.a = cond.slot;
      op = Emit(r);
    }
    // Edge 1 is taken when the operation gives non-zero.
    const int32_t depthOnTrue = onNonZero ? taken : fallen;
    const int32_t depthOnFalse = onNonZero ? fallen : taken;
    AddEdge(op, 1, onNonZero ? target : after, depthOnTrue, std::min(m_frameEnd, depthOnTrue), 1);
    AddEdge(op, 0, onNonZero ? after : target, depthOnFalse, std::min(m_frameEnd, depthOnFalse), 1);
    m_open = kNone;
    return 1;
  }

  // A frame array's element addressed and read or written by the word behind.
  int Element(uint32_t i) {
    const Word &w = m_words[i];
    if (i + 1 >= m_words.size() || m_target[i + 1]) return -1;
    const Word &next = m_words[i + 1];
    const bool load = next.opcode == opLoadAddress && next.op1 == 0 && next.imm32 == 0;
    const bool store = next.opcode == opStoreAddress && next.op1 == 0 && next.imm32 == 0;
    if ((!load && !store) || next.op3 >= LContext::kKinds || !StackIndex(w.op1)) return -1;
    const auto slot = static_cast<int64_t>(static_cast<uint64_t>(w.imm64) & 0xFFFFFFFFu);
    const auto bytes = static_cast<int64_t>(static_cast<uint64_t>(w.imm64) >> 32);
    // The array lies in the frame, as the word checks it at each run.
    if (slot > m_depth || bytes > (m_depth - slot) * 8) return -1;
    if (store && next.op2 > m_depth) return -1;  // the value, counted above the address
    // The index where it came from: a read and a write of one element then name one slot.
    const Operand index = OperandAt(m_depth - 1 - w.op1);
    FlushBelow(m_depth);
    RegisterOp r;
    r.code = load ? regElemLoad : regElemStore;
    r.dst = m_depth;
    r.a = index.imm ? m_depth - 1 - w.op1 : index.slot;
    r.b = static_cast<int32_t>(slot);
    r.c = m_depth - next.op2;  // the value's place once the address is pushed
    r.kind = next.op3;
    r.size = static_cast<uint8_t>(std::max<uint32_t>(w.op2, LContext::s_nPrimitiveSize[next.op3]));
    r.align = w.op3;
    // The constant offset rides in the operation's high word of imm.
    r.imm = bytes | (static_cast<int64_t>(w.imm32) << 32);
    Emit(r);
    PushPlace(Place{});
    if (load) PushPlace(Place{});
    m_extra = 1;  // the load or store behind is done
    return 0;
  }

  // A pointer local pushed as the base of an element's address, its AddRef and link, pushes
  // and arithmetic (the index, a store's value, elements read the same way) and the address
  // with its load or store: the base is moved into its place uncounted and no pair is linked,
  // as nothing between its push and the access runs script code or writes the local, whose own
  // reference keeps the object; PointerElement makes the access at the address word.
  bool PointerElementBase(uint32_t i) {
    const ElementAccess access = ScanElementAccess(i, kMostNestedReads);
    if (access.address == kNone) return false;
    m_pointerAddresses.push_back(access.address);
    if (access.ownRead != kNone) m_pointerAddresses.push_back(access.ownRead);
    FlushBelow(m_depth);
    if (IsGlobalPointerPush(i)) {
      ReadGlobalPointer(i);
      m_globalBaseAddresses.push_back(access.address);
      return true;
    }
    const auto slot = static_cast<int32_t>(m_words[i].imm64);
    MoveUncountedBase(slot);
    return true;
  }

  // The global pointer pushed at `i` (IsGlobalPointerPush) read into its pair's place by a
  // regGlobalPointer. The first base of an access, with no other global base above it waiting
  // for its own access, may renew the pointers the context keeps. `kind`: regGlobalPointer's.
  void ReadGlobalPointer(uint32_t i, uint8_t kind = 0) {
    RegisterOp global;
    global.code = regGlobalPointer;
    global.kind = kind;
    global.c = std::none_of(m_globalBaseAddresses.begin(), m_globalBaseAddresses.end(),
                            [i](uint32_t address) { return address > i; })
                   ? 1
                   : 0;
    global.dst = m_depth;
    global.imm = m_words[i].imm64;
    global.imm2 = m_words[i + 3].imm64;
    MarkLast(Emit(global), m_depth);
    PushPlace(Place{});
    PushPlace(Place{});
    m_extra = 5;  // the namespace's count and link, the index, the GetElement and the link
  }

  // A global Array or Map read for one element (`words[i]`, `words[i - 1]`, `counts[w]`): the
  // global's push, its element read and the key's push become one regGlobalElement, which reads
  // the container's element under the namespace's lock (no store into the global can release
  // the container meanwhile), so the container is neither counted nor linked. The key: a long
  // local or immediate, a long local plus or minus a constant, or a String local. Where the
  // element read leaves the container and the key below its result (a compound assignment's
  // store needs them), only words that never look below the result may come before the pop that
  // drops them; their places are written 0, unlinked.
  bool GlobalElementRead(uint32_t i) {
    if (!IsGlobalPointerPush(i) || dynamic_cast<LArrayObj *>(reinterpret_cast<LObject *>(m_words[i].imm64)) == nullptr) {
      return false;
    }
    RegisterOp r;
    r.code = regGlobalElement;
    r.imm = m_words[i].imm64;
    r.imm2 = m_words[i + 3].imm64;
    const auto free = [this](uint32_t k) { return k < m_words.size() && !m_target[k]; };
    uint32_t at = i + 6;
    int32_t keyPlaces = 1;
    const Word &key = m_words[at];
    if (free(at) && free(at + 1) && free(at + 2) && free(at + 3) && key.opcode == opLoadLocal &&
        key.op3 == LType::typeObject && key.imm64 >= 0 && key.imm64 < m_frameEnd &&
        m_words[at + 1].opcode == opAddRef && m_words[at + 1].op1 == 0 && m_words[at + 2].opcode == opLinkTopObject) {
      r.kind = 1;
      r.a = static_cast<int32_t>(key.imm64);
      keyPlaces = 2;
      at += 3;
    } else {
      // An index of long pushes and the machine's own arithmetic, which the translation works out
      // between the global's push and the element's read: neither runs script code, and the
      // only way they leave to the words is a division by zero, which raises there.
      constexpr uint32_t kMostWords = 12;
      int64_t above = 0;
      for (; free(at) && at - i < kMostWords; ++at) {
        const Word &w = m_words[at];
        const bool longPush = (w.opcode == opPushImmediate && w.op3 < LType::typeObject) ||
                              (w.opcode == opLoadLocal && (w.op3 == LType::typeInt64 || w.op3 == LType::typeUint64) &&
                               w.imm64 >= 0 && w.imm64 < m_frameEnd);
        if (longPush) {
          ++above;
        } else if (ArithmeticOver(w, above)) {
          above += 1 - w.imm32;
        } else {
          break;
        }
      }
      if (above != 1 || !free(at)) return false;
    }
    const Word &use = m_words[at];
    const int32_t places = 2 + keyPlaces;
    if (use.opcode != (r.kind == 1 ? opGetElementAs : opGetElement) || use.op1 != places - 1 || use.op2 != keyPlaces - 1 ||
        use.imm32 < 0 || use.imm32 > places || m_depth + places + 2 >= kMaxSlots) {
      return false;
    }
    const int32_t base = m_depth;
    r.b = places - use.imm32;  // the places left below the result, written 0
    if (r.b > 0 && !PlacesDeadAfter(at + 1, base, base + r.b)) return false;
    FlushBelow(m_depth);
    r.dst = base + r.b;
    if (r.kind == 0) {
      // Made at the element's read, once the index is worked out; the pair's places wait as 0.
      m_globalElements.push_back({at, i, r, m_depth, m_frameEnd});
      PushOperand(Operand{true, 0, 0});
      PushOperand(Operand{true, 0, 0});
      m_extra = 5;
      return true;
    }
    MarkLast(Emit(r), m_depth);
    for (int32_t k = 0; k <= r.b; ++k) PushPlace(Place{});
    m_extra = at - i;
    return true;
  }

  // The element read of a GlobalElementRead by an index: its regGlobalElement, which leaves to
  // the words at the global's push (the index worked out again there).
  int GlobalElementByIndex(uint32_t i) {
    const auto found = std::find_if(m_globalElements.begin(), m_globalElements.end(),
                                    [i](const PendingGlobalElement &e) { return e.use == i; });
    if (found == m_globalElements.end()) return kNotMatched;
    PendingGlobalElement pending = *found;
    m_globalElements.erase(found);
    RegisterOp &r = pending.op;
    const Operand index = OperandAt(m_depth - 1);
    if (index.imm) {
      r.preImm = static_cast<int64_t>(index.value);
    } else {
      r.c2 = 1;
      r.a = index.slot;
    }
    FlushBelow(pending.depth);
    PopPlaces(m_depth - pending.depth);
    const uint32_t made = Emit(r);
    RegisterOp &placed = Ops()[made];
    placed.hereWord = pending.push;
    placed.hereDepth = pending.depth;
    placed.hereFrameEnd = pending.frameEnd;
    MarkLast(made, m_depth);
    for (int32_t k = 0; k <= r.b; ++k) PushPlace(Place{});
    return 0;
  }

  // Whether the words from `from` on, up to the pop that drops the places from `base` on, only
  // touch the stack below `base` or at or above `end` (the result of an element read above its container and
  // key): pushes of locals and immediates, links, counts, casts, releases, moves, stores and
  // exchanges into locals, number reads, operators and pops, or a conditional jump whose both
  // ways pop them. Script code run meanwhile (an operator's) cannot reach the places.
  bool PlacesDeadAfter(uint32_t from, int32_t base, int32_t end) const {
    constexpr uint32_t kMostWords = 12;
    int64_t depth = end + 1;
    for (uint32_t k = from; k < m_words.size() && k - from < kMostWords && !m_target[k]; ++k) {
      const Word &w = m_words[k];
      const auto above = [&](uint8_t op) { return depth - 1 - op >= end || depth - 1 - op < base; };
      int64_t pops = 0, pushes = 0;
      switch (w.opcode) {
        case opLinkTopObject: pushes = 1; break;
        case opCastObject:
          if (!above(w.op1)) return false;
          pops = w.imm32;
          pushes = 1;
          break;
        case opRelease:
          if (!above(w.op1)) return false;
          break;
        case opMove:
          if (!above(w.op1) || !above(w.op2)) return false;
          pops = w.imm32;
          break;
        case opExchangeLocal:
          if (!above(w.op1)) return false;
          pops = w.imm32;
          break;
        case opObjectToInteger: case opObjectToDouble:
          if (!above(w.op1) || !above(w.op2)) return false;
          break;
        case opFreeStack:
          pops = w.imm32;
          break;
        case opLoadLocal: case opPushImmediate:
          pushes = 1;
          break;
        case opAddRef:
          if (!above(w.op1)) return false;
          break;
        case opStoreLocal:
          if (!above(w.op1)) return false;
          break;
        case opBinaryOperator:
          if (!above(w.op1) || !above(w.op2)) return false;
          pops = w.imm32;
          pushes = 1;
          break;
        case opJumpIfZero: case opJumpIfNonZero: {
          // Both ways must drop the places.
          if (!above(w.op1) || w.imm32 < 0) return false;
          const int64_t fallen = depth - w.imm32, taken = fallen - w.GetExtra();
          return fallen <= base && taken >= 0;
        }
        default:
          return false;
      }
      if (pops < 0 || pops > depth) return false;
      depth -= pops;
      if (depth <= base) return true;  // what it pushes lands where the places were
      if (depth < end) return false;
      depth += pushes;
    }
    return false;
  }

  // Any other global object read at `i` (a StringBuf appended to, an Array, an object passed
  // on): the element read, counted and linked as GetElement and LinkTopObject leave it, without
  // the namespace's own push, count, link and release. The pops that drop the pair release it.
  bool GlobalObjectRead(uint32_t i) {
    if (!IsGlobalPointerPush(i) || m_depth + 2 >= kMaxSlots) return false;
    FlushBelow(m_depth);
    ReadGlobalPointer(i, kGlobalObjectRead);
    m_linkedInPlace[i + 5] = 1;
    return true;
  }

  // A text literal's copy and link at `i` that only a text operator reads, right behind it or
  // behind plain pushes (`"key" + i`, `buf += "\n"`): the operator neither keeps, changes nor
  // hands back what it only reads, so the literal the code holds is pushed itself, with an
  // unlinked pair that no pop releases.
  bool UncopiedTextLiteral(uint32_t i) {
    constexpr uint32_t kMostPlainPushes = 4;
    const Word &clone = m_words[i];
    if (clone.imm64 == 0 || i + 2 >= m_words.size() || m_target[i + 1] || m_words[i + 1].opcode != opLinkTopObject ||
        m_depth + 2 >= kMaxSlots) {
      return false;
    }
    uint32_t at = i + 2;
    int64_t depth = int64_t{m_depth} + 2;
    for (; at < m_words.size() && at - (i + 2) < kMostPlainPushes && !m_target[at] && PlainPush(m_words[at]); ++at) {
      ++depth;
    }
    if (at >= m_words.size() || m_target[at] || m_words[at].opcode != opBinaryOperator) return false;
    const Word &use = m_words[at];
    // The operator pops the pair, and reads the literal as an operand it only reads.
    const int64_t literal = m_depth;
    if (use.op1 >= depth || use.op2 >= depth || depth - std::max<int32_t>(use.imm32, 0) > literal) return false;
    const int reads = TextOperandsOnlyRead(reinterpret_cast<LBinaryOperatorFunction>(use.imm64));
    const bool left = depth - 1 - use.op1 == literal, right = depth - 1 - use.op2 == literal;
    if (depth - 1 - use.op1 == literal + 1 || depth - 1 - use.op2 == literal + 1 || (!left && !right) ||
        (left && (reads & kLeftOperandOnlyRead) == 0) || (right && (reads & kRightOperandOnlyRead) == 0)) {
      return false;
    }
    PushOperand(Operand{true, 0, static_cast<uint64_t>(clone.imm64)});
    PushOperand(Operand{true, 0, 0});
    m_extra = 1;  // the link
    return true;
  }

  // A local's object pushed as a base, uncounted with no pair linked: the local and 0, its
  // AddRef and link done.
  void MoveUncountedBase(int32_t slot) {
    RegisterOp base;
    base.code = regMove;
    base.dst = m_depth;
    base.a = slot;
    MarkLast(Emit(base), m_depth);
    PushPlace(Place{});
    RegisterOp pair;
    pair.code = regMoveImm;
    pair.dst = m_depth;
    pair.imm = 0;
    MarkLast(Emit(pair), m_depth);
    PushPlace(Place{});
    m_extra = 2;
  }

  // An object local pushed with its AddRef and link, plain pushes, member reads through locals
  // and arithmetic, then a LoadPointer or StorePointer through the pushed object (`x * o.x`,
  // `o.x = v`): the base is moved into its place uncounted with no pair linked, as nothing
  // between its push and the access runs script code or writes the local, whose own reference
  // keeps the object; the access is made through the local itself (MemberThroughBase).
  bool MemberBase(uint32_t i) {
    constexpr uint32_t kMostWords = 16;
    if (!IsPointerBasePush(i)) return false;
    int64_t above = 0;
    uint32_t at = i + 3;
    for (; at < m_words.size() && at - i < kMostWords; ++at) {
      const Word &between = m_words[at];
      if (m_target[at]) return false;
      if (IsHeldRead(at)) {
        // A global's plain value read through the pointer the code holds (total += o.x): its
        // pair and value.
        above += 3;
        at += 3;
      } else if (PlainPush(between) || (between.opcode == opLoadLocalPointer && between.imm64 >= 0 &&
                                        between.imm64 < m_frameEnd && between.op3 < LContext::kKinds)) {
        ++above;
      } else if (ArithmeticOver(between, above)) {
        above += 1 - between.imm32;
      } else if (!ConvertsOver(between, above)) {
        break;
      }
    }
    if (at >= m_words.size() || m_target[at]) return false;
    const Word &use = m_words[at];
    const bool load = use.opcode == opLoadPointer;
    // A store's value lies above the pair: T(op2).
    if ((!load && (use.opcode != opStorePointer || use.op2 >= above)) || use.op1 != above + 1 ||
        use.op3 >= LContext::kKinds || use.imm32 < 0) {
      return false;
    }
    FlushBelow(m_depth);
    const auto slot = static_cast<int32_t>(m_words[i].imm64);
    m_memberBaseLoads.push_back({at, slot});
    // A read and a store back through the same base (`o.n -= 2`, `o.sum += x * 3`): the store is
    // made through the local as well.
    if (load) {
      if (const uint32_t store = StoreBackThroughBase(at, above + 1); store != kNone) {
        m_memberBaseLoads.push_back({store, slot});
      }
    }
    // The local and 0 as they are, written by the access itself where it leaves to the words.
    PushOperand(OperandAt(slot));
    PushOperand(Operand{true, 0, 0});
    m_extra = 2;
    return true;
  }

  // The StorePointer through a MemberBase's pair that follows its read `load` (`above`: the
  // slots above the pair after the read) over plain pushes and arithmetic, which run no script
  // code and write no local; kNone where none does.
  uint32_t StoreBackThroughBase(uint32_t load, int64_t above) const {
    constexpr uint32_t kMostWords = 16;
    uint32_t at = load + 1;
    for (; at < m_words.size() && at - load < kMostWords; ++at) {
      if (m_target[at]) return kNone;
      const Word &between = m_words[at];
      if (PlainPush(between) || (between.opcode == opDuplicate && between.op1 < above)) {
        ++above;
      } else if (ArithmeticOver(between, above) || PlainUnaryOver(between, above)) {
        above += 1 - between.imm32;
      } else if (!ConvertsOver(between, above)) {
        break;
      }
    }
    if (at >= m_words.size() || m_target[at]) return kNone;
    const Word &use = m_words[at];
    if (use.opcode != opStorePointer || use.op2 >= above || use.op1 != above + 1 || use.op3 >= LContext::kKinds ||
        use.imm32 < 0) {
      return kNone;
    }
    return at;
  }

  // The LoadPointer or StorePointer of a MemberBase: a member read or written through the local,
  // which holds the object.
  int MemberThroughBase(uint32_t i) {
    const auto found = std::find_if(m_memberBaseLoads.begin(), m_memberBaseLoads.end(),
                                    [i](const std::pair<uint32_t, int32_t> &load) { return load.first == i; });
    if (found == m_memberBaseLoads.end()) return MemberThroughPlace(i);
    const Word &w = m_words[i];
    const int32_t local = found->second;
    m_memberBaseLoads.erase(found);
    RegisterOp r;
    // The base's pair still pending as the local and 0: left so, the access writing it where it
    // leaves to the words (b2: the pair's place + 1).
    const int32_t pair = m_depth - 1 - w.op1;
    const auto pending = [this](int32_t pos) -> const Place * {
      return pos >= m_base && pos < m_depth ? &m_sym[static_cast<size_t>(pos - m_base)] : nullptr;
    };
    const Place *base = pending(pair), *link = pending(pair + 1);
    if (base != nullptr && link != nullptr && !base->real && !base->op.imm && base->op.slot == local && !link->real &&
        link->op.imm && link->op.value == 0) {
      for (int32_t pos = m_base; pos < m_depth; ++pos) {
        if (pos != pair && pos != pair + 1) Materialize(pos);
      }
      r.b2 = pair + 1;
    } else {
      FlushBelow(m_depth);
    }
    r.code = w.opcode == opLoadPointer ? regMemberLoad : regMemberStore;
    r.kind = w.op3;
    r.a = local;
    r.imm = w.imm32;
    r.dst = m_depth;
    r.c = m_depth - 1 - w.op2;
    if (r.code == regMemberStore) {
      Emit(r);
      return 0;
    }
    MarkLast(Emit(r), r.dst);
    PushPlace(Place{});
    return 0;
  }

  // A LoadPointer or StorePointer through any place of the stack (`holding.out = false`, a member
  // object's pair that GetElement and LinkTopObject pushed): read or written through that place,
  // whose pair keeps the object while it is on the stack; the rest (null, another class) is left
  // to the word with the stack as the words have it.
  int MemberThroughPlace(uint32_t i) {
    const Word &w = m_words[i];
    const bool load = w.opcode == opLoadPointer;
    if (!StackIndex(w.op1) || w.op1 < 1 || w.op3 >= LContext::kKinds || w.imm32 < 0 || (!load && !StackIndex(w.op2)) ||
        !PairDroppedByAPop(i + 1, m_depth - 1 - w.op1)) {
      return -1;
    }
    return MemberAccess(w, load, m_depth - 1 - w.op1);
  }

  // Whether the words from `from` on drop the pair at `pair` with a FreeStack (which the form
  // makes as the words make it, a linked pair released) or with an operator that pops it with
  // its operands (then noted, to run in place as the words run it), over words that run no
  // script code, copy nothing of the pair and pop nothing of it before: what an operator or a
  // store of the form popped of a linked pair would be overwritten unreleased.
  bool PairDroppedByAPop(uint32_t from, int64_t pair) {
    constexpr uint32_t kLookAhead = 16;
    for (uint32_t k = from; k < m_words.size() && k - from < kLookAhead; ++k) {
      if (m_target[k] || m_wordDepth[k] == kUnknownDepth || m_wordMixed[k]) return false;
      const Word &w = m_words[k];
      const int64_t depth = m_wordDepth[k];
      const int64_t above = depth - pair - 2;  // the places above the pair
      if (above < 0) return false;
      const auto reachesPair = [&](uint8_t index) { return index >= above; };
      // Whether the operand reads a word of the pair itself (places below it are another's).
      const auto touchesPair = [&](uint8_t index) {
        const int64_t at = depth - 1 - index;
        return at == pair || at == pair + 1 || at < 0;
      };
      // A plain result read above it: the return lets go of all the frame links.
      if (UnfusedOpcode(w.opcode) == opLoadResult) return w.op3 <= LType::typeDouble && !reachesPair(w.op1);
      switch (w.opcode) {
        case opFreeStack: {
          const int64_t after = depth - std::max<int32_t>(w.imm32, 0);
          if (after <= pair) return true;
          if (after < pair + 2) return false;
          break;
        }
        case opPushImmediate:
          if (!PlainPush(w)) return false;
          break;
        case opLoadLocal:
          if (!PlainPush(w)) return false;
          break;
        case opLoadLocalPointer: case opStoreLocalPointer:
          if (w.op3 >= LContext::kKinds || (w.opcode == opStoreLocalPointer && reachesPair(w.op2))) return false;
          break;
        case opLoadPointer: case opStorePointer:
          if (w.op3 >= LContext::kKinds || (w.opcode == opStorePointer && reachesPair(w.op2))) return false;
          break;
        case opPointerAddressIndexed:
          // An outer access's address (`data[end] = data[0]`) through a base and an index below
          // the pair: it reads neither of the pair's words, and pushes the address.
          if (touchesPair(w.op1) || touchesPair(w.op2)) return false;
          break;
        case opLoadAddress: case opStoreAddress:
          // The address's load or store, popping nothing.
          if (w.op3 >= LContext::kKinds || w.imm32 != 0 || touchesPair(w.op1) ||
              (w.opcode == opStoreAddress && touchesPair(w.op2))) {
            return false;
          }
          break;
        case opDuplicate:
          if (reachesPair(w.op1)) return false;
          break;
        case opStoreLocal:
          if (!PlainKind(w.op3) || reachesPair(w.op1) || depth - std::max<int32_t>(w.imm32, 0) < pair + 2) return false;
          break;
        case opBinaryOperator:
          // An operator that pops the pair with its operands is run in place, its pop releasing it.
          if (w.imm32 > above && w.imm64 != 0 && w.op1 < above && w.op2 < above) {
            if (depth - w.imm32 > pair) return false;
            if (OperatorPopsLinkedPair(k)) {
              m_operatorsInPlace.push_back(k);
              return true;
            }
            // A local's pair left uncounted and unlinked until this operator drops it (`p.to ==
            // t.at`, both bases pushed before either read): the form's operator pops it, as
            // nothing it pops is linked.
            return std::find(m_uncountedPairs.begin(), m_uncountedPairs.end(), std::pair<int64_t, uint32_t>{pair, k}) !=
                   m_uncountedPairs.end();
          }
          if (!ArithmeticOver(w, above)) return false;
          break;
        default:
          if (!ArithmeticOver(w, above) && !PlainUnaryOver(w, above) && !ConvertsOver(w, above)) return false;
          break;
      }
    }
    return false;
  }

  // Element reads of other pointer locals that may lie inside an access's words (h[k] = h[k] + 1,
  // t[k] = a[i], a[b[i]]).
  static constexpr int kMostNestedReads = 2;

  struct ElementAccess {
    uint32_t address = kNone;  // the PointerAddressIndexed word; kNone: no access of this shape
    bool load = false;
    // A read through the same base before a store (a[k] += x): its PointerAddressIndexed word,
    // made in the form as well, the base serving both; kNone for none.
    uint32_t ownRead = kNone;
  };

  // A pointer local pushed with its AddRef and link at `i`.
  bool IsPointerBasePush(uint32_t i) const {
    const Word &w = m_words[i];
    return w.opcode == opLoadLocal && w.op3 == LType::typeObject && w.imm64 >= 0 && w.imm64 < m_frameEnd &&
           i + 3 < m_words.size() && !m_target[i + 1] && !m_target[i + 2] && m_words[i + 1].opcode == opAddRef &&
           m_words[i + 1].op1 == 0 && m_words[i + 2].opcode == opLinkTopObject;
  }

  // An object local pushed as a counted pair (LoadLocal, AddRef, LinkTopObject) that the words
  // drop again before anything may write the local: `p.next`, `p != null`, `p.value` through the
  // element words. The local holds its reference all the while, so the pair is left uncounted
  // and unlinked (the pops that drop it release only what is linked). Called at the AddRef.
  bool LocalPairUncounted(uint32_t i) {
    constexpr uint32_t kLookAhead = 32;
    if (i == 0 || !IsPointerBasePush(i - 1) || m_words[i].op1 != 0) return false;
    const int64_t slot = m_words[i - 1].imm64;
    if (m_wordDepth[i - 1] == kUnknownDepth || m_wordMixed[i - 1]) return false;
    const int64_t pair = m_wordDepth[i - 1];
    for (uint32_t k = i + 2; k < m_words.size() && k - i <= kLookAhead; ++k) {
      if (m_wordDepth[k] == kUnknownDepth || m_wordMixed[k] || k + 1 >= m_words.size()) return false;
      const Word &w = m_words[k];
      const int64_t depth = m_wordDepth[k];
      // Nothing writes the local, and nothing takes the pair's object over as a reference of its
      // own (a store or an exchange into a local, a copy on the stack).
      switch (w.opcode) {
        case opStoreLocal:
          if (w.imm64 == slot || depth - 1 - w.op1 == pair) return false;
          break;
        case opExchangeLocal:
          // An exchange into the local itself that pops the pair (`p = p.next`): the local's
          // old object is released in the pop, after which nothing reads the pair.
          if (depth - 1 - w.op1 == pair) return false;
          if (w.imm64 == slot && (m_wordMixed[k + 1] || m_wordDepth[k + 1] == kUnknownDepth ||
                                  m_wordDepth[k + 1] > pair)) {
            return false;
          }
          break;
        case opMove:
          if (depth - 1 - w.op2 == slot || depth - 1 - w.op1 == pair) return false;
          break;
        case opDuplicate:
          if (depth - 1 - w.op1 == pair) return false;
          break;
        case opCastObject: case opRelease: {
          // A cast of another place (`(String) parts[0]` above the pair) and the release of
          // what it cast: a cast of the pair itself, or a release of either of its words,
          // would count or let go of a reference the pair does not hold.
          const int64_t from = depth - 1 - w.op1;
          if (from == pair || from == pair + 1) return false;
          break;
        }
        case opCloneObject:
          // A constant's copy: a new object of its own, which writes no local.
          break;
        case opLoadLocal: case opPushImmediate: case opAddRef: case opLinkTopObject:
        case opGetElement: case opGetElementAs: case opBinaryOperator: case opUnaryOperator: case opLoadPointer:
        case opLoadLocalPointer: case opSetArgumentBase: case opCall: case opCallVirtual: case opPushResult:
        case opFreeStack: case opSetElement: case opSetElementAs: case opIntToDouble: case opNewObject:
        case opJumpIfZero: case opJumpIfNonZero: case opObjectToInteger: case opObjectToDouble:
          break;
        default:
          return false;
      }
      // The pair dropped by this word, on every way on from it; an operator or an element read
      // pops its operands before it pushes its result.
      const bool branch = w.opcode == opJumpIfZero || w.opcode == opJumpIfNonZero;
      const bool popsFirst = w.opcode == opBinaryOperator || w.opcode == opUnaryOperator ||
                             w.opcode == opGetElement || w.opcode == opGetElementAs;
      const int64_t after = branch || popsFirst ? depth - std::max<int32_t>(w.imm32, 0) : m_wordDepth[k + 1];
      if (after == kUnknownDepth || (!branch && m_wordMixed[k + 1])) return false;
      if (after <= pair) {
        m_uncountedAddRefs.push_back(i);
        m_uncountedPairs.push_back({pair, k});
        return true;
      }
      if (branch) return false;
    }
    return false;
  }

  // A global pointer pushed at `i` as GetElement reads it from the namespace the code holds:
  // the namespace pushed, counted and linked, its element's index, the GetElement and the
  // element's link.
  bool IsGlobalPointerPush(uint32_t i) const {
    if (i + 6 >= m_words.size()) return false;
    const Word *w = &m_words[i];
    for (uint32_t k = 1; k <= 5; ++k) {
      if (m_target[i + k]) return false;
    }
    return w[0].opcode == opPushImmediate && w[0].op3 == LType::typeObject && w[0].imm64 != 0 &&
           w[1].opcode == opAddRef && w[1].op1 == 0 && w[2].opcode == opLinkTopObject &&
           w[3].opcode == opPushImmediate && w[3].op3 < LType::typeObject && w[4].opcode == opGetElement &&
           w[4].op1 == 2 && w[4].op2 == 0 && w[4].imm32 == 3 && w[5].opcode == opLinkTopObject;
  }

  // A global's plain value read at `i` through the pointer object the code holds, as HeldPointer
  // translates it.
  bool IsHeldRead(uint32_t i) const {
    if (m_borrowed[i] == 0 || i + 3 >= m_words.size() || m_target[i + 1] || m_target[i + 2] || m_target[i + 3]) {
      return false;
    }
    const Word &use = m_words[i + 3];
    return use.opcode == opLoadPointer && use.op1 == 1 && use.op3 <= LType::typeDouble;
  }

  // A global's plain value written at `i` through the pointer object the code holds, its value
  // below the pair, as HeldPointer translates it.
  bool IsHeldStore(uint32_t i) const {
    if (m_borrowed[i] == 0 || i + 3 >= m_words.size() || m_target[i + 1] || m_target[i + 2] || m_target[i + 3]) {
      return false;
    }
    const Word &use = m_words[i + 3];
    return use.opcode == opStorePointer && use.op1 == 1 && use.op2 >= 2 && use.op3 <= LType::typeDouble;
  }

  // A plain member read through an object local at `i` (LoadLocal, AddRef, LinkTopObject,
  // LoadPointer of the pair), as MemberBase translates it: nothing there runs script code or
  // writes a local.
  bool IsLocalMemberRead(uint32_t i) const {
    if (!IsPointerBasePush(i) || m_target[i + 3]) return false;
    const Word &use = m_words[i + 3];
    return use.opcode == opLoadPointer && use.op1 == 1 && use.op3 <= LType::typeDouble && use.imm32 >= 0;
  }

  // A plain member read through a global pointer pushed at `i` (IsGlobalPointerPush, then a
  // LoadPointer of its pair), which MemberThroughPlace translates.
  bool IsGlobalMemberRead(uint32_t i) const {
    if (!IsGlobalPointerPush(i) || i + 6 >= m_words.size() || m_target[i + 6]) return false;
    const Word &use = m_words[i + 6];
    return use.opcode == opLoadPointer && use.op1 == 1 && use.op3 <= LType::typeDouble && use.imm32 >= 0;
  }

  // The words of a pointer base's push at `i`: a local's, a global's, or 0 for none.
  uint32_t PointerBasePushLength(uint32_t i) const {
    if (IsPointerBasePush(i)) return 3;
    return IsGlobalPointerPush(i) ? 6 : 0;
  }

  // The access whose base the pointer local pushed at `i` is, with `nested` element reads or
  // bases of other pointer locals allowed among its operands, and the reads of accesses whose
  // bases lie below this one's when `afterEarlier` is set.
  ElementAccess ScanElementAccess(uint32_t i, int nested, bool afterEarlier = true) const {
    constexpr uint32_t kMostWords = 40;  // the words of its operands, those of reads inside included
    const uint32_t length = PointerBasePushLength(i);
    if (length == 0) return {};
    uint32_t address = i + length;
    int64_t above = 0;  // the slots above the pair
    uint32_t words = 0;
    // A read through this base met on the way (not inside another access), which is the access
    // unless a store through the same base follows it. A global's base read counted is let go
    // of by the store alone.
    ElementAccess ownRead;
    for (; address < m_words.size() && words < kMostWords; ++address, ++words) {
      const Word &between = m_words[address];
      if (m_target[address]) return ownRead;
      if (afterEarlier && ownRead.address == kNone && IsElementReadAt(address, above)) {
        ownRead = {address, true};
        above += 2;
        ++words;
        ++address;
        continue;
      }
      if (IsGlobalMemberRead(address)) {
        // A member or a constant element read through a global pointer (`data[end] = data[0]`):
        // its pair and value.
        above += 3;
        words += 6;
        address += 6;
      } else if (IsHeldRead(address) || IsLocalMemberRead(address)) {
        // A global's plain value read through the pointer the code holds, or a member read
        // through an object local (a[o.k]): its pair and value.
        above += 3;
        words += 3;
        address += 3;
      } else if (const uint32_t innerLength = nested > 0 ? PointerBasePushLength(address) : 0; innerLength != 0) {
        const ElementAccess inner = ScanElementAccess(address, nested - 1, false);
        if (inner.address != kNone && inner.load) {
          // An element read inside: its base, pair and operands, its address and the value stay.
          above += 2 + (m_words[inner.address].op1 - 1) + 2;
          words += inner.address + 1 - address;
          address = inner.address + 1;
        } else {
          // Another access's base, whose address comes after this one's (a[i] <= a[j]).
          above += 2;
          words += innerLength - 1;
          address += innerLength - 1;
        }
      } else if (PlainPush(between)) {
        ++above;
      } else if (ArithmeticOver(between, above)) {
        above += 1 - between.imm32;
      } else if (ConvertsOver(between, above)) {
        // The slots above stay as many.
      } else if (afterEarlier && between.opcode == opPointerAddressIndexed && between.op1 > above + 1 &&
                 address + 1 < m_words.size() && !m_target[address + 1] && m_words[address + 1].opcode == opLoadAddress &&
                 m_words[address + 1].op1 == 0 && m_words[address + 1].imm32 == 0) {
        // The read of an access whose base lies below this one's: its address and value stay.
        above += 2;
        ++words;
        ++address;
      } else {
        break;
      }
    }
    if (above == 0 || address + 1 >= m_words.size() || m_target[address] || m_target[address + 1]) return ownRead;
    const Word &a = m_words[address], &use = m_words[address + 1];
    const bool load = use.opcode == opLoadAddress, store = use.opcode == opStoreAddress;
    if (a.opcode != opPointerAddressIndexed || a.op1 != above + 1 || a.op2 >= above || a.imm32 < 0 ||
        a.imm32 > 255 || (!load && !store) || use.op1 != 0 || use.imm32 != 0 || use.op3 >= LContext::kKinds) {
      return ownRead;
    }
    // A store's value lies above the pair: T(op2) once the address is pushed.
    if (store && (use.op2 < 1 || use.op2 > above)) return ownRead;
    if (ownRead.address != kNone) return load ? ownRead : ElementAccess{address, false, ownRead.address};
    return {address, load};
  }

  // An element's address through the base right below the `above` slots, read at once.
  bool IsElementReadAt(uint32_t address, int64_t above) const {
    if (above == 0 || address + 1 >= m_words.size() || m_target[address + 1]) return false;
    const Word &a = m_words[address], &use = m_words[address + 1];
    return a.opcode == opPointerAddressIndexed && a.op1 == above + 1 && a.op2 < above && a.imm32 >= 0 &&
           a.imm32 <= 255 && use.opcode == opLoadAddress && use.op1 == 0 && use.imm32 == 0 &&
           use.op3 < LContext::kKinds;
  }

  // A long made a double in place among the slots above a pointer base (a[k] += n * 0.5).
  static bool ConvertsOver(const Word &w, int64_t above) {
    return w.opcode == opIntToDouble && w.op1 < above && w.op2 < above;
  }

  // A long's ++, --, !, ~ or -, or a double's -, over the slots above a pointer base (`o.n++`):
  // the unary operators the form does itself, which run no script code.
  static bool PlainUnaryOver(const Word &w, int64_t above) {
    if (w.imm32 < 0 || w.imm32 > above || w.op1 >= above) return false;
    return PlainUnary(w);
  }
  static bool PlainUnary(const Word &w) {
    if (w.opcode != opUnaryOperator) return false;
    const auto fn = reinterpret_cast<LUnaryOperatorFunction>(w.imm64);
    for (const LUnaryOperatorFunction plain :
         {s_LongUnaryOperators[1].m_pfnFunc, s_LongUnaryOperators[2].m_pfnFunc, s_LongUnaryOperators[3].m_pfnFunc,
          s_LongUnaryOperators[4].m_pfnFunc, s_LongUnaryOperators[5].m_pfnFunc, s_DoubleUnaryOperators[1].m_pfnFunc}) {
      if (fn != nullptr && fn == plain) return true;
    }
    return false;
  }

  // A long or double operator over the slots above a pointer base, which runs no script code.
  static bool ArithmeticOver(const Word &w, int64_t above) {
    if (w.opcode != opBinaryOperator || w.imm32 < 1 || w.imm32 > above || w.op1 >= above || w.op2 >= above) {
      return false;
    }
    return FusedOperationOf(w.imm64) != fusedNone ||
           w.imm64 == FunctionWordOf(s_LongBinaryOperators[3].m_pfnFunc) ||
           w.imm64 == FunctionWordOf(s_LongBinaryOperators[4].m_pfnFunc);
  }

  int PointerElement(uint32_t i) {
    const Word &w = m_words[i];
    const Word &use = m_words[i + 1];
    const bool load = use.opcode == opLoadAddress;
    m_pointerAddresses.erase(std::find(m_pointerAddresses.begin(), m_pointerAddresses.end(), i));
    FlushBelow(m_depth);
    RegisterOp r;
    r.code = load ? regPointerElemLoad : regPointerElemStore;
    r.dst = m_depth;
    r.a = m_depth - 1 - w.op2;
    r.b = m_depth - 1 - w.op1;
    r.c = m_depth - use.op2;  // the value's place once the address is pushed
    r.kind = use.op3;
    r.size = static_cast<uint8_t>(std::max<uint32_t>(static_cast<uint32_t>(w.imm32), LContext::s_nPrimitiveSize[use.op3]));
    r.align = w.op3;
    r.imm = w.imm64;
    const auto global = std::find(m_globalBaseAddresses.begin(), m_globalBaseAddresses.end(), i);
    if (global != m_globalBaseAddresses.end()) {
      m_globalBaseAddresses.erase(global);
      r.c2 = 1;
    }
    // A call's global pointer argument waits above: counted before the access leaves.
    if (m_globalArgumentRead == i) {
      r.d2 = m_globalArgumentPair + 1;
      m_globalArgumentRead = kNone;
    }
    Emit(r);
    PushPlace(Place{});
    if (load) PushPlace(Place{});
    m_extra = 1;  // the load or store behind is done
    return 0;
  }

  // A member read or written through a local's object or pointer at a constant offset.
  int Member(uint32_t i) {
    const Word &w = m_words[i];
    const bool load = w.opcode == opLoadLocalPointer;
    if (!LocalIndex(w.imm64) || w.op3 >= LContext::kKinds || w.imm32 < 0 || (!load && !StackIndex(w.op2))) return -1;
    return MemberAccess(w, load, static_cast<int32_t>(w.imm64));
  }

  // The member at the word's offset of the object at `base` (a place or a local) read onto the
  // stack or written from the place the word names.
  int MemberAccess(const Word &w, bool load, int32_t base) {
    FlushBelow(m_depth);
    RegisterOp r;
    r.code = load ? regMemberLoad : regMemberStore;
    r.kind = w.op3;
    r.a = base;
    r.imm = w.imm32;
    r.dst = m_depth;
    r.c = m_depth - 1 - w.op2;
    const uint32_t index = Emit(r);
    if (load) {
      PushPlace(Place{});
      MarkLast(index, r.dst);
    }
    return 0;
  }

  // A long division or remainder of two places: in the form, where a divisor of 0 leaves it to
  // its word, which raises (the operands as the words left them).
  int LongDivision(uint32_t i, bool remainder) {
    const Word &w = m_words[i];
    const int64_t pops = std::max<int64_t>(w.imm32, 0);
    if (!StackIndex(w.op1) || !StackIndex(w.op2) || !PopsFit(pops)) return -1;
    RegisterOp r;
    r.code = remainder ? regLongMod : regLongDiv;
    // By a constant that can neither raise nor overflow: the operation never leaves, so its
    // operands stay where they are.
    const Operand dividend = OperandAt(m_depth - 1 - w.op1);
    const Operand divisor = OperandAt(m_depth - 1 - w.op2);
    const Word *next = i + 1 < m_words.size() && !m_target[i + 1] ? &m_words[i + 1] : nullptr;
    const bool branches = next != nullptr && (next->opcode == opJumpIfZero || next->opcode == opJumpIfNonZero);
    if (divisor.imm && divisor.value != 0 && divisor.value != ~uint64_t{0} && !dividend.imm && !branches) {
      r.a = dividend.slot;
      r.c = 1;
      r.imm = static_cast<int64_t>(divisor.value);
    } else {
      FlushBelow(m_depth);
      r.a = m_depth - 1 - w.op1;
      r.b = m_depth - 1 - w.op2;
    }
    r.dst = m_depth - static_cast<int32_t>(pops);
    const uint32_t index = Emit(r);
    PopPlaces(static_cast<int32_t>(pops));
    PushPlace(Place{});
    MarkLast(index, r.dst);
    return 0;
  }

  // A borrowed pointer base (a global's storage, which the code holds), its AddRef and link,
  // and the LoadPointer or StorePointer through it: the pair is written as the words write it
  // and the access is checked as the words check it; outside the window the words run from the
  // push and raise what is wrong.
  // Writes the block's pending places before an operation `r` that may leave the rest to the
  // words, but for up to two constants that `r` does not read (the pair of a global read just
  // before, `n - passes`), which it writes itself only where it leaves (thenTo, thenImm).
  void KeepConstantPlaces(RegisterOp &r, int32_t read) {
    int kept = 0;
    for (int32_t pos = m_base; pos < m_depth; ++pos) {
      const Place &p = m_sym[static_cast<size_t>(pos - m_base)];
      if (!p.real && p.op.imm && kept < 2 && pos != read) {
        r.thenTo[kept] = pos;
        r.thenImm[kept] = static_cast<int64_t>(p.op.value);
        ++kept;
      } else if (!p.real) {
        Materialize(pos);
      }
    }
  }

  int HeldPointer(uint32_t i) {
    const Word &w = m_words[i];
    if (i + 3 >= m_words.size() || m_target[i + 1] || m_target[i + 2] || m_target[i + 3]) return -1;
    const Word &use = m_words[i + 3];
    const bool load = use.opcode == opLoadPointer, store = use.opcode == opStorePointer;
    if ((!load && !store) || use.op1 != 1 || use.op3 > LType::typeDouble) return -1;
    // A store's value lies below the pair: T(op2) once the pair is pushed.
    if (store && (use.op2 < 2 || use.op2 > m_depth + 1)) return -1;
    RegisterOp r;
    // A store reads its value from its place.
    KeepConstantPlaces(r, store ? m_depth + 1 - use.op2 : -1);
    r.code = load ? regHeldLoad : regHeldStore;
    r.kind = use.op3;
    r.imm = w.imm64;
    r.imm2 = use.imm32;
    r.dst = m_depth;
    r.c = store ? m_depth + 1 - use.op2 : 0;
    Emit(r);
    // The pair is known: it is written only where something needs it in its slots.
    PushOperand(Operand{true, 0, static_cast<uint64_t>(w.imm64)});
    PushOperand(Operand{true, 0, 0});
    if (load) PushPlace(Place{});
    m_extra = 3;  // the AddRef, the link and the access behind are done
    return 0;
  }

  // LoadResult, LeaveFunction and Return in a row: the frame ends here.
  int Return(uint32_t i) {
    const Word &w = m_words[i];
    if (i + 2 >= m_words.size() || m_target[i + 1] || m_target[i + 2] ||
        m_words[i + 1].opcode != opLeaveFunction || m_words[i + 2].opcode != opReturn ||
        !StackIndex(w.op1)) {
      return -1;
    }
    const int64_t pops = std::max<int64_t>(w.imm32, 0);
    if (!PopsFit(pops)) return -1;
    RegisterOp r;
    r.code = regReturn;
    r.a = m_depth - 1 - w.op1;
    // A local's value on top is returned from the local; it is moved onto the top only where the
    // return leaves the rest to the words.
    const Operand value = OperandAt(r.a);
    if (w.op1 == 0 && !value.imm && value.slot != r.a) {
      FlushBelow(r.a);
      r.d2 = r.a + 1;
      r.a = value.slot;
    } else {
      FlushBelow(m_depth);
    }
    r.kind = w.op3;
    if (w.op3 > LType::typeDouble) r.c = kReturnObjectResult;
    r.b = static_cast<int32_t>(pops);
    r.imm = std::max<int64_t>(m_words[i + 2].imm32, 0);
    Emit(r);
    return 1;
  }

  // LeaveFunction at i and Return after it, neither jumped to (the LeaveFunction may be where
  // a jump lands when `jumpedTo`: it then starts its own block).
  bool EndsFunction(uint32_t i, bool jumpedTo = false) const {
    return i + 1 < m_words.size() && (jumpedTo || !m_target[i]) && !m_target[i + 1] &&
           m_words[i].opcode == opLeaveFunction && m_words[i + 1].opcode == opReturn;
  }

  // The end of a function without a value (or of one whose value is loaded already): the frame
  // left and the return made, the value register as it is. `leave` is the LeaveFunction.
  int ReturnKeepingResult(uint32_t leave) {
    FlushBelow(m_depth);
    RegisterOp r;
    r.code = regReturn;
    r.c = kReturnKeepsResult;
    r.imm = std::max<int64_t>(m_words[leave + 1].imm32, 0);
    Emit(r);
    return 1;
  }

  void ResolveEdges() {
    for (const PendingEdge &e : m_edges) {
      uint32_t to = kNone;
      if (e.word < m_words.size() && m_blockOp[e.word] != kNone) {
        const RegisterOp &first = Ops()[m_blockOp[e.word]];
        if (first.code != regEnter && first.depth == e.depth && first.frameEnd == e.frameEnd) {
          to = m_blockOp[e.word];
        }
      }
      if (to == kNone) to = ExitOp(e.word, e.depth, e.frameEnd);
      RegisterOp &op = Ops()[e.op];
      if (e.which == 0) {
        op.next0 = to;
        op.jumps0 = e.jumps;
      } else {
        op.next1 = to;
        op.jumps1 = e.jumps;
      }
    }
  }

  static bool HasEdges(uint16_t code) { return code != regExit && code != regCall && code != regReturn; }
  static bool HasTwoEdges(uint16_t code) { return code == regTest || (code >= regBranch && code < regGlobalElement); }

  // A long stepped by a constant whose edge goes to the test at a loop's head that compares
  // it: the step tests it itself and goes where the test would.
  void FuseSteps() {
    auto &ops = Ops();
    for (RegisterOp &op : ops) {
      int64_t step;
      if (op.code == FamilyCode(regBinaryImm, fusedLongAdd)) {
        step = op.imm;
      } else if (op.code == FamilyCode(regBinaryImm, fusedLongSub)) {
        step = static_cast<int64_t>(0 - static_cast<uint64_t>(op.imm));
      } else {
        continue;
      }
      const RegisterOp &test = ops[op.next0];
      const bool immediate = test.code >= FamilyCode(regBranchImm, fusedLongLt) && test.code <= FamilyCode(regBranchImm, fusedLongNe);
      const bool slots = test.code >= FamilyCode(regBranch, fusedLongLt) && test.code <= FamilyCode(regBranch, fusedLongNe);
      if ((!immediate && !slots) || test.a != op.dst || op.jumps0 + test.jumps0 > 255 ||
          op.jumps0 + test.jumps1 > 255 || test.d2 != 0) {
        continue;
      }
      const RegisterOp t = test;
      op.code = static_cast<uint16_t>(regStepBranch + (t.code - (immediate ? regBranchImm : regBranch)));
      op.imm = step;
      op.c = slots ? 1 : 0;
      op.b = t.b;
      op.imm2 = t.imm;
      op.next1 = t.next1;
      op.jumps1 = static_cast<uint8_t>(op.jumps0 + t.jumps1);
      op.next0 = t.next0;
      op.jumps0 = static_cast<uint8_t>(op.jumps0 + t.jumps0);
    }
  }

  // A binary operation whose edge goes to a counted loop's step, in its block or by a jump: the
  // step does it first (a loop body of one operation and its step becomes one operation).
  void FuseStepPredecessors() {
    auto &ops = Ops();
    for (size_t k = 0; k < ops.size(); ++k) {
      RegisterOp &op = ops[k];
      const bool slots = op.code > regBinary && op.code < regBinaryImm;
      const bool immediate = op.code > regBinaryImm && op.code < regBranch;
      if ((!slots && !immediate) || op.next0 >= ops.size()) continue;
      const uint32_t j = op.next0;
      const RegisterOp &step = ops[j];
      // The jump to the step (a loop body's end) may lie between them: both edges count it.
      if (step.code <= regStepBranch || step.code >= regElemUpdate || step.preOp != 0 ||
          (op.jumps0 == 0 && (m_opBlock[j] != m_opBlock[k] || m_entryState[j])) || step.jumps0 + op.jumps0 > 255 ||
          step.jumps1 + op.jumps0 > 255) {
        continue;
      }
      RegisterOp fused = step;
      fused.jumps0 = static_cast<uint8_t>(step.jumps0 + op.jumps0);
      fused.jumps1 = static_cast<uint8_t>(step.jumps1 + op.jumps0);
      TakeOperatorBefore(fused, op);
      // Edges to the operation (a loop's head) now find it with the step; edges to the step
      // itself still go to the step alone.
      op = fused;
    }
  }

  // `fused` does the binary operator `op` first and is entered where `op` was.
  static void TakeOperatorBefore(RegisterOp &fused, const RegisterOp &op) {
    const bool immediate = op.code > regBinaryImm && op.code < regBranch;
    fused.word = op.word;
    fused.depth = op.depth;
    fused.frameEnd = op.frameEnd;
    fused.floor = op.floor;
    fused.preOp = static_cast<uint8_t>(op.code - (immediate ? regBinaryImm : regBinary));
    fused.preImmediate = immediate ? 1 : 0;
    fused.preDst = op.dst;
    fused.preA = op.a;
    fused.preB = op.b;
    fused.preImm = op.imm;
  }

  // An operator whose result the return right after it gives: the return does it first (a
  // return that stops leaves the words at its own word, with the operator done).
  void FuseReturnOperations() {
    auto &ops = Ops();
    for (size_t k = 0; k + 1 < ops.size(); ++k) {
      RegisterOp &op = ops[k];
      const bool slots = op.code > regBinary && op.code < regBinaryImm;
      const bool immediate = op.code > regBinaryImm && op.code < regBranch;
      const RegisterOp &ret = ops[k + 1];
      if ((!slots && !immediate) || op.next0 != k + 1 || op.jumps0 != 0 || ret.code != regReturn ||
          ret.preOp != 0 || m_opBlock[k + 1] != m_opBlock[k] || m_entryState[k + 1]) {
        continue;
      }
      RegisterOp fused = ret;
      TakeOperatorBefore(fused, op);
      op = fused;
    }
  }

  // A counted loop of one operation, `s += x` and its step, that loops on itself with the sum
  // and the counter apart: the run keeps both in registers while it loops (regStepSum).
  static bool SumKeptInRegisters(const RegisterOp &op) {
    if (op.code <= regStepBranch || op.code >= regElemUpdate || (op.back & 32) == 0 || op.preOp != fusedLongAdd) {
      return false;
    }
    const bool apart = op.preDst == op.preA && op.a == op.dst && op.preDst != op.dst;
    const bool bound = op.c == 0 || (op.b != op.preDst && op.b != op.dst);
    const bool addend = op.preImmediate != 0 || op.preB != op.preDst;
    return apart && bound && addend;
  }

  // A call's place after it, when the block there starts with the stack the call leaves: a
  // return to a call made in the same run goes on there unchecked.
  void LinkReturns() {
    auto &ops = Ops();
    for (RegisterOp &op : ops) {
      if (op.code != regCall) continue;
      const uint64_t after = uint64_t{op.hereWord} + 1;
      if (after >= m_blockOp.size() || m_blockOp[after] == kNone) continue;
      const RegisterOp &there = ops[m_blockOp[after]];
      if (there.code == regEnter || there.depth != op.hereDepth || there.frameEnd != op.hereFrameEnd) continue;
      op.c |= 4;
      op.next0 = m_blockOp[after];
      const int32_t pair = (op.c & kCallReceiverPairDroppedPlainly) != 0 ? op.b
                           : (op.c & kCallPairDroppedPlainly) != 0       ? op.d2
                                                                         : 0;
      if (pair != 0) {
        m_code.m_vecReturnPairs.resize(ops.size());
        m_code.m_vecReturnPairs[m_blockOp[after]] = pair;
      }
      if (op.nextBase != 0) {
        m_code.m_vecReturnPlaces.resize(ops.size());
        m_code.m_vecReturnPlaces[m_blockOp[after]] = op.nextBase;
      }
    }
  }

  // An element read, an operator of it and its store back into the same element, in a row.
  void FuseElementUpdates() {
    auto &ops = Ops();
    for (size_t k = 0; k + 2 < ops.size(); ++k) {
      RegisterOp &load = ops[k];
      if (load.code != regElemLoad || load.next0 != k + 1 || load.jumps0 != 0) continue;
      const RegisterOp &op = ops[k + 1];
      const RegisterOp &store = ops[k + 2];
      if (m_opBlock[k + 1] != m_opBlock[k] || m_opBlock[k + 2] != m_opBlock[k] || op.next0 != k + 2 ||
          op.jumps0 != 0 || m_entryState[k + 1] || m_entryState[k + 2]) {
        continue;
      }
      const bool slots = op.code > regBinary && op.code < regBinaryImm;
      const bool immediate = op.code > regBinaryImm && op.code < regBranch;
      if ((!slots && !immediate) || store.code != regElemStore || store.a != load.a || store.b != load.b ||
          store.kind != load.kind || store.size != load.size || store.align != load.align || store.imm != load.imm ||
          store.c != op.dst || op.dst == load.a) {
        continue;
      }
      const int32_t value = load.dst + 1;
      // The operator's result and the store's address must not land in the array or on the index.
      const int64_t arrayEnd = load.b + (static_cast<int64_t>(static_cast<uint32_t>(load.imm)) + 7) / 8;
      const auto inArray = [&](int64_t s) { return s >= load.b && s < arrayEnd; };
      if (inArray(op.dst) || inArray(store.dst) || store.dst == load.a) continue;
      uint16_t code;
      if (immediate && op.a == value) {
        code = static_cast<uint16_t>(regElemUpdateImm + (op.code - regBinaryImm));
        load.imm2 = op.imm;
      } else if (slots && op.a == value && op.b != value) {
        code = static_cast<uint16_t>(regElemUpdate + (op.code - regBinary));
        load.b2 = op.b;
      } else if (slots && op.b == value && op.a != value) {
        code = static_cast<uint16_t>(regElemUpdateBefore + (op.code - regBinary));
        load.b2 = op.a;
      } else {
        continue;
      }
      load.code = code;
      load.c = op.dst;
      load.d2 = store.dst;
      load.next0 = store.next0;
      load.jumps0 = store.jumps0;
    }
  }

  // An index multiplied by a constant and moved into the place an element update reads it
  // from, in a row: the update does both first (a frame array's element by its byte offset).
  void FuseScaledIndexes() {
    auto &ops = Ops();
    for (size_t k = 0; k + 2 < ops.size(); ++k) {
      RegisterOp &mul = ops[k];
      if (mul.code != FamilyCode(regBinaryImm, fusedLongMul) || mul.next0 != k + 1 || mul.jumps0 != 0) continue;
      const RegisterOp &move = ops[k + 1];
      const RegisterOp &update = ops[k + 2];
      if (m_opBlock[k + 1] != m_opBlock[k] || m_opBlock[k + 2] != m_opBlock[k] || m_entryState[k + 1] ||
          m_entryState[k + 2] || move.code != regMove || move.a != mul.dst || move.next0 != k + 2 ||
          move.jumps0 != 0 || update.code < regElemUpdate || update.code >= regDoubleMulAdd ||
          update.scaleFrom >= 0 || (update.a != move.dst && update.a != mul.dst)) {
        continue;
      }
      // The update as it was, entered where the product was.
      RegisterOp fused = update;
      fused.word = mul.word;
      fused.depth = mul.depth;
      fused.frameEnd = mul.frameEnd;
      fused.floor = mul.floor;
      fused.scaleFrom = mul.a;
      fused.scaleTo = mul.dst;
      fused.scaleCopy = move.dst;
      fused.scale = mul.imm;
      mul = fused;
    }
  }

  // A heap element's access after the moves of its base and pair and the product of its index,
  // in a row: the access does them first itself (b2: the base's slot + 1). Where a second
  // element's moves and product come between (two elements read together), the access does
  // those too, in their order, before its check.
  void FusePointerElements() {
    auto &ops = Ops();
    for (size_t k = 0; k + 2 < ops.size(); ++k) {
      RegisterOp &base = ops[k];
      if (base.code != regMove || base.next0 != k + 1 || base.jumps0 != 0) continue;
      const auto inRow = [&](size_t j) {
        return j < ops.size() && m_opBlock[j] == m_opBlock[k] && !m_entryState[j] &&
               (j == k || ops[j - 1].next0 == j) && ops[j - 1].jumps0 == 0;
      };
      // A base's move at `at` (in row unless first), its pair's clearing and the product of an
      // index by a constant if one follows: the place behind them, or 0 when none is there.
      struct Moves {
        const RegisterOp *base = nullptr, *mul = nullptr;
        size_t end = 0;
      };
      const auto movesAt = [&](size_t at) {
        Moves m;
        if (at != k && (!inRow(at) || ops[at].code != regMove || ops[at].jumps0 != 0)) return m;
        const RegisterOp &move = ops[at];
        const RegisterOp *pair = inRow(at + 1) ? &ops[at + 1] : nullptr;
        if (pair == nullptr || pair->code != regMoveImm || pair->dst != move.dst + 1 || pair->imm != 0) return m;
        size_t end = at + 2;
        const RegisterOp *mul = nullptr;
        if (inRow(end) && ops[end].code == FamilyCode(regBinaryImm, fusedLongMul)) {
          mul = &ops[end];
          ++end;
          // The product reads neither of the moves' slots.
          if (mul->a == move.dst || mul->a == pair->dst) return m;
        }
        m.base = &move;
        m.mul = mul;
        m.end = end;
        return m;
      };
      const Moves own = movesAt(k);
      if (own.base == nullptr || !inRow(own.end)) continue;
      const RegisterOp *mul = own.mul;
      size_t at = own.end;
      Moves other;
      // Or the moves of the index and the value behind the base's (an index that needs no
      // product, a value stored).
      const RegisterOp *then[2] = {nullptr, nullptr};
      if (ops[at].code != regPointerElemLoad && ops[at].code != regPointerElemStore) {
        other = movesAt(at);
        if (other.base != nullptr && inRow(other.end)) {
          at = other.end;
        } else {
          other = Moves{};
          size_t n = 0;
          while (n < 2 && inRow(at) && (ops[at].code == regMove || ops[at].code == regMoveImm) && ops[at].jumps0 == 0) {
            then[n++] = &ops[at++];
          }
          if (n == 0 || !inRow(at)) continue;
        }
      }
      const RegisterOp &access = ops[at];
      if ((access.code != regPointerElemLoad && access.code != regPointerElemStore) || access.b != base.dst ||
          access.b2 != 0 || (mul != nullptr && access.a != mul->dst)) {
        continue;
      }
      // The second element's moves leave what the access reads as it was.
      if (other.base != nullptr) {
        const int32_t written[] = {other.base->dst, other.base->dst + 1, other.mul != nullptr ? other.mul->dst : -1};
        const bool touched = std::any_of(std::begin(written), std::end(written), [&](int32_t s) {
          return s == access.a || s == access.b || s == access.b + 1 ||
                 (access.code == regPointerElemStore && s == access.c);
        });
        if (touched) continue;
      }
      RegisterOp fused = access;
      fused.word = base.word;
      fused.depth = base.depth;
      fused.frameEnd = base.frameEnd;
      fused.floor = base.floor;
      fused.b2 = base.a + 1;
      if (mul != nullptr) {
        fused.scaleFrom = mul->a;
        fused.scaleTo = mul->dst;
        fused.scale = mul->imm;
      }
      for (size_t n = 0; n < 2 && then[n] != nullptr; ++n) {
        fused.thenTo[n] = then[n]->dst;
        fused.thenFrom[n] = then[n]->code == regMove ? then[n]->a : -1;
        fused.thenImm[n] = then[n]->imm;
      }
      if (other.base != nullptr) {
        fused.nextBaseFrom = other.base->a + 1;
        fused.nextBase = other.base->dst;
        if (other.mul != nullptr) {
          fused.nextScaleFrom = other.mul->a;
          fused.nextScaleTo = other.mul->dst;
          fused.nextScale = other.mul->imm;
        }
      }
      // The access's own operation is no longer reached: it stays as a place holder.
      ops[at].code = regNop;
      base = fused;
    }
  }

  // A product whose result the next operation adds a constant to, in a row.
  void FuseMultiplyAdds() {
    auto &ops = Ops();
    for (size_t k = 0; k + 1 < ops.size(); ++k) {
      RegisterOp &mul = ops[k];
      const bool doubles = mul.code == FamilyCode(regBinary, fusedDoubleMul);
      if ((!doubles && mul.code != FamilyCode(regBinary, fusedLongMul)) || mul.next0 != k + 1 || mul.jumps0 != 0) continue;
      const RegisterOp &add = ops[k + 1];
      if (m_opBlock[k + 1] != m_opBlock[k] || m_entryState[k + 1] ||
          add.code != FamilyCode(regBinaryImm, (doubles ? fusedDoubleAdd : fusedLongAdd)) || add.a != mul.dst) {
        continue;
      }
      mul.code = doubles ? regDoubleMulAdd : regLongMulAdd;
      mul.imm = add.imm;
      mul.c = add.dst;
      mul.next0 = add.next0;
      mul.jumps0 = add.jumps0;
    }
  }

  // A global's read through the pointer the code holds, with the operator right behind that
  // reads it, in a row: one operation.
  void FuseHeldReads() {
    auto &ops = Ops();
    for (size_t k = 0; k + 1 < ops.size(); ++k) {
      RegisterOp &load = ops[k];
      if (load.code != regHeldLoad || load.next0 != k + 1 || load.jumps0 != 0) continue;
      const RegisterOp &op = ops[k + 1];
      const bool slots = op.code > regBinary && op.code < regBinaryImm;
      const bool immediate = op.code > regBinaryImm && op.code < regBranch;
      const int32_t value = load.dst + 2;
      if (m_opBlock[k + 1] != m_opBlock[k] || m_entryState[k + 1] || (!slots && !immediate) ||
          (op.a != value && (immediate || op.b != value))) {
        continue;
      }
      load.code = static_cast<uint16_t>(regHeldBinary + (op.code - (immediate ? regBinaryImm : regBinary)));
      load.c = op.dst;
      load.a = op.a;
      load.b = immediate ? op.a : op.b;
      load.preImmediate = immediate ? 1 : 0;
      load.preImm = op.imm;
      load.next0 = op.next0;
      load.jumps0 = op.jumps0;
    }
  }

  // A frame's entry followed by the read of its first argument into a local does both.
  void FuseEntryArguments() {
    auto &ops = Ops();
    for (size_t k = 0; k < ops.size(); ++k) {
      RegisterOp &enter = ops[k];
      if (enter.code != regEnter) continue;
      const uint32_t j = enter.next0;
      if (j >= ops.size() || ops[j].code != regArgument || m_opBlock[j] != m_opBlock[k] || ops[j].jumps0 != 0 ||
          m_entryState[j]) {
        continue;
      }
      enter.c = 1;
      enter.dst = ops[j].dst;
      // The argument's local is written at once: it need not be cleared first.
      if (enter.b2 > 0 && enter.dst == enter.a) {
        ++enter.a;
        --enter.b2;
      } else if (enter.b2 > 0 && enter.dst == enter.a + enter.b2 - 1) {
        --enter.b2;
      }
      enter.b = ops[j].b;
      enter.imm2 = ops[j].imm;
      enter.next0 = ops[j].next0;
    }
  }

  // An edge into an operation that does nothing goes on to where that one goes.
  void ThreadEdges() {
    auto &ops = Ops();
    const auto thread = [this, &ops](uint32_t &to, uint8_t &jumps) {
      for (int hop = 0; hop < 16 && ops[to].code == regNop; ++hop) {
        const RegisterOp &nop = ops[to];
        if (nop.next0 == to || jumps + nop.jumps0 > 255) break;
        // An edge that counts jumps may yield where it lands: only at a place the words know.
        if (jumps + nop.jumps0 != 0 && !m_entryState[nop.next0]) break;
        jumps = static_cast<uint8_t>(jumps + nop.jumps0);
        to = nop.next0;
      }
    };
    for (RegisterOp &op : ops) {
      if (!HasEdges(op.code)) continue;
      thread(op.next0, op.jumps0);
      if (HasTwoEdges(op.code)) thread(op.next1, op.jumps1);
    }
  }

  // The tests of a condition kept for a later test, as `a && b` and `a || b` keep theirs: a test
  // whose edge lands on a test of the same slot goes on where that test would, and an operator
  // whose result is tested right after it (moved into the tested slot first, or not) branches
  // itself, storing its result where the words have it (d2 and b2: the slots + 1).
  void FuseConditionTests() {
    auto &ops = Ops();
    const auto sameTest = [&ops](const RegisterOp &test, uint32_t to) {
      return to < ops.size() && ops[to].code == regTest && ops[to].a == test.a;
    };
    // An edge of `test`, given as its target and jump count and those of the same edge of
    // another test: on to where the test it lands on goes the same way.
    const auto thread = [&](const RegisterOp &test, uint32_t &next, uint8_t &jumps, auto edgeOf) {
      for (int hop = 0; hop < 4 && sameTest(test, next); ++hop) {
        const auto [againNext, againJumps] = edgeOf(ops[next]);
        const unsigned total = unsigned{jumps} + againJumps;
        if (total > 255 || (total != 0 && !m_entryState[againNext]) || againNext == next) break;
        jumps = static_cast<uint8_t>(total);
        next = againNext;
      }
    };
    for (RegisterOp &test : ops) {
      if (test.code != regTest) continue;
      thread(test, test.next0, test.jumps0, [](const RegisterOp &t) { return std::pair{t.next0, t.jumps0}; });
      thread(test, test.next1, test.jumps1, [](const RegisterOp &t) { return std::pair{t.next1, t.jumps1}; });
    }
    for (RegisterOp &op : ops) {
      const bool slots = op.code > regBinary && op.code < regBinaryImm;
      const bool immediate = op.code > regBinaryImm && op.code < regBranch;
      if ((!slots && !immediate) || op.jumps0 != 0 || op.next0 >= ops.size()) continue;
      const RegisterOp *move = nullptr;
      const RegisterOp *test = &ops[op.next0];
      if (test->code == regMove && test->a == op.dst && test->jumps0 == 0 && test->next0 < ops.size()) {
        move = test;
        test = &ops[move->next0];
      }
      if (test->code != regTest || test->a != (move != nullptr ? move->dst : op.dst)) continue;
      const RegisterOp t = *test;
      op.code = static_cast<uint16_t>(op.code - (slots ? regBinary : regBinaryImm) + (slots ? regBranch : regBranchImm));
      op.d2 = op.dst + 1;
      op.b2 = move != nullptr ? move->dst + 1 : 0;
      op.next0 = t.next0;
      op.jumps0 = t.jumps0;
      op.next1 = t.next1;
      op.jumps1 = t.jumps1;
    }
  }

  // The lowest stack top each block can reach while it runs on in its frame.
  void ComputeFloors() {
    auto &ops = Ops();
    std::vector<int32_t> floor(m_blockMin);
    int32_t lowest = 0;
    for (int32_t m : m_blockMin) lowest = std::min(lowest, m);
    const auto floorOf = [&](uint32_t op) {
      const int32_t b = m_opBlock[op];
      return b >= 0 ? floor[static_cast<size_t>(b)] : ops[op].depth;
    };
    bool changed = true;
    for (int pass = 0; changed && pass < 64; ++pass) {
      changed = false;
      for (size_t k = ops.size(); k-- > 0;) {
        const int32_t b = m_opBlock[k];
        const RegisterOp &op = ops[k];
        // Calls, returns, words run in place and the object local operations check the entry
        // of what follows them.
        if (b < 0 || op.code == regCall || op.code == regReturn || op.code == regWordInPlace ||
            op.code == regObjectToLocal || op.code == regElementToLocal || op.code == regElementStore) {
          continue;
        }
        int32_t f = floor[static_cast<size_t>(b)];
        // A checked pop tests its own floor: what lies past it asks nothing of the ops before.
        const auto after = [&](uint32_t next) {
          return ops[next].code == regCheckedPop ? f : floorOf(next);
        };
        f = std::min(f, after(op.next0));
        if (HasTwoEdges(op.code)) f = std::min(f, after(op.next1));
        if (f < floor[static_cast<size_t>(b)]) {
          floor[static_cast<size_t>(b)] = f;
          changed = true;
        }
      }
    }
    for (size_t k = 0; k < ops.size(); ++k) {
      const int32_t b = m_opBlock[k];
      if (b >= 0) ops[k].floor = changed ? std::min(lowest, -1) : floor[static_cast<size_t>(b)];
    }
  }

  std::vector<Word> m_words;
  std::vector<uint8_t> m_borrowed;  // the words that push a pointer base borrowed (opPushHeldPointer)
  std::vector<uint8_t> m_target, m_started;
  std::vector<uint32_t> m_blockOp;
  std::vector<BlockStart> m_work;
  std::vector<PendingEdge> m_edges;
  std::map<std::tuple<uint32_t, int32_t, int32_t>, uint32_t> m_exits;
  std::vector<int32_t> m_opBlock, m_blockMin;
  // By operation: whether it carries a place the words can go on from (a block's start, an exit).
  std::vector<uint8_t> m_entryState;
  LRegisterCode m_code;
  int64_t m_maxTop = 0;
  // The block being translated.
  uint32_t m_word = 0, m_blockStart = 0;
  int32_t m_depth = 0, m_base = 0, m_frameEnd = 0, m_startDepth = 0, m_startFrameEnd = 0, m_min = 0;
  std::vector<uint32_t> m_argumentLinks;  // the regArgumentLink operations made
  std::vector<uint32_t> m_uncountedAddRefs;  // the AddRef words of the objects of a call left uncounted
  // The pairs LocalPairUncounted left uncounted in the block: the pair's place and the word that drops it.
  std::vector<std::pair<int64_t, uint32_t>> m_uncountedPairs;
  int32_t m_block = 0;
  std::vector<Place> m_sym;
  std::vector<Computed> m_computed;
  uint32_t m_open = kNone, m_blockFirst = kNone;
  int32_t m_lastOp = -1, m_lastDst = 0;
  uint32_t m_extra = 0;
  // The lowest frame slot a LinkLocalObject of the code links; -1 when none does.
  int64_t m_lowestLinkedLocal = -1;
  std::vector<int64_t> m_linkedLocals;  // every local a LinkLocalObject links, in order
  std::vector<int32_t> m_wordDepth, m_wordFrameEnd;
  std::vector<uint8_t> m_wordMixed;
  std::vector<uint8_t> m_linkedInPlace;  // the LinkTopObject words run in place
  // The address words of the pointer elements whose bases are moved.
  std::vector<uint32_t> m_pointerAddresses;
  // Those whose base is a global pointer, linked by its regGlobalPointer.
  std::vector<uint32_t> m_globalBaseAddresses;
  // Operators that pop a member object's pair whose member the form read through the pair's
  // place: run in place, whatever is found when they are reached.
  std::vector<uint32_t> m_operatorsInPlace;
  // The LoadPointer words of MemberBase's bases, with the local each reads through.
  std::vector<std::pair<uint32_t, int32_t>> m_memberBaseLoads;
  // GlobalElementRead's reads by an index, made at their element word.
  struct PendingGlobalElement {
    uint32_t use, push;
    RegisterOp op;
    int32_t depth, frameEnd;
  };
  std::vector<PendingGlobalElement> m_globalElements;
  // Whether no word reads a first argument but right behind a frame entry; found once.
  std::optional<bool> m_onlyEntriesReadFirstArgument;
  // The call whose first argument GlobalPointerArgument read, and that argument's pair.
  uint32_t m_globalArgumentCall = kNone;
  int32_t m_globalArgumentPair = 0;
  // The address word of the element read between that pair and the call, kNone for none.
  uint32_t m_globalArgumentRead = kNone;
};

}  // namespace

std::shared_ptr<const LRegisterCode> TranslateWords(const std::vector<LCodeBuffer::Word> &words) {
  return Translator(words).Run();
}

void CompleteCode(LCodeBuffer &code) {
  FuseWords(code.m_code, &code.m_held);
  code.AllowRegisterForm();
}

void LCodeBuffer::AllowRegisterForm() {
  uintptr_t open = kFormOpen;
  m_form.compare_exchange_strong(open, kFormPending, std::memory_order_acq_rel);
}

const LRegisterCode *LCodeBuffer::TranslateOnce() const {
  std::shared_ptr<const LRegisterCode> made = TranslateWords(m_code);

  const uintptr_t mine = made ? reinterpret_cast<uintptr_t>(made.get()) : kFormNone;
  uintptr_t expected = kFormPending;
  if (m_form.compare_exchange_strong(expected, mine, std::memory_order_acq_rel, std::memory_order_acquire)) {
    m_spRegister = std::move(made);
    return m_spRegister.get();
  }
  // Another context published first (or the form was set meanwhile): ours is dropped unseen.
  return expected > kFormNone ? reinterpret_cast<const LRegisterCode *>(expected) : nullptr;
}

void LCodeBuffer::SetRegisterForm(std::shared_ptr<const LRegisterCode> form) {
  const uintptr_t value = form ? reinterpret_cast<uintptr_t>(form.get()) : kFormNone;
  m_spRegister = std::move(form);
  m_form.store(value, std::memory_order_release);
}

std::shared_ptr<const LRegisterCode> LCodeBuffer::TakeRegisterForm() {
  RegisterForm();
  std::shared_ptr<const LRegisterCode> form = std::move(m_spRegister);
  m_spRegister.reset();
  m_form.store(kFormNone, std::memory_order_release);
  return form;
}

}  // namespace Sorvath
