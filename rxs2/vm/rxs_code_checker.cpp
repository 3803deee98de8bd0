#include "rxs2/vm/rxs_code_checker.h"

#include <fmt/format.h>

#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {
namespace code_checker {

struct Frame {
  int32_t lowest;   // the deepest local
  int32_t highest;  // the highest temporary
  int32_t constants;
};

// Empty when the operand word is sound.
std::string CheckOperand(char kind, int32_t word, const Frame &frame) {
  switch (kind) {
    case kOperandRegister: {
      if (word % kOperandScale != 0) return fmt::format("register word {} is no multiple of {}", word, kOperandScale);
      int32_t reg = word / kOperandScale;
      if (reg < frame.lowest || reg > frame.highest)
        return fmt::format("register %{} outside the frame %{}..%{}", reg, frame.lowest, frame.highest);
      return {};
    }
    case kOperandData: {
      if (word % kOperandScale != 0) return fmt::format("data word {} is no multiple of {}", word, kOperandScale);
      int32_t index = word / kOperandScale;
      if (index < 0 || index >= frame.constants)
        return fmt::format("constant *{} outside the data area of {}", index, frame.constants);
      return {};
    }
    default: return {};
  }
}

}  // namespace code_checker
}  // namespace

std::string CheckFinishedCode(const tRXSInterCodeContext &c) {
  using namespace code_checker;
  const std::vector<int32_t> &code = c.CodeWords;
  const size_t n = code.size();
  const Frame frame{-(c.ReservedRegisterCount + c.VariableCount), c.MaxTempRegister, c.ConstantCount()};

  std::vector<bool> starts(n, false);
  std::vector<size_t> jumps;  // code indexes of instructions with a jump operand
  for (size_t at = 0; at < n;) {
    size_t length = InstructionLength(code.data() + at, n - at);
    if (length == 0) return fmt::format("{}: no whole instruction (word {})", at, code[at]);
    starts[at] = true;
    const int32_t opcode = code[at];
    size_t w = at + 1;
    for (const char *k = OpcodeInfo(opcode).operands; *k; ++k) {
      if (*k == kOperandArguments) {
        int32_t a = code[w++];
        if (a >= 0) {
          for (int32_t i = 0; i < a; ++i, ++w)
            if (std::string e = CheckOperand(kOperandRegister, code[w], frame); !e.empty())
              return fmt::format("{}: argument: {}", at, e);
        } else if (a == kArgumentsExpanded) {
          int32_t pairs = code[w++];
          for (int32_t i = 0; i < pairs; ++i, w += 2) {
            int32_t kind = code[w];
            if (kind < kArgumentPlain || kind > kArgumentExpandUnnamed)
              return fmt::format("{}: argument kind {}", at, kind);
            if (std::string e = CheckOperand(kOperandRegister, code[w + 1], frame); !e.empty())
              return fmt::format("{}: argument: {}", at, e);
          }
        }
        continue;
      }
      if (*k == kOperandJump) jumps.push_back(at);
      if (std::string e = CheckOperand(*k, code[w], frame); !e.empty()) return fmt::format("{}: {}", at, e);
      ++w;
    }
    at += length;
  }
  for (size_t at : jumps) {
    int32_t word = code[at + 1];
    if (word % kCodeWordBytes != 0) return fmt::format("{}: jump of {} bytes", at, word);
    int64_t target = int64_t(at) + word / kCodeWordBytes;
    if (target < 0 || target >= int64_t(n) || !starts[size_t(target)])
      return fmt::format("{}: jump to {}, no instruction start", at, target);
  }
  return {};
}

bool IsInstructionStart(const std::vector<int32_t> &code, int32_t position) {
  if (position < 0) return false;
  const size_t n = code.size(), target = size_t(position);
  for (size_t at = 0; at < n && at <= target;) {
    if (at == target) return true;
    const size_t length = InstructionLength(code.data() + at, n - at);
    if (length == 0) return false;
    at += length;
  }
  return false;
}

