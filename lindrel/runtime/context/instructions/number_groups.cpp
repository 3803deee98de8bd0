// Runs of number steps: decoded from the code once, run on plain values.
#include "lindrel/runtime/context/instructions/number_groups.h"
#include "lindrel/runtime/context/hot_code.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>
#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/class_object_members.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/context/instructions/remembered_declarations.h"
#include "lindrel/runtime/context/instructions/remembered_member_calls.h"
#include "lindrel/runtime/context/step_trace.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/object_list.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace BVSLegacy {

// A run's steps after its first are traced in one slot, which counts up to 256.
static_assert(NumberGroup::kMostSteps <= 256);

namespace {

// The special operations that give an object's truth as an Integer and a variable's value.
constexpr uint8_t kTruthOperation = 1;
constexpr uint8_t kValueOperation = 6;
// A member load's operation when it loads a global instead.
constexpr uint8_t kOfGlobals = 1;
// A class-member call a run makes itself: its size, and the most arguments it takes after its
// receiver (the String's members take one to three).
constexpr uint32_t kCallSize = 13;  // opcode, count, class index, function index
constexpr uint32_t kMostJoinedArguments = 3;

// Where the load at `at` ends when it loads a number constant, an image String constant, a local
// of the running frame by a non-negative index, a member of the this object or a global by index,
// with its step filled; 0 otherwise.
uint32_t DecodeLoad(const uint8_t *code, uint32_t length, uint32_t at, NumberGroupStep &step) {
  if (length - at < 3) return 0;
  const uint8_t storage = code[at + 1], selector = code[at + 2];
  if (storage == kImmediate && selector == kTypeString) {
    // Only the constant's index form: text written out in the code is widened by its load.
    uint32_t mark = 0;
    if (length - at - 3 < 8) return 0;
    std::memcpy(&mark, code + at + 3, 4);
    if (mark != kConstantStringMark) return 0;
    step.kind = NumberGroupStep::kText;
    std::memcpy(&step.local, code + at + 7, 4);
    return at + 11;
  }
  if (storage == kImmediate) {
    const uint32_t size = ConstantSize(selector);
    if (size == 0 || size > length - at - 3) return 0;
    step.kind = NumberGroupStep::kConstant;
    step.constant = ConstantAt(selector, code + at + 3);
    return at + 3 + size;
  }
  if ((storage != kObjectStack && storage != kThisSlot && storage != kGlobals) || selector != kSelectIndex ||
      length - at - 3 < 4) {
    return 0;
  }
  std::memcpy(&step.local, code + at + 3, 4);
  if (storage != kObjectStack) {
    step.kind = NumberGroupStep::kMember;
    step.operation = storage == kGlobals ? kOfGlobals : 0;
    return at + 7;
  }
  // A negative index counts from the top, which the run's own entries would move.
  if (step.local < 0) return 0;
  step.kind = NumberGroupStep::kLocal;
  return at + 7;
}

// A store into a kept number, as StoreNumber into its element object.
bool StorePlain(ArrayNumbers &block, uint32_t index, uint8_t code, const LoadedNumber &source) {
  uint64_t &bits = block.At(index);
  if (block.Real()) {
    double r = 0;
    if (!StoredReal(ArrayNumbers::RealOf(bits), code, source, r)) return false;
    bits = ArrayNumbers::Bits(r);
    return true;
  }
  int64_t r = 0;
  if (!StoredInteger(static_cast<int64_t>(bits), code, source, r)) return false;
  bits = static_cast<uint64_t>(block.Mask() == BVSInteger::kFull ? r : BVSInteger::Normalize(r, block.Mask()));
  return true;
}

// The game's globals, whose elements are looked up on every run as members are: another thread
// or a call may have changed them since.
BVSObject *Globals(BVSContext &c) { return c.image != nullptr ? &c.image->GetWorkingGlobals() : nullptr; }

}  // namespace

namespace {

// Where a name operand at `at` ends (a constant's index or UTF-16 units); 0 when it is cut off.
uint32_t NameEnd(const uint8_t *code, uint32_t length, uint32_t at) {
  if (length - at < 4) return 0;
  uint32_t n = 0;
  std::memcpy(&n, code + at, 4);
  const uint64_t size = n == kConstantStringMark ? 4 : uint64_t{n} * 2;
  return size <= length - at - 4 ? static_cast<uint32_t>(at + 4 + size) : 0;
}

// Where the operands of the namespace entry at `at` end; 0 when they are cut off.
uint32_t EntryEnd(const uint8_t *code, uint32_t length, uint32_t at) {
  uint32_t p = NameEnd(code, length, at + 1);
  if (p == 0 || length - p < 4) return 0;
  int32_t count = 0;
  std::memcpy(&count, code + p, 4);
  p += 4;
  if (count == -1) return length - p >= 5 ? p + 5 : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (p >= length) return 0;
    const uint8_t type = code[p++];
    if (type == kTypeClass) {
      if (length - p < 4) return 0;
      p += 4;
    } else if (type == kTypeByName && (p = NameEnd(code, length, p)) == 0) {
      return 0;
    }
    if ((p = NameEnd(code, length, p)) == 0) return 0;
  }
  return p;
}

// Whether the instruction at `at` calls a code address whose entry declares a Real parameter
// (the run before such a call hands Real variables on as numbers: PushLeaves); with
// `valuesOnly`, an entry whose parameters are all Integers, Reals and Strings (one the calls
// in place bind).
bool CallsEntryTakingReal(const uint8_t *code, uint32_t length, uint32_t at, bool valuesOnly = false) {
  if (at >= length || code[at] != kOpCallDirect || length - at < 11 || code[at + 5] != 0 || code[at + 6] != 4) {
    return false;
  }
  uint32_t address = 0;
  std::memcpy(&address, code + at + 7, 4);
  if (address >= length || code[address] != kOpEnterNamespace) return false;
  uint32_t p = NameEnd(code, length, address + 1);
  if (p == 0 || length - p < 4) return false;
  int32_t count = 0;
  std::memcpy(&count, code + p, 4);
  p += 4;
  bool real = false;
  for (int32_t i = 0; i < count; ++i) {
    if (p >= length) return false;
    const uint8_t type = code[p++];
    if (type == kTypeReal && !valuesOnly) return true;
    real = real || type == kTypeReal;
    if (valuesOnly && type != kTypeReal && type != kTypeInt32 && type != kTypeInt64 && type != kTypeString) {
      return false;
    }
    if (type == kTypeClass) {
      if (length - p < 4) return false;
      p += 4;
    } else if (type == kTypeByName && (p = NameEnd(code, length, p)) == 0) {
      return false;
    }
    if ((p = NameEnd(code, length, p)) == 0) return false;
  }
  return real;
}

// Whether the inline name operand at `at` (one NameEnd accepts) reads as "this" (up to its end or
// a zero unit, as the name is read).
bool NamedThisInline(const uint8_t *code, uint32_t at) {
  uint32_t n = 0;
  std::memcpy(&n, code + at, 4);
  static constexpr char16_t kThis[] = u"this";
  for (uint32_t i = 0; i < 5; ++i) {
    uint16_t unit = 0;
    if (i < n) std::memcpy(&unit, code + at + 4 + 2 * i, 2);
    if (unit != kThis[i]) return false;
    if (unit == 0) return true;
  }
  return false;
}

// For a direct call at `at` taking the top `depth` entries a run leaves, which of those entries
// (bit d for entry d) go to a Real parameter of the called entry: the number a run hands such a
// parameter on as is the one the binding would read from the variable. Read from the code once,
// as the run is decoded (the code does not change while it runs); none where the call's count
// is not the entry's, or for a first parameter named "this". A Real first parameter named by an
// image constant, whose text the code does not hold, is left to the run to tell (`named`: its
// constant's index and its entry's bit).
uint32_t RealParameterEntries(const uint8_t *code, uint32_t length, uint32_t at, uint32_t depth,
                              NumberGroup::ConstantName &named) {
  named = NumberGroup::ConstantName{};
  if (at >= length || code[at] != kOpCallDirect || length - at < 11 || code[at + 5] != 0 || code[at + 6] != 4) {
    return 0;
  }
  uint32_t calls = 0, address = 0;
  std::memcpy(&calls, code + at + 1, 4);
  std::memcpy(&address, code + at + 7, 4);
  if (calls == 0 || address == 0 || address >= length || code[address] != kOpEnterNamespace) return 0;
  uint32_t p = NameEnd(code, length, address + 1);
  if (p == 0 || length - p < 4) return 0;
  int32_t count = 0;
  std::memcpy(&count, code + p, 4);
  p += 4;
  if (count < 0 || static_cast<uint32_t>(count) != calls) return 0;
  uint32_t entries = 0;
  for (uint32_t i = 0; i < calls; ++i) {
    if (p >= length) return 0;
    const uint8_t type = code[p++];
    if (type == kTypeClass) {
      if (length - p < 4) return 0;
      p += 4;
    } else if (type == kTypeByName && (p = NameEnd(code, length, p)) == 0) {
      return 0;
    }
    const uint32_t name = p;
    if ((p = NameEnd(code, length, p)) == 0) return 0;
    // Parameter i takes entry i + depth - calls, where that is one of the run's.
    const int64_t d = int64_t{i} + depth - calls;
    if (type != kTypeReal || d < 0) continue;
    if (i == 0) {
      uint32_t n = 0, index = 0;
      std::memcpy(&n, code + name, 4);
      if (n == kConstantStringMark) {
        std::memcpy(&index, code + name + 4, 4);
        named = NumberGroup::ConstantName{index, 1u << d};
        continue;
      }
      if (NamedThisInline(code, name)) continue;
    }
    entries |= 1u << d;
  }
  return entries;
}

// A transfer's target when it is a position inside the code, else 0.
uint32_t TargetInside(uint32_t target, uint32_t length) { return target < length ? target : 0; }

}  // namespace

