// The steps of a class body of fields, run on a new instance without the dispatch loop.
#include "rxs2/vm/rxs_class_body_steps.h"

#include <exception>
#include <memory>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs2/vm/rxs_machine_state.h"
#include "rxs2/vm/rxs_object_proxy.h"

namespace RXS {

namespace {

using tBodyStep = tRXSInterCodeContext::tBodyStep;

// The temporaries a body of that shape may use: its values are constants, one at a time.
constexpr int32_t kHeldRegisters = 8;
// A step's operand that names no constant: the register held void.
constexpr int32_t kVoidOperand = -1;

// What a register holds while the body is read: void, a constant (its index) or anything (a
// frame's temporaries may keep the numbers an earlier frame left there).
constexpr int32_t kUnknown = -2;

// Whether an operand word names one of the context's constants.
bool NamesConstant(const tRXSInterCodeContext &k, int32_t word) {
  const int32_t c = word / kOperandScale;
  return word % kOperandScale == 0 && c >= 0 && size_t(c) < k.Constants.size();
}

// const %r, *k into one of the temporaries, noted in `held`; false for any other load.
bool ReadConstantLoad(const tRXSInterCodeContext &k, const int32_t *words, int32_t *held) {
  const int32_t r = words[1] / kOperandScale;
  if (words[1] % kOperandScale != 0 || r < 1 || r >= kHeldRegisters || !NamesConstant(k, words[2])) return false;
  held[r] = words[2] / kOperandScale;
  return true;
}

// What a reader makes of one instruction: the code refused, read on, or its end (a ret).
enum class tRead { kRefuse, kOn, kEnd };

// Walks the checked code one instruction at a time, calling `read` (opcode, word index): true
// where it ends at the code's last instruction, false where it refuses one or runs past.
template <typename Read>
bool ReadInstructions(const std::vector<int32_t> &w, Read read) {
  for (size_t i = 0; i < w.size(); i += size_t(CountFixedWords(w[i]))) {
    const int32_t op = w[i];
    if (!IsValidOpcode(op) || i + size_t(CountFixedWords(op)) > w.size()) return false;
    switch (read(op, i)) {
      case tRead::kRefuse: return false;
      case tRead::kEnd: return i + 1 == w.size();
      case tRead::kOn: break;
    }
  }
  return false;
}

bool ReadSteps(const tRXSInterCodeContext &k, std::vector<tBodyStep> &steps) {
  const std::vector<int32_t> &w = k.CodeWords;
  int32_t held[kHeldRegisters];
  for (int32_t &h : held) h = kUnknown;
  held[kResultRegister] = kVoidOperand;  // the entry clears the result register
  const auto reg = [](int32_t word) { return word / kOperandScale; };
  const auto readable = [&](int32_t word) {
    const int32_t r = reg(word);
    return word % kOperandScale == 0 && r >= 0 && r < kHeldRegisters && held[r] != kUnknown;
  };
  const auto constant = [&](int32_t word) { return NamesConstant(k, word); };
  const int32_t thisWord = kThisRegister * kOperandScale;
  return ReadInstructions(w, [&](int32_t op, size_t i) {
    const int32_t at = int32_t(i);
    switch (op) {
      case VM_CONST: return ReadConstantLoad(k, &w[i], held) ? tRead::kOn : tRead::kRefuse;
      case VM_CL: {
        const int32_t r = reg(w[i + 1]);
        if (w[i + 1] % kOperandScale != 0 || r < 0 || r >= kHeldRegisters) return tRead::kRefuse;
        held[r] = kVoidOperand;
        return tRead::kOn;
      }
      case VM_ADDCI:
        if (w[i + 1] != thisWord || !readable(w[i + 2])) return tRead::kRefuse;
        steps.push_back({op, at, held[reg(w[i + 2])], 0});
        return tRead::kOn;
      case VM_REGMEMBER: steps.push_back({op, at, 0, 0}); return tRead::kOn;
      case VM_SPDS: {
        if (w[i + 1] != thisWord || !constant(w[i + 2]) || !readable(w[i + 3])) return tRead::kRefuse;
        const tRXSVariant &name = k.Constants[size_t(w[i + 2] / kOperandScale)];
        if (name.Type() != tRXSVariant::kString || !name.StringRecord()) return tRead::kRefuse;
        steps.push_back({op, at, w[i + 2] / kOperandScale, held[reg(w[i + 3])]});
        return tRead::kOn;
      }
      case VM_SRV: return readable(w[i + 1]) ? tRead::kOn : tRead::kRefuse;
      case VM_RET: return tRead::kEnd;
      default: return tRead::kRefuse;
    }
  });
}

const tRXSVariant &VoidValue() {
  static const tRXSVariant none;
  return none;
}

const tRXSVariant &Operand(const tRXSInterCodeContext &k, int32_t index) {
  return index == kVoidOperand ? VoidValue() : k.Constants[size_t(index)];
}

// spds on this: a value that holds no object stored as the loop stores it in place, anything
// else (or a member that holds an object) as the instruction's handler stores it; true for the
// first kind, which runs nothing.
bool StoreField(tRXSClassInstance &instance, tRXSVariantString *name, const tRXSVariant &value) {
  if (value.Type() != tRXSVariant::kObject && instance.StorePlainEnsured(name, value)) return true;
  const tRXSVariant copy(value);
  int32_t hr = instance.PropSetByString(OpcodeInfo(VM_SPDS).memberFlags, name, &copy, &instance);
  if (hr == NotImplemented)
    hr = instance.PropSet(OpcodeInfo(VM_SPDS).memberFlags, name->Text(), &name->HashHint, &copy, &instance);
  ThrowFromErrorCode(hr, name->Text());
  return false;
}

// The fault report of a native error at step `failed`, over the frame the body's run would
// have had then: this and its proxy as a method's entry sets them, the temporaries as the
// body's constants had filled them.
void ReportFaultAt(tRXSInterCodeContext &k, tRXSClassInstance &instance, int32_t position) {
  tRXS *engine = k.OwnerBlock ? k.OwnerBlock->Owner() : nullptr;
  if (!engine) return;
  const int32_t below = k.ReservedRegisterCount + k.VariableCount;
  std::vector<tRXSVariant> frame(size_t(below + 1 + k.MaxTempRegister));
  tRXSVariant *base = frame.data() + below;
  const std::vector<int32_t> &w = k.CodeWords;
  for (size_t i = 0; i < size_t(position) && i < w.size(); i += size_t(CountFixedWords(w[i]))) {
    if (w[i] == VM_CONST) base[w[i + 1] / kOperandScale] = k.Constants[size_t(w[i + 2] / kOperandScale)];
    if (w[i] == VM_CL) base[w[i + 1] / kOperandScale].Clear();
  }
  tRXSObjectProxy proxy;
  proxy.SetObjects(&instance, engine->GetGlobal());
  base[kThisProxyRegister].AdoptObject(&proxy, nullptr);
  base[kThisRegister].SetObject(&instance, &instance);
  k.ReportFault(position, base);
  base[kThisProxyRegister].ForgetObject();
}

// The most stores a constructor run as stores makes.
constexpr size_t kMostStores = 16;

// A constructor's code read as stores (BodySteps of a function context): each step a spd on
// the this-proxy of a name constant (A) from an argument (Opcode VM_SPD, B its index) or from
// a constant (Opcode VM_CONST, B the constant's index), every name once; then srv %0 and ret.
bool ReadStoreSteps(const tRXSInterCodeContext &f, std::vector<tBodyStep> &steps) {
  const std::vector<int32_t> &w = f.CodeWords;
  int32_t held[kHeldRegisters];
  for (int32_t &h : held) h = kUnknown;
  const auto constant = [&](int32_t word) { return NamesConstant(f, word); };
  const int32_t proxyWord = kThisProxyRegister * kOperandScale;
  return ReadInstructions(w, [&](int32_t op, size_t i) {
    switch (op) {
      case VM_CONST: return ReadConstantLoad(f, &w[i], held) ? tRead::kOn : tRead::kRefuse;
      case VM_SPD: {
        if (w[i + 1] != proxyWord || !constant(w[i + 2]) || w[i + 3] % kOperandScale != 0) return tRead::kRefuse;
        const int32_t nameIndex = w[i + 2] / kOperandScale;
        const tRXSVariant &name = f.Constants[size_t(nameIndex)];
        if (name.Type() != tRXSVariant::kString || !name.StringRecord()) return tRead::kRefuse;
        for (const tBodyStep &s : steps)
          if (f.Constants[size_t(s.A)].StringRecord() == name.StringRecord()) return tRead::kRefuse;
        const int32_t r = w[i + 3] / kOperandScale;
        const int32_t argument = kFirstLocalRegister - r;
        if (argument >= 0 && argument < f.ArgumentCount) {
          steps.push_back({VM_SPD, int32_t(i), nameIndex, argument});
        } else if (r >= 1 && r < kHeldRegisters && held[r] >= 0) {
          steps.push_back({VM_CONST, int32_t(i), nameIndex, held[r]});
        } else {
          return tRead::kRefuse;
        }
        return tRead::kOn;
      }
      case VM_SRV: return w[i + 1] == 0 ? tRead::kOn : tRead::kRefuse;
      case VM_RET: return steps.empty() ? tRead::kRefuse : tRead::kEnd;
      default: return tRead::kRefuse;
    }
  });
}

// Reads the steps once, each store's slot taken from the instance in hand.
bool HasStoreSteps(tRXSInterCodeContext &f, tRXSClassInstance &instance) {
  if (f.BodyStepsKnown) return !f.BodySteps.empty();
  if (!f.CodeChecked || f.ContextKind != kContextFunction || f.CollectedArgumentsBase >= 0) return false;
  f.BodyStepsKnown = true;
  std::vector<tBodyStep> steps;
  if (!ReadStoreSteps(f, steps)) return false;
  // Found as RunConstructorAsStores finds them, up to the first member it would stop at.
  for (tBodyStep &step : steps) {
    tRXSCustomObject::Member *m = instance.MemberOf(f.Constants[size_t(step.A)].StringRecord());
    if (!m || m->Value.Type() == tRXSVariant::kObject) break;
    step.Slot = instance.SlotOf(m);
  }
  f.BodySteps = std::move(steps);
  return true;
}

bool RegistersMembers(const tRXSInterCodeContext &klass) {
  for (const tBodyStep &step : klass.BodySteps)
    if (step.Opcode == VM_REGMEMBER) return true;
  return false;
}

}  // namespace

RXS_HOT_CODE bool RunConstructorAsStores(tRXSInterCodeContext &constructor, tRXSClassInstance &instance, int32_t numparams,
                            tRXSVariant **params) {
  tRXS *engine = constructor.OwnerBlock ? constructor.OwnerBlock->Owner() : nullptr;
  if (!engine || constructor.MethodCallEngine != engine || !HasStoreSteps(constructor, instance) ||
      engine->CallStackTrace() || engine->CallNesting >= MaxCallNesting())
    return false;
  // Read once: the stores below write through pointers the compiler cannot tell from these.
  const tBodyStep *const steps = constructor.BodySteps.data();
  const size_t count = constructor.BodySteps.size();
  const tRXSVariant *const constants = constructor.Constants.data();
  if (count > kMostStores) return false;
  // Every store must be one that runs nothing and cannot fail, or none is made. Finding the
  // members moves none of them (a member reached first might be bound from the class's list,
  // but such a member holds an object and ends the look first).
  tRXSCustomObject::Member *members[kMostStores];
  const tRXSVariant *values[kMostStores];
  bool objects = false;
  for (size_t i = 0; i < count; ++i) {
    const tBodyStep &step = steps[i];
    tRXSVariantString *name = constants[step.A].StringRecord();
    tRXSCustomObject::Member *m = instance.MemberAtSlot(step.Slot, name);
    if (!m) [[unlikely]] m = instance.MemberOf(name);
    const tRXSVariant *value = step.Opcode == VM_CONST               ? &constants[step.B]
                               : step.B < numparams && params[step.B] ? params[step.B]
                                                                      : &VoidValue();
    if (!m || m->Value.Type() == tRXSVariant::kObject) return false;
    if (value->Type() == tRXSVariant::kObject) {
      if (value->Context() == &instance) return false;
      objects = true;
    }
    members[i] = m;
    values[i] = value;
  }
  if (engine->ScriptStopRequested()) throw eRXSSilent();
  if (!objects) [[likely]] {
    for (size_t i = 0; i < count; ++i) instance.StorePlainAt(members[i], *values[i]);
    return true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (values[i]->Type() == tRXSVariant::kObject) instance.StoreObjectInto(members[i], *values[i]);
    else instance.StorePlainAt(members[i], *values[i]);
  }
  return true;
}

bool HasClassBodySteps(tRXSInterCodeContext &klass) {
  if (klass.BodyStepsKnown) return !klass.BodySteps.empty();
  if (!klass.CodeChecked || klass.ContextKind != kContextClass) return false;
  klass.BodyStepsKnown = true;
  std::vector<tBodyStep> steps;
  if (ReadSteps(klass, steps)) klass.BodySteps = std::move(steps);
  return !klass.BodySteps.empty();
}

// The steps run on the instance; true where every store was one that runs nothing.
static bool RunClassBodySteps(tRXSInterCodeContext &klass, tRXSClassInstance &instance) {
  const tBodyStep *step = klass.BodySteps.data();
  const tBodyStep *end = step + klass.BodySteps.size();
  tRXSString message;
  bool plain = true;
  try {
    for (; step != end; ++step) {
      switch (step->Opcode) {
        case VM_ADDCI:
          // Read, not written: the class name as the register holds it.
          instance.ClassInstanceInfo(1, 0, const_cast<tRXSVariant *>(&Operand(klass, step->A)));
          break;
        case VM_REGMEMBER: klass.RegisterObjectMember(&instance); break;
        default:
          plain = StoreField(instance, klass.Constants[size_t(step->A)].StringRecord(), Operand(klass, step->B)) &&
                  plain;
          break;
      }
    }
    return plain;
  } catch (const eRXSSilent &) {
    throw;
  } catch (eRXSScriptError &e) {
    e.AppendTrace(&klass, step->Position);
    throw;
  } catch (const eRXSError &e) {
    message = e.GetMessageText();
  } catch (const std::exception &e) {
    message = NativeErrorMessage(e);
  } catch (const char *text) {
    message = tRXSString(std::string(text ? text : ""));
  }
  // The report is a courtesy: failing to print it (memory) must not replace the error.
  try {
    ReportFaultAt(klass, instance, step->Position);
  } catch (...) {
  }
  ThrowScriptErrorAtCode(message, &klass, step->Position);
}

RXS_HOT_CODE void RunClassBody(tRXSInterCodeContext &klass, tRXSClassInstance &instance) {
  // The steps do the same on every instance, given the same member list of the class: an
  // image of one instance they made stands for them while the class gives that list.
  const bool registers = RegistersMembers(klass);
  if (tRXSCustomObject::tFreshImage *image = klass.FreshInstance.get()) {
    if ((!registers || klass.GivesListed(image->listed)) && instance.TakeFreshImage(*image)) return;
  }
  const bool plain = RunClassBodySteps(klass, instance);
  if (!plain || klass.FreshInstanceRefused) return;
  tRXSMemberTemplate *listed = registers ? klass.InstanceMembers : nullptr;
  if (registers && !listed) {
    klass.FreshInstanceRefused = true;
    return;
  }
  if (!klass.FreshInstance) klass.FreshInstance = std::make_unique<tRXSCustomObject::tFreshImage>();
  if (!instance.RecordFreshImage(*klass.FreshInstance, listed)) {
    klass.FreshInstance.reset();
    klass.FreshInstanceRefused = true;
  }
}

}  // namespace RXS