namespace {

// Instructions whose run reads and writes their named registers and nothing else of the frame
// (no calls, members, this, eval or try).
bool TouchesOnlyItsRegisters(int32_t op) {
  if (op >= VM_NOP && op <= VM_JMP) return true;
  if (op >= VM_INC && op <= VM_MUL) return (op - VM_INC) % 4 == kFamilyRegister;
  switch (op) {
    case VM_BNOT: case VM_TYPEOF: case VM_ASC: case VM_CHR: case VM_NUM: case VM_CHS: case VM_INT: case VM_REAL:
    case VM_STR: case VM_OCTET: case VM_SRV: case VM_RET: return true;
    default: return false;
  }
}

bool IsThisRegister(int64_t reg) { return reg == kThisRegister || reg == kThisProxyRegister; }

// Whether the instruction at `at`, one that touches only its registers, names the this or
// this-proxy register among them.
bool NamesThisRegisters(const std::vector<int32_t> &code, size_t at, size_t length) {
  const int32_t op = code[at];
  const char *kind = OpcodeInfo(op).operands;
  for (size_t word = at + 1; *kind && word < at + length; ++kind, ++word)
    if (*kind == kOperandRegister && IsThisRegister(OperandNumber(code[word]))) return true;
  if (op == VM_CCL) {
    // A run of registers from the first named.
    const int64_t first = OperandNumber(code[at + 1]), last = first + int64_t(code[at + 2]) - 1;
    if (first <= kThisRegister && last >= kThisProxyRegister) return true;
  }
  return false;
}

// A store into a member or element, or a compound assignment to one whose result goes nowhere:
// it writes no register of the frame, whatever it stores (its holder may be a this register,
// which a frame's leave looks at in any case).
bool StoresWithoutResult(const std::vector<int32_t> &code, size_t at, size_t length) {
  const int32_t op = code[at];
  switch (op) {
    case VM_SPD: case VM_SPDE: case VM_SPDS: case VM_SPI: case VM_SPIE: case VM_SPIS: return true;
    default: break;
  }
  if (op < VM_INC || op > VM_MULP) return false;
  const int32_t form = (op - VM_INC) % 4;
  return (form == kFamilyByName || form == kFamilyByKey) && length >= 2 && OperandNumber(code[at + 1]) == 0;
}

}  // namespace

bool UsesThisRegisters(const std::vector<int32_t> &code) {
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return true;
    if (!TouchesOnlyItsRegisters(code[at]) || NamesThisRegisters(code, at, length)) return true;
    at += length;
  }
  return false;
}

bool MayWriteThisProxy(const std::vector<int32_t> &code) {
  const int32_t proxyWord = kThisProxyRegister * kOperandScale;
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return true;
    const int32_t op = code[at];
    if (op == VM_CCL) {
      const int64_t first = OperandNumber(code[at + 1]), last = first + int64_t(code[at + 2]) - 1;
      if (first <= kThisProxyRegister && last >= kThisProxyRegister) return true;
    }
    // The holder of a member by name is the register before the name's constant (gpd, spd,
    // calld, the by-name steps): read there, never written. A constant load writes its register.
    const char *kind = OpcodeInfo(op).operands;
    size_t word = at + 1;
    for (; *kind && *kind != kOperandArguments; ++kind, ++word)
      if (*kind == kOperandRegister && code[word] == proxyWord && (kind[1] != kOperandData || op == VM_CONST))
        return true;
    for (; word < at + length; ++word)
      if (code[word] == proxyWord) return true;
    at += length;
  }
  return false;
}

namespace {

// Whether the instruction at `at`, one that touches only its registers, makes numbers or voids
// of numbers and voids alone (register moves and tests, jumps, arithmetic, numeric conversions,
// returns, a constant that is no string or octet).
bool MakesNumbersOfNumbers(const tRXSInterCodeContext &context, const std::vector<int32_t> &code, size_t at) {
  const int32_t op = code[at];
  if (op == VM_CONST) {
    const int32_t index = OperandNumber(code[at + 2]);
    if (index < 0 || index >= context.ConstantCount()) return false;
    const uint32_t tag = context.ConstantAt(index).Type();
    return tag == tRXSVariant::kVoid || tag == tRXSVariant::kInteger || tag == tRXSVariant::kReal;
  }
  if (op >= VM_NOP && op <= VM_JMP) return true;
  if (op >= VM_INC && op <= VM_MUL) return (op - VM_INC) % 4 == kFamilyRegister;
  switch (op) {
    case VM_BNOT: case VM_NUM: case VM_CHS: case VM_INT: case VM_REAL: case VM_SRV: case VM_RET: return true;
    default: return false;
  }
}

// A read of a member or element into the register it names first, the only one it writes.
bool ReadsIntoItsFirstRegister(int32_t op) {
  return op == VM_GPD || op == VM_GPDS || op == VM_GPI || op == VM_GPIS;
}

// Of the instructions a frame of numbers runs, those whose first register takes a value made
// from their registers' values (a copy, an operation in place): the only register any of them
// writes. The others write none (tests, compares, the return value), or only numbers and voids
// whatever their registers held (constants, clears, flags).
bool WritesItsFirstFromItsRegisters(int32_t op) {
  if (op >= VM_INC && op <= VM_MUL) return (op - VM_INC) % 4 == kFamilyRegister;
  switch (op) {
    case VM_CP: case VM_LNOT: case VM_BNOT: case VM_NUM: case VM_CHS: case VM_INT: case VM_REAL: return true;
    default: return false;
  }
}

}  // namespace