uint32_t RunStepEnd(const uint8_t *code, uint32_t length, uint32_t at) {
  if (code == nullptr || at >= length) return 0;
  uint32_t size = 0;
  switch (code[at]) {
    case kOpCallDirect: {
      // A call of a code address: the callee's first step.
      if (length - at < 11 || code[at + 5] != 0 || code[at + 6] != 4) return 0;
      uint32_t address = 0;
      std::memcpy(&address, code + at + 7, 4);
      return TargetInside(address, length);
    }
    case kOpJump: {
      // A jump's target, as the jump finds it after its operand.
      if (length - at < 5) return 0;
      int32_t offset = 0;
      std::memcpy(&offset, code + at + 1, 4);
      const int64_t target = int64_t{at} + 5 + offset;
      return target >= 0 && target < int64_t{length} ? static_cast<uint32_t>(target) : 0;
    }
    case kOpEnterNamespace:
      return EntryEnd(code, length, at);
    case kOpCreateVariable: {
      // Storage and type, the class index or type name where the type takes one, the name.
      if (length - at < 3) return 0;
      const uint8_t type = code[at + 2];
      uint32_t p = at + 3;
      if (type == kTypeClass) {
        if (length - p < 4) return 0;
        p += 4;
      } else if (type == kTypeByName && (p = NameEnd(code, length, p)) == 0) {
        return 0;
      }
      return NameEnd(code, length, p);
    }
    case kOpLoad: {
      NumberGroupStep step;
      return DecodeLoad(code, length, at, step);
    }
    case kOpOperate:
    case kOpCompare:
    case kOpSpecialOperate:
    case kOpStore:
    case kOpUnaryOperate:
      size = 2;
      break;
    case kOpElementReference:
      // Only a member by its index, the form a run takes.
      if (length - at < 2 || code[at + 1] != kSelectIndex) return 0;
      size = 6;
      break;
    case kOpIndirectElementReference:
    case kOpDiscard:
    case kOpLeaveNamespace:
      size = 1;
      break;
    case kOpJumpIf:
      size = 6;
      break;
    case kOpCallClassMember:
      // A member a run called itself, with the steps after it.
      size = kCallSize;
      break;
    default:
      return 0;
  }
  return size <= length - at ? at + size : 0;
}

int32_t NumberGroups::Find(const uint8_t *code, uint32_t length, uint32_t position) {
  // Two positions whose entries share a slot both stay known: the one a new entry replaces
  // moves to the slot beside it, where a miss looks before decoding again.
  Entry &beside = entries_[Slot(position) ^ 1];
  if (beside.code == code && beside.position == position) return beside.group;
  NumberGroup found;
  Decode(found, code, length, position);
  int32_t group = -1;
  if (found.count != 0) {
    found.steps[found.count] = NumberGroupStep{};
    found.steps[found.count].kind = NumberGroupStep::kEnd;
    for (uint32_t i = 0; i + 1 < found.count; ++i) {
      if (found.steps[i].kind == NumberGroupStep::kConstant && found.steps[i + 1].kind == NumberGroupStep::kOperator) {
        found.steps[i].kind = NumberGroupStep::kConstantOperator;
      }
    }
    // A local's load then joins the operator that takes it (the constant's pass first: a local
    // before a constant with its operator takes both).
    // So does a member's: of the this object, a global, of the object in a variable.
    for (uint32_t i = 0; i + 1 < found.count; ++i) {
      NumberGroupStep &step = found.steps[i];
      const NumberGroupStep::Kind after = found.steps[i + 1].kind;
      if (after != NumberGroupStep::kOperator && after != NumberGroupStep::kConstantOperator) continue;
      const bool right = after == NumberGroupStep::kOperator;
      if (step.kind == NumberGroupStep::kLocal) {
        step.kind = right ? NumberGroupStep::kLocalOperator : NumberGroupStep::kLocalConstantOperator;
      } else if (step.kind == NumberGroupStep::kMember) {
        step.kind = right ? NumberGroupStep::kMemberOperator : NumberGroupStep::kMemberConstantOperator;
      } else if (step.kind == NumberGroupStep::kObjectMember) {
        step.kind = right ? NumberGroupStep::kObjectMemberOperator : NumberGroupStep::kObjectMemberConstantOperator;
      }
    }
    for (uint32_t i = 0; i + 1 < found.count; ++i) {
      if (found.steps[i].kind == NumberGroupStep::kConstant && found.steps[i + 1].kind == NumberGroupStep::kStore) {
        found.steps[i].kind = NumberGroupStep::kConstantStore;
      }
    }
    if (groups_.size() == kMostGroups) {
      // Every entry may name a run about to go: all are found again.
      std::fill(entries_.begin(), entries_.end(), Entry{});
      groups_.clear();
    }
    groups_.push_back(found);
    group = static_cast<int32_t>(groups_.size() - 1);
  }
  Entry &entry = entries_[Slot(position)];
  if (entry.code != nullptr) entries_[Slot(position) ^ 1] = entry;
  entry = Entry{code, position, group};
  return group;
}

