// Runs of steps on numbers decoded once by the position of their first load and run at once on
// plain values: statements that store an expression of locals, members of the this object,
// of class objects in variables (`p.x := p.x + 1`), the game's globals, number constants and elements of such arrays by a computed index into an Integer or Real
// local, member or element (`x := ( x * 1103 + i ) % 1000003`, `i += 1`, `flags[j] := 1`,
// `a[j + 1] := a[j]`), comparisons of such expressions with their conditional jumps
// (`While i < n`, `If a[j] > t`, `j >= 0 && v[j] > key`), one after another, and the operands
// such steps leave for the instruction after them (`Return 4.0 / ( 1.0 + x * x )`,
// `F( x - 1, y )`), and the String members whose answer is a number of the text itself
// (`line.Char( at ) != 42`, `line.GetLength( ) + 1`) or that only read and answer an Integer
// (`from := s.Find( ",", from ) + 1`) called on a variable once their site is remembered.
// Between two ends of a statement or jump a run only reads, so where a step
// would leave the number path (a local holding another kind, a division by zero, a Real stored
// into an Integer) the run ends at the last such end before it (or does nothing) and the steps
// from there run one by one as usual. A taken jump ends it. Each step is traced as its own, at
// its own position.
//
// The code does not change while an image runs: a run is decoded from the code bytes alone and
// kept by the context only (never saved), entered by position, forgotten with the names
// remembered by position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lindrel/runtime/context/instructions/loaded_number.h"


namespace BVSLegacy {

struct NumberGroupStep {
  // kEnd stands after a run's last step. kMemberValue: a class-member call on a variable with
  // the numbers, variables and String constants after it, which the run takes where the site
  // is remembered for a String's Char or GetLength, or calls and goes on with its answer for a
  // String member that only reads and answers an Integer (Find, Compare); else the run stops
  // before it, as at an instruction it does not take, or calls it there as at its end.
  // kText: an image String constant, only ever an argument of the call after the run.
  // kConstantOperator: a number constant whose next step is an operator or a comparison that
  // takes it as its right operand (`i + 1`, `x % 6000`, `k < 8`): both run as this one step,
  // the operator's own step stays after it for the run's count.
  // kObjectMember: a member by its index of the class object in the variable below (`p.x`).
  // kDeclare: an Integer, Real or String local declared after an end (`Integer n := ...`), or a
  // class object the context keeps for its class, made as its remembered declaration makes it;
  // the run ends before one not remembered yet.
  // kEnterScope, kLeaveScope: an unnamed scope's entry after an end (a loop body's), remembered,
  // and the leave of one whose locals go quietly.
  // kUnary: a number's negation or plus (`-k * x`).
  // kLocalOperator: a local whose next step is an operator or a comparison that takes it as its
  // right operand (`total + x`, `i < n`); kLocalConstantOperator: a local whose next step is a
  // kConstantOperator that takes it as its left one (`i + 1`, `seed >> 8`). Where the sides are
  // numbers the operator's outcome is the local's step's; the steps it takes stay after it for
  // the run's count, and run as their own wherever it leaves the number path.
  // kPlaceLocal: a local that is only a store's destination or the container of an element or
  // member step after it (`total := ...`, `names[k]`, `p.x`): its number is never read.
  // kConstantStore: a number constant stored by the store after it (`i += 1`, `n := 0`).
  // kMemberOperator, kMemberConstantOperator, kPlaceMember: a member of the this object or a
  // global taken as kLocalOperator, kLocalConstantOperator and kPlaceLocal take a local
  // (`queue / rate`, `seed >> 8`, `served += 1`); kObjectMemberOperator,
  // kObjectMemberConstantOperator, kPlaceObjectMember: the same of a kObjectMember (`total +
  // p.x`, `p.n * 3`, `p.x := ...`).
  enum Kind : uint8_t {
    kLocal, kMember, kConstant, kOperator, kElement, kTruth, kValueCopy, kStore, kDiscard, kJumpIf, kMemberValue,
    kText, kConstantOperator, kObjectMember, kDeclare, kEnterScope, kLeaveScope, kUnary, kLocalOperator,
    kLocalConstantOperator, kPlaceLocal, kConstantStore, kMemberOperator, kMemberConstantOperator, kPlaceMember,
    kObjectMemberOperator, kObjectMemberConstantOperator, kPlaceObjectMember, kEnd
  };
  Kind kind = kLocal;
  uint8_t opcode = 0;     // the step's own opcode, for its trace
  uint8_t operation = 0;  // an operator's or comparison's operation, a store's code, a jump's flags,
                          // whether a member is a global
  uint32_t position = 0;  // the step's opcode byte
  int32_t local = 0;      // a local's index in the running frame, a member's in the this object, the globals or
                          // a class object, a member call's objects, a String constant's index
  uint32_t target = 0;    // where a taken jump goes; a member call's String constants (bit d for entry d);
                          // where a declaration's or a scope entry's operands end
  LoadedNumber constant{};
};

struct NumberGroup {
  static constexpr uint32_t kMostSteps = 40;
  static constexpr uint32_t kMostDepth = 8;