bool KeepsToScalarsBut(const tRXSInterCodeContext &context, std::vector<int32_t> &slots) {
  slots.clear();
  const std::vector<int32_t> &code = context.CodeWords;
  const int32_t below = context.ReservedRegisterCount + context.VariableCount;
  const int32_t values = below + 1 + context.MaxTempRegister;
  std::vector<bool> may(size_t(values > 0 ? values : 0), false);
  const auto slotOf = [&](int32_t word) {
    const int32_t slot = OperandNumber(word) + below;
    return slot >= 0 && slot < values ? slot : -1;
  };
  bool reads = false;
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return false;
    const int32_t op = code[at];
    if (HasArgumentList(op)) {
      if (length < 2 || IsThisRegister(OperandNumber(code[at + 1]))) return false;
    } else if (ReadsIntoItsFirstRegister(op)) {
      const int32_t slot = length >= 2 && !IsThisRegister(OperandNumber(code[at + 1])) ? slotOf(code[at + 1]) : -1;
      if (slot < 0) return false;
      may[size_t(slot)] = reads = true;
    } else if (!StoresWithoutResult(code, at, length) &&
               (!TouchesOnlyItsRegisters(op) || NamesThisRegisters(code, at, length) ||
                !MakesNumbersOfNumbers(context, code, at))) {
      return false;
    }
    at += length;
  }
  if (!reads) return true;
  // What the reads put in their registers goes on to the register a copy or an operation
  // writes from one of them, until nothing changes: the registers such an instruction only
  // reads, and those of compares and tests, take nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t at = 0; at < code.size();) {
      const size_t length = InstructionLength(code.data() + at, code.size() - at);
      const int32_t op = code[at];
      if (WritesItsFirstFromItsRegisters(op)) {
        bool marked = false;
        int32_t written = -1;
        size_t word = at + 1;
        for (const char *k = OpcodeInfo(op).operands; *k; ++k, ++word) {
          if (*k != kOperandRegister) continue;
          const int32_t slot = slotOf(code[word]);
          if (slot < 0) return false;
          if (written < 0) written = slot;
          marked |= may[size_t(slot)];
        }
        if (marked && written >= 0 && !may[size_t(written)]) changed = may[size_t(written)] = true;
      }
      at += length;
    }
  }
  for (int32_t i = 0; i < values; ++i)
    if (may[size_t(i)]) slots.push_back(i);
  return true;
}

bool KeepsToScalars(const tRXSInterCodeContext &context) {
  std::vector<int32_t> slots;
  return KeepsToScalarsBut(context, slots) && slots.empty();
}