void NumberGroups::Decode(NumberGroup &group, const uint8_t *code, uint32_t length, uint32_t position) {
  group.code = code;
  group.position = position;
  group.count = 0;
  uint32_t at = position, depth = 0, count = 0;
  // Which entries a local's load pushed (a container), and which are places a store may go
  // into (a local, an element).
  bool loadedLocal[NumberGroup::kMostDepth] = {};
  bool place[NumberGroup::kMostDepth] = {};
  // The step that loaded each entry, and the local's or member's load a store or an element
  // step takes as its place: no step reads its number.
  uint32_t loadedBy[NumberGroup::kMostDepth] = {};
  // An element or object member step is its entry's loader too (a place, but no load).
  auto asPlace = [&](uint32_t d) {
    NumberGroupStep &loader = group.steps[loadedBy[d]];
    if (!loadedLocal[d]) {
      if (place[d] && loader.kind == NumberGroupStep::kObjectMember) loader.kind = NumberGroupStep::kPlaceObjectMember;
      return;
    }
    if (loader.kind == NumberGroupStep::kLocal) loader.kind = NumberGroupStep::kPlaceLocal;
    if (loader.kind == NumberGroupStep::kMember) loader.kind = NumberGroupStep::kPlaceMember;
  };
  // Which entries are String constants; a step that would take one ends the run. Where the
  // first was loaded: a run that cannot hand them to the call after it stops there.
  bool text[NumberGroup::kMostDepth] = {};
  uint32_t texts = 0, textCount = 0, textAt = 0, textDepth = 0;
  auto anyText = [&](uint32_t from) {
    for (uint32_t d = from; d < depth; ++d) {
      if (text[d]) return true;
    }
    return false;
  };
  // The run is kept up to its last end of a statement or jump, with nothing on the stack.
  auto boundary = [&](uint32_t steps, uint32_t end) {
    group.count = steps;
    group.end = end;
    group.leaves = 0;
    group.callObjects = 0;
    group.realEntries = 0;
    group.realFirstName = {};
    group.texts = 0;
  };
  // Where the steps stop at an instruction no run takes, what they pushed is left for it (a
  // load alone is left to the load).
  auto leaveBeforeText = [&]() {
    if (textDepth == 0 || textCount < 2) return;
    group.count = textCount;
    group.end = textAt;
    group.leaves = textDepth;
    group.callObjects = 0;
    group.realEntries = 0;
    group.realFirstName = {};
    group.texts = 0;
  };
  auto leave = [&]() {
    if (depth == 0) return;
    // A load alone is left to the load, but for a variable handed to a direct call of numbers
    // and texts that may take it as a Real parameter: the run hands it on as its number, which
    // the call in place binds as the parameter itself (`Square( vx )`).
    if (count < 2 && (count == 0 ||
                      (group.steps[0].kind != NumberGroupStep::kLocal && group.steps[0].kind != NumberGroupStep::kMember) ||
                      !CallsEntryTakingReal(code, length, at, true))) {
      return;
    }
    uint32_t objects = 0;
    bool call = length - at >= kCallSize && code[at] == kOpCallClassMember;
    if (call) std::memcpy(&objects, code + at + 1, 4);
    call = call && objects != 0 && objects <= kMostJoinedArguments + 1 && objects <= depth;
    // The receiver and the arguments: numbers, variables and String constants after the
    // receiver, no elements.
    for (uint32_t d = call ? depth - objects : depth; d < depth; ++d) {
      if (place[d] && !loadedLocal[d]) call = false;
    }
    // String constants go to the call as its arguments only, never as its receiver or below it.
    if (texts != 0 && (!call || (texts & ((2u << (depth - objects)) - 1)) != 0)) {
      return leaveBeforeText();
    }
    group.count = count;
    group.end = at;
    group.leaves = depth;
    group.callObjects = call                                    ? objects
                        : CallsEntryTakingReal(code, length, at) ? NumberGroup::kFunctionTakingReal
                                                                 : 0;
    group.realEntries = group.callObjects == NumberGroup::kFunctionTakingReal
                            ? RealParameterEntries(code, length, at, depth, group.realFirstName)
                            : 0;
    group.texts = texts;
  };
  while (count + 2 <= NumberGroup::kMostSteps && at < length) {
    NumberGroupStep &step = group.steps[count];
    step = NumberGroupStep{};
    step.opcode = code[at];
    step.position = at;
    switch (code[at]) {
      case kOpLoad: {
        const uint32_t next = DecodeLoad(code, length, at, step);
        if (next == 0 || depth == NumberGroup::kMostDepth) return leave();
        text[depth] = step.kind == NumberGroupStep::kText;
        if (text[depth]) {
          // A run starts at a number's or a variable's load.
          if (count == 0) return;
          if (texts == 0) {
            textCount = count;
            textAt = at;
            textDepth = depth;
          }
          texts |= 1u << depth;
        }
        loadedLocal[depth] = place[depth] = step.kind != NumberGroupStep::kConstant && !text[depth];
        loadedBy[depth] = count;
        ++depth;
        ++count;
        at = next;
        break;
      }
      case kOpOperate:
      case kOpCompare: {
        if (depth < 2 || length - at < 2) return leave();
        // An ordering comparison may take texts as well (`name == "qty"`): a String variable or
        // constant on each side, which the step compares where a side is no number.
        const bool ordering = code[at] == kOpCompare && code[at + 1] <= BVSOp::kGreaterEqual;
        if (anyText(depth - 2) && !ordering) return leave();
        step.kind = NumberGroupStep::kOperator;
        step.operation = code[at + 1];
        step.target = ordering ? 1 : 0;
        for (uint32_t d = depth - 2; d < depth; ++d) {
          text[d] = false;
          texts &= ~(1u << d);
        }
        --depth;
        loadedLocal[depth - 1] = place[depth - 1] = false;
        ++count;
        at += 2;
        break;
      }
      case kOpUnaryOperate:
        // A number's negation or plus; any other unary operator (a logical or bit not, an
        // increment) is its own instruction's.
        if (depth == 0 || length - at < 2 || text[depth - 1] ||
            (code[at + 1] != BVSOp::kNegate && code[at + 1] != BVSOp::kPlus)) {
          return leave();
        }
        step.kind = NumberGroupStep::kUnary;
        step.operation = code[at + 1];
        loadedLocal[depth - 1] = place[depth - 1] = false;
        ++count;
        at += 2;
        break;
      case kOpIndirectElementReference:
        // An element of a local by the index above it (a Hash's by a String constant: the
        // constant is the step's, no longer an entry).
        if (depth < 2 || !loadedLocal[depth - 2]) return leave();
        asPlace(depth - 2);
        step.kind = NumberGroupStep::kElement;
        step.operation = text[depth - 1] ? 1 : 0;
        texts &= ~(1u << (depth - 1));
        text[depth - 1] = false;
        --depth;
        loadedLocal[depth - 1] = false;
        place[depth - 1] = true;
        loadedBy[depth - 1] = count;
        ++count;
        at += 1;
        break;
      case kOpElementReference:
        // A member by its index of the variable's object (`p.x`): the run takes it where that
        // is a class object.
        if (depth == 0 || !loadedLocal[depth - 1] || length - at < 6 || code[at + 1] != kSelectIndex) {
          return leave();
        }
        asPlace(depth - 1);
        step.kind = NumberGroupStep::kObjectMember;
        std::memcpy(&step.local, code + at + 2, 4);
        loadedLocal[depth - 1] = false;
        place[depth - 1] = true;
        loadedBy[depth - 1] = count;
        ++count;
        at += 6;
        break;
      case kOpSpecialOperate:
        // The truth of an Integer (a comparison's, on the way to a && or ||), or the value of a
        // variable (an argument).
        if (depth == 0 || length - at < 2 || text[depth - 1] ||
            (code[at + 1] != kTruthOperation && code[at + 1] != kValueOperation)) {
          return leave();
        }
        step.kind = code[at + 1] == kTruthOperation ? NumberGroupStep::kTruth : NumberGroupStep::kValueCopy;
        loadedLocal[depth - 1] = place[depth - 1] = false;
        ++count;
        at += 2;
        break;
      case kOpStore: {
        // A statement's end: the store into the place at the bottom and the discard of it.
        if (depth != 2 || !place[0] || text[1] || length - at < 3 || code[at + 2] != kOpDiscard) return leave();
        asPlace(0);
        step.kind = NumberGroupStep::kStore;
        step.operation = code[at + 1];
        NumberGroupStep &discard = group.steps[count + 1];
        discard = NumberGroupStep{};
        discard.kind = NumberGroupStep::kDiscard;
        discard.opcode = kOpDiscard;
        discard.position = at + 2;
        count += 2;
        at += 3;
        depth = 0;
        boundary(count, at);
        break;
      }
      case kOpJumpIf: {
        // The jump of a comparison or a truth; the target inside the code.
        if (depth != 1 || count == 0 || length - at < 6) return leave();
        const uint8_t before = group.steps[count - 1].opcode;
        if (before != kOpCompare && before != kOpSpecialOperate) return leave();
        step.kind = NumberGroupStep::kJumpIf;
        step.operation = code[at + 1];
        int32_t offset = 0;
        std::memcpy(&offset, code + at + 2, 4);
        const int64_t target = int64_t{at} + 6 + offset;
        if (target < 0 || target >= int64_t{length}) return leave();
        step.target = static_cast<uint32_t>(target);
        ++count;
        at += 6;
        depth = 0;
        boundary(count, at);
        break;
      }
      case kOpCallClassMember: {
        // A member of the variable below the call's arguments (numbers, variables, String
        // constants), which may answer a number the run goes on with: Char and GetLength of its
        // text, or a String member that only reads and answers an Integer (`Find`, `Compare`).
        if (length - at < kCallSize) return leave();
        uint32_t objects = 0;
        std::memcpy(&objects, code + at + 1, 4);
        if (objects == 0 || objects > kMostJoinedArguments + 1 || objects > depth || !loadedLocal[depth - objects]) {
          return leave();
        }
        const uint32_t base = depth - objects;
        // String constants only as the call's arguments; no element among them.
        if ((texts & ((2u << base) - 1)) != 0) return leave();
        for (uint32_t d = base + 1; d < depth; ++d) {
          if (place[d] && !loadedLocal[d]) return leave();
        }
        step.kind = NumberGroupStep::kMemberValue;
        step.local = static_cast<int32_t>(objects);
        // Which of the entries are its String constants (bit d for entry d).
        step.target = texts;
        for (uint32_t d = base; d < depth; ++d) text[d] = false;
        texts = 0;
        depth = base + 1;
        loadedLocal[depth - 1] = place[depth - 1] = false;
        ++count;
        at += kCallSize;
        break;
      }
      case kOpCreateVariable: {
        // A local of a number or text type declared between two statements: a statement's end
        // of its own, which the steps after it (its first value's) may follow.
        if (depth != 0 || count == 0 || length - at < 3 || code[at + 1] != kObjectStack) return leave();
        const uint8_t type = code[at + 2];
        if (type != kTypeInt32 && type != kTypeInt64 && type != kTypeReal && type != kTypeString && type != kTypeClass) {
          return leave();
        }
        const uint32_t next = RunStepEnd(code, length, at);
        if (next == 0) return leave();
        step.kind = NumberGroupStep::kDeclare;
        step.operation = type;
        step.target = next;
        ++count;
        at = next;
        boundary(count, at);
        break;
      }
      case kOpEnterNamespace:
      case kOpLeaveNamespace: {
        // A scope entered or left between two statements (a loop body's): an end of its own.
        if (depth != 0 || count == 0) return leave();
        const uint32_t next = RunStepEnd(code, length, at);
        if (next == 0) return leave();
        step.kind = code[at] == kOpEnterNamespace ? NumberGroupStep::kEnterScope : NumberGroupStep::kLeaveScope;
        step.target = next;
        ++count;
        at = next;
        boundary(count, at);
        break;
      }
      default:
        return leave();
    }
  }
  // Out of steps (or code): a statement cut off by the step limit is left to a run of its own
  // at its first load when one ended before it; pushing its operands would hand its elements
  // out as objects.
  if (group.count == 0) leave();
}

namespace {

// A member step's object, out of the run's own code: the run's hot steps keep their layout.
[[gnu::noinline]] BVSObject *MemberInRun(BVSObject *container, int32_t subscript) {
  return ClassObjectMember(container, subscript);
}

// The view a run reads the this object's members through, found at its first member (the this
// slot and the object's members stay where they are while a run runs); no object where the this
// slot holds no class object.
RUXAL_LINDREL_HOT [[gnu::noinline]] ClassObjectView ThisView(BVSContext &c) {
  BVSObject *self = ThisSlot(c);
  return self != nullptr ? ViewOfClassObject(self) : ClassObjectView{};
}

// A member of the this object where it is no class object: asked as a load asks it.
[[gnu::noinline]] BVSObject *ThisMemberInRun(BVSContext &c, int32_t subscript) {
  BVSObject *self = ThisSlot(c);
  return self != nullptr ? MemberInRun(self, subscript) : nullptr;
}

// A member of the class object in a variable (`p.x`), as the element reference finds it
// through the variable (a reference applies its view); null for anything but a class object
// (an object of a type by name, an array, another container) or a member it lacks.
[[gnu::noinline]] BVSObject *ObjectMemberInRun(BVSObject *container, int32_t subscript) {
  if (container == nullptr) return nullptr;
  const ClassObjectView view = ViewOfClassObject(container);
  if (view.object != nullptr) return MemberThroughView(view, subscript);
  const BVSObject *owner = FollowReferences(container);
  if (owner == nullptr || owner->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSStructure) ||
      owner->GetClassInfo() == nullptr) {
    return nullptr;
  }
  return ClassObjectMember(container, subscript);
}

// An image String constant as its load finds it; null for an index out of range.
const BVSString *ImageText(BVSContext &c, int32_t index) {
  const BVSExecutionImage *image = c.GetImage();
  return image != nullptr ? image->GetConstantStrings().GetAt(static_cast<uint32_t>(index)) : nullptr;
}

// The String the constant's load pushes: the constant's text, shared until the String is written.
BVSString *NewText(BVSContext &c, const BVSString *constant) {
  auto *string = static_cast<BVSString *>(c.NewTemporary(BVSKind::kString));
  if (string != nullptr) string->Stream().ShareConstant(constant->Stream());
  return string;
}

// A Real a run leaves, pushed out of the run's own code: its hot steps keep their layout.
RUXAL_LINDREL_HOT [[gnu::noinline]] const char *PushNewReal(BVSContext &c, double value) { return Push(c, NewReal(c, value)); }

