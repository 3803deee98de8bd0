// An operator or comparison run by the load of its right operand: `i < n`, `x * 1103`,
// `v / 3.0` read the right operand's number where it lies (a local, a global, a member by
// index, a constant) instead of pushing a temporary reference or value that the operator
// would only read and give back. It is done only where the operator's own handler would take
// its number path, and it leaves the stack, the result's kind and mask and the trace as the two
// steps would; anything else is left to the operator.
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"

namespace BVSLegacy {

namespace {

// The top entry when it lies above the innermost frame's base and is not null, not taken
// (what the operator's pop of its left operand would find).
BVSObject *TopAboveFrame(BVSContext &c) {
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count == 0) return nullptr;
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  if (innermost != nullptr && elements.count <= innermost->base) return nullptr;
  return elements.items[elements.count - 1];
}

// The left operand is replaced by the outcome, as the operator's pops and push would.
const char *ReplaceLeft(BVSContext &c, BVSObject *left, BVSObject *outcome) {
  ObjectList &elements = c.objectStack.Elements();
  elements.items[--elements.count] = nullptr;
  c.ReleaseTemporary(left);
  return Push(c, outcome);
}

}  // namespace

bool JoinOperator(BVSContext &c, const LoadedNumber &right, const char **failed) {
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 2 || at > length - 2) return false;
  const uint8_t opcode = c.GetCode()[at];
  if (opcode != kOpOperate && opcode != kOpCompare) return false;
  const uint8_t operation = c.GetCode()[at + 1];
  BVSObject *left = TopAboveFrame(c);
  if (left == nullptr) return false;
  BVSObject *x = FollowReferences(left);
  BVSInteger *xi = AsInteger(x);
  BVSReal *xr = xi == nullptr ? AsReal(x) : nullptr;
  if (xi == nullptr && xr == nullptr) return false;
  const double v = xi != nullptr ? static_cast<double>(xi->GetValue()) : xr->GetValue();
  const double w = right.isReal ? right.real : static_cast<double>(right.integer);

  // Each outcome goes where the operator's own handler puts it: into the left operand when it
  // is a temporary number of the outcome's kind (an integer keeps its mask for arithmetic),
  // else into a new full-width one.
  if (opcode == kOpOperate) {
    if (xi != nullptr && !right.isReal) {
      int64_t r = 0;
      if (!IntegerResult(operation, xi->GetValue(), right.integer, r)) return false;
      c.NoteJoinedStep(at, opcode);
      c.ip = at + 2;
      if (x == left) {
        xi->SetValue(r);
        *failed = nullptr;
      } else {
        *failed = ReplaceLeft(c, left, NewInteger(c, r));
      }
      return true;
    }
    double r = 0;
    if (!RealResult(operation, v, w, r)) return false;
    c.NoteJoinedStep(at, opcode);
    c.ip = at + 2;
    if (AsReal(left) != nullptr) {
      static_cast<BVSReal *>(left)->SetValue(r);
      *failed = nullptr;
    } else {
      *failed = ReplaceLeft(c, left, BVSReal::Create(&c, r));
    }
    return true;
  }

  if (operation >= BVSOp::kNotSame) return false;
  bool truth = false;
  if (xi != nullptr && !right.isReal) {
    const int64_t a = xi->GetValue(), b = right.integer;
    truth = CompareTruth(operation, a < b ? -1 : a > b ? 1 : 0);
  } else {
    truth = CompareReals(operation, v, w);
  }
  const int64_t value = truth ? -1 : 0;
  c.NoteJoinedStep(at, opcode);
  c.ip = at + 2;
  if (xi != nullptr && x == left) {
    xi->Set(value, BVSInteger::kFull);
    *failed = nullptr;
  } else {
    *failed = ReplaceLeft(c, left, NewInteger(c, value));
  }
  return true;
}

}  // namespace BVSLegacy