namespace {

// Whether the instruction's word at `word` (1 = the first operand) is a register it only reads,
// making no value of the frame from it: a read's holder and key, every word of a store, a
// compare or a test, a call's callee and argument list (the callee copies what it keeps), and
// the return value (copied into the caller's register).
bool OnlyReadsRegisterAt(int32_t op, size_t word) {
  switch (op) {
    case VM_GPD: case VM_GPDS: case VM_GPI: case VM_GPIS:
    case VM_CALL: case VM_CALLD: case VM_CALLI: case VM_NEW:
      return word >= 2;
    case VM_SPD: case VM_SPDE: case VM_SPDEH: case VM_SPDS: case VM_SPI: case VM_SPIE: case VM_SPIS:
    case VM_CEQ: case VM_CDEQ: case VM_CLT: case VM_CGT: case VM_TT: case VM_TF: case VM_SRV:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Whether the code names the registers from `lowest` to `highest` only where it reads them in
// place (OnlyReadsRegisterAt), no run of cleared registers taking one in.
bool OnlyReadsRegisters(const std::vector<int32_t> &code, int32_t lowest, int32_t highest) {
  // List counts, kinds and markers are small numbers or unscaled: never a register's word.
  const auto isWatched = [&](int32_t word) {
    const int32_t reg = OperandNumber(word);
    return word % kOperandScale == 0 && reg <= highest && reg >= lowest;
  };
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return false;
    const int32_t op = code[at];
    if (op == VM_CCL) {
      const int64_t first = OperandNumber(code[at + 1]), last = first + int64_t(code[at + 2]) - 1;
      if (first <= highest && last >= lowest) return false;
      at += length;
      continue;
    }
    const char *kind = OpcodeInfo(op).operands;
    const size_t fixed = size_t(FixedWords(op));
    for (size_t word = 1; word < length; ++word) {
      if (word <= fixed && kind[word - 1] != kOperandRegister) continue;
      if (isWatched(code[at + word]) && !OnlyReadsRegisterAt(op, word)) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

bool OnlyReadsItsArguments(const tRXSInterCodeContext &context) {
  const int32_t count = context.ArgumentCount;
  if (count <= 0) return false;
  return OnlyReadsRegisters(context.CodeWords, kFirstLocalRegister - count + 1, kFirstLocalRegister);
}

bool OnlyReadsItsThis(const tRXSInterCodeContext &context) {
  return OnlyReadsRegisters(context.CodeWords, kThisRegister, kThisRegister) &&
         !MayWriteThisProxy(context.CodeWords);
}

bool ResultGoesIntoAnArgument(const std::vector<int32_t> &code) {
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return true;
    if (HasArgumentList(code[at]) && code[at + 1] != 0) {
      const size_t list = at + size_t(FixedWords(code[at]));
      const int32_t a = code[list];
      // The registers of a plain list follow its count; an expanded one's pairs, each a kind and
      // a register, follow its marker and count.
      const size_t first = a == kArgumentsExpanded ? list + 3 : list + 1, step = a == kArgumentsExpanded ? 2 : 1;
      if (a != kArgumentsOmitted)
        for (size_t word = first; word < at + length; word += step)
          if (code[word] == code[at + 1]) return true;
    }
    at += length;
  }
  return false;
}

bool PassesOnItsArguments(const std::vector<int32_t> &code) {
  for (size_t at = 0; at < code.size();) {
    const size_t length = InstructionLength(code.data() + at, code.size() - at);
    if (length == 0) return true;
    if (HasArgumentList(code[at])) {
      const size_t list = at + size_t(FixedWords(code[at]));
      const int32_t a = code[list];
      if (a == kArgumentsOmitted) return true;
      if (a == kArgumentsExpanded) {
        for (size_t pair = list + 2; pair + 1 < at + length; pair += 2)
          if (code[pair] == kArgumentExpandUnnamed) return true;
      }
    }
    at += length;
  }
  return false;
}

std::vector<int32_t> ScaleOperandsToBytes(const std::vector<int32_t> &code, int32_t recordBytes) {
  std::vector<int32_t> out(code);
  bool fits = true;
  auto scale = [&](size_t w) {
    const int64_t bytes = int64_t(code[w] / kOperandScale) * recordBytes;
    if (bytes < INT32_MIN || bytes > INT32_MAX) fits = false;
    out[w] = int32_t(bytes);
  };
  const size_t n = code.size();
  for (size_t at = 0; at < n;) {
    const size_t length = InstructionLength(code.data() + at, n - at);
    if (length == 0) return {};
    size_t w = at + 1;
    for (const char *k = OpcodeInfo(code[at]).operands; *k; ++k) {
      if (*k == kOperandArguments) {
        const int32_t a = code[w++];
        if (a >= 0) {
          for (int32_t i = 0; i < a; ++i) scale(w++);
        } else if (a == kArgumentsExpanded) {
          const int32_t pairs = code[w++];
          for (int32_t i = 0; i < pairs; ++i, w += 2) scale(w + 1);
        }
        continue;
      }
      if (*k == kOperandRegister || *k == kOperandData) scale(w);
      ++w;
    }
    at += length;
  }
  if (!fits) return {};
  return out;
}

}  // namespace RXS