// An entry a run leaves, pushed as its steps push it: a variable by reference, a String constant
// (`text`) as its load pushes it, a value as a new number.
[[gnu::always_inline]] inline const char *PushLeftEntry(BVSContext &c, BVSObject *local, BVSArray *array,
                                                        uint32_t index, const LoadedNumber &value, int64_t mask,
                                                        const BVSString *text = nullptr) {
  if (local != nullptr) return PushReference(c, local);
  if (text != nullptr) return Push(c, NewText(c, text));
  if (array != nullptr) {
    // A kept number handed on as a variable becomes its element's object.
    BVSObject *element = array->BVSArray::GetElementAt(static_cast<int32_t>(index));
    return element != nullptr ? PushReference(c, element) : BVSArray::kOutOfMemory;
  }
  if (value.isReal) return PushNewReal(c, value.real);
  BVSInteger *number = NewInteger(c, value.integer);
  if (number != nullptr && mask != BVSInteger::kFull) number->Set(value.integer, mask);
  return Push(c, number);
}

// Before the entries a run leaves for a direct call are pushed: where the callee's entry takes a
// Real variable among them as a Real parameter (`entries`, bit d for entry d, read from the code
// as the run was decoded), the parameter is a copy of the variable's number, read as the call
// binds it, so the entry becomes that number, pushed as a new Real (bound as itself) instead of a
// reference the binding reads once and gives back. Nothing runs between the run's end and the
// call: the number is the one the binding would read. Out of the run's own code.
RUXAL_LINDREL_HOT [[gnu::noinline]] void HandRealsOnAsNumbers(BVSContext &c, const NumberGroup &group, BVSObject **locals,
                                                              const BVSArray *const *arrays, LoadedNumber *values) {
  if (group.realFirstName.entry != 0) [[unlikely]] {
    // A first parameter named by an image constant, told at the run's first call (a run is
    // kept only while the image it was read from stays bound, and its constants with it): one
    // named "this" is the receiver's.
    const BVSString *name = ImageText(c, static_cast<int32_t>(group.realFirstName.index));
    const wchar_t *text = name != nullptr ? name->GetText() : nullptr;
    if (name == nullptr || text == nullptr || std::wcscmp(text, L"this") != 0) {
      group.realEntries |= group.realFirstName.entry;
    }
    group.realFirstName.entry = 0;
  }
  uint32_t entries = group.realEntries;
  for (; entries != 0; entries &= entries - 1) {
    const uint32_t d = static_cast<uint32_t>(std::countr_zero(entries));
    if (locals[d] == nullptr || arrays[d] != nullptr) continue;
    const BVSObject *x = FollowReferences(locals[d]);
    if (x == nullptr || x->GetKind() != BVSKind::kReal) continue;
    locals[d] = nullptr;
    values[d] = LoadedNumber{true, 0, static_cast<const BVSReal *>(x)->GetValue()};
  }
}

// A number's negation or plus as a run's step, on the copy the general step makes of a
// variable's number (or on a value itself): only a Real of the plain kind and a full-width
// Integer, whose copies the run's own numbers are. False, with nothing changed, for a reference
// variable (whose copy is a reference, the operator then changing what it names) and any other
// operand, which leave the run before the step. Out of the run's code: its hot steps keep
// their layout.
[[gnu::noinline]] bool UnaryInRun(uint8_t operation, const BVSObject *variable, int64_t mask, LoadedNumber &number) {
  if (variable != nullptr) {
    if (variable->GetKind() == BVSKind::kReference) return false;
    if (number.isReal ? static_cast<const BVSReal *>(variable)->GetRealKind() != BVSReal::kPlain
                      : static_cast<const BVSInteger *>(variable)->GetMask() != BVSInteger::kFull) {
      return false;
    }
  } else if (!number.isReal && mask != BVSInteger::kFull) {
    return false;
  }
  if (operation == BVSOp::kNegate) {
    if (number.isReal) {
      number.real = -number.real;
    } else {
      number.integer = static_cast<int64_t>(0 - static_cast<uint64_t>(number.integer));
    }
  }
  return true;
}

// A number handed on as a value: the pooled Integer (with its width) or Real its push makes.
BVSObject *NewNumber(BVSContext &c, const LoadedNumber &value, int64_t mask) {
  if (value.isReal) return NewReal(c, value.real);
  BVSInteger *number = NewInteger(c, value.integer);
  if (number != nullptr && mask != BVSInteger::kFull) number->Set(value.integer, mask);
  return number;
}

// The Integer a member called as a run's step answered (below).
struct IntegerAnswer {
  int64_t value = 0;
  bool taken = false;
};

// The String members that only read their receiver and arguments, run no script and answer an
// Integer: a run calls them as one of its steps and goes on with the answer.
bool IntegerAnswerOnly(BVSPlainMembers::Resolved::StringMember member) {
  return member == &BVSStringMembers::Find || member == &BVSStringMembers::Compare ||
         member == &BVSStringMembers::CompareNoCase || member == &BVSStringMembers::CompareLeft ||
         member == &BVSStringMembers::CompareLeftNoCase;
}

// A String's Find of a String (a constant or a String variable's text) from an Integer start,
// answered from the texts where they lie as the member reads its arguments: the entries from
// `base` are the receiver and the `objects` - 1 arguments. False, for the member to be called,
// for any other argument (a number to be written out, a Real or a text start, an element).
[[gnu::noinline]] bool FindInPlace(const BVSString &text, uint32_t base, uint32_t objects, uint32_t textMask,
                                   BVSObject *const *locals, BVSArray *const *arrays, const LoadedNumber *values,
                                   const BVSString *const *texts, int64_t *answer) {
  const uint32_t at = base + 1;
  const BVSString *needle = nullptr;
  if ((textMask >> at & 1) != 0) {
    needle = texts[at];
  } else if (locals[at] != nullptr) {
    const BVSObject *object = FollowReferences(locals[at]);
    if (object != nullptr && object->GetKind() == BVSKind::kString) needle = static_cast<const BVSString *>(object);
  }
  if (needle == nullptr) return false;
  int32_t start = 0;
  if (objects == 3) {
    // A variable's Integer, or an Integer the steps worked out (never a text entry).
    const uint32_t s = base + 2;
    int64_t wide = values[s].integer;
    if (arrays[s] != nullptr || (textMask >> s & 1) != 0) return false;
    if (locals[s] != nullptr) {
      const BVSObject *object = FollowReferences(locals[s]);
      if (object == nullptr || object->GetKind() != BVSKind::kInteger) return false;
      wide = static_cast<const BVSInteger *>(object)->GetValue();
    } else if (values[s].isReal) {
      return false;
    }
    start = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  }
  // The needle ends at its first zero unit, as the member's text argument reads it.
  const wchar_t *units = needle->GetText();
  uint32_t n = needle->GetLength();
  if (n != 0) {
    // A separator of one unit (the usual needle) is told here.
    if (n == 1) {
      if (units[0] == 0) n = 0;
    } else if (const wchar_t *zero = std::wmemchr(units, 0, n)) {
      n = static_cast<uint32_t>(zero - units);
    }
  }
  *answer = BVSStringMembers::FindAnswer(text, units, n, start);
  return true;
}

// Left (`middle` false) or Middle of the String variable `text` called on the run's entries
// from `base` (`objects` with the receiver; `taken` the arguments' objects where they are
// variables) when each argument is an Integer: the entries below pushed and the piece pushed as
// the member pushes it, the arguments read where they lie (the member never fails on
// Integers), the stack and the position as the call's own step leaves them. False, with
// nothing changed, for any other argument (a Real, a text) or count.
[[gnu::noinline]] bool PieceOnLeaves(BVSContext &c, uint32_t call, uint32_t base, uint32_t objects, bool middle,
                                     const BVSString &text, BVSObject *const *taken, BVSObject *const *locals,
                                     BVSArray *const *arrays, const uint32_t *indexes, const LoadedNumber *values,
                                     const int64_t *masks, uint32_t textMask, const char **failed) {
  if (objects < 2 || objects > (middle ? 3u : 2u)) return false;
  int32_t numbers[2] = {0, -1};
  for (uint32_t i = 1; i < objects; ++i) {
    const uint32_t d = base + i;
    int64_t wide = values[d].integer;
    if (locals[d] != nullptr) {
      if (taken[i]->GetKind() != BVSKind::kInteger) return false;
      wide = static_cast<const BVSInteger *>(taken[i])->GetValue();
    } else if ((textMask >> d & 1) != 0 || values[d].isReal) {
      return false;
    }
    // As the member reads an Integer argument: its low 32 bits.
    numbers[i - 1] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  }
  c.ip = call + kCallSize;
  *failed = nullptr;
  for (uint32_t d = 0; d < base && *failed == nullptr; ++d) {
    *failed = PushLeftEntry(c, locals[d], arrays[d], indexes[d], values[d], masks[d]);
  }
  if (*failed != nullptr) return true;
  c.ClearArguments();
  *failed = middle ? BVSStringMembers::PushMiddle(&c, text, numbers[0], numbers[1])
                   : BVSStringMembers::PushLeft(&c, text, numbers[0]);
  return true;
}

// A String's Compare, CompareNoCase, CompareLeft or CompareLeftNoCase of a String (a String
// variable's or a constant) answered from the texts where they lie, as the member reads its
// argument: the entries from `base` are the receiver and the argument. False, for the member
// to be called, for any other argument (a number, an element, another object).
[[gnu::noinline]] bool CompareInPlace(const BVSString &text, uint32_t base, bool noCase, bool left,
                                      uint32_t textMask, BVSObject *const *locals, BVSArray *const *arrays,
                                      const BVSString *const *texts, int64_t *answer) {
  const uint32_t at = base + 1;
  const BVSString *other = nullptr;
  if ((textMask >> at & 1) != 0) {
    other = texts[at];
  } else if (locals[at] != nullptr && arrays[at] == nullptr) {
    // Only Strings have their kind: the String the member's type check finds is the object.
    const BVSObject *object = FollowReferences(locals[at]);
    if (object != nullptr && object->GetKind() == BVSKind::kString) other = static_cast<const BVSString *>(object);
  }
  if (other == nullptr) return false;
  *answer = BVSStringMembers::CompareAnswer(text, *other, noCase, left);
  return true;
}