  const uint8_t *code = nullptr;  // the code it was read from
  uint32_t position = 0;          // its first load's opcode byte
  uint32_t end = 0;               // the instruction after its last step
  uint32_t count = 0;             // 0: the steps there form no run
  // What its last steps leave on the stack for the instruction after them (a call's arguments,
  // a returned value): 0 when it ends at the end of a statement or a jump.
  uint32_t leaves = 0;
  // When the instruction after it calls a class member on the last `callObjects` entries it
  // leaves, a variable and variables or values after it (`line.Middle( at + 1, n )`,
  // `counts.IsEmpty( word )`): the call the run may make itself; kFunctionTakingReal when it
  // calls a code address whose entry declares a Real parameter (what it leaves is pushed for
  // that entry); 0 otherwise.
  static constexpr uint32_t kFunctionTakingReal = 0x80000000u;
  uint32_t callObjects = 0;
  // With kFunctionTakingReal: which of the entries it leaves the callee's entry takes as Real
  // parameters (bit d for entry d), read from the code as the run is decoded.
  mutable uint32_t realEntries = 0;
  // A Real first parameter named by an image constant (its index), taking the entry of bit
  // `entry`: joins realEntries at the run's first call unless the constant reads "this" (the
  // run is forgotten when another image is bound); entry 0 for none or once told.
  struct ConstantName {
    uint32_t index = 0;
    uint32_t entry = 0;
  };
  mutable ConstantName realFirstName;
  // Which of the entries it leaves are String constants (bit d for entry d): only arguments of
  // that call.
  uint32_t texts = 0;
  // The steps, and the end after the `count`th.
  NumberGroupStep steps[kMostSteps + 1];
};

// The step that follows the one at `at` in one trace slot: the next instruction after a step a
// run takes, the callee of a direct call, a jump's target, the instruction after a namespace
// entry or a declaration; 0 for an instruction no slot goes on from or one cut off by the code's end.
// The trace's readers find a slot's further steps by it.
uint32_t RunStepEnd(const uint8_t *code, uint32_t length, uint32_t at);

// Which position starts which run, mapped by position to a slot (a position whose entry
// another one took is looked for in the slot beside it, then decoded again); the runs
// themselves are kept apart, so that the many loads that start none cost an entry only.
class NumberGroups {
 public:
  // The run whose first load is at `position` of `code`, decoded on first use; null when the
  // steps there form none.
  const NumberGroup *At(const uint8_t *code, uint32_t length, uint32_t position) {
    if (entries_.empty()) entries_.resize(kEntries);
    const Entry &entry = entries_[Slot(position)];
    const int32_t group = entry.code == code && entry.position == position ? entry.group : Find(code, length, position);
    return group < 0 ? nullptr : &groups_[static_cast<size_t>(group)];
  }
  void Forget() {
    entries_.clear();
    groups_.clear();
  }

 private:
  struct Entry {
    const uint8_t *code = nullptr;
    uint32_t position = 0;
    int32_t group = -1;
  };
  static uint32_t Slot(uint32_t position) { return (position * 2654435761u) >> (32 - kEntryBits); }
  // Decodes the steps at `position` and enters what it found: the run's index, or -1.
  int32_t Find(const uint8_t *code, uint32_t length, uint32_t position);
  static void Decode(NumberGroup &group, const uint8_t *code, uint32_t length, uint32_t position);

  static constexpr uint32_t kEntryBits = 10;
  static constexpr uint32_t kEntries = 1u << kEntryBits;
  // Runs kept at most; when a new one finds no room, every run is forgotten and found again.
  static constexpr size_t kMostGroups = 256;
  std::vector<Entry> entries_;
  std::vector<NumberGroup> groups_;
};

}  // namespace BVSLegacy