// A run's step whose remembered member `known` is one of a String's Compares of a String,
// answered as FindAnswered answers Find.
[[gnu::noinline]] bool CompareAnswered(const RememberedMemberCall &known, uint32_t depth, uint32_t objects,
                                       BVSObject *const *locals, BVSArray *const *arrays,
                                       const BVSString *const *texts, uint32_t textMask, IntegerAnswer *answer) {
  const BVSPlainMembers::Resolved::StringMember member = known.member.stringMember;
  const bool noCase = member == &BVSStringMembers::CompareNoCase || member == &BVSStringMembers::CompareLeftNoCase;
  const bool left = member == &BVSStringMembers::CompareLeft || member == &BVSStringMembers::CompareLeftNoCase;
  if (objects != 2 || !(noCase || left || member == &BVSStringMembers::Compare)) return false;
  const uint32_t base = depth - objects;
  const BVSObject *self = FollowReferences(locals[base]);
  if (self == nullptr || self->GetKind() != BVSKind::kString || self->GetClassInfo() != known.info ||
      !CompareInPlace(*static_cast<const BVSString *>(self), base, noCase, left, textMask, locals, arrays, texts,
                      &answer->value)) {
    return false;
  }
  answer->taken = true;
  return true;
}

// A run's step whose remembered member is a String's Find of a String from an Integer start
// (or one of its Compares: CompareAnswered), answered where the texts lie (the run has found
// the receiver a String of the site's class): true with the answer; false, with nothing
// changed, for the member to be called.
[[gnu::noinline]] bool FindAnswered(BVSContext &c, uint32_t call, uint32_t depth, BVSObject *const *locals,
                                    BVSArray *const *arrays, const LoadedNumber *values,
                                    const BVSString *const *texts, uint32_t textMask, IntegerAnswer *answer) {
  const uint8_t *code = c.GetCode();
  uint32_t objects = 0;
  if (c.GetCodeLength() - call >= kCallSize) std::memcpy(&objects, code + call + 1, 4);
  if (objects < 2 || objects > 3 || objects > depth) return false;
  const RememberedMemberCall *known = c.MemberCalls().Find(code, call + 1);
  if (known == nullptr) return false;
  if (known->member.stringMember != &BVSStringMembers::Find) {
    return CompareAnswered(*known, depth, objects, locals, arrays, texts, textMask, answer);
  }
  const uint32_t base = depth - objects;
  const BVSObject *self = FollowReferences(locals[base]);
  if (self == nullptr || self->GetKind() != BVSKind::kString || self->GetClassInfo() != known->info ||
      !FindInPlace(*static_cast<const BVSString *>(self), base, objects, textMask, locals, arrays, values, texts,
                   &answer->value)) {
    return false;
  }
  answer->taken = true;
  return true;
}

// The members answered where their values lie at a run's end, by their places in the member
// names of their classes.
using BVSRuntime::kHashIsEmpty;
using BVSRuntime::kIntegerFormat;

// The call's own step after the run's end for a member answered here: the position past the
// call, the entries below its objects pushed, the argument list cleared. False with *failed
// when an entry could not be pushed.
[[gnu::always_inline]] inline bool LeaveForAnswer(BVSContext &c, uint32_t call, uint32_t base, BVSObject *const *locals,
                                                  BVSArray *const *arrays, const uint32_t *indexes,
                                                  const LoadedNumber *values, const int64_t *masks,
                                                  const char **failed) {
  c.ip = call + kCallSize;
  *failed = nullptr;
  for (uint32_t d = 0; d < base && *failed == nullptr; ++d) {
    *failed = PushLeftEntry(c, locals[d], arrays[d], indexes[d], values[d], masks[d]);
  }
  if (*failed != nullptr) return false;
  c.ClearArguments();
  return true;
}

// An Integer's Format without arguments at a run's end, of `value` (a variable's, or the one
// the steps worked out), pushed as the member pushes it: no receiver made for a worked-out one.
[[gnu::noinline]] void FormatOnLeaves(BVSContext &c, uint32_t call, uint32_t base, int64_t value,
                                      BVSObject *const *locals, BVSArray *const *arrays, const uint32_t *indexes,
                                      const LoadedNumber *values, const int64_t *masks, const char **failed) {
  if (!LeaveForAnswer(c, call, base, locals, arrays, indexes, values, masks, failed)) return;
  wchar_t text[BVSInteger::kFormatRoom];
  *failed = BVSStringMembers::PushString(&c, text, BVSInteger::FormatInto(text, value, 0, false, 0));
}

// A Hash's IsEmpty of a String key (a String variable or constant) at a run's end, pushed as
// the member pushes it. False, with nothing changed, for any other key (an Integer position, a
// number the steps worked out).
[[gnu::noinline]] bool IsEmptyOnLeaves(BVSContext &c, uint32_t call, uint32_t base, const BVSHash &self,
                                       const BVSObject *key, BVSObject *const *locals, BVSArray *const *arrays,
                                       const uint32_t *indexes, const LoadedNumber *values, const int64_t *masks,
                                       const BVSString *const *texts, uint32_t textMask, const char **failed) {
  const uint32_t d = base + 1;
  const wchar_t *text = nullptr;
  if ((textMask >> d & 1) != 0) {
    text = texts[d]->GetText();
  } else if (locals[d] != nullptr && key->GetKind() == BVSKind::kString) {
    text = static_cast<const BVSString *>(key)->GetText();
  } else {
    return false;
  }
  // The answer before the entries are pushed: pushing them runs no script.
  const bool empty = self.Find(text) == nullptr;
  if (LeaveForAnswer(c, call, base, locals, arrays, indexes, values, masks, failed)) c.PushNewInteger(empty ? -1 : 0);
  return true;
}

// Whether the remembered call at `call` is an Integer's Format without arguments, for a number
// the steps worked out. The pooled Integer the call's own step would make keeps the class
// record of the last call it served, or none (the step then resolves the site again): only
// Integers have their kind, and the member the site resolved is Format for every one of them.
bool FormatOfWorkedOut(BVSContext &c, uint32_t call, uint32_t objects) {
  if (objects != 1) return false;
  const RememberedMemberCall *known = c.MemberCalls().Find(c.GetCode(), call + 1);
  return known != nullptr && known->member.plain && known->member.stringMember == nullptr &&
         known->kind == BVSKind::kInteger && known->member.index == kIntegerFormat;
}

// The `depth` entries a run leaves for the class-member call at `call` (its opcode byte): when
// the call's objects are the top ones, a variable and the variables or numbers after it, and
// its site is remembered for a plain member of a String, Hash, Integer or Real of the
// variable's class and kind, pushes the entries below them, runs the call as the step after
// the run's last and returns true with the member's outcome in *failed. The arguments may be
// String constants (bit d of `textMask` for entry d, its constant in texts[d]). The stack, the argument
// array and the position end as the call's own step leaves them (a member that fails leaves
// its arguments, the variables by reference, in the argument array). False, with nothing
// changed, otherwise. The member reads the variables where they lie (`line.Char( run )`,
// `counts.IsEmpty( word )`): no operand reference is made for them and given back, and the
// numbers come from the pool, but for the Integer arguments and the String constants, which
// are the context's own (RememberedMemberCalls::ArgumentIntegers, ArgumentString). Kept out of
// the run's own code, whose steps keep their values in registers.
//
// With `answer`, the call is a step inside the run (a member that only reads and answers an
// Integer: IntegerAnswerOnly): the entries below the call stay with the run, and the Integer it
// pushed is taken off the stack into *answer (answer->taken) for the run to go on with, the
// position back where the run found it (the run may yet end having done nothing). Where
// it answers anything else (never for those members) the entries go below that answer, as the
// call's own step leaves them; a failed call pushes them before its arguments go to the list.
[[gnu::noinline]] bool CallMemberOnLeaves(BVSContext &c, uint32_t call, uint32_t depth, BVSObject *const *locals,
                                          BVSArray *const *arrays, const uint32_t *indexes,
                                          const LoadedNumber *values, const int64_t *masks,
                                          const BVSString *const *texts, uint32_t textMask, const char **failed,
                                          IntegerAnswer *answer = nullptr) {
  if (answer != nullptr && FindAnswered(c, call, depth, locals, arrays, values, texts, textMask, answer)) return true;
  const uint8_t *code = c.GetCode();
  if (c.GetCodeLength() - call < kCallSize) return false;
  uint32_t objects = 0;
  std::memcpy(&objects, code + call + 1, 4);
  if (objects == 0 || objects > kMostJoinedArguments + 1 || objects > depth) return false;
  const uint32_t base = depth - objects;
  // Where the run stood, for a run that goes on with the answer (and may yet end doing nothing).
  const uint32_t runPosition = c.ip;
  if ((textMask & ((2u << base) - 1)) != 0) return false;
  // The arguments as the member would read them through their references: each variable's
  // object (a reference that holds nothing takes the call's own step).
  BVSObject *taken[kMostJoinedArguments + 1] = {};
  for (uint32_t i = 1; i < objects; ++i) {
    const uint32_t d = base + i;
    if (arrays[d] != nullptr) return false;
    if (locals[d] != nullptr && (taken[i] = FollowReferences(locals[d])) == nullptr) return false;
  }
  // The receiver: a variable's object, or the Integer or Real the steps would push for a
  // worked-out number (`( n / 5 ).Format( )`).
  BVSObject *receiver = locals[base];
  if (receiver == nullptr && arrays[base] != nullptr) return false;
  BVSObject *self = nullptr;
  if (receiver != nullptr) {
    self = FollowReferences(receiver);
  } else if (answer == nullptr && !values[base].isReal && FormatOfWorkedOut(c, call, objects)) {
    FormatOnLeaves(c, call, base, values[base].integer, locals, arrays, indexes, values, masks, failed);
    return true;
  } else {
    self = NewNumber(c, values[base], masks[base]);
  }
  if (self == nullptr) return false;
  taken[0] = self;
  // The objects made for the call from the pools (bit i for taken[i]), given back when it is
  // done (or not made after all), the last first; the context's own (below) are not among them.
  uint32_t pooledMade = receiver != nullptr ? 0u : 1u;
  uint32_t ownedMade = 0;
  auto releaseMade = [&](uint32_t below) __attribute__((always_inline)) {
    for (uint32_t bits = pooledMade & ((1u << below) - 1); bits != 0;) {
      const uint32_t i = 31u - static_cast<uint32_t>(__builtin_clz(bits));
      bits &= ~(1u << i);
      c.ReleaseTemporary(taken[i]);
    }
  };
  const RememberedMemberCall *known = c.MemberCalls().Find(code, call + 1);
  if (known == nullptr || !known->member.plain || self->GetKind() != known->kind ||
      self->GetClassInfo() != known->info) {
    releaseMade(1);
    return false;
  }
  // Format of an Integer variable and IsEmpty of a Hash variable by a String.
  if (answer == nullptr && receiver != nullptr && known->member.stringMember == nullptr) {
    if (objects == 1 && known->kind == BVSKind::kInteger && known->member.index == kIntegerFormat) {
      FormatOnLeaves(c, call, base, static_cast<BVSInteger *>(self)->GetValue(), locals, arrays, indexes, values,
                     masks, failed);
      return true;
    }
    if (objects == 2 && known->kind == BVSKind::kHash && known->member.index == kHashIsEmpty &&
        IsEmptyOnLeaves(c, call, base, *static_cast<BVSHash *>(self), taken[1], locals, arrays, indexes, values,
                        masks, texts, textMask, failed)) {
      return true;
    }
  }
  // Left and Middle of a String variable by Integers.
  const BVSPlainMembers::Resolved::StringMember piece = known->member.stringMember;
  if (piece != nullptr && (piece == &BVSStringMembers::Middle || piece == &BVSStringMembers::Left) &&
      answer == nullptr && receiver != nullptr &&
      PieceOnLeaves(c, call, base, objects, piece == &BVSStringMembers::Middle, *static_cast<const BVSString *>(self),
                    taken, locals, arrays, indexes, values, masks, textMask, failed)) {
    return true;
  }
  // The argument array must be able to take them back should the member fail, as collecting
  // them would have reserved it.
  ObjectList &own = c.arguments.Elements();
  if (own.capacity < objects && !own.Reserve(objects)) {
    releaseMade(1);
    return false;
  }
  // The Integer and String constant arguments (bit i of ownedMade for taken[i]) are the
  // context's own when no other call holds them, never given to the pools.
  static_assert(kMostJoinedArguments + 1 <= RememberedMemberCalls::kArgumentIntegers);
  RememberedMemberCalls &calls = c.MemberCalls();
  const bool ownArguments = !calls.ArgumentIntegersHeld();
  for (uint32_t i = 1; i < objects; ++i) {
    if (locals[base + i] != nullptr) continue;
    const uint32_t d = base + i;
    if ((textMask >> d & 1) != 0) {
      BVSObject *&kept = calls.ArgumentString(i);
      if (ownArguments && kept == nullptr) kept = new (std::nothrow) BVSString();
      if (ownArguments && kept != nullptr) {
        static_cast<BVSString *>(kept)->Stream().ShareConstant(texts[d]->Stream());
        taken[i] = kept;
        ownedMade |= 1u << i;
        continue;
      }
      taken[i] = NewText(c, texts[d]);
    } else if (!values[d].isReal && ownArguments) {
      BVSInteger &number = calls.ArgumentIntegers()[i];
      number.Set(values[d].integer, masks[d]);
      taken[i] = &number;
      ownedMade |= 1u << i;
      continue;
    } else {
      taken[i] = NewNumber(c, values[d], masks[d]);
    }
    if (taken[i] == nullptr) {
      releaseMade(i);
      return false;
    }
    pooledMade |= 1u << i;
  }
  c.ip = call + kCallSize;
  *failed = nullptr;
  auto pushBelow = [&]() __attribute__((always_inline)) {
    const char *pushFailed = nullptr;
    for (uint32_t d = 0; d < base && pushFailed == nullptr; ++d) {
      pushFailed = PushLeftEntry(c, locals[d], arrays[d], indexes[d], values[d], masks[d]);
    }
    return pushFailed;
  };
  if (answer == nullptr && (*failed = pushBelow()) != nullptr) {
    releaseMade(objects);
    return true;
  }
  // Elements() above made the list's plain numbers objects: an empty list has nothing to clear.
  if (own.count != 0) c.ClearArguments();

  // Plain members read their list and never change it, so it may stand on this frame.
  ObjectList list;
  list.items = taken;
  list.count = objects;
  list.capacity = objects;
  const BVSPlainMembers::Resolved &member = known->member;
  if (ownedMade != 0) calls.HoldArgumentIntegers(true);
  *failed = member.stringMember != nullptr ? member.stringMember(static_cast<BVSString *>(self), &c, list)
                                           : self->InvokeMemberFunction(&c, member.index, list);
  if (ownedMade != 0) calls.HoldArgumentIntegers(false);
  list.items = nullptr;
  list.count = list.capacity = 0;
  if (*failed == nullptr) {
    releaseMade(objects);
    if (answer != nullptr) {
      ObjectList &stack = c.objectStack.Elements();
      BVSObject *top = stack.count != 0 ? stack.items[stack.count - 1] : nullptr;
      if (top != nullptr && top->GetKind() == BVSKind::kInteger) {
        answer->value = static_cast<BVSInteger *>(top)->GetValue();
        answer->taken = true;
        stack.items[--stack.count] = nullptr;
        c.ReleaseTemporary(top);
        c.ip = runPosition;
      } else if (top != nullptr && base != 0) {
        // Another answer: the entries below it first.
        stack.items[--stack.count] = nullptr;
        if ((*failed = pushBelow()) != nullptr) {
          c.ReleaseTemporary(top);
        } else {
          *failed = Push(c, top);
        }
      }
    }
    return true;
  }
  if (answer != nullptr) {
    if (const char *pushFailed = pushBelow()) *failed = pushFailed;
  }
  // The failed call's arguments as its own step leaves them: the variables by reference.
  for (uint32_t i = 0; i < objects; ++i) {
    if (locals[base + i] == nullptr) continue;
    BVSReference *reference = NewReference(c, locals[base + i]);
    if (reference == nullptr) {
      for (uint32_t j = i; j-- > 0;) {
        if (locals[base + j] != nullptr) c.ReleaseTemporary(taken[j]);
      }
      releaseMade(objects);
      return true;
    }
    taken[i] = reference;
  }
  // The context's own Integers and Strings stay with the call: the list keeps pooled copies,
  // as the call's own step would have collected them.
  for (uint32_t i = 0; i < objects; ++i) {
    if ((ownedMade >> i & 1) == 0) continue;
    const uint32_t d = base + i;
    if ((textMask >> d & 1) != 0) {
      taken[i] = NewText(c, texts[d]);
    } else {
      const auto *framed = static_cast<const BVSInteger *>(taken[i]);
      BVSInteger *copy = NewInteger(c, framed->GetValue());
      if (copy != nullptr) copy->Set(framed->GetValue(), framed->GetMask());
      taken[i] = copy;
    }
    ownedMade &= ~(1u << i);
  }
  for (uint32_t i = 0; i < objects; ++i) own.items[i] = taken[i];
  own.count = objects;
  return true;
}

// Where a run stops at the member call of its step `k` (the call's opcode byte at step.position):
// the remembered String member called as at a run's end (when `call`), else the entries pushed
// as the steps push them (the call's String constants as their loads push them), for the call's
// own step. The steps it ran after the load, for the trace. Out of the run's own code.
[[gnu::noinline]] uint32_t StopAtCall(BVSContext &c, const NumberGroupStep &step, uint32_t k, uint32_t depth,
                                      BVSObject *const *locals, BVSArray *const *arrays, const uint32_t *indexes,
                                      const LoadedNumber *values, const int64_t *masks,
                                      const BVSString *const *texts, const char **failed, bool call) {
  c.ip = step.position;
  *failed = nullptr;
  if (call && CallMemberOnLeaves(c, step.position, depth, locals, arrays, indexes, values, masks, texts, step.target,
                                 failed)) {
    return k;
  }
  for (uint32_t d = 0; d < depth && *failed == nullptr; ++d) {
    *failed = PushLeftEntry(c, locals[d], arrays[d], indexes[d], values[d], masks[d],
                            (step.target >> d & 1) != 0 ? texts[d] : nullptr);
  }
  return k - 1;
}

// The String a run's entry holds: a variable's (through its references), or a String constant's
// (no variable, no number); null for anything else. Only the String class itself, whose own
// comparison is the one a step may answer for it, has the String kind: told without the
// virtual call.
const BVSString *TextOf(BVSObject *variable, bool number, const BVSString *constant) {
  const BVSObject *object = variable != nullptr ? FollowReferences(variable) : number ? nullptr : constant;
  return object != nullptr && object->GetKind() == BVSKind::kString ? static_cast<const BVSString *>(object) : nullptr;
}
// The truth (-1 or 0) of an ordering comparison of the two entries from `locals` on where both are
// texts; false otherwise. Out of the run's code.
[[gnu::noinline]] bool TextTruth(uint8_t operation, BVSObject *const *locals, const bool *numbers,
                                 const BVSString *const *constants, int64_t &answer) {
  const BVSString *a = TextOf(locals[0], numbers[0], constants[0]);
  const BVSString *b = a != nullptr ? TextOf(locals[1], numbers[1], constants[1]) : nullptr;
  if (b == nullptr) return false;
  answer = CompareTruth(operation, BVSString::Order(*a, *b)) ? -1 : 0;
  return true;
}

// A declaration made, a scope entered or left as a step of a run: false (nothing changed) where
// its own step would take another way (a declaration not remembered yet, a scope left with a
// destructor to run). Out of the run's code, which would give up registers to it (and the run's
// hot steps would move).
[[gnu::noinline]] bool ScopeStep(BVSContext &c, const NumberGroupStep &step) {
  if (step.kind == NumberGroupStep::kLeaveScope) return LeaveScopeInRun(c);
  if (step.kind == NumberGroupStep::kEnterScope) return EnterScopeInRun(c, step.position + 1, step.target);
  const RememberedDeclaration *declaration = c.Declarations().Find(c.GetCode(), step.position + 1);
  return declaration != nullptr && declaration->type == step.operation && declaration->end == step.target &&
         DeclareLocal(c, *declaration);
}

}  // namespace

// On a cache line of its own start: the time of the text programs' runs moved by some 2-5 %
// with where the code before it left this function's start.
RUXAL_LINDREL_HOT [[gnu::aligned(64)]] bool RunNumberGroupAt(BVSContext &c, const NumberGroup &group, const char **failed, uint32_t *further) {
  const uint32_t position = c.ip - 1;
  // The entries the steps would push: a local or an element (the one at the bottom may be a
  // store's destination) or a number.
  BVSObject *locals[NumberGroup::kMostDepth];
  // An element a typed number array keeps as a plain number: its array, block and index (its
  // locals entry null).
  BVSArray *arrays[NumberGroup::kMostDepth];
  ArrayNumbers *blocks[NumberGroup::kMostDepth];
  uint32_t indexes[NumberGroup::kMostDepth];
  LoadedNumber values[NumberGroup::kMostDepth];
  bool numbers[NumberGroup::kMostDepth];
  // The width of an Integer value copied from a variable.
  int64_t masks[NumberGroup::kMostDepth];
  // A String constant's entry (only the call after the run takes one; group.texts says which).
  const BVSString *texts[NumberGroup::kMostDepth];
  uint32_t depth = 0;
  // The steps done up to the last end of a statement or a jump not taken, and where the next
  // one stands: a step that leaves the number path after it ends the run there instead.
  uint32_t done = 0, next = position + 1;
  // The this object's class object and its view's offset, found at the first member.
  BVSStructure *self = nullptr;
  uint32_t selfOffset = 0;  // set with self
  // The variable a step joined to the operator after it takes.
  BVSObject *taken = nullptr;
  // A taken jump that pushes its truth.
  bool pushTruth = false;
  int64_t truth = 0;
  // An entry for a variable (a local, a member, an element): an operator reads what a
  // reference to it leads to.
  auto variable = [&](uint32_t d, BVSObject *object) {
    locals[d] = object;
    arrays[d] = nullptr;
    numbers[d] = NumberIn(FollowReferences(object), values[d]);
  };
  // An entry that holds a value, no variable.
  auto value = [&](uint32_t d, const LoadedNumber &number) {
    locals[d] = nullptr;
    arrays[d] = nullptr;
    masks[d] = BVSInteger::kFull;
    // Field by field: a whole copy reads the number as wider words than the ones it was just
    // written in, which stalls the store's forwarding.
    values[d].isReal = number.isReal;
    values[d].integer = number.integer;
    values[d].real = number.real;
    numbers[d] = true;
  };
  // The member as the load finds it: the this object (or the game's globals) resolves the index
  // and hands out the element.
  auto memberAt = [&](const NumberGroupStep &at) -> BVSObject * {
    if (at.operation == kOfGlobals) {
      BVSObject *globals = Globals(c);
      return globals != nullptr ? MemberInRun(globals, at.local) : nullptr;
    }
    if (self == nullptr) {
      const ClassObjectView view = ThisView(c);
      self = view.object;
      selfOffset = view.offset;
    }
    return self != nullptr ? MemberThroughView(ClassObjectView{self, selfOffset}, at.local)
                           : ThisMemberInRun(c, at.local);
  };
  // Each step goes on to the next by a jump of its own (the kinds' order within a statement
  // repeats, so each such jump learns its successor), and the step after the last is the run's
  // end: no count to compare.
  static const void *const kStepLabels[] = {&&local, &&member,  &&constant, &&operator_,   &&element, &&truth_,
                                            &&valueCopy, &&store, &&discard, &&jumpIf, &&memberValue, &&text,
                                            &&constantOperator, &&objectMember, &&declare, &&declare,
                                            &&declare, &&valueCopy, &&localOperator, &&localConstantOperator,
                                            &&placeLocal, &&constantStore, &&memberOperator,
                                            &&memberConstantOperator, &&placeMember, &&objectMemberOperator,
                                            &&objectMemberConstantOperator, &&placeObjectMember, &&end};
  static_assert(sizeof kStepLabels / sizeof kStepLabels[0] == NumberGroupStep::kEnd + 1);
  const NumberGroupStep *step = group.steps;
#define RUXAL_NEXT_NUMBER_STEP() goto *kStepLabels[(++step)->kind]
  goto *kStepLabels[step->kind];

local: {
  BVSObject *object = LocalAt(c, step->local);
  if (object == nullptr) goto end;
  variable(depth++, object);
  RUXAL_NEXT_NUMBER_STEP();
}
memberOperator:
  taken = memberAt(*step);
  goto takenRight;
objectMemberOperator:
  // The container's entry becomes the member's, as above the operator's left side.
  taken = ObjectMemberInRun(locals[depth - 1], step->local);
  --depth;
  goto takenRight;
localOperator:
  taken = LocalAt(c, step->local);
takenRight: {
  // The local (or member) is the operator's right side: where both sides are numbers and the
  // operator answers on them, its outcome stands for both entries; anything else runs the
  // variable's own step, then the operator's. Its number is read into one of the step's own:
  // the entry its own step would fill is written once, with the outcome (the steps sharing this
  // code keep their writes apart otherwise).
  LoadedNumber right{}, outcome{};
  if (taken == nullptr || !numbers[depth - 1] || !NumberIn(FollowReferences(taken), right) ||
      !NumberOutcome(step[1].opcode, step[1].operation, values[depth - 1], right, outcome)) {
    goto takenAlone;
  }
  value(depth - 1, outcome);
  ++step;
  RUXAL_NEXT_NUMBER_STEP();
}
memberConstantOperator:
  taken = memberAt(*step);
  goto takenLeft;
objectMemberConstantOperator:
  taken = ObjectMemberInRun(locals[depth - 1], step->local);
  --depth;
  goto takenLeft;
localConstantOperator:
  taken = LocalAt(c, step->local);
takenLeft: {
  // The variable is the left side of the constant's operator: as above, the outcome is its entry.
  LoadedNumber left{}, outcome{};
  if (taken == nullptr || !NumberIn(FollowReferences(taken), left) ||
      !NumberOutcome(step[2].opcode, step[2].operation, left, step[1].constant, outcome)) {
    goto takenAlone;
  }
  value(depth++, outcome);
  step += 2;
  RUXAL_NEXT_NUMBER_STEP();
}
takenAlone:
  // The variable's own step, as if nothing had been taken (an object member's container back).
  switch (step->kind) {
    case NumberGroupStep::kLocalOperator:
    case NumberGroupStep::kLocalConstantOperator:
      goto local;
    case NumberGroupStep::kMemberOperator:
    case NumberGroupStep::kMemberConstantOperator:
      goto member;
    default:
      ++depth;
      goto objectMember;
  }
placeLocal: {
  BVSObject *object = LocalAt(c, step->local);
  if (object == nullptr) goto end;
  locals[depth] = object;
  arrays[depth] = nullptr;
  numbers[depth++] = false;
  RUXAL_NEXT_NUMBER_STEP();
}
member: {
  BVSObject *object = memberAt(*step);
  if (object == nullptr) goto end;
  variable(depth++, object);
  RUXAL_NEXT_NUMBER_STEP();
}
placeMember: {
  BVSObject *object = memberAt(*step);
  if (object == nullptr) goto end;
  locals[depth] = object;
  arrays[depth] = nullptr;
  numbers[depth++] = false;
  RUXAL_NEXT_NUMBER_STEP();
}
objectMember: {
  // Only a class object's member (not that of an object of a type by name, an array's or
  // another container's): found as the element reference finds it, through the variable
  // (a reference applies its view).
  BVSObject *object = ObjectMemberInRun(locals[depth - 1], step->local);
  if (object == nullptr) goto end;
  variable(depth - 1, object);
  RUXAL_NEXT_NUMBER_STEP();
}
placeObjectMember: {
  BVSObject *object = ObjectMemberInRun(locals[depth - 1], step->local);
  if (object == nullptr) goto end;
  locals[depth - 1] = object;
  arrays[depth - 1] = nullptr;
  numbers[depth - 1] = false;
  RUXAL_NEXT_NUMBER_STEP();
}
constant:
  value(depth++, step->constant);
  RUXAL_NEXT_NUMBER_STEP();
operator_: {
  LoadedNumber outcome{};
  if (!numbers[depth - 2] || !numbers[depth - 1] ||
      !NumberOutcome(step->opcode, step->operation, values[depth - 2], values[depth - 1], outcome)) {
    goto texts;
  }
  --depth;
  value(depth - 1, outcome);
  RUXAL_NEXT_NUMBER_STEP();
}
texts: {
  // An ordering comparison of two texts, as the String's own comparison answers it.
  int64_t answer = 0;
  if (step->target == 0 || !TextTruth(step->operation, locals + (depth - 2), numbers + (depth - 2),
                                      texts + (depth - 2), answer)) {
    goto end;
  }
  --depth;
  value(depth - 1, LoadedNumber{false, answer, 0});
  RUXAL_NEXT_NUMBER_STEP();
}
constantOperator: {
  // The constant is never an entry: the operator takes it where the step keeps it. Should the
  // operator leave the number path, the run ends as it would at the operator's own step.
  const NumberGroupStep &taking = step[1];
  LoadedNumber outcome{};
  if (!numbers[depth - 1] ||
      !NumberOutcome(taking.opcode, taking.operation, values[depth - 1], step->constant, outcome)) {
    ++step;
    goto end;
  }
  value(depth - 1, outcome);
  ++step;
  RUXAL_NEXT_NUMBER_STEP();
}
element: {
  // Only a plain array's element by an Integer index: it resolves the index and makes a typed
  // array's element on first touch as the general step would, before any later step could fail.
  BVSObject *container = locals[depth - 2];
  if (!numbers[depth - 1]) goto keyed;
  if (values[depth - 1].isReal || container->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSArray)) goto end;
  auto *array = static_cast<BVSArray *>(container);
  int32_t index = 0;
  if (array->BVSArray::ResolveElementIndex(&index, static_cast<int32_t>(values[depth - 1].integer)) != nullptr) {
    goto end;
  }
  ArrayNumbers *block = nullptr;
  if (const uint64_t *bits = array->PlainElementAt(static_cast<uint32_t>(index), block)) {
    --depth;
    const uint32_t d = depth - 1;
    locals[d] = nullptr;
    arrays[d] = array;
    blocks[d] = block;
    indexes[d] = static_cast<uint32_t>(index);
    numbers[d] = true;
    values[d] = block->Real() ? LoadedNumber{true, 0, ArrayNumbers::RealOf(*bits)}
                              : LoadedNumber{false, static_cast<int64_t>(*bits), 0};
    RUXAL_NEXT_NUMBER_STEP();
  }
  BVSObject *object = array->BVSArray::GetElementAt(index);
  if (object == nullptr) goto end;
  --depth;
  variable(depth - 1, object);
  RUXAL_NEXT_NUMBER_STEP();
}
keyed: {
  // A Hash's element by a String variable or constant (`counts[word] += 1`) that holds an
  // object: a key not entered yet, or entered without its element, is left to the general
  // step, which enters it (the run only reads).
  BVSObject *container = locals[depth - 2];
  const BVSObject *key = step->operation != 0 ? static_cast<const BVSObject *>(texts[depth - 1])
                         : locals[depth - 1] != nullptr ? FollowReferences(locals[depth - 1]) : nullptr;
  if (key == nullptr || key->GetKind() != BVSKind::kString || container->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSHash)) {
    goto end;
  }
  BVSObject *object = static_cast<BVSHash *>(container)->BVSHash::Find(static_cast<const BVSString *>(key)->GetText());
  if (object == nullptr) goto end;
  --depth;
  variable(depth - 1, object);
  RUXAL_NEXT_NUMBER_STEP();
}
truth_:
  if (!numbers[depth - 1] || values[depth - 1].isReal) goto end;
  value(depth - 1, LoadedNumber{false, values[depth - 1].integer != 0 ? -1 : 0, 0});
  RUXAL_NEXT_NUMBER_STEP();
valueCopy:
  // A negation or plus (a step of its own kind, which shares this one's place in the run's code
  // with it): a number of its own, as a copy is.
  if (step->kind == NumberGroupStep::kUnary) {
    const uint32_t d = depth - 1;
    if (!numbers[d] || arrays[d] != nullptr || !UnaryInRun(step->operation, locals[d], masks[d], values[d])) goto end;
    locals[d] = nullptr;
    masks[d] = BVSInteger::kFull;
    RUXAL_NEXT_NUMBER_STEP();
  }
  // A variable's Integer or Real becomes a copy with its width; a value stays itself.
  if (arrays[depth - 1] != nullptr) {
    const ArrayNumbers *block = blocks[depth - 1];
    masks[depth - 1] = block->Real() ? BVSInteger::kFull : block->Mask();
    arrays[depth - 1] = nullptr;
  } else if (locals[depth - 1] != nullptr) {
    if (!numbers[depth - 1]) goto end;
    BVSInteger *integer = AsInteger(FollowReferences(locals[depth - 1]));
    masks[depth - 1] = integer != nullptr ? integer->GetMask() : BVSInteger::kFull;
    locals[depth - 1] = nullptr;
  }
  RUXAL_NEXT_NUMBER_STEP();
constantStore:
  // The constant is never an entry: the store takes it where the step keeps it.
  ++step;
  if (arrays[0] != nullptr ? !StorePlain(*blocks[0], indexes[0], step->operation, step[-1].constant)
                           : !StoreNumber(locals[0], step->operation, step[-1].constant)) {
    goto end;
  }
  RUXAL_NEXT_NUMBER_STEP();
store:
  // A store that leaves the number path changes nothing.
  if (!numbers[1]) goto end;
  if (arrays[0] != nullptr ? !StorePlain(*blocks[0], indexes[0], step->operation, values[1])
                           : !StoreNumber(locals[0], step->operation, values[1])) {
    goto end;
  }
  RUXAL_NEXT_NUMBER_STEP();
discard:
  depth = 0;
  done = static_cast<uint32_t>(step - group.steps) + 1;
  next = step->position + 1;
  RUXAL_NEXT_NUMBER_STEP();
jumpIf:
  depth = 0;
  done = static_cast<uint32_t>(step - group.steps) + 1;
  next = step->position + 6;
  if ((values[0].integer != 0) == ((step->operation & 1) != 0)) {
    next = step->target;
    pushTruth = (step->operation & 2) != 0;
    truth = values[0].integer != 0 ? -1 : 0;
    goto end;
  }
  RUXAL_NEXT_NUMBER_STEP();
memberValue: {
  // A String's Char or GetLength answered from the variable's text, as the member answers,
  // where the site is remembered for it on a receiver of this class and kind.
  const uint32_t base = depth - static_cast<uint32_t>(step->local);
  BVSObject *object = FollowReferences(locals[base]);
  if (object == nullptr || object->GetKind() != BVSKind::kString) goto beforeCall;
  const RememberedMemberCall *known = c.MemberCalls().Find(c.GetCode(), step->position + 1);
  if (known == nullptr || known->kind != BVSKind::kString || known->info != object->GetClassInfo()) {
    goto beforeCall;
  }
  const auto *text = static_cast<const BVSString *>(object);
  int64_t answer = 0;
  if (known->member.stringMember == &BVSStringMembers::Char && step->local <= 2) {
    // The index as an Integer argument reads: its low 32 bits, unsigned; 0 when none is given.
    uint32_t i = 0;
    if (step->local == 2) {
      if (!numbers[base + 1] || values[base + 1].isReal) goto beforeCall;
      i = static_cast<uint32_t>(static_cast<uint64_t>(values[base + 1].integer));
    }
    answer = i < text->GetLength() ? static_cast<int32_t>(text->GetText()[i]) : 0;
  } else if (known->member.stringMember == &BVSStringMembers::GetLength && step->local == 1) {
    answer = text->GetLength();
  } else if (IntegerAnswerOnly(known->member.stringMember)) {
    goto integerCall;
  } else {
    goto beforeCall;
  }
  depth = base + 1;
  value(base, LoadedNumber{false, answer, 0});
  RUXAL_NEXT_NUMBER_STEP();
}
integerCall: {
  // A member that answers an Integer called as this step: the run goes on with its answer. The
  // member only reads, so the run still has done nothing a script sees: where a later step
  // leaves the number path, the steps from the last end run one by one, the call again with them.
  const uint32_t base = depth - static_cast<uint32_t>(step->local);
  IntegerAnswer answer;
  *failed = nullptr;
  if (!CallMemberOnLeaves(c, step->position, depth, locals, arrays, indexes, values, masks, texts, step->target,
                          failed, &answer)) {
    goto beforeCallNotMade;
  }
  if (*failed != nullptr || !answer.taken) {
    // Failed, or answered otherwise: the stack and the position as the call's own step leaves them.
    *further = static_cast<uint32_t>(step - group.steps);
    return true;
  }
  depth = base + 1;
  value(base, LoadedNumber{false, answer.value, 0});
  RUXAL_NEXT_NUMBER_STEP();
}
text: {
  // Never a number: a step that would take it as one is not in the run.
  const BVSString *constant = ImageText(c, step->local);
  if (constant == nullptr) goto end;
  locals[depth] = nullptr;
  arrays[depth] = nullptr;
  numbers[depth] = false;
  texts[depth++] = constant;
  RUXAL_NEXT_NUMBER_STEP();
}
declare:
  // A declaration, a scope's entry or its leave: an end of its own, or left to its own step
  // where it would take another way.
  if (!ScopeStep(c, *step)) goto end;
  done = static_cast<uint32_t>(step - group.steps) + 1;
  next = step->target;
  RUXAL_NEXT_NUMBER_STEP();
#undef RUXAL_NEXT_NUMBER_STEP

beforeCall: {
  // Another member (or none remembered yet): the run stops before the call, leaving its
  // objects as its steps push them, and a remembered String member is called as at a run's end.
  *failed = nullptr;
  if (CallMemberOnLeaves(c, step->position, depth, locals, arrays, indexes, values, masks, texts, step->target,
                         failed)) {
    *further = static_cast<uint32_t>(step - group.steps);
    return true;
  }
}
beforeCallNotMade:
  *further = StopAtCall(c, *step, static_cast<uint32_t>(step - group.steps), depth, locals, arrays, indexes, values,
                        masks, texts, failed, false);
  return true;

end:
  // Where the steps stopped: at the step after the last when all of them ran.
  const uint32_t k = static_cast<uint32_t>(step - group.steps);
  if (k == group.count && group.leaves != 0) {
    // What the steps leave is pushed as they push it: a variable by reference, a value as a
    // new number.
    *further = group.count - 1;
    c.ip = group.end;
    *failed = nullptr;
    // A remembered String member called on a variable with the numbers after it runs here,
    // as the run's next step, its result where the variable's reference would stand.
    if (group.callObjects != 0) {
      if (group.callObjects == NumberGroup::kFunctionTakingReal) {
        HandRealsOnAsNumbers(c, group, locals, arrays, values);
      } else if (CallMemberOnLeaves(c, group.end, depth, locals, arrays, indexes, values, masks, texts, group.texts,
                                    failed)) {
        *further = group.count;
        return true;
      }
    }
    for (uint32_t d = 0; d < depth && *failed == nullptr; ++d) {
      *failed = PushLeftEntry(c, locals[d], arrays[d], indexes[d], values[d], masks[d],
                              (group.texts >> d & 1) != 0 ? texts[d] : nullptr);
    }
    return true;
  }
  if (done == 0) return false;
  *further = done - 1;
  c.ip = next;
  *failed = pushTruth ? PushInteger(c, truth) : nullptr;
  return true;
}

}  // namespace BVSLegacy
