#include "calmeth/interpreter/functions/cm_compiled_function.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cwchar>
#include <new>

#include "calmeth/corelib/system/cm_math_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/functions/cm_compiled_cache.h"
#include "calmeth/interpreter/functions/cm_compiled_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/interpreter/statements/cm_loop_kernel.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_boolean_class.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/objects/cm_namespace.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"

namespace Calmeth {

namespace {

using namespace CompiledCode;

constexpr uint32_t kComma = 44;
constexpr uint32_t kMinus = 1;
constexpr uint32_t kLogicalAnd = 22;
constexpr uint32_t kLogicalOr = 23;
constexpr uint32_t kLogicalNot = 24;
// The binding of "?" among the binary operators' (the assignments bind at 3, ":" at 2).
constexpr int32_t kSelectLevel = 4;
constexpr uint8_t kBoundTruthRead = 6;   // a kBoundRead's how: a boolean variable's truth
constexpr uint8_t kBoundTruthStore = 3;  // a kBoundStore's how: into a boolean variable
constexpr uint32_t kWordIf = 9;
constexpr uint32_t kWordElse = 10;
constexpr uint32_t kWordWhile = 7;
constexpr uint32_t kWordFor = 6;
constexpr uint32_t kWordDo = 8;
constexpr uint32_t kWordSwitch = 11;
constexpr uint32_t kWordCase = 12;
constexpr uint32_t kWordDefault = 13;
constexpr uint32_t kWordBreak = 14;
constexpr uint32_t kWordContinue = 15;
constexpr uint32_t kWordBoolean = 32;
constexpr uint32_t kWordByte = 33;
constexpr uint32_t kWordShort = 34;
constexpr uint32_t kWordChar = 35;
constexpr uint32_t kWordInt = 36;
constexpr uint32_t kWordLong = 37;
constexpr uint32_t kWordDouble = 39;
constexpr uint32_t kOperatorNew = 41;
constexpr uint32_t kWordReturn = 20;
constexpr uint32_t kWordThis = 40;
constexpr uint32_t kWordSuper = 41;
constexpr int32_t kLongKind = 7;
// How many levels of the walker's nesting one call level is taken to need at most, past the
// depth its call is read at: a compiled recursion stops well before the walker's would.
constexpr uint32_t kNestingPerCall = 8;

bool IsControl(const CMCode *node, uint32_t code) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<const CMCodeControl *>(node)->GetCode() == code;
}

bool IsLongClass(CMClass *cls) {
  auto *integer = BSLCast<CMIntegerClass>(static_cast<CMObject *>(cls));
  return integer != nullptr && CMInteger::CheckedKind(integer->GetIntegerKind()) == kLongKind;
}

bool IsLongValue(CMObject *value) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  return target != nullptr && target->GetKind() == kKindInteger &&
         static_cast<CMInteger *>(target)->GetIntegerKind() == kLongKind;
}

// The Integer kind of an Integer class, -1 for any other class.
int32_t IntegerKindOf(CMClass *cls) {
  auto *integer = BSLCast<CMIntegerClass>(static_cast<CMObject *>(cls));
  return integer != nullptr ? CMInteger::CheckedKind(integer->GetIntegerKind()) : -1;
}

// An argument a long parameter takes as the same whole number: every Integer kind keeps its
// value sign-extended, so it widens unchanged.
bool WidensToLong(CMObject *value) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  return target != nullptr && target->GetKind() == kKindInteger;
}

bool IsEmptySquare(CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
         static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kSquare &&
         static_cast<CMParenthesis *>(node)->GetChildCount() == 0;
}

CMParenthesis *SquareGroup(CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
                 static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kSquare
             ? static_cast<CMParenthesis *>(node)
             : nullptr;
}

// A value IsLongValue or WidensToLong took.
int64_t LongOf(CMObject *value) { return static_cast<CMInteger *>(value->Dereference())->GetValue(); }

// Whether a body is worth compiling whole, from its statements and their blocks: one with a
// `while`, a loop inside a loop or a call outside its loops. A body of straight arithmetic is
// walked about as fast as it is compiled, and `for` loops of one level (calls in them
// included) run faster in the loop kernel under the walker.
bool WorthCompiling(const CMParenthesis *group, uint32_t loops, uint32_t depth) {
  const uint32_t count = group->GetChildCount();
  for (uint32_t i = 0; i < count; ++i) {
    const CMCode *node = group->GetChildAt(i);
    if (IsControl(node, kWordWhile) || IsControl(node, kWordDo)) return true;
    if (IsControl(node, kWordFor)) {
      if (loops > 0) return true;
      // Its header, then its body: a block read one loop deeper, or a loop straight inside.
      const CMCode *body = i + 2 < count ? group->GetChildAt(i + 2) : nullptr;
      if (IsControl(body, kWordFor) || IsControl(body, kWordWhile)) return true;
      if (body != nullptr && body->GetKind() == CMCode::kindParenthesis &&
          static_cast<const CMParenthesis *>(body)->GetBracketKind() == CMParenthesis::kCurly) {
        if (depth < kMaxParseDepth && WorthCompiling(static_cast<const CMParenthesis *>(body), loops + 1, depth + 1)) {
          return true;
        }
        i += 2;
      }
      continue;
    }
    if (node == nullptr || node->GetKind() != CMCode::kindParenthesis) continue;
    const auto *inner = static_cast<const CMParenthesis *>(node);
    if (inner->GetBracketKind() == CMParenthesis::kCurly) {
      if (depth < kMaxParseDepth && WorthCompiling(inner, loops, depth + 1)) return true;
    } else if (loops == 0 && inner->GetBracketKind() == CMParenthesis::kRound && i > 0 &&
               group->GetChildAt(i - 1) != nullptr && group->GetChildAt(i - 1)->GetKind() == CMCode::kindSymbol) {
      return true;
    }
  }
  return false;
}

// Whether the body calls, by a name its call's scopes find, the function of the prototype
// itself: a recursion runs its every level compiled, however its loops are laid out.
bool CallsItself(CMContext *ctx, CMFunctionPrototype *prototype, const CMParenthesis *group, uint32_t depth) {
  const uint32_t count = group->GetChildCount();
  for (uint32_t i = 0; i < count; ++i) {
    CMCode *node = group->GetChildAt(i);
    if (node == nullptr || node->GetKind() != CMCode::kindParenthesis) continue;
    const auto *inner = static_cast<const CMParenthesis *>(node);
    CMCode *before = i > 0 ? group->GetChildAt(i - 1) : nullptr;
    if (inner->GetBracketKind() == CMParenthesis::kRound && before != nullptr &&
        before->GetKind() == CMCode::kindSymbol && (i < 2 || !IsOperator(group->GetChildAt(i - 2), kOperatorMember))) {
      const wchar_t *name = static_cast<CMCodeSymbol *>(before)->GetWideName();
      ctx->SetBoundObject(nullptr);
      CMObject *value = name != nullptr ? ctx->FindSymbol(name) : nullptr;
      ctx->SetBoundObject(nullptr);
      if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
      CMObject *target = value != nullptr ? value->Dereference() : nullptr;
      auto *function =
          target != nullptr && target->GetKind() == kKindFunction ? BSLCast<CMFunctionObject>(target) : nullptr;
      bool same = false;
      for (uint32_t k = 0; function != nullptr && k < function->GetPrototypeCount(); ++k) {
        same = same || function->GetPrototype(k) == prototype;
      }
      ctx->ReleaseObject(value);
      if (same) return true;
    }
    if (depth < kMaxParseDepth && CallsItself(ctx, prototype, inner, depth + 1)) return true;
  }
  return false;
}

}  // namespace

__attribute__((noinline)) bool CMCompiledFunction::TryRun(CMContext *ctx, CMFunctionPrototype *prototype,
                                                         CMObject **arguments, uint32_t count, CMObject *&result) {
  if (!CMLoopKernel::Allowed(ctx) || prototype->GetParameterCount() != count || count > kMaxArguments) return false;
  // Arrays handed over are changed in place here; the walker's loops would change them one
  // walked element at a time.
  bool handsArrays = false;
  // The loop kernel does no texts: a body over them is compiled whatever its loops.
  CMClass *text = ctx->GetCachedClass(kCachedString);
  bool takesTexts = text != nullptr && prototype->resultClass == text;
  for (uint32_t i = 0; i < count; ++i) {
    CMClass *cls = prototype->GetParameterClass(i);
    const bool texts = (text != nullptr && (cls == text || cls == text->GetCachedArrayClass())) ||
                       (cls != nullptr && cls == ctx->GetCachedClass(kCachedHashMap));
    takesTexts = takesTexts || texts;
    const bool real = cls != nullptr && cls == ctx->FindClass(L"double");
    handsArrays = handsArrays || (IntegerKindOf(cls) < 0 && !IsPlainClass(cls) && !texts && !real);
  }
  const auto *body = static_cast<const CMParenthesis *>(prototype->body);
  if (!handsArrays && !takesTexts && !WorthCompiling(body, 0, 0) && !CallsItself(ctx, prototype, body, 0)) {
    return false;
  }
  if (arguments == nullptr) return false;
  if (!handsArrays) {
    // Read once and kept while the names it found from the call's scopes still find what
    // they found.
    CMCompiledCache &cache = ctx->GetCompiledCache();
    CMCompiledFunction *kept = cache.Find(ctx, prototype, nullptr);
    if (kept != nullptr && !kept->StillFinds()) {
      cache.Forget(prototype, nullptr);
      kept = cache.Find(ctx, prototype, nullptr);
    }
    return kept != nullptr && kept->BoundDepth(0) && kept->RunFirst(arguments, count, result);
  }
  CMCompiledFunction compiled(ctx, false);
  compiled.arguments_ = arguments;
  return compiled.Prepare(prototype, 0) && compiled.RunFirst(arguments, count, result);
}

std::unique_ptr<CMCompiledFunction> CMCompiledFunction::CompileFunction(CMContext *ctx,
                                                                      CMFunctionPrototype *prototype) {
  std::unique_ptr<CMCompiledFunction> compiled(new (std::nothrow) CMCompiledFunction(ctx, false));
  if (compiled == nullptr || compiled->FunctionOf(prototype, nullptr) != 0) return nullptr;
  compiled->seen_ = std::make_unique<std::vector<Seen>>();
  compiled->recording_ = true;
  for (uint32_t i = 0; i < compiled->functionCount_; ++i) {
    if (!compiled->CompileBody(i)) return nullptr;
  }
  compiled->recording_ = false;
  if (!compiled->ReadsStayTrue()) return nullptr;
  return compiled;
}

bool CMCompiledFunction::StillFinds(bool constants) {
  for (const Seen &seen : *seen_) {
    CMObject *value = Find(seen.name);
    const bool same = value == seen.value && (value == nullptr || seen.live || value->Dereference() == seen.target) &&
                      (!constants || seen.live || !IsLongValue(value) || LongOf(value) == seen.constant);
    ctx_->ReleaseObject(value);
    if (!same) return false;
  }
  return true;
}

bool CMCompiledFunction::RunFirst(CMObject **arguments, uint32_t count, CMObject *&result) {
  CMFunctionPrototype *prototype = functions_[0].prototype;
  int64_t values[kMaxArguments];
  for (uint32_t i = 0; i < count; ++i) {
    if (IsLongClass(prototype->GetParameterClass(i)) || functions_[0].kinds[i] == kNarrowSlot) {
      // A narrower parameter's value is narrowed as the call binds it.
      if (!WidensToLong(arguments[i])) return false;
      values[i] = LongOf(arguments[i]);
    } else if (functions_[0].kinds[i] == kReference) {
      // Bound as the parameter's assignment binds it: an instance of its class, or null.
      CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      if (!InstanceOf(value, prototype->GetParameterClass(i), values[i])) return false;
    } else if (functions_[0].kinds[i] == kTextSlot) {
      // A String, which the frame takes again; anything else the walker converts or refuses.
      CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      if (value == nullptr ? !IsNullReference(arguments[i]) : value->GetKind() != kKindString) return false;
      values[i] = reinterpret_cast<int64_t>(value);
    } else if (functions_[0].kinds[i] == kTextArray) {
      CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      auto *array = value != nullptr && value->GetKind() == kKindArray ? BSLCast<CMArray>(value) : nullptr;
      if (array == nullptr || !IsTextClass(array->GetElementClass())) return false;
      values[i] = reinterpret_cast<int64_t>(array);
    } else if (functions_[0].kinds[i] == kRealSlot) {
      if (!BindReal(arguments[i], values[i])) return false;
    } else if (functions_[0].kinds[i] == kMapSlot) {
      CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      if (value == nullptr || !IsMapClass(value->GetClassField()) || BSLCast<CMDynamicObject>(value) == nullptr) {
        return false;
      }
      values[i] = reinterpret_cast<int64_t>(value);
    } else {
      values[i] = SharedArrayOf(arguments[i], prototype->GetParameterClass(i));
      if (values[i] < 0) return false;
    }
  }
  // Handed arrays are changed without the value lock: the call is one section held unlocked,
  // so that a thread turning the locking on meanwhile waits for its end (and its undoing).
  // Objects are read and changed the same way.
  // A constructor it runs nests the walker's run deeper.
  const uint32_t bound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  if (madeCount_ > 0 &&
      std::max(ctx_->GetEvaluationDepth(), ctx_->GetStatementDepth()) + 2 * kMaxParseDepth * kMaxSuperDepth >= bound) {
    return false;
  }
  const bool unlocked = sharedCount_ > 0 || touchesObjects_;
  SSystem::SCriticalSection *section = nullptr;
  if (unlocked && (section = CMValueLock::Enter()) != nullptr) {
    CMValueLock::Leave(section);
    return false;
  }
  ReadyOutsideArrays();
  ctx_->CountCompiledCall();
  int64_t value = 0;
  failed_ = false;
  depth_ = 0;
  undoLog_ = &memberUndo_;
  referenceLog_ = &referenceUndo_;
  Flow flow = Call(0, values, value);
  if (flow == Flow::kReturned && textResult_ && !OwnTextResult(value)) flow = Flow::kFailed;
  const bool finished = flow == Flow::kReturned || flow == Flow::kReturnedNothing;
  EndArrayChanges(!finished);
  if (!finished) FinishChanges(true);
  if (unlocked) CMValueLock::Leave(nullptr);
  if (!finished) return false;
  if (flow != Flow::kReturned) {
    result = nullptr;
  } else if (referenceResult_) {
    result = reinterpret_cast<CMObject *>(value);
    CMObject::AddRef(result);
  } else if (textResult_) {
    result = reinterpret_cast<CMObject *>(value);
  } else if (functions_[0].truthResult) {
    result = ctx_->NewBoolean(value != 0);
  } else if (functions_[0].realResult) {
    // As the walker's arithmetic makes it; the call's cast to double copies it.
    result = ctx_->NewNumber(std::bit_cast<double>(value));
  } else {
    result = ctx_->NewInteger(value, functions_[0].resultKind);
  }
  // What the call's stores dropped goes now.
  FinishChanges(false);
  return true;
}

CMCompiledFunction *CMCompiledFunction::CompileForLoop(CMContext *ctx, CMFunctionPrototype *prototype,
                                                       uint32_t nesting) {
  auto *compiled = new (std::nothrow) CMCompiledFunction(ctx, true);
  if (compiled != nullptr && !compiled->Prepare(prototype, nesting)) {
    delete compiled;
    compiled = nullptr;
  }
  return compiled;
}

std::unique_ptr<CMCompiledFunction> CMCompiledFunction::CompileMethod(CMContext *ctx, CMFunctionPrototype *prototype,
                                                                    CMInstanceLayout *layout) {
  std::unique_ptr<CMCompiledFunction> compiled(new (std::nothrow) CMCompiledFunction(ctx, false));
  if (compiled == nullptr) return nullptr;
  compiled->layout_ = layout;
  compiled->booleanResult_ = prototype->resultClass != nullptr &&
                             prototype->resultClass == ctx->GetCachedClass(kCachedBoolean);
  compiled->objectResult_ = IsPlainClass(prototype->resultClass);
  compiled->realResult_ = compiled->IsRealClass(prototype->resultClass);
  compiled->textResult_ = compiled->IsTextClass(prototype->resultClass);
  // It calls nothing: one level deep.
  if (compiled->FunctionOf(prototype, nullptr) != 0 || !compiled->CompileBody(0)) return nullptr;
  compiled->maxDepth_ = 1;

  return compiled;
}

__attribute__((noinline)) bool CMCompiledFunction::TryRunMethod(CMContext *ctx, CMFunctionPrototype *prototype,
                                                               CMObject *object, CMObject **arguments,
                                                               uint32_t count, CMObject *&result) {
  if (prototype->flags != 0 || prototype->GetParameterCount() != count || count > kMaxArguments ||
      (count > 0 && arguments == nullptr) || !CMLoopKernel::Allowed(ctx)) {
    return false;
  }
  auto *self = BSLCast<CMScriptInstance>(object);
  if (self == nullptr || !self->IsCompact()) return false;
  // The walker's run of the body nests a few statements and expressions deeper; where its
  // bounds might raise, it runs.
  const uint32_t bound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  if (std::max(ctx->GetEvaluationDepth(), ctx->GetStatementDepth()) + kMaxParseDepth * kMaxSuperDepth >= bound) {
    return false;
  }
  CMCompiledFunction *compiled = ctx->GetCompiledCache().Find(ctx, prototype, self->GetLayout());
  if (compiled == nullptr) return false;
  // A constructor it runs nests the walker's run as deep again.
  if (compiled->madeCount_ > 0 &&
      std::max(ctx->GetEvaluationDepth(), ctx->GetStatementDepth()) + 2 * kMaxParseDepth * kMaxSuperDepth >= bound) {
    return false;
  }
  int64_t values[kMaxArguments];
  for (uint32_t i = 0; i < count; ++i) {
    if ((compiled->objectParameters_ >> (kRealParameterBit + i) & 1) != 0) {
      if (!BindReal(arguments[i], values[i])) return false;
      continue;
    }
    if ((compiled->objectParameters_ >> (kTextParameterBit + i) & 1) != 0) {
      // A String, held by the caller's argument for the call's length; anything else the
      // walker converts or refuses.
      CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      if (value == nullptr ? !IsNullReference(arguments[i]) : value->GetKind() != kKindString) return false;
      values[i] = reinterpret_cast<int64_t>(value);
      continue;
    }
    if ((compiled->objectParameters_ >> i & 1) != 0) {
      // The instance itself, held by the caller's argument for the call's length, or null.
      CMObject *target = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
      auto *instance = BSLCast<CMScriptInstance>(target);
      if (target != nullptr && instance == nullptr) return false;
      values[i] = reinterpret_cast<int64_t>(instance);
      continue;
    }
    if (!BindInteger(arguments[i], compiled->parameterKinds_[i], values[i])) return false;
  }
  // The members are read and changed without the value lock: the call is one section held
  // unlocked, and an object another thread might reach is the walker's.
  SSystem::SCriticalSection *section = CMValueLock::Enter();
  if (section != nullptr) {
    CMValueLock::Leave(section);
    return false;
  }
  ctx->CountCompiledCall();
  compiled->StartOn(self);
  int64_t value = 0;
  // The first of a chain of at most kMaxSuperDepth bodies, as the depth checked above allows.
  compiled->methodDepth_ = 1;
  compiled->running_ = true;
  Flow flow = compiled->Call(0, values, value);
  compiled->running_ = false;
  // A String of the method's own for the caller, as the walker's return hands one over.
  if (flow == Flow::kReturned && compiled->textResult_ && !compiled->OwnTextResult(value)) flow = Flow::kFailed;
  const bool finished = flow == Flow::kReturned || flow == Flow::kReturnedNothing;
  compiled->FinishChanges(!finished);
  compiled->self_ = nullptr;
  CMValueLock::Leave(nullptr);
  if (!finished) return false;
  // A double as the class's arithmetic makes one; the call's cast to double copies it.
  result = flow != Flow::kReturned        ? nullptr
           : compiled->objectResult_ || compiled->textResult_ ? reinterpret_cast<CMObject *>(value)
           : compiled->booleanResult_ ? ctx->NewBoolean(value != 0)
           : compiled->realResult_    ? ctx->NewNumber(std::bit_cast<double>(value))
                                      : ctx->NewInteger(value, kLongKind);
  return true;
}

void CMCompiledFunction::FinishChanges(bool undo) {
  // Values stored in place first: a map's put given back hands its entry a copy of the value
  // it led to, which may be a count stored in place.
  if (!undo) FinishTextChanges(false);
  if (undo) {
    for (auto change = memberUndo_.rbegin(); change != memberUndo_.rend(); ++change) {
      if (change->element && change->real) {
        double *real = static_cast<CMArray *>(change->member)->RealWordAt(change->position);
        if (real != nullptr) StoreValueWord(*real, std::bit_cast<double>(change->value));
      } else if (change->element) {
        const CMArray::IntegerWord word = static_cast<CMArray *>(change->member)->IntegerWordAt(change->position);
        if (word.word != nullptr) StoreValueWord(*word.word, change->value);
      } else if (change->real) {
        static_cast<CMNumber *>(change->member)->StoreDouble(std::bit_cast<double>(change->value));
      } else if (change->truth) {
        static_cast<CMNumber *>(change->member)->StoreInt32(static_cast<int32_t>(change->value));
      } else {
        static_cast<CMInteger *>(change->member)->StoreNarrowed(change->value);
      }
    }
    FinishTextChanges(true);
    for (auto change = referenceUndo_.rbegin(); change != referenceUndo_.rend(); ++change) {
      ctx_->ReleaseObject(change->member->Assign(ctx_, change->value));
    }
  }
  memberUndo_.clear();
  for (const ReferenceUndo &change : referenceUndo_) ctx_->ReleaseObject(change.value);
  referenceUndo_.clear();
  for (CMObject *made : madeObjects_) ctx_->ReleaseObject(made);
  madeObjects_.clear();
}

void CMCompiledFunction::StartOn(CMScriptInstance *self) const {
  self_ = self;
  // An instance made since at the address of one met before is another.
  ForgetMemberArrays();
  undoLog_ = &memberUndo_;
  referenceLog_ = &referenceUndo_;
  superDepth_ = 1;
  failed_ = false;
  depth_ = 0;
}

bool CMCompiledFunction::BindInteger(CMObject *argument, int32_t kind, int64_t &value) {
  // As the parameter's assignment binds it: the Integer's value narrowed to the kind.
  if (!WidensToLong(argument)) return false;
  value = CMInteger::Narrow(static_cast<CMInteger *>(argument->Dereference())->GetValue(), kind);
  return true;
}

CMCompiledFunction::~CMCompiledFunction() {
  if (seen_ != nullptr) {
    for (const Seen &seen : *seen_) {
      ctx_->ReleaseObject(seen.target);
      ctx_->ReleaseObject(seen.value);
    }
  }
  for (uint32_t i = 0; i < functionCount_; ++i) ctx_->ReleaseObject(functions_[i].held);
  for (uint32_t i = 0; i < otherCount_; ++i) {
    if (others_[i].layout != nullptr) others_[i].layout->Release();
  }
  ForgetSites();
  if (rounds_) {
    for (uint32_t arrays = functions_[0].arraySlots; arrays != 0; arrays &= arrays - 1) {
      ReleaseArray(roundFrame_[__builtin_ctz(arrays)]);
    }
    ReleaseRoundTexts();
    ReleaseSpareTexts();
  }
  for (uint32_t i = 0; i < madeCount_; ++i) {
    made_[i].constructor.reset();
    if (made_[i].layout != nullptr) made_[i].layout->Release();
    ctx_->ReleaseObject(made_[i].cls);
  }
}

bool CMCompiledFunction::Prepare(CMFunctionPrototype *prototype, uint32_t nesting) {
  if (FunctionOf(prototype, nullptr) != 0) return false;
  for (uint32_t i = 0; i < functionCount_; ++i) {
    if (!CompileBody(i)) return false;
  }
  return ReadsStayTrue() && BoundDepth(nesting);
}

bool CMCompiledFunction::BoundDepth(uint32_t nesting) {
  // Each call level takes at least one of the walker's nesting levels; the compiled form
  // goes no deeper than the walker surely could.
  const uint32_t bound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  const uint32_t used = std::max(ctx_->GetEvaluationDepth(), ctx_->GetStatementDepth()) + nesting;
  if (used >= bound) return false;
  maxDepth_ = (bound - used) / (kNestingPerCall + callSiteDepth_);
  return true;
}

bool CMCompiledFunction::Run(const int64_t *arguments, int64_t &result) const {
  failed_ = false;
  depth_ = 0;
  return Call(0, arguments, result) == Flow::kReturned;
}

int32_t CMCompiledFunction::FunctionOf(CMFunctionPrototype *prototype, CMObject *held) {
  for (uint32_t i = 0; i < functionCount_; ++i) {
    if (functions_[i].prototype == prototype) return static_cast<int32_t>(i);
  }
  // The first function of a plain call may take and return objects.
  // A loop's callees too: the loop's round holds what they make.
  const bool takesReferences = layout_ == nullptr && !fromLoop_ && (functionCount_ == 0 || rounds_);
  // A plain script function of long parameters and a long (or var) result, whose names mean
  // what they mean to the function first compiled: the same closure. A method is only the
  // first (its calls of itself have the same this).
  if (prototype->flags != 0 || prototype->callback != nullptr || prototype->codeAddress != -1 ||
      prototype->body == nullptr || (prototype->ownerClass != nullptr && (functionCount_ > 0 || fromLoop_)) ||
      prototype->GetParameterCount() > kMaxArguments || functionCount_ >= kMaxFunctions ||
      (prototype->resultClass != nullptr && !IsLongClass(prototype->resultClass) &&
       !(layout_ == nullptr && !fromLoop_ && IntegerKindOf(prototype->resultClass) >= 0) &&
       prototype->resultClass != ctx_->GetCachedClass(kCachedVar) && !booleanResult_ && !objectResult_ &&
       !realResult_ && !(layout_ == nullptr && !fromLoop_ && IsRealClass(prototype->resultClass)) &&
       !(layout_ == nullptr && prototype->resultClass == ctx_->GetCachedClass(kCachedBoolean)) &&
       !(takesReferences && IsPlainClass(prototype->resultClass)) && !(AllowsOwnText() && IsTextClass(prototype->resultClass))) ||
      (functionCount_ > (rounds_ ? 1 : 0) && prototype->GetClosure() != CalleeClosure())) {
    return -1;
  }
  for (uint32_t i = 0; i < prototype->GetParameterCount(); ++i) {
    // Arrays only when the first call hands them over: a loop's calls pass whole numbers.
    CMClass *cls = prototype->GetParameterClass(i);
    // A method's are whole numbers or objects: arrays handed change from call to call.
    const bool methodTakes = IsPlainClass(cls) || IntegerKindOf(cls) >= 0 || IsRealClass(cls) ||
                             (AllowsOwnText() && IsTextClass(cls));
    // A function's first takes objects too.
    const bool functionTakes =
        IntegerKindOf(cls) >= 0 || ElementClassOf(cls) != nullptr || IsRealArrayClass(cls) ||
        (AllowsText() && IsTextClass(cls)) ||
        IsRealClass(cls) ||
        (takesReferences && (IsPlainClass(cls) || IsTextArrayClass(cls) || IsMapClass(cls))) ||
        (rounds_ && functionCount_ > 0 && ObjectElementClassOf(cls) != nullptr);
    if ((!IsLongClass(cls) && (fromLoop_ || (layout_ != nullptr ? !methodTakes : !functionTakes))) ||
        prototype->GetParameterWideName(i) == nullptr) {
      return -1;
    }
  }
  if (takesReferences) {
    referenceResult_ = IsPlainClass(prototype->resultClass);
    textResult_ = IsTextClass(prototype->resultClass);
  }
  // The function is held while the compiled form lives: another thread may replace the name.
  CMObject::AddRef(held);
  functions_[functionCount_] =
      Function{prototype, -1, prototype->GetParameterCount(), held, prototype->GetParameterCount(), 0, {}};
  functions_[functionCount_].returnsReference = takesReferences && IsPlainClass(prototype->resultClass);
  functions_[functionCount_].textResult = AllowsOwnText() && IsTextClass(prototype->resultClass);
  if (layout_ == nullptr && IntegerKindOf(prototype->resultClass) >= 0) {
    functions_[functionCount_].resultKind = IntegerKindOf(prototype->resultClass);
  }
  functions_[functionCount_].truthResult =
      layout_ == nullptr && prototype->resultClass != nullptr && prototype->resultClass == ctx_->GetCachedClass(kCachedBoolean);
  functions_[functionCount_].realResult = layout_ == nullptr && IsRealClass(prototype->resultClass);
  return static_cast<int32_t>(functionCount_++);
}

bool CMCompiledFunction::CompileBody(uint32_t function) {
  CMFunctionPrototype *prototype = functions_[function].prototype;
  nameCount_ = 0;
  current_ = function;
  for (uint32_t i = 0; i < prototype->GetParameterCount(); ++i) {
    CMClass *cls = prototype->GetParameterClass(i);
    Name name{prototype->GetParameterWideName(i), static_cast<int32_t>(i), kLongSlot, nullptr};
    if (i < kMaxArguments) parameterKinds_[i] = kLongKind;
    if (layout_ != nullptr && IntegerKindOf(cls) >= 0 && !IsLongClass(cls)) {
      name.kind = kNarrowSlot;
      parameterKinds_[i] = IntegerKindOf(cls);
    } else if (layout_ != nullptr && IsRealClass(cls)) {
      name.kind = kRealSlot;
      objectParameters_ |= uint32_t{1} << (kRealParameterBit + i);
    } else if (IntegerKindOf(cls) >= 0 && !IsLongClass(cls) && i < kMaxArguments) {
      // Only read, its Integer of the narrower kind (a narrow local's read).
      name.kind = kNarrowSlot;
      name.narrow = IntegerKindOf(cls);
      functions_[function].narrowParameters |= uint32_t{1} << i;
      functions_[function].narrowKinds[i] = name.narrow;
    } else if (layout_ != nullptr && AllowsOwnText() && IsTextClass(cls) && i < kMaxArguments) {
      // A String the call hands over, which the frame takes again.
      name.kind = kTextSlot;
      functions_[function].textSlots |= uint32_t{1} << i;
      objectParameters_ |= uint32_t{1} << (kTextParameterBit + i);
      touchesObjects_ = true;
    } else if (layout_ != nullptr && !IsLongClass(cls)) {
      name.kind = kObject;
      objectParameters_ |= uint32_t{1} << i;
    } else if (layout_ == nullptr && IsRealClass(cls)) {
      // A double's bits, its argument a double (as the parameter's assignment binds one).
      name.kind = kRealSlot;
    } else if (layout_ == nullptr && IsRealArrayClass(cls)) {
      // A double[] a loop's rounds pass on by name, its elements read and stored as doubles
      // alone. A walked call handed one is the walker's: its loop kernel runs the body's loop
      // over the array faster than the compiled body does.
      name.elementClass = ctx_->FindClass(L"double");
      if (function == 0 && !rounds_) return false;
      name.kind = kSharedReals;
    } else if (rounds_ && function != 0 && layout_ == nullptr && ObjectElementClassOf(cls) != nullptr) {
      // An array of objects a loop's rounds pass on by name (the index of its SharedArray),
      // its elements read, called and re-pointed as the loop's own are.
      name.elementClass = ObjectElementClassOf(cls);
      name.kind = kSharedObjects;
      touchesObjects_ = true;
    } else if ((function == 0 || rounds_) && layout_ == nullptr && IsPlainClass(cls)) {
      name.kind = kReference;
      slotClasses_[i] = cls;
      touchesObjects_ = true;
    } else if (AllowsText() && IsTextClass(cls)) {
      name.kind = kTextSlot;
      functions_[function].textSlots |= uint32_t{1} << i;
      touchesObjects_ = true;
    } else if (function == 0 && layout_ == nullptr && (IsTextArrayClass(cls) || IsMapClass(cls))) {
      name.kind = IsMapClass(cls) ? kMapSlot : kTextArray;
      touchesObjects_ = true;
    } else if (function != 0 && layout_ == nullptr && AllowsText() && IsTextArrayClass(cls)) {
      // A callee's String[]: the array its caller passes on, held by the caller (its own
      // parameter, or the name it read), unheld here.
      name.kind = kTextArray;
      touchesObjects_ = true;
    } else if (!IsLongClass(cls)) {
      // The first function's arrays are those its call hands over; a callee's are passed on
      // from them.
      name.elementClass = ElementClassOf(cls);
      if (function == 0 && SharedArrayOf(arguments_[i], cls) < 0) return false;
      name.kind = BSLCast<CMBooleanClass>(static_cast<CMObject *>(name.elementClass)) != nullptr ? kSharedBooleans
                                                                                                  : kSharedIntegers;
    }
    names_[nameCount_++] = name;
    if (i < kMaxArguments) functions_[function].kinds[i] = name.kind;
  }
  CMCodeStream stream(static_cast<CMParenthesis *>(const_cast<void *>(prototype->body)));
  // A body's break or continue is of its own loops alone.
  const uint32_t loops = loopDepth_;
  const uint32_t switches = switchDepth_;
  loopDepth_ = 0;
  switchDepth_ = 0;
  const int32_t body = ParseStatements(stream, 0);
  loopDepth_ = loops;
  switchDepth_ = switches;
  if (body == -1 || body == -2) return false;  // an empty body returns no long
  functions_[function].body = body;
  return true;
}

CMCompiledFunction::Node CMCompiledFunction::ClassNode(Node node, CMClass *cls) {
  node.constant = reinterpret_cast<int64_t>(cls);
  return node;
}

CMCompiledFunction::Node CMCompiledFunction::MakeNode(Op op, uint8_t how, int32_t a, int32_t b, int32_t c) {
  return Node{op, how, 0, false, a, b, c, -1, false, 0};
}

int32_t CMCompiledFunction::AddNode(const Node &node) {
  if (nodeCount_ >= kMaxNodes) return -1;
  NoteOutside(node);
  nodes_[nodeCount_] = node;
  // The common element reads run by their handlers (their nodes are not changed after).
  if (node.op == kMemberNumber && node.how == 0) nodes_[nodeCount_].handler = kMemberNumberHandler;
  if (node.op == kElement && node.how == kSharedIntegers) nodes_[nodeCount_].handler = kSharedIntegerHandler;
  if (node.op == kElement && node.how == kSharedReals) nodes_[nodeCount_].handler = kSharedRealHandler;
  if (node.op == kArrayLength) nodes_[nodeCount_].handler = kArrayLengthHandler;
  if ((node.op == kArithmetic || node.op == kDivide) && node.how < 11) {
    nodes_[nodeCount_].handler = static_cast<uint8_t>(kBinaryHandler + node.how);
  }
  if (node.op == kCompare && node.how < 6) nodes_[nodeCount_].handler = static_cast<uint8_t>(kBinaryHandler + 11 + node.how);
  if (node.op == kAnd) nodes_[nodeCount_].handler = kLogicalHandler;
  if (node.op == kOr) nodes_[nodeCount_].handler = kLogicalHandler + 1;
  if (node.op == kNot) nodes_[nodeCount_].handler = kLogicalHandler + 2;
  if (node.op == kNarrow) nodes_[nodeCount_].handler = kLogicalHandler + 3;
  if (node.op == kRealArithmetic && node.how < kRealArithmeticHandlers) {
    nodes_[nodeCount_].handler = static_cast<uint8_t>(kRealArithmeticHandler + node.how);
  }
  if (node.op == kText && node.how == kTextElement) nodes_[nodeCount_].plainIndex = IsArithmeticOfReads(node.b, 0);
  if (node.op == kText && node.how == kTextMapPut) nodes_[nodeCount_].realValue = IsReal(node.c);
  return static_cast<int32_t>(nodeCount_++);
}

const CMCompiledFunction::Name *CMCompiledFunction::NameOf(const wchar_t *name) const {
  for (uint32_t i = 0; i < nameCount_; ++i) {
    if (std::wcscmp(names_[i].name, name) == 0) return &names_[i];
  }
  // A loop's names from outside are its own, not its callees'.
  for (uint32_t i = 0; current_ == 0 && i < boundCount_; ++i) {
    if (std::wcscmp(bound_[i].name, name) == 0) return &bound_[i];
  }
  return nullptr;
}

int32_t CMCompiledFunction::SlotOf(const wchar_t *name) const {
  const Name *entry = NameOf(name);
  return entry != nullptr ? entry->slot : -1;
}

int32_t CMCompiledFunction::DeclareSlot(const wchar_t *name, Kind kind) {
  Function &function = functions_[current_];
  if (function.slots >= kMaxSlots || nameCount_ >= kMaxSlots) return -1;
  const auto slot = static_cast<int32_t>(function.slots++);
  if (kind == kTextSlot || kind == kTextArray || kind == kMapSlot) {
    // A String, or a String[] or map of its own: one reference the frame holds.
    function.textSlots |= uint32_t{1} << slot;
  } else if (kind != kLongSlot && kind != kReference && kind != kTruthSlot && kind != kRealSlot &&
             kind != kMixedReal) {
    function.arraySlots |= uint32_t{1} << slot;
  }
  names_[nameCount_++] = Name{name, slot, kind, nullptr};
  return slot;
}

void CMCompiledFunction::AppendStatement(int32_t &first, int32_t &last, int32_t statement) {
  if (last >= 0) {
    nodes_[last].next = statement;
  } else {
    first = statement;
  }
  // A statement read may be a list of its own (a for's start and its loop).
  last = statement;
  while (nodes_[last].next >= 0) last = nodes_[last].next;
}

int32_t CMCompiledFunction::ParseStatements(CMCodeStream &stream, uint32_t depth) {
  int32_t first = -2;
  int32_t last = -1;
  while (stream.Peek(0) != nullptr) {
    const int32_t statement = ParseStatement(stream, depth);
    if (statement == -1) return -1;
    if (statement != -2) AppendStatement(first, last, statement);
  }
  return first;
}

int32_t CMCompiledFunction::ParseCondition(CMCodeStream &stream, uint32_t depth) {
  CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound);
  if (group == nullptr) return -1;
  CMCodeStream inner(group);
  StartStatement();
  const int32_t condition = ParseExpression(inner, 0, depth);
  return condition < 0 || inner.Peek(0) != nullptr ? -1 : condition;
}

int32_t CMCompiledFunction::ParseStatement(CMCodeStream &stream, uint32_t depth) {
  CMCode *first = stream.Peek(0);
  const int32_t statement = ReadStatement(stream, depth);
  if (statement == -1 && refusedAt_ == kNoPlace && first != nullptr) refusedAt_ = first->GetPosition();
  return statement;
}

int32_t CMCompiledFunction::ReadStatement(CMCodeStream &stream, uint32_t depth) {
  if (depth >= kMaxParseDepth) return -1;
  StartStatement();
  CMCode *first = stream.Peek(0);
  if (IsOperator(first, kOperatorSemicolon)) {
    stream.Next();
    return -2;
  }
  // A block, a branch and a loop's body are scopes of their own to the walker: the names
  // declared there end with them.
  const uint32_t names = nameCount_;
  if (first != nullptr && first->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(first)->GetBracketKind() == CMParenthesis::kCurly) {
    stream.Next();
    CMCodeStream inner(static_cast<CMParenthesis *>(first));
    const int32_t list = ParseStatements(inner, depth + 1);
    nameCount_ = names;
    return list;
  }
  if (IsControl(first, kWordReturn)) {
    // A loop's own return is the walker's: the round that reaches it is given back and
    // walked (its value read there). Its callees' returns are theirs.
    stream.Next();
    if (rounds_ && current_ == 0) {
      while (stream.Peek(0) != nullptr && !IsOperator(stream.Peek(0), kOperatorSemicolon)) stream.Next();
      if (!IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
      return AddNode(MakeNode(kWalkRound));
    }
    if (objectResult_) {
      if (IsOperator(stream.Peek(0), kOperatorNew)) return ParseReturnNew(stream, depth);
      // An object it holds or reads: the caller takes a reference of its own.
      const int32_t object = ParseAny(stream, 0, depth + 1);
      if (object < 0 || !IsReference(object) || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
      return AddNode(MakeNode(kReturn, 1, object));
    }
    if (IsOperator(stream.Peek(0), kOperatorSemicolon)) {
      stream.Next();
      return AddNode(MakeNode(kReturn, 0, -1));
    }
    if (realResult_ || functions_[current_].realResult) {
      const int32_t real = ParseRealSum(stream, depth + 1);
      if (real < 0 || !IsReal(real) || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
      return AddNode(MakeNode(kReturn, 0, real));
    }
    const int32_t value = ParseAny(stream, 0, depth + 1);
    // A narrower local's Integer keeps its kind where the result does not make it a long.
    if (value >= 0 && ((nodes_[value].op == kSlot && nodes_[value].how == 3) || nodes_[value].op == kNarrow) &&
        IntegerKindOf(functions_[current_].prototype->resultClass) < 0) {
      return -1;
    }
    if (value < 0 || IsTruth(value) != (booleanResult_ || functions_[current_].truthResult) ||
        IsReference(value) != functions_[current_].returnsReference ||
        IsText(value) != functions_[current_].textResult || !IsOperator(stream.Next(), kOperatorSemicolon)) {
      return -1;
    }
    const Node node = MakeNode(kReturn, 0, value);
    return AddNode(node);
  }
  if (IsControl(first, kWordIf)) {
    stream.Next();
    const int32_t condition = ParseCondition(stream, depth + 1);
    if (condition < 0) return -1;
    const int32_t taken = ParseStatement(stream, depth + 1);
    nameCount_ = names;
    int32_t other = -2;
    if (taken != -1 && IsControl(stream.Peek(0), kWordElse)) {
      stream.Next();
      other = ParseStatement(stream, depth + 1);
      nameCount_ = names;
    }
    if (taken == -1 || other == -1) return -1;
    const Node node = MakeNode(kIf, 0, condition, taken, other);
    return AddNode(node);
  }
  if (IsControl(first, kWordWhile)) {
    stream.Next();
    const int32_t condition = ParseCondition(stream, depth + 1);
    if (condition < 0) return -1;
    const int32_t body = ParseLoopBody(stream, depth + 1);
    nameCount_ = names;
    if (body == -1) return -1;
    return AddNode(MakeNode(kFor, 0, UnlessAlwaysTrue(condition), body));
  }
  if (IsControl(first, kWordFor)) {
    const int32_t loop = ParseFor(stream, depth + 1);
    nameCount_ = names;
    return loop;
  }
  if (IsControl(first, kWordBreak) || IsControl(first, kWordContinue)) {
    // Of the loop around it, as the walker's loops take them; anywhere else it is the walker's.
    stream.Next();
    const bool breaks = IsControl(first, kWordBreak);
    if ((loopDepth_ == 0 && !(breaks && switchDepth_ > 0)) || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
    return AddNode(MakeNode(kLoopExit, breaks ? 1 : 0));
  }
  if (IsControl(first, kWordDo)) {
    // "do body while (condition);": the body first, then the condition after each round (a
    // continue goes on to it).
    stream.Next();
    const int32_t body = ParseLoopBody(stream, depth + 1);
    nameCount_ = names;
    if (body == -1 || !IsControl(stream.Next(), kWordWhile)) return -1;
    const int32_t condition = ParseCondition(stream, depth + 1);
    if (condition < 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
    return AddNode(MakeNode(kFor, 1, UnlessAlwaysTrue(condition), body));
  }
  if (IsControl(first, kWordSwitch)) {
    const int32_t statement = ParseSwitch(stream, depth + 1);
    nameCount_ = names;
    return statement;
  }
  if (DeclaresMap(stream)) return ParseMapDeclaration(stream);
  if (IsControl(first, kWordThis)) return ParseAssignment(stream, depth, true);
  if (IsControl(first, kWordSuper)) return ParseSuperCall(stream, depth);
  if (first != nullptr && first->GetKind() == CMCode::kindControl) return ParseDeclaration(stream, depth, true);
  CMCode *after = stream.Peek(1);
  if (first != nullptr && first->GetKind() == CMCode::kindSymbol && after != nullptr &&
      after->GetKind() == CMCode::kindSymbol) {
    return IsTextTypeName(first) ? ParseTextDeclaration(stream, depth) : ParseReferenceDeclaration(stream, depth);
  }
  if (IsEmptySquare(after) && AllowsText() && IsTextTypeName(first)) return ParseTextArrayDeclaration(stream, depth);
  if (StartsWithClassName(first)) return -1;
  if (first != nullptr && first->GetKind() == CMCode::kindSymbol && after != nullptr &&
      after->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound) {
    // "name(arguments);": a call whose result is dropped.
    const wchar_t *name = static_cast<CMCodeSymbol *>(first)->GetWideName();
    stream.Next();
    stream.Next();
    CMCodeStream arguments(static_cast<CMParenthesis *>(after));
    const int32_t call = name != nullptr ? ParseCall(name, arguments, depth + 1) : -1;
    if (call < 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
    return AddNode(MakeNode(kCallStatement, 0, call));
  }
  if ((rounds_ || AllowsText()) && IsCallStatement(stream)) {
    // A method's call of a loop, or a HashMap's put.
    putStatement_ = true;
    const int32_t call = ParseAny(stream, 0, depth + 1);
    putStatement_ = false;
    const bool put = call >= 0 && nodes_[call].op == kText && nodes_[call].how == kTextMapPut;
    if (call < 0 || (!put && nodes_[call].op != kMethodCall) || !IsOperator(stream.Next(), kOperatorSemicolon)) {
      return -1;
    }
    return AddNode(MakeNode(put ? kCallStatement : kMethodStatement, put ? 1 : 0, call));
  }
  return ParseAssignment(stream, depth, true);
}

int32_t CMCompiledFunction::ParseFor(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  CMParenthesis *header = stream.ExpectGroup(CMParenthesis::kRound);
  if (header == nullptr) return -1;
  CMCodeStream head(header);
  // "for (start; condition; step)", each part optional; the start's names are the loop's.
  int32_t start = -2;
  CMCode *first = head.Peek(0);
  if (IsOperator(first, kOperatorSemicolon)) {
    head.Next();
  } else if (first != nullptr && first->GetKind() == CMCode::kindControl) {
    start = ParseDeclaration(head, depth, true);
  } else {
    start = StartsWithClassName(first) ? -1 : ParseAssignment(head, depth, true);
  }
  if (start == -1) return -1;
  int32_t condition = -1;
  StartStatement();
  if (!IsOperator(head.Peek(0), kOperatorSemicolon)) {
    condition = ParseExpression(head, 0, depth + 1);
    if (condition < 0) return -1;
  }
  if (!IsOperator(head.Next(), kOperatorSemicolon)) return -1;
  int32_t step = -2;
  StartStatement();
  if (head.Peek(0) != nullptr) {
    step = ParseAssignment(head, depth, false);
    if (step == -1 || head.Peek(0) != nullptr) return -1;
  }
  const int32_t body = ParseLoopBody(stream, depth + 1);
  if (body == -1) return -1;
  const int32_t loop = AddNode(MakeNode(kFor, 0, condition < 0 ? condition : UnlessAlwaysTrue(condition), body, step));
  if (loop < 0 || start == -2) return loop;
  int32_t last = start;
  while (nodes_[last].next >= 0) last = nodes_[last].next;
  nodes_[last].next = loop;
  return start;
}

int32_t CMCompiledFunction::ParseSwitch(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  const int32_t selector = ParseCondition(stream, depth + 1);
  CMParenthesis *block = selector >= 0 ? stream.ExpectGroup(CMParenthesis::kCurly) : nullptr;
  // A whole number, compared with each label as the walker's "==" compares two Integers.
  if (block == nullptr || IsTruth(selector) || IsReal(selector) || IsText(selector) || IsReference(selector)) return -1;
  CMCodeStream body(block);
  int32_t first = -1;
  int32_t last = -1;
  int32_t fallback = -1;
  const uint32_t names = nameCount_;
  ++switchDepth_;
  int32_t statement = -2;
  while (body.Peek(0) != nullptr && statement != -1) {
    CMCode *head = body.Peek(0);
    if (IsControl(head, kWordCase) || IsControl(head, kWordDefault)) {
      body.Next();
      Node label = MakeNode(kCaseLabel, IsControl(head, kWordDefault) ? 1 : 0);
      if (label.how == 0) {
        // An Integer literal alone.
        const int32_t value = ParseExpression(body, 2, depth + 1);
        if (value < 0 || nodes_[value].op != kConstant || nodes_[value].how != 0) {
          statement = -1;
          break;
        }
        label.constant = nodes_[value].constant;
      }
      statement = IsOperator(body.Next(), kOperatorColon) && (label.how == 0 || fallback < 0) ? AddNode(label) : -1;
      if (statement >= 0 && label.how == 1) fallback = statement;
    } else {
      // The block is no scope of its own to the walker: a name declared in it is the walker's.
      statement = ParseStatement(body, depth + 1);
      if (nameCount_ != names) statement = -1;
    }
    if (statement >= 0) AppendStatement(first, last, statement);
  }
  --switchDepth_;
  if (statement == -1) return -1;
  return AddNode(MakeNode(kSwitch, 0, selector, first, fallback));
}

int32_t CMCompiledFunction::ParseLoopBody(CMCodeStream &stream, uint32_t depth) {
  ++loopDepth_;
  const int32_t body = ParseStatement(stream, depth);
  --loopDepth_;
  return body;
}

int32_t CMCompiledFunction::ParseDeclaration(CMCodeStream &stream, uint32_t depth, bool needsEnd) {
  // "long name = value;", "boolean[] name = new boolean[length];" or "long[] ...": a local of
  // the function's frame, its value given.
  if (RealsAllowed() && IsControl(stream.Peek(0), kWordDouble) && !IsEmptySquare(stream.Peek(1))) {
    return ParseRealDeclaration(stream, depth, needsEnd);
  }
  CMCode *first = stream.Next();
  const uint32_t word = static_cast<CMCodeControl *>(first)->GetCode();
  if (word >= kReservedWordCount) return -1;
  Kind kind = kLongSlot;
  if (IsEmptySquare(stream.Peek(0))) {
    stream.Next();
    if (word == kWordBoolean) {
      kind = kBooleanArray;
    } else if (word == kWordLong) {
      kind = kLongArray;
    } else {
      return -1;
    }
  } else if (word == kWordBoolean && ctx_->FindClass(kReservedWords[word]) == ctx_->GetCachedClass(kCachedBoolean)) {
    kind = kTruthSlot;
  } else if (IntegerKindOf(ctx_->FindClass(kReservedWords[word])) < 0) {
    return -1;
  }
  // int, char and the other narrower kinds: each store narrowed, as the variable's assignment
  // narrows.
  const int32_t narrow = kind == kLongSlot ? IntegerKindOf(ctx_->FindClass(kReservedWords[word])) : kLongKind;
  CMCode *name = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return -1;
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  if (wide == nullptr || SlotOf(wide) >= 0 || !IsOperator(stream.Next(), kOperatorAssign) ||
      MentionsName(stream, wide, 0)) {
    return -1;
  }
  Node node = MakeNode(kStore, 0);
  if (kind == kLongSlot || kind == kTruthSlot) {
    node.b = ParseExpression(stream, 2, depth + 1);
    if (node.b < 0 || IsTruth(node.b) != (kind == kTruthSlot)) return -1;
  } else {
    // "new boolean[length]" of the declared element kind, one dimension.
    if (!IsOperator(stream.Next(), kOperatorNew) || !IsControl(stream.Peek(0), kind == kBooleanArray ? kWordBoolean : kWordLong)) {
      return -1;
    }
    stream.Next();
    CMParenthesis *group = SquareGroup(stream.Next());
    if (group == nullptr || SquareGroup(stream.Peek(0)) != nullptr) return -1;
    CMCodeStream inner(group);
    node.op = kNewArray;
    node.how = kind;
    node.b = ParseExpression(inner, 0, depth + 1);
    if (node.b < 0 || IsTruth(node.b) || inner.Peek(0) != nullptr) return -1;
  }
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  // The name counts from its declaration on, as the walker defines it there.
  node.a = DeclareSlot(wide, kind);
  if (node.a < 0) return -1;
  if (narrow != kLongKind) {
    names_[nameCount_ - 1].narrow = narrow;
    node.how = static_cast<uint8_t>(narrow + 1);
  }
  return AddNode(node);
}

bool CMCompiledFunction::MentionsName(CMCodeStream &stream, const wchar_t *name, uint32_t depth) {
  // Up to the statement's end, its groups included; too deep counts as mentioned.
  if (depth >= kMaxParseDepth) return true;
  for (int64_t i = 0;; ++i) {
    CMCode *node = stream.Peek(i);
    if (node == nullptr || (depth == 0 && IsOperator(node, kOperatorSemicolon))) return false;
    // A member's name after "." is not the name.
    if (node->GetKind() == CMCode::kindSymbol && !IsOperator(stream.Peek(i - 1), kOperatorMember)) {
      const wchar_t *wide = static_cast<CMCodeSymbol *>(node)->GetWideName();
      if (wide != nullptr && std::wcscmp(wide, name) == 0) return true;
    } else if (node->GetKind() == CMCode::kindParenthesis) {
      CMCodeStream inner(static_cast<CMParenthesis *>(node));
      if (MentionsName(inner, name, depth + 1)) return true;
    }
  }
}

int32_t CMCompiledFunction::ParseAssignment(CMCodeStream &stream, uint32_t depth, bool needsEnd) {
  CMCode *first = stream.Peek(0);
  const bool prefix = IsOperator(first, kIncrement) || IsOperator(first, kDecrement);
  if (prefix) stream.Next();
  CMCode *target = stream.Peek(0);
  // A method's member, as "this.name" or by a name no local hides.
  int32_t member = -1;
  const Name *entry = nullptr;
  if (IsControl(target, kWordThis)) {
    member = ParseThisMember(stream);
    if (member < 0) return -1;
  } else {
    stream.Next();
    if (target == nullptr || target->GetKind() != CMCode::kindSymbol) return -1;
    const wchar_t *wide = static_cast<CMCodeSymbol *>(target)->GetWideName();
    entry = wide != nullptr ? LookUp(wide) : nullptr;
    if (entry == nullptr && (member = wide != nullptr ? MemberOf(wide) : -1) < 0) {
      // A String global's store, else nothing of the compiled kind.
      const int32_t text = prefix ? -1 : ParseOutsideTextStore(stream, wide, depth, needsEnd);
      return text == -2 ? -1 : text;
    }
    if (entry != nullptr && entry->kind == kReference) return prefix ? -1 : ParseReferenceStore(stream, *entry, depth, needsEnd);
    if (entry != nullptr && entry->kind == kTextSlot) return prefix ? -1 : ParseTextStore(stream, *entry, depth, needsEnd);
    // A String[] takes its elements; a map is only read.
    if (entry != nullptr && entry->kind == kTextArray) {
      if (prefix) return -1;
      const int32_t store = ParseTextElementStore(stream, *entry, depth, needsEnd);
      // A handed one's changes are kept to be given back.
      if (store >= 0 && (functions_[current_].textSlots >> entry->slot & 1) == 0) {
        nodes_[store].how = 6;
        NoteOutside(nodes_[store]);
      }
      return store;
    }
    if (entry != nullptr && (entry->kind == kTextArray || entry->kind == kMapSlot)) return -1;
    if (entry != nullptr && entry->kind == kBoundReference && !prefix && !IsOperator(stream.Peek(0), kOperatorMember)) {
      return ParseBoundReferenceStore(stream, *entry, depth, needsEnd);
    }
    // An element of an array another object's member leads to: "name.member[index] = value;",
    // "name[i].member[index] += value;".
    if (entry != nullptr && !prefix && entry->kind == kBoundReference) {
      const int32_t object = AddNode(ClassNode(MakeNode(kBoundTarget, 0, entry->slot), slotClasses_[entry->slot]));
      return ParseObjectStore(stream, object, slotClasses_[entry->slot], depth, needsEnd);
    }
    if (entry != nullptr && !prefix && entry->kind == kObject && layout_ != nullptr) {
      CMFunctionPrototype *prototype = functions_[current_].prototype;
      CMClass *cls = prototype != nullptr && static_cast<uint32_t>(entry->slot) < prototype->GetParameterCount()
                         ? prototype->GetParameterClass(static_cast<uint32_t>(entry->slot))
                         : nullptr;
      if (AtFieldElement(stream, cls)) return ParseFieldStore(stream, AddNode(MakeNode(kSlot, 1, entry->slot)), cls, depth, needsEnd);
    }
    if (entry != nullptr && !prefix && entry->kind == kSharedObjects && SquareGroup(stream.Peek(0)) != nullptr) {
      CMCodeStream inner(SquareGroup(stream.Next()));
      const uint32_t indexFrom = nodeCount_;
      const int32_t index = ParseExpression(inner, 0, depth + 1);
      // A compound store works the object out twice: an index that calls is the walker's.
      if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr || CallsAmong(indexFrom, nodeCount_)) return -1;
      if (!IsOperator(stream.Peek(0), kOperatorMember)) {
        // "name[index] = object;": the element re-pointed as the walker's "=" re-points it.
        const int32_t value = ParseStoredReference(stream, depth, needsEnd);
        return value < 0 ? -1 : AddNode(MakeNode(kElementStore, kSharedObjects, entry->slot, index, value));
      }
      const int32_t object = AddNode(MakeNode(kObjectElement, 0, entry->slot, index));
      return ParseObjectStore(stream, object, entry->elementClass, depth, needsEnd);
    }
    // A loop's arrays and their objects from outside are only read; a const variable is only read.
    if (entry != nullptr && (entry->kind == kBoundReference || entry->kind == kSharedObjects ||
                             ((entry->kind == kBoundInteger || entry->kind == kBoundTruth) &&
                              (constantBound_ >> entry->slot & 1) != 0))) {
      return -1;
    }
  }
  if (member >= 0 && AllowsOwnText() && IsOwnTextMember(member) && !IsOperator(stream.Peek(0), kOperatorMember) &&
      SquareGroup(stream.Peek(0)) == nullptr) {
    return prefix ? -1 : ParseMemberTextStore(stream, member, depth, needsEnd);
  }
  if (member >= 0 && !prefix && IsObjectArrayMember(member) && IsOperator(stream.Peek(0), kOperatorAssign) &&
      IsOperator(stream.Peek(1), kOperatorNew)) {
    return ParseMemberArrayMake(stream, member, depth, needsEnd);
  }
  if (member >= 0 && IsPointerMember(member)) {
    if (prefix) return -1;
    if (IsOperator(stream.Peek(0), kOperatorMember)) return ParsePointerMemberStore(stream, member, depth, needsEnd);
    return ParseMemberReferenceStore(stream, member, depth, needsEnd);
  }
  if (member >= 0 && SquareGroup(stream.Peek(0)) != nullptr && IsObjectArrayMember(member) &&
      !IsNumberArrayMember(member)) {
    return prefix ? -1 : ParseMemberElementStore(stream, member, depth, needsEnd);
  }
  // A double local, member or bound variable takes a double.
  if (entry != nullptr && entry->kind == kMixedReal) return prefix ? -1 : ParseMixedStore(stream, *entry, depth, needsEnd);
  if (entry != nullptr && entry->kind == kSharedReals) {
    const uint32_t indexFrom = nodeCount_;
    const int32_t load = prefix ? -1 : ParseRealElement(stream, *entry, depth);
    if (load < 0 || (!IsOperator(stream.Peek(0), kOperatorAssign) && CallsAmong(indexFrom, nodeCount_))) return -1;
    return ParseRealStore(stream, load, MakeNode(kElementStore, kSharedReals, entry->slot, nodes_[load].b), needsEnd,
                          depth);
  }
  if (entry != nullptr && entry->kind == kBoundReal) {
    if (prefix || (constantBound_ >> entry->slot & 1) != 0) return -1;
    return ParseRealStore(stream, AddNode(MakeNode(kBoundRead, 4, entry->slot)), MakeNode(kBoundStore, 2, entry->slot),
                          needsEnd, depth);
  }
  if (entry != nullptr && entry->kind == kRealSlot) {
    if (prefix) return -1;
    return ParseRealStore(stream, AddNode(MakeNode(kSlot, 4, entry->slot)), MakeNode(kStore, 0, entry->slot), needsEnd,
                          depth);
  }
  if (entry == nullptr && member >= 0 && IsRealMember(member)) {
    if (prefix) return -1;
    return ParseRealStore(stream, AddNode(MakeNode(kMember, 2, member)), MakeNode(kMemberStore, 2, member), needsEnd,
                          depth);
  }
  // The target: a long local, a long member, or an element of a local array.
  const uint32_t indexFrom = nodeCount_;
  Node store = MakeNode(kStore, 0, entry != nullptr ? entry->slot : -1);
  int32_t load = -1;
  if (member >= 0 && SquareGroup(stream.Peek(0)) != nullptr && IsNumberArrayMember(member)) {
    CMCodeStream inner(SquareGroup(stream.Next()));
    const int32_t index = ParseExpression(inner, 0, depth + 1);
    if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
    touchesObjects_ = true;
    load = AddNode(MemberNumberNode(kMemberNumber, member, index));
    store = MemberNumberNode(kMemberNumberStore, member, index);
  } else if (member >= 0) {
    load = MemberNode(member);
    store = MakeNode(kMemberStore, load >= 0 ? nodes_[load].how : 0, member);
  } else if (entry->kind == kLongSlot || entry->kind == kTruthSlot) {
    load = AddNode(MakeNode(kSlot, entry->kind == kTruthSlot ? 2 : entry->narrow >= 0 ? 3 : 0, entry->slot));
    if (entry->narrow >= 0) store.how = static_cast<uint8_t>(entry->narrow + 1);
  } else if (entry->kind == kBoundInteger || entry->kind == kBoundTruth) {
    const bool truth = entry->kind == kBoundTruth;
    load = AddNode(MakeNode(kBoundRead, truth ? kBoundTruthRead : 0, entry->slot));
    store.op = kBoundStore;
    store.how = truth ? kBoundTruthStore : 0;
  } else {
    CMParenthesis *group = SquareGroup(stream.Next());
    if (group == nullptr) return -1;
    CMCodeStream inner(group);
    const int32_t index = ParseExpression(inner, 0, depth + 1);
    if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
    store.op = kElementStore;
    store.how = entry->kind;
    store.b = index;
    load = AddNode(MakeNode(kElement, entry->kind, entry->slot, index));
  }
  if (load < 0) return -1;
  // A compound store reads its element, then stores it, each at the index: an index that calls
  // a function would call it twice, where the walker works it out once.
  if (!prefix && !IsOperator(stream.Peek(0), kOperatorAssign) && CallsAmong(indexFrom, nodeCount_)) return -1;
  if (prefix && CallsAmong(indexFrom, nodeCount_)) return -1;
  const bool truths = entry != nullptr ? entry->kind == kBooleanArray || entry->kind == kSharedBooleans ||
                                            entry->kind == kTruthSlot || entry->kind == kBoundTruth
                                      : store.how == 1;
  CMCode *op = prefix ? first : stream.Next();
  if (op == nullptr || op->GetKind() != CMCode::kindOperator) return -1;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  int32_t value = -1;
  if (code == kIncrement || code == kDecrement) {
    // ++name, name++ and their -- as statements: one step on, wrapping.
    value = SteppedOrCompound(code, load, stream, depth, truths);
  } else if (prefix) {
    return -1;
  } else if (code == kOperatorAssign) {
    // The target's old value is not read: a call in the value does not outlive it.
    outsideReads_ -= ReadWeight(nodes_[load]);
    value = ParseExpression(stream, 2, depth + 1);
    if (value >= 0 && IsTruth(value) != truths) value = -1;
  } else {
    value = SteppedOrCompound(code, load, stream, depth, truths);
  }
  if (value < 0 || (!truths && IsTruth(value))) return -1;
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  if (store.op == kStore || store.op == kMemberStore || store.op == kBoundStore) {
    store.b = value;
  } else {
    store.c = value;
  }
  return AddNode(store);
}

bool CMCompiledFunction::CallsAmong(uint32_t from, uint32_t to) const {
  for (uint32_t i = from; i < to; ++i) {
    if (nodes_[i].op == kCall || nodes_[i].op == kMethodCall) return true;
  }
  return false;
}

bool CMCompiledFunction::IsTruth(int32_t node) const {
  const Op op = nodes_[node].op;
  return op == kCompare || (op == kLeaf && nodes_[node].how == 1) || op == kRealCompare || op == kAnd || op == kOr || op == kNot || op == kTruth ||
         op == kIsNull || (op == kSelect && nodes_[node].how == 1) ||
         (op == kSlot && nodes_[node].how == 2) || (op == kBoundRead && nodes_[node].how == kBoundTruthRead) ||
         (op == kElement && (nodes_[node].how == kBooleanArray || nodes_[node].how == kSharedBooleans)) ||
         (op == kMember && nodes_[node].how == 1) || (op == kMethodCall && nodes_[node].how == 1) ||
         (op == kMemberNumber && nodes_[node].how == 1) || (op == kFieldNumber && nodes_[node].how == 1) ||
         (op == kCall && functions_[nodes_[node].a].truthResult) ||
         (op == kText && nodes_[node].how >= kTextTruths);
}

bool CMCompiledFunction::IsLiteralName(const wchar_t *name) {
  // The evaluator takes the name for its literal only when no scope defines it and no class
  // has it; a callee's and a loop's names are read through the closure's own table alone.
  if (ctx_->FindClass(name) != nullptr) return false;
  // A method is compiled from its caller's scopes, not its own: past its frame and its
  // members (looked at already), its closure is what its lookup reads.
  // A loop's callee reads its names through its closure alone.
  if (layout_ == nullptr && !(rounds_ && current_ != 0)) {
    CMObject *value = Find(name);
    ctx_->ReleaseObject(value);
    if (value != nullptr) return false;
    if (current_ == 0 && !fromLoop_) return true;
  }
  CMObject *closure = layout_ != nullptr ? functions_[0].prototype->GetClosure() : CalleeClosure();
  if (closure == nullptr) return false;
  if (layout_ != nullptr || rounds_) {
    // Past this's members: its class's methods, then all its closure reaches (a loop's
    // callee: all its closure reaches).
    CMClass *owner = layout_ != nullptr ? functions_[0].prototype->ownerClass : nullptr;
    if (CMFunctionObject *method = owner != nullptr ? owner->FindMethodFunction(name) : nullptr) {
      ctx_->ReleaseObject(method);
      return false;
    }
    CMObject *found = closure->GetMember(ctx_, name);
    ctx_->ReleaseObject(found);
    return found == nullptr;
  }
  if (closure->GetKind() != kKindNamespace) return false;
  auto *space = static_cast<CMNamespace *>(closure);
  uint32_t position = 0;
  return space->GetScopeObject() == nullptr && space->GetClassField() == nullptr && !space->Search(name, position);
}

int32_t CMCompiledFunction::ParseOperand(CMCodeStream &stream, uint32_t depth) {
  if (depth >= kMaxParseDepth) return -1;
  CMCode *node = stream.Peek(0);
  if (node == nullptr) return -1;
  if (node->GetKind() == CMCode::kindSymbol) {
    stream.Next();
    const wchar_t *name = static_cast<CMCodeSymbol *>(node)->GetWideName();
    if (name == nullptr) return -1;
    CMCode *after = stream.Peek(0);
    if (after != nullptr && after->GetKind() == CMCode::kindParenthesis &&
        static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound) {
      stream.Next();
      CMCodeStream arguments(static_cast<CMParenthesis *>(after));
      const int32_t call = layout_ != nullptr ? ParseOwnMethodCall(name, static_cast<CMParenthesis *>(after), depth)
                                              : ParseCall(name, arguments, depth);
      // A double result only where an expression of doubles reads it.
      if (call >= 0 && nodes_[call].op == kCall && functions_[nodes_[call].a].realResult &&
          static_cast<int32_t>(depth) != realCallDepth_) {
        return -1;
      }
      return call >= 0 && IsText(call) ? ParseTextMembers(stream, call, depth) : call;
    }
    if (const Name *entry = LookUp(name)) {
      if (entry->kind == kLongSlot || entry->kind == kNarrowSlot) {
        return AddNode(MakeNode(kSlot, entry->narrow >= 0 ? 3 : 0, entry->slot));
      }
      if (entry->kind == kTruthSlot) return AddNode(MakeNode(kSlot, 2, entry->slot));
      if (entry->kind == kBoundInteger) return AddNode(MakeNode(kBoundRead, 0, entry->slot));
      if (entry->kind == kBoundTruth) return AddNode(MakeNode(kBoundRead, kBoundTruthRead, entry->slot));
      // A double is read by the expressions of doubles alone.
      if (entry->kind == kRealSlot || entry->kind == kBoundReal || entry->kind == kMixedReal) return -1;
      if (entry->kind == kBoundReference) {
        return ParseObjectTail(stream, AddNode(ClassNode(MakeNode(kBoundTarget, 0, entry->slot), slotClasses_[entry->slot])),
                               slotClasses_[entry->slot],
                               depth);
      }
      if (entry->kind == kObject) {
        // The object itself, as a member's value.
        if (!IsOperator(stream.Peek(0), kOperatorMember)) return AddNode(MakeNode(kSlot, 1, entry->slot));
        return ParseObjectMember(stream, entry->slot, depth);
      }
      if (entry->kind == kReference) {
        // A method's call on it is a loop's.
        CMCode *called = stream.Peek(2);
        if (rounds_ && IsOperator(stream.Peek(0), kOperatorMember) && called != nullptr &&
            called->GetKind() == CMCode::kindParenthesis) {
          return ParseObjectTail(stream, AddNode(MakeNode(kSlot, 1, entry->slot)), slotClasses_[entry->slot], depth);
        }
        if (IsOperator(stream.Peek(0), kOperatorMember)) return ParseReferenceMember(stream, *entry, depth);
        return AddNode(MakeNode(kSlot, 1, entry->slot));
      }
      if (entry->kind == kTextSlot) {
        return ParseTextMembers(stream, AddNode(MakeNode(kText, kTextRead, entry->slot)), depth);
      }
      if (entry->kind == kTextArray) return ParseTextArray(stream, entry->slot, nullptr, depth);
      if (entry->kind == kMapSlot) return ParseMapRead(stream, entry->slot, nullptr, depth);
      // "name.length()" of an array handed over: as the Array class counts, its elements made
      // so far (an array of the call's own keeps no such count).
      if (IsLengthCall(stream) && (entry->kind == kSharedIntegers || entry->kind == kSharedBooleans ||
                                   entry->kind == kSharedReals || entry->kind == kSharedObjects)) {
        for (int i = 0; i < 3; ++i) stream.Next();
        return AddNode(MakeNode(kArrayLength, entry->kind, entry->slot));
      }
      // A double is read by the expressions of doubles alone.
      if (entry->kind == kSharedReals) return -1;
      // An array of the call's own is only indexed: it never leaves the call.
      CMParenthesis *group = SquareGroup(stream.Next());
      if (group == nullptr) return -1;
      CMCodeStream inner(group);
      const int32_t index = ParseExpression(inner, 0, depth + 1);
      if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
      if (entry->kind == kSharedObjects) {
        return ParseObjectTail(stream, AddNode(MakeNode(kObjectElement, 0, entry->slot, index)),
                               entry->elementClass, depth);
      }
      return AddNode(MakeNode(kElement, entry->kind, entry->slot, index));
    }
    if (const int32_t member = MemberOf(name); member >= 0) {
      if (SquareGroup(stream.Peek(0)) != nullptr && IsObjectArrayMember(member) && !IsNumberArrayMember(member)) {
        CMCodeStream inner(SquareGroup(stream.Next()));
        const int32_t index = ParseExpression(inner, 0, depth + 1);
        if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
        return AddNode(MakeNode(kMemberElement, 0, member, index));
      }
      if (SquareGroup(stream.Peek(0)) != nullptr && IsNumberArrayMember(member)) {
        CMCodeStream inner(SquareGroup(stream.Next()));
        const int32_t index = ParseExpression(inner, 0, depth + 1);
        if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
        touchesObjects_ = true;
        return AddNode(MemberNumberNode(kMemberNumber, member, index));
      }
      if (AllowsOwnText() && IsOwnTextMember(member)) {
        touchesObjects_ = true;
        return ParseTextMembers(stream, AddNode(MakeNode(kText, kTextOwnMember, member)), depth);
      }
      if (IsPointerMember(member)) return ParsePointerMember(stream, member);
      return MemberNode(member);
    }
    if (std::wcscmp(name, L"null") == 0 && (TakesReferences() || layout_ != nullptr || AllowsText()) &&
        IsLiteralName(name)) {
      return AddNode(MakeNode(kNull));
    }
    if ((std::wcscmp(name, L"true") == 0 || std::wcscmp(name, L"false") == 0) && IsLiteralName(name)) {
      Node truth = MakeNode(kTruth, 0);
      truth.constant = name[0] == L't' ? 1 : 0;
      return AddNode(truth);
    }
    // Outside the frame, the first function's names are what the walker's lookup finds from
    // the call's scopes (its this's members, the globals): a const long is read once (a
    // variable is bound by LookUp). A callee's names mean that only from its own.
    // A loop's compiled call reads no names: the loop's rounds may change them.
    // A loop's own names from outside that it does not bind are its texts, read where they
    // stand; so are a callee's, found through its closure.
    if (fromLoop_ || layout_ != nullptr) return -1;
    if (current_ != 0) return ParseClosureText(stream, name, depth);
    CMObject *value = Find(name);
    if (const int32_t text = ParseOutsideText(stream, value, depth); text != -2) {
      ctx_->ReleaseObject(value);
      return text;
    }
    const bool plain = IsLongValue(value) && !rounds_;
    Node constant = MakeNode(kConstant, 0);
    if (plain) constant.constant = static_cast<CMInteger *>(value->Dereference())->GetValue();
    ctx_->ReleaseObject(value);
    return plain ? AddNode(constant) : -1;
  }
  if (IsOperator(node, kOperatorNew) && TakesReferences()) {
    touchesObjects_ = true;
    return ParseNew(stream, depth);
  }
  if (IsControl(node, kWordThis)) {
    const int32_t member = ParseThisMember(stream);
    if (member >= 0 && IsPointerMember(member)) return ParsePointerMember(stream, member);
    return member < 0 ? -1 : MemberNode(member);
  }
  if (IsOperator(node, kMinus)) {
    // A negation as the Integer class makes it: 0 minus the value, wrapping, in the operand's
    // own kind (the negation of a char holding 65535 is 1).
    stream.Next();
    const int32_t operand = ParseOperand(stream, depth + 1);
    const int32_t kind = operand < 0 || IsTruth(operand) ? -1 : SureIntegerKind(operand);
    const int32_t zero = kind < 0 ? -1 : AddNode(MakeNode(kConstant, 0));
    const int32_t negation = zero < 0 ? -1 : Combine(kMinus, zero, operand);
    if (negation < 0 || kind == kLongKind) return negation;
    return AddNode(MakeNode(kNarrow, static_cast<uint8_t>(kind), negation));
  }
  if (IsOperator(node, kLogicalNot)) {
    stream.Next();
    const int32_t operand = ParseOperand(stream, depth + 1);
    if (operand < 0 || !IsTruth(operand)) return -1;
    const Node negation = MakeNode(kNot, 0, operand);
    return AddNode(negation);
  }
  if (node->GetKind() == CMCode::kindLiteral) {
    stream.Next();
    CMObject *value = static_cast<CMCodeLiteral *>(node)->GetValue();
    if (value != nullptr && value->GetKind() == kKindString) return ParseTextLiteral(stream, value, depth);
    if (value == nullptr || value->GetKind() != kKindInteger) return -1;
    Node constant = MakeNode(kConstant, 0);
    constant.constant = static_cast<CMInteger *>(value)->GetValue();
    return AddNode(constant);
  }
  if (node->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kRound) {
    stream.Next();
    if (const int32_t kind = CastKindOf(static_cast<CMParenthesis *>(node)); kind >= 0) {
      // A cast takes the operand after it, as a unary operator does: its value narrowed to
      // the kind, as the class's cast makes it.
      const int32_t operand = ParseOperand(stream, depth + 1);
      if (operand < 0 || IsTruth(operand) || IsText(operand) || IsReference(operand)) return -1;
      // A long of a narrower operand is a long all the same: what a negation of it keeps.
      if (kind == kLongKind && SureIntegerKind(operand) == kLongKind) return operand;
      return AddNode(MakeNode(kNarrow, static_cast<uint8_t>(kind), operand));
    }
    CMCodeStream inner(static_cast<CMParenthesis *>(node));
    // A text too ("a" + (b + c)); an object only outside parentheses.
    const int32_t value = ParseAny(inner, 0, depth + 1);
    if (value < 0 || IsReference(value) || inner.Peek(0) != nullptr) return -1;
    return IsText(value) ? ParseTextMembers(stream, value, depth) : value;
  }
  return -1;
}

int32_t CMCompiledFunction::SureIntegerKind(int32_t index) const {
  const Node &node = nodes_[index];
  switch (node.op) {
    case kConstant:
      return node.how == 0 ? kLongKind : -1;
    case kNarrow:
      return node.how;
    case kArithmetic:
    case kDivide:
    case kSlotPlusConstant:
      return kLongKind;
    case kLeaf:
      return IsTruth(index) ? -1 : kLongKind;
    default:
      break;
  }
  if (node.op == kMember || (node.op == kFieldOf && node.constant != 0)) {
    // A member as the class's instances start it: the kind its stores keep.
    if (node.how != 0) return -1;
    CMObject *start = nullptr;
    if (node.op == kMember) {
      if (layout_ == nullptr) return -1;
      start = MemberStart(node.a);
    } else {
      CMObject *model = reinterpret_cast<CMClass *>(node.constant)->GetInstanceTemplate();
      start = model != nullptr ? model->GetMember(ctx_, others_[node.b].name) : nullptr;
    }
    CMObject *value = start != nullptr ? start->Dereference() : nullptr;
    const int32_t kind =
        value != nullptr && value->GetKind() == kKindInteger ? static_cast<CMInteger *>(value)->GetIntegerKind() : -1;
    if (node.op == kFieldOf) ctx_->ReleaseObject(start);
    return kind;
  }
  if (node.op != kSlot && node.op != kBoundRead && node.op != kElement) return -1;
  // A frame's name (a loop's bound one included) or a name from outside the function.
  const Name *entry = nullptr;
  for (uint32_t i = 0; entry == nullptr && i < nameCount_; ++i) {
    if (names_[i].slot == node.a) entry = &names_[i];
  }
  for (uint32_t i = 0; entry == nullptr && current_ == 0 && i < boundCount_; ++i) {
    if (bound_[i].slot == node.a) entry = &bound_[i];
  }
  for (uint32_t i = 0; entry == nullptr && i < outsideCount_; ++i) {
    if (outside_[i].function == current_ && outside_[i].entry.slot == node.a) entry = &outside_[i].entry;
  }
  if (entry == nullptr) return -1;
  if (node.op == kSlot) {
    if (node.how != 0 && node.how != 3) return -1;
    if (entry->narrow >= 0) return entry->narrow;
    if (entry->kind == kLongSlot) return kLongKind;
    // A method's narrower parameter, its argument narrowed as it was bound.
    return entry->kind == kNarrowSlot && node.a < static_cast<int32_t>(kMaxArguments) ? parameterKinds_[node.a] : -1;
  }
  if (node.op == kBoundRead) {
    if (node.how != 0 || entry->kind != kBoundInteger) return -1;
    // The variable's own Integer, found when the code was read.
    int64_t word = 0;
    if (rounds_ && current_ == 0) {
      word = roundFrame_[node.a];
    } else {
      const Function &function = functions_[current_];
      for (uint32_t i = 0; i < function.presetCount; ++i) {
        if (function.presets[i].slot == node.a) word = function.presets[i].word;
      }
    }
    return word != 0 ? reinterpret_cast<const CMInteger *>(word)->GetIntegerKind() : -1;
  }
  if (entry->kind == kLongArray) return kLongKind;
  if (entry->kind != kSharedIntegers || entry->elementClass == nullptr) return -1;
  return IntegerKindOf(entry->elementClass);
}

int32_t CMCompiledFunction::CastKindOf(CMParenthesis *group) const {
  // "(int)", "(long)", ...: one word of a primitive Integer type, its class the one the
  // walker's cast reads for the word.
  static constexpr struct {
    uint32_t word;
    int32_t cached;
  } kCasts[] = {{kWordByte, kCachedByte}, {kWordShort, kCachedShort}, {kWordChar, kCachedChar},
                {kWordInt, kCachedInt},   {kWordLong, kCachedLong}};
  if (group->GetChildCount() != 1) return -1;
  for (const auto &cast : kCasts) {
    if (IsControl(group->GetChildAt(0), cast.word)) return IntegerKindOf(ctx_->GetCachedClass(cast.cached));
  }
  return -1;
}

int32_t CMCompiledFunction::MemberOf(const wchar_t *name) const {
  uint32_t index = 0;
  return layout_ != nullptr && layout_->Find(name, index) ? static_cast<int32_t>(index) : -1;
}

int32_t CMCompiledFunction::ParseThisMember(CMCodeStream &stream) {
  stream.Next();
  if (layout_ == nullptr || !IsOperator(stream.Next(), kOperatorMember)) return -1;
  CMCode *name = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return -1;
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  // "this.name(...)" is a method call.
  CMCode *after = stream.Peek(0);
  if (wide == nullptr || (after != nullptr && after->GetKind() == CMCode::kindParenthesis)) return -1;
  return MemberOf(wide);
}

CMObject *CMCompiledFunction::MemberStart(int32_t index) const {
  // What the member starts as: its unmade value, or the template's one copied to each
  // instance. Which it holds at run time is checked as it is read.
  CMObject *start = layout_->GetUnmade(static_cast<uint32_t>(index));
  if (start == nullptr && layout_->templateTable != nullptr) {
    const CMScriptOwner::Entry *entry = layout_->templateTable->FindEntry(layout_->GetWideName(static_cast<uint32_t>(index)));
    start = entry != nullptr ? entry->value : nullptr;
  }
  return start;
}

int32_t CMCompiledFunction::ParseMemberArrayMake(CMCodeStream &stream, int32_t member, uint32_t depth,
                                                 bool needsEnd) {
  // The primitive types' classes, as the walker's type name reads the words.
  static constexpr uint32_t kFirstPrimitive = kWordBoolean;
  static const int32_t kPrimitiveClasses[] = {kCachedBoolean, kCachedByte, kCachedShort, kCachedChar,
                                              kCachedInt,     kCachedLong, kCachedFloat, kCachedDouble};
  stream.Next();
  stream.Next();
  CMCode *type = stream.Next();
  if (type == nullptr || type->GetKind() != CMCode::kindControl) return -1;
  const uint32_t word = static_cast<CMCodeControl *>(type)->GetCode();
  if (word < kFirstPrimitive || word > kWordDouble) return -1;
  CMClass *element = ctx_->GetCachedClass(kPrimitiveClasses[word - kFirstPrimitive]);
  // One dimension, of the member's declared class: anything else the walker converts or
  // refuses.
  CMParenthesis *group = SquareGroup(stream.Next());
  if (element == nullptr || group == nullptr || group->GetChildCount() == 0 || SquareGroup(stream.Peek(0)) != nullptr ||
      element->GetCachedArrayClass() == nullptr || element->GetCachedArrayClass() != MemberClass(member)) {
    return -1;
  }
  CMCodeStream inner(group);
  const int32_t length = ParseExpression(inner, 0, depth + 1);
  if (length < 0 || IsTruth(length) || IsReal(length) || IsText(length) || IsReference(length) ||
      inner.Peek(0) != nullptr || (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  touchesObjects_ = true;
  Node node = MakeNode(kMemberStore, kMemberArrayMake, member, length);
  node.constant = reinterpret_cast<int64_t>(element);
  return AddNode(node);
}

bool CMCompiledFunction::StoreMemberArray(const Node &node, int64_t *frame) const {
  const int64_t requested = Operand(node.b, frame);
  if (failed_) return false;
  auto *element = reinterpret_cast<CMClass *>(node.constant);
  // As the walker's "new": a negative length is none; past the element limit or the script
  // heap the walker raises, or may.
  const uint64_t length = requested < 0 ? 0 : static_cast<uint64_t>(requested);
  const uint64_t charged = length * sizeof(CMObject *);
  CMObject *value = self_->CompactMember(ctx_, static_cast<uint32_t>(node.a));
  auto *pointer = value != nullptr && value->GetKind() == kKindPointer ? static_cast<CMPointer *>(value) : nullptr;
  // The member's own target is an array or nothing (no chain of references, which a store
  // given back would not make again).
  CMObject *old = pointer != nullptr ? pointer->GetTarget() : nullptr;
  if (pointer == nullptr || (pointer->GetDeclarationFlags() & kDeclConst) != 0 ||
      pointer->GetDeclaredClass() != element->GetCachedArrayClass() || (old != nullptr && old->GetKind() != kKindArray) ||
      length > SSystem::MaxScriptElements() ||
      SSystem::ScriptHeapBytes() + static_cast<int64_t>(charged) > static_cast<int64_t>(SSystem::MaxScriptHeapBytes()) ||
      !SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth) || referenceLog_->size() >= kMaxUndo) {
    failed_ = true;
    return false;
  }
  // The new array's one reference handed to the member; the one it led to kept until the
  // call's end, or given back to it.
  CMObject *made = ctx_->NewArray(length, element);
  referenceLog_->push_back(ReferenceUndo{pointer, nullptr});
  referenceLog_->back().value = pointer->RetargetTaking(made);
  // The member's array is found again at its next use.
  ForgetMemberArrays();
  return true;
}

bool CMCompiledFunction::IsObjectArrayMember(int32_t index) const {
  // As the layout starts it: a pointer declared of an array class (its elements' class is
  // checked on each read).
  CMObject *start = MemberStart(index);
  return start != nullptr && start->GetKind() == kKindPointer &&
         static_cast<CMPointer *>(start)->GetDeclaredClass() != nullptr &&
         static_cast<CMPointer *>(start)->GetDeclaredClass()->IsArrayClass();
}

int32_t CMCompiledFunction::ParseMemberElementStore(CMCodeStream &stream, int32_t member, uint32_t depth,
                                                    bool needsEnd) {
  CMCodeStream inner(SquareGroup(stream.Next()));
  const int32_t index = ParseExpression(inner, 0, depth + 1);
  if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr) return -1;
  const int32_t value = ParseStoredReference(stream, depth, needsEnd);
  return value < 0 ? -1 : AddNode(MakeNode(kMemberElementStore, 0, member, index, value));
}

CMArray *CMCompiledFunction::MemberArray(int32_t index) const {
  // The array the member leads to, of a script class's objects; null (the call failed) for
  // anything else.
  CMObject *member = self_->CompactMember(ctx_, static_cast<uint32_t>(index));
  CMObject *target = member != nullptr ? member->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (array == nullptr || !IsPlainClass(array->GetElementClass())) {
    failed_ = true;
    return nullptr;
  }
  return array;
}

CMObject *CMCompiledFunction::ObjectElementAt(CMArray *array, int64_t at) const {
  // Within the walker's bounds; a position not made yet is made as the walker's read makes
  // it (the walker's run of the same call makes it too).
  const auto position = static_cast<uint64_t>(at);
  CMObject *element = nullptr;
  if (position < array->GetLength() && position <= 0x7FFFFFFF) {
    element = array->ElementAt(static_cast<uint32_t>(position));
    if (element == nullptr && position < SSystem::MaxScriptElements()) {
      ctx_->ReleaseObject(array->GetElement(ctx_, static_cast<int32_t>(position)));
      if (ctx_->GetPendingException() != nullptr) {
        ctx_->ClearPendingException();
      } else {
        element = array->ElementAt(static_cast<uint32_t>(position));
      }
    }
  }
  if (element == nullptr) failed_ = true;
  return element;
}

bool CMCompiledFunction::IsPointerMember(int32_t index) const {
  CMObject *start = MemberStart(index);
  return start != nullptr && start->GetKind() == kKindPointer &&
         IsPlainClass(static_cast<CMPointer *>(start)->GetDeclaredClass());
}

int32_t CMCompiledFunction::ParsePointerMember(CMCodeStream &stream, int32_t member, bool reals) {
  if (!IsOperator(stream.Peek(0), kOperatorMember)) return AddNode(MakeNode(kMemberTarget, 0, member));
  CMClass *cls = static_cast<CMPointer *>(MemberStart(member))->GetDeclaredClass();
  const wchar_t *wide = ParseMemberName(stream);
  int32_t kind = wide != nullptr ? MemberKindOf(cls, wide) : -1;
  // A double only where a double expression is read.
  if (kind < 0 && reals && wide != nullptr && IsRealMemberOf(cls, wide)) kind = 2;
  if (kind < 0) return -1;
  others_[otherCount_] = OtherMember{wide, nullptr, 0};
  return AddNode(MakeNode(kMemberField, static_cast<uint8_t>(kind), member, static_cast<int32_t>(otherCount_++)));
}

int32_t CMCompiledFunction::ParsePointerMemberStore(CMCodeStream &stream, int32_t member, uint32_t depth,
                                                    bool needsEnd) {
  const int32_t field = ParsePointerMember(stream, member, true);
  if (field >= 0 && nodes_[field].op == kMemberField && nodes_[field].how == 2) {
    Node store = nodes_[field];
    store.op = kMemberFieldStore;
    return ParseRealStore(stream, field, store, needsEnd, depth);
  }
  if (field < 0 || nodes_[field].op != kMemberField || !IsOperator(stream.Next(), kOperatorAssign)) return -1;
  const int32_t value = ParseAny(stream, 2, depth + 1);
  if (value < 0 || IsReference(value) != (nodes_[field].how == 1) || IsTruth(value) || IsText(value) ||
      (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  Node store = nodes_[field];
  store.op = kMemberFieldStore;
  store.c = value;
  return AddNode(store);
}

int64_t CMCompiledFunction::MemberTarget(int32_t index) const {
  return PointerTarget(self_->CompactMember(ctx_, static_cast<uint32_t>(index)));
}

int64_t CMCompiledFunction::PointerTarget(CMObject *member) const {
  int64_t instance = 0;
  if (member == nullptr || member->GetKind() != kKindPointer) {
    failed_ = true;
    return 0;
  }
  auto *pointer = static_cast<CMPointer *>(member);
  return InstanceOf(pointer->Dereference(), pointer->GetDeclaredClass(), instance) ? instance : 0;
}

CMObject *CMCompiledFunction::MemberFieldAt(const Node &node, bool storing) const {
  auto *object = reinterpret_cast<CMScriptInstance *>(MemberTarget(node.a));
  if (object == nullptr) {
    // A null object's member is the walker's error.
    failed_ = true;
    return nullptr;
  }
  return failed_ ? nullptr : InstanceMember(object, others_[node.b], storing);
}

int32_t CMCompiledFunction::ParseStoredReference(CMCodeStream &stream, uint32_t depth, bool needsEnd) {
  if (!IsOperator(stream.Next(), kOperatorAssign)) return -1;
  const int32_t value = ParseAny(stream, 2, depth + 1);
  if (value < 0 || !IsReference(value) ||
      (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  return value;
}

int32_t CMCompiledFunction::ParseMemberReferenceStore(CMCodeStream &stream, int32_t member, uint32_t depth,
                                                      bool needsEnd) {
  const int32_t value = ParseStoredReference(stream, depth, needsEnd);
  return value < 0 ? -1 : AddNode(MakeNode(kMemberReferenceStore, 0, member, value));
}

CMClass *CMCompiledFunction::MemberClass(int32_t index) const {
  return static_cast<CMPointer *>(MemberStart(index))->GetDeclaredClass();
}

bool CMCompiledFunction::IsNumberArrayMember(int32_t index) const {
  CMObject *start = MemberStart(index);
  return start != nullptr && start->GetKind() == kKindPointer &&
         ElementClassOf(static_cast<CMPointer *>(start)->GetDeclaredClass()) != nullptr;
}

CMCompiledFunction::Node CMCompiledFunction::MemberNumberNode(Op op, int32_t member, int32_t index) const {
  CMClass *element = ElementClassOf(MemberClass(member));
  const bool truths = BSLCast<CMBooleanClass>(static_cast<CMObject *>(element)) != nullptr;
  return ClassNode(MakeNode(op, truths ? 1 : 0, member, index), element);
}

int32_t CMCompiledFunction::NumberArrayOf(const Node &node) const {
  MemberArrayCache &cache = memberArrays_;
  if (cache.self != self_) cache = MemberArrayCache{self_};
  for (int32_t i = 0; i < 2; ++i) {
    if (cache.member[i] == node.a) return i;
  }
  // The array the member leads to, of the element class it was declared of (the node's).
  CMObject *member = self_->CompactMember(ctx_, static_cast<uint32_t>(node.a));
  CMObject *target = member != nullptr && member->GetKind() == kKindPointer ? member->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (array == nullptr || array->GetElementClass() != reinterpret_cast<CMClass *>(node.constant)) return -1;
  const int32_t place = cache.member[0] < 0 ? 0 : 1;
  cache.member[place] = node.a;
  cache.array[place] = array;
  cache.length[place] = std::min<uint64_t>(array->GetLength(), 0x7FFFFFFF);
  return place;
}

int32_t CMCompiledFunction::MemberArrayPlace(const Node &node) const {
  // The cache's entry found here while it is this one's: the call that finds nothing needs
  // none of NumberArrayOf's steps.
  const MemberArrayCache &cache = memberArrays_;
  return failed_                                          ? -1
         : cache.self == self_ && cache.member[0] == node.a ? 0
         : cache.self == self_ && cache.member[1] == node.a ? 1
                                                            : NumberArrayOf(node);
}

CMObject *CMCompiledFunction::MemberNumberAt(const Node &node, int64_t *frame) const {
  const int64_t at = Operand(node.b, frame);
  const int32_t place = MemberArrayPlace(node);
  CMObject *element = nullptr;
  if (place >= 0) {
    // The common case: an element made already within the bounds; else as the walker's read.
    CMArray *array = memberArrays_.array[place];
    element = static_cast<uint64_t>(at) < memberArrays_.length[place] ? array->ElementAt(static_cast<uint32_t>(at))
                                                                       : nullptr;
    if (element == nullptr) element = ObjectElementAt(array, at);
  }
  return PlainElement(element, node.how == 1);
}

CMArray::IntegerWord CMCompiledFunction::MemberIntegerAt(const Node &node, int64_t at, CMArray *&array,
                                                         uint32_t &position) const {
  const int32_t place = MemberArrayPlace(node);
  CMArray::IntegerWord word;
  if (place >= 0) {
    // The common case: an element made already within the bounds; else as the walker's read.
    array = memberArrays_.array[place];
    position = static_cast<uint32_t>(at);
    if (static_cast<uint64_t>(at) < memberArrays_.length[place]) word = array->IntegerWordAt(position);
    if (word.word == nullptr && static_cast<uint64_t>(at) < memberArrays_.length[place] &&
        array->MakePosition(ctx_, position)) {
      word = array->IntegerWordAt(position);
    }
  }
  if (word.word == nullptr) failed_ = true;
  return word;
}

int64_t CMCompiledFunction::MemberIntegerValue(const Node &node, int64_t at) const {
  CMArray *array = nullptr;
  uint32_t position = 0;
  const CMArray::IntegerWord word = MemberIntegerAt(node, at, array, position);
  return word.word != nullptr ? LoadValueWord(*word.word) : 0;
}

int64_t CMCompiledFunction::MemberRealValue(const Node &node, int64_t at) const {
  const int32_t place = MemberArrayPlace(node);
  double *real = nullptr;
  if (place >= 0 && static_cast<uint64_t>(at) < memberArrays_.length[place]) {
    CMArray *array = memberArrays_.array[place];
    const auto position = static_cast<uint32_t>(at);
    real = array->RealWordAt(position);
    // Not made yet: made as the walker's read makes it, its class's default.
    if (real == nullptr && array->IsEmptyOrPast(position) && array->MakePosition(ctx_, position)) {
      real = array->RealWordAt(position);
    }
  }
  if (real == nullptr) {
    failed_ = true;
    return 0;
  }
  return std::bit_cast<int64_t>(LoadValueWord(*real));
}

bool CMCompiledFunction::IsRealArrayMember(int32_t index) {
  CMObject *start = MemberStart(index);
  CMClass *real = ctx_->FindClass(L"double");
  return start != nullptr && start->GetKind() == kKindPointer && real != nullptr &&
         static_cast<CMPointer *>(start)->GetDeclaredClass() == real->GetCachedArrayClass();
}

CMObject *CMCompiledFunction::PlainElement(CMObject *element, bool truths) const {
  const bool plain = element != nullptr && (truths ? element->GetKind() == kKindBoolean &&
                                                         static_cast<CMNumber *>(element)->IsIntegerForm()
                                                   : element->GetKind() == kKindInteger);
  if (!plain) {
    failed_ = true;
    return nullptr;
  }
  return element;
}

bool CMCompiledFunction::StoreMemberNumber(const Node &node, int64_t *frame) const {
  const int64_t value = Operand(node.c, frame);
  if (failed_) return false;
  if (node.how == 1) {
    auto *truth = static_cast<CMNumber *>(MemberNumberAt(node, frame));
    if (truth == nullptr || !KeepMember(truth, truth->GetIntegerValue(), true)) return false;
    truth->StoreInt32(value != 0 ? 1 : 0);
    return true;
  }
  CMArray *array = nullptr;
  uint32_t position = 0;
  const int64_t at = Operand(node.b, frame);
  // As a read finds it: the cached array's word inline, anything else MemberIntegerAt's.
  const MemberArrayCache &cache = memberArrays_;
  CMArray::IntegerWord word;
  if (cache.self == self_ && cache.member[0] == node.a && !failed_ && static_cast<uint64_t>(at) < cache.length[0]) {
    array = cache.array[0];
    position = static_cast<uint32_t>(at);
    word = array->IntegerWordAt(position);
  }
  if (word.word == nullptr) word = MemberIntegerAt(node, at, array, position);
  if (word.word == nullptr || !KeepElement(array, position, LoadValueWord(*word.word))) return false;
  // Narrowed to the element's kind, as an Integer's assignment narrows (a long's is itself).
  StoreValueWord(*word.word, word.kind == kLongKind ? value : CMInteger::Narrow(value, word.kind));
  return true;
}

int32_t CMCompiledFunction::MemberNode(int32_t index) {
  CMObject *start = MemberStart(index);
  const bool truth = start != nullptr && start->GetKind() == kKindBoolean;
  return AddNode(MakeNode(kMember, truth ? 1 : 0, index));
}

CMNumber *CMCompiledFunction::TruthMemberAt(int32_t index, bool storing) const {
  CMObject *value = self_->CompactMember(ctx_, static_cast<uint32_t>(index));
  if (value == nullptr || value->GetKind() != kKindBoolean || !static_cast<CMNumber *>(value)->IsIntegerForm() ||
      (storing && (value->GetDeclarationFlags() & kDeclConst) != 0)) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMNumber *>(value);
}

CMNumber *CMCompiledFunction::BoundTruthAt(int64_t word, bool storing) const {
  // A Boolean in its integer form, as the walker's own truths are; one made anything else
  // meanwhile (or a const one for a store) is the walker's.
  auto *value = reinterpret_cast<CMObject *>(word);
  if (value->GetKind() != kKindBoolean || !static_cast<CMNumber *>(value)->IsIntegerForm() ||
      (storing && (value->GetDeclarationFlags() & kDeclConst) != 0)) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMNumber *>(value);
}

CMInteger *CMCompiledFunction::MemberAt(int32_t index, bool storing) const {
  // An Integer the member holds itself (of any kind: it is read sign-extended and stored
  // narrowed); anything else (a reference, a real, a const for a store, a member gone with
  // the move to a table) is the walker's.
  CMObject *value = self_->CompactMember(ctx_, static_cast<uint32_t>(index));
  if (value == nullptr || value->GetKind() != kKindInteger ||
      (storing && (value->GetDeclarationFlags() & kDeclConst) != 0)) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMInteger *>(value);
}

int32_t CMCompiledFunction::ParseObjectMember(CMCodeStream &stream, int32_t slot, uint32_t depth) {
  // Only read as "name.member": the object itself is never passed on or compared.
  if (!IsOperator(stream.Next(), kOperatorMember) || otherCount_ >= kMaxOtherMembers) return -1;
  CMCode *name = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return -1;
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  CMCode *after = stream.Peek(0);
  CMFunctionPrototype *prototype = functions_[current_].prototype;
  CMClass *cls = prototype != nullptr && static_cast<uint32_t>(slot) < prototype->GetParameterCount()
                     ? prototype->GetParameterClass(static_cast<uint32_t>(slot))
                     : nullptr;
  // An element of its member's array of numbers.
  CMClass *element = nullptr;
  if (wide != nullptr && SquareGroupAt(stream) && FieldArrayKind(cls, wide, element) >= 0) {
    return ParseFieldElement(stream, AddNode(MakeNode(kSlot, 1, slot)), wide, cls, depth, false);
  }
  // A method of the object ("other.difference()"), found by its class at each call as a call
  // on the method's own object is.
  if (wide != nullptr && cls != nullptr && layout_ != nullptr && !fromLoop_ && after != nullptr &&
      after->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound) {
    stream.Next();
    touchesObjects_ = true;
    return ParseMethodCall(AddNode(MakeNode(kSlot, 1, slot)), wide, static_cast<CMParenthesis *>(after), cls, depth);
  }
  if (wide == nullptr || (after != nullptr && after->GetKind() == CMCode::kindParenthesis)) return -1;
  // A String member ("other.name"), read as each object holds it: as an Integer it could only
  // fail its call.
  if (IsTextMemberOf(cls, wide)) return ParseObjectText(stream, AddNode(MakeNode(kSlot, 1, slot)), wide, depth);
  // A double member where an expression of doubles reads it (how 2), as the parameter's
  // class starts it.
  const bool real = static_cast<int32_t>(depth) == realCallDepth_ && IsRealMemberOf(cls, wide);
  others_[otherCount_] = OtherMember{wide, nullptr, 0};
  return AddNode(MakeNode(kObjectMember, real ? 2 : 0, slot, static_cast<int32_t>(otherCount_++)));
}

CMInteger *CMCompiledFunction::ObjectMemberAt(const Node &node, int64_t *frame) const {
  CMObject *value = OtherMemberAt(node, frame, false);
  if (value == nullptr || value->GetKind() != kKindInteger) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMInteger *>(value);
}

CMObject *CMCompiledFunction::OtherMemberAt(const Node &node, int64_t *frame, bool storing) const {
  // A null object's member is the walker's error.
  auto *object = reinterpret_cast<CMScriptInstance *>(frame[node.a]);
  if (object == nullptr) {
    failed_ = true;
    return nullptr;
  }
  return InstanceMember(object, others_[node.b], storing);
}

CMObject *CMCompiledFunction::InstanceMember(CMScriptInstance *object, OtherMember &other, bool storing) const {
  CMInstanceLayout *layout = object->GetLayout();
  if (other.layout != layout) {
    uint32_t index = 0;
    if (!object->IsCompact() || !layout->Find(other.name, index)) {
      failed_ = true;
      return nullptr;
    }
    layout->AddRef();
    if (other.layout != nullptr) other.layout->Release();
    other.layout = layout;
    other.index = index;
  }
  // A member it reads as the walker does: its own value, not private to another class (nor
  // const, for a store).
  CMObject *value = object->CompactMember(ctx_, other.index);
  if (value == nullptr || (value->GetDeclarationFlags() & kDeclAccessMask) != 0 ||
      (storing && (value->GetDeclarationFlags() & kDeclConst) != 0)) {
    failed_ = true;
    return nullptr;
  }
  return value;
}

bool CMCompiledFunction::IsReference(int32_t node) const {
  const Op op = nodes_[node].op;
  return (op == kSlot && nodes_[node].how == 1) || op == kNull || op == kReferenceMember || op == kNew ||
         op == kBoundTarget || op == kObjectElement || op == kFieldObject || ((op == kMethodCall || op == kFieldOf) && nodes_[node].how == 2) ||
         (op == kCall && functions_[nodes_[node].a].returnsReference) || op == kMemberElement ||
         op == kMemberTarget || (op == kMemberField && nodes_[node].how == 1);
}

bool CMCompiledFunction::TakesReferences() const {
  return layout_ == nullptr && !fromLoop_ && (current_ == 0 || rounds_);
}

CMObject *CMCompiledFunction::CalleeClosure() const {
  const Function &first = functions_[rounds_ ? 1 : 0];
  return first.prototype != nullptr ? first.prototype->GetClosure() : nullptr;
}

bool CMCompiledFunction::InstanceOf(CMObject *value, CMClass *cls, int64_t &instance) const {
  instance = 0;
  if (value == nullptr) return true;
  auto *object = BSLCast<CMScriptInstance>(value);
  // An instance is no reference: its class is the one in its head, as GetClass reads it.
  if (object == nullptr || cls == nullptr || (object->GetClassField() != cls && object->IsInstanceOf(cls) != object)) {
    failed_ = true;
    return false;
  }
  instance = reinterpret_cast<int64_t>(object);
  return true;
}

bool CMCompiledFunction::StartsWithClassName(CMCode *first) {
  if (first == nullptr || first->GetKind() != CMCode::kindSymbol) return false;
  const auto *symbol = static_cast<const CMCodeSymbol *>(first);
  if (ctx_->FindClassOfSymbol(symbol, false) != nullptr) return true;
  // Noted once a name: each call asks again whether it names a class now.
  const wchar_t *wide = symbol->GetWideName();
  for (const CMCodeSymbol *noted : statementNames_) {
    if (noted == symbol || (wide != nullptr && noted->GetWideName() != nullptr && std::wcscmp(noted->GetWideName(), wide) == 0)) {
      return false;
    }
  }
  statementNames_.push_back(symbol);
  return false;
}

bool CMCompiledFunction::StatementNamesStayPlain() const {
  for (const CMCodeSymbol *symbol : statementNames_) {
    if (ctx_->FindClassOfSymbol(symbol, false) != nullptr) return false;
  }
  return true;
}

CMClass *CMCompiledFunction::PlainClassOf(CMCode *name) {
  // As the walker's type name reads it: a class of the machine's by the name, else what the
  // lookup from the call's scopes finds (a loop's callee's: what its closure reaches).
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return nullptr;
  const auto *symbol = static_cast<const CMCodeSymbol *>(name);
  const wchar_t *wide = symbol->GetWideName();
  if (!symbol->IsPlainWord() || wide == nullptr || NameOf(wide) != nullptr) return nullptr;
  CMClass *cls = ctx_->FindClassOfSymbol(symbol, false);
  if (cls == nullptr && rounds_ && current_ != 0) {
    cls = ClassOfNewHere(symbol);
  } else if (cls == nullptr) {
    CMObject *found = Find(wide);
    cls = found != nullptr && found->GetKind() == kKindClass ? static_cast<CMClass *>(found) : nullptr;
    // Its scope holds it for the call.
    ctx_->ReleaseObject(found);
  }
  return cls != nullptr && IsPlainClass(cls) ? cls : nullptr;
}

int32_t CMCompiledFunction::MemberKindOf(CMClass *cls, const wchar_t *name) {
  // What the class's instances start the member as: an Integer (0), or an object of a script
  // class (1); each object's own is checked as it is met.
  CMObject *model = cls != nullptr ? cls->GetInstanceTemplate() : nullptr;
  CMObject *member = model != nullptr ? model->GetMember(ctx_, name) : nullptr;
  int32_t kind = -1;
  if (member != nullptr && member->GetKind() == kKindInteger) {
    kind = 0;
  } else if (member != nullptr && member->GetKind() == kKindPointer &&
             IsPlainClass(static_cast<CMPointer *>(member)->GetDeclaredClass())) {
    kind = 1;
  }
  ctx_->ReleaseObject(member);
  return kind;
}

const wchar_t *CMCompiledFunction::ParseMemberName(CMCodeStream &stream) {
  if (!IsOperator(stream.Next(), kOperatorMember) || otherCount_ >= kMaxOtherMembers) return nullptr;
  CMCode *name = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return nullptr;
  CMCode *after = stream.Peek(0);
  // A method's call is the walker's.
  if (after != nullptr && after->GetKind() == CMCode::kindParenthesis) return nullptr;
  return static_cast<CMCodeSymbol *>(name)->GetWideName();
}

int32_t CMCompiledFunction::ParseReferenceMember(CMCodeStream &stream, const Name &entry, uint32_t depth) {
  const wchar_t *wide = ParseMemberName(stream);
  CMClass *element = nullptr;
  if (wide != nullptr && SquareGroupAt(stream) && FieldArrayKind(slotClasses_[entry.slot], wide, element) >= 0) {
    return ParseFieldElement(stream, AddNode(MakeNode(kSlot, 1, entry.slot)), wide, slotClasses_[entry.slot], depth,
                             false);
  }
  int32_t kind = wide != nullptr ? MemberKindOf(slotClasses_[entry.slot], wide) : -1;
  // A double member where an expression of doubles reads it (how 2).
  if (kind < 0 && wide != nullptr && static_cast<int32_t>(depth) == realCallDepth_ &&
      IsRealMemberOf(slotClasses_[entry.slot], wide)) {
    kind = 2;
  }
  if (kind < 0 && wide != nullptr && IsTextMemberOf(slotClasses_[entry.slot], wide)) {
    return ParseObjectText(stream, AddNode(MakeNode(kSlot, 1, entry.slot)), wide, 0);
  }
  if (kind < 0) return -1;
  others_[otherCount_] = OtherMember{wide, nullptr, 0};
  touchesObjects_ = true;
  return AddNode(MakeNode(kind == 1 ? kReferenceMember : kObjectMember, kind == 2 ? 2 : 0, entry.slot,
                          static_cast<int32_t>(otherCount_++)));
}

int32_t CMCompiledFunction::ParseReferenceDeclaration(CMCodeStream &stream, uint32_t depth) {
  // A method's locals may hold objects too.
  if (!TakesReferences() && layout_ == nullptr) return -1;
  CMClass *cls = PlainClassOf(stream.Next());
  CMCode *name = stream.Next();
  const wchar_t *wide = cls != nullptr ? static_cast<CMCodeSymbol *>(name)->GetWideName() : nullptr;
  if (wide == nullptr || SlotOf(wide) >= 0) return -1;
  int32_t value = -1;
  if (IsOperator(stream.Peek(0), kOperatorSemicolon)) {
    value = AddNode(MakeNode(kNull));
  } else if (IsOperator(stream.Next(), kOperatorAssign) && !MentionsName(stream, wide, 0)) {
    value = ParseAny(stream, 2, depth + 1);
  }
  if (value < 0 || !IsReference(value) || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
  // The name counts from its declaration on, as the walker defines it there.
  const int32_t slot = DeclareSlot(wide, kReference);
  if (slot < 0) return -1;
  slotClasses_[slot] = cls;
  touchesObjects_ = true;
  return AddNode(ClassNode(MakeNode(kReferenceStore, 0, slot, value), cls));
}

int32_t CMCompiledFunction::ParseReferenceStore(CMCodeStream &stream, const Name &entry, uint32_t depth,
                                                bool needsEnd) {
  // "name = value;" or "name.member = value;", or a store into an element of a member's array.
  if (AtFieldElement(stream, slotClasses_[entry.slot])) {
    return ParseFieldStore(stream, AddNode(MakeNode(kSlot, 1, entry.slot)), slotClasses_[entry.slot], depth, needsEnd);
  }
  int32_t kind = 1;
  const wchar_t *member = nullptr;
  if (IsOperator(stream.Peek(0), kOperatorMember)) {
    member = ParseMemberName(stream);
    kind = member != nullptr ? MemberKindOf(slotClasses_[entry.slot], member) : -1;
  }
  CMCode *op = stream.Peek(0);
  if (member != nullptr && kind == 0 && op != nullptr && op->GetKind() == CMCode::kindOperator &&
      !IsOperator(op, kOperatorAssign)) {
    // "name.member++;", "name.member += value;": the member read, then stored, wrapping.
    stream.Next();
    const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
    others_[otherCount_] = OtherMember{member, nullptr, 0};
    const auto other = static_cast<int32_t>(otherCount_++);
    touchesObjects_ = true;
    const int32_t load = AddNode(MakeNode(kObjectMember, 0, entry.slot, other));
    int32_t value = -1;
    if (load >= 0) value = SteppedOrCompound(code, load, stream, depth, false);
    if (value < 0 || IsTruth(value) || IsReference(value) || IsText(value) || IsReal(value) ||
        (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
      return -1;
    }
    return AddNode(MakeNode(kObjectMemberStore, 0, entry.slot, other, value));
  }
  if (kind < 0 || !IsOperator(stream.Next(), kOperatorAssign)) return -1;
  const int32_t value = ParseAny(stream, 2, depth + 1);
  if (value < 0 || IsReference(value) != (kind == 1) || IsTruth(value) || IsText(value) ||
      (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  if (member == nullptr) return AddNode(ClassNode(MakeNode(kReferenceStore, 0, entry.slot, value), slotClasses_[entry.slot]));
  others_[otherCount_] = OtherMember{member, nullptr, 0};
  touchesObjects_ = true;
  return AddNode(MakeNode(kObjectMemberStore, static_cast<uint8_t>(kind), entry.slot,
                          static_cast<int32_t>(otherCount_++), value));
}

bool CMCompiledFunction::KeepElement(CMArray *array, uint32_t position, int64_t value, bool real) const {
  // Kept by position: the element may be a bare word that moves as the array grows.
  if (!undoLog_->empty() && undoLog_->back().member == array && undoLog_->back().element &&
      undoLog_->back().position == position) {
    return true;
  }
  if (undoLog_->size() >= kMaxUndo ||
      !undoLog_->Push(MemberUndo{.member = array, .value = value, .position = position, .real = real, .element = true})) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CMCompiledFunction::KeepMember(CMObject *member, int64_t value, bool truth, bool real) const {
  // A member stored again straight after has its first value kept already.
  if (!undoLog_->empty() && undoLog_->back().member == member && !undoLog_->back().element) return true;
  if (undoLog_->size() >= kMaxUndo ||
      !undoLog_->Push(MemberUndo{.member = member, .value = value, .truth = truth, .real = real})) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CMCompiledFunction::StoreReferenceMember(const Node &node, int64_t *frame) const {
  const int64_t value = Evaluate(node.c, frame);
  return StorePointer(failed_ ? nullptr : OtherMemberAt(node, frame, true), value);
}

bool CMCompiledFunction::StorePointer(CMObject *member, int64_t value) const {
  auto *pointer = member != nullptr && member->GetKind() == kKindPointer ? static_cast<CMPointer *>(member) : nullptr;
  int64_t instance = 0;
  // The pointer's own target is the object it leads to (no chain of references, which a
  // store given back would not make again), of no class with a finalizer to call: the call
  // keeps it until its end.
  CMObject *old = pointer != nullptr ? pointer->GetTarget() : nullptr;
  if (pointer == nullptr || !IsPlainClass(pointer->GetDeclaredClass()) ||
      !InstanceOf(reinterpret_cast<CMObject *>(value), pointer->GetDeclaredClass(), instance) ||
      (old != nullptr && (BSLCast<CMScriptInstance>(old) == nullptr || old->GetClassField() == nullptr ||
                          old->GetClassField()->HasFinalizerToCall()))) {
    failed_ = true;
    return false;
  }
  if (referenceLog_->size() >= kMaxUndo) {
    failed_ = true;
    return false;
  }
  // An instance of the declared class, as the walker's "=" stores it; the object it led to
  // kept with the pointer's reference.
  referenceLog_->push_back(ReferenceUndo{pointer, nullptr});
  referenceLog_->back().value = pointer->RetargetKeeping(reinterpret_cast<CMObject *>(instance));
  return true;
}

CMFunctionPrototype *CMCompiledFunction::OverloadOf(const CMFunctionObject *function, uint32_t count) {
  // The walker's call takes the first overload that accepts its arguments: the first of
  // count parameters is the one whatever their values, when every one before it refuses
  // count arguments by their number alone.
  const uint32_t overloads = function != nullptr ? function->GetPrototypeCount() : 0;
  for (uint32_t i = 0; i < overloads; ++i) {
    CMFunctionPrototype *each = function->GetPrototype(i);
    if (each == nullptr) return nullptr;
    const uint32_t k = each->GetParameterCount();
    if (k == count && (each->flags & kProtoVariadic) == 0 && (count > 0 || k == 0)) return each;
    const bool tooFew = k < count && (each->flags & kProtoVariadic) == 0;
    const bool tooMany = k > count && each->GetDefaultValue(count) == nullptr;
    if (!tooFew && !tooMany) return nullptr;
  }
  return nullptr;
}

uint32_t CMCompiledFunction::ArgumentCount(CMParenthesis *group) {
  // Its commas at its own level, and one more.
  CMCodeStream list(group);
  if (list.Peek(0) == nullptr) return 0;
  uint32_t count = 1;
  for (int64_t i = 0; list.Peek(i) != nullptr; ++i) {
    if (IsOperator(list.Peek(i), kComma)) ++count;
  }
  return count;
}

CMFunctionPrototype *CMCompiledFunction::SuperConstructor(uint32_t count) const {
  // The class the walker's super reads: the base of the method's own.
  CMClass *owner = functions_[0].prototype->ownerClass;
  CMClass *base = owner != nullptr ? owner->GetBaseClass() : nullptr;
  CMFunctionObject *constructor = base != nullptr ? base->GetConstructor() : nullptr;
  CMFunctionPrototype *prototype = OverloadOf(constructor, count);
  if (prototype == nullptr || prototype->flags != 0 || prototype->body == nullptr || prototype->callback != nullptr ||
      prototype->codeAddress != -1 || prototype->GetParameterCount() > kMaxArguments) {
    return nullptr;
  }
  for (uint32_t i = 0; i < prototype->GetParameterCount(); ++i) {
    if (IntegerKindOf(prototype->GetParameterClass(i)) < 0) return nullptr;
  }
  return prototype;
}

int32_t CMCompiledFunction::ParseSuperCall(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound);
  CMFunctionPrototype *base = layout_ != nullptr && group != nullptr ? SuperConstructor(ArgumentCount(group)) : nullptr;
  if (base == nullptr) return -1;
  // The overload of that many arguments: the walker's choice whatever their values.
  const uint32_t count = base->GetParameterCount();
  const int32_t firstArgument = ParseArguments(group, count, depth, 0);
  if (firstArgument < 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
  Node call = MakeNode(kSuperCall, 0, -1, firstArgument, static_cast<int32_t>(count));
  call.constant = static_cast<int64_t>(base->GetSerial());
  return AddNode(call);
}

int32_t CMCompiledFunction::ParseArguments(CMParenthesis *group, uint32_t count, uint32_t depth, uint32_t objects) {
  CMCodeStream list(group);
  int32_t arguments[kMaxArguments];
  for (uint32_t i = 0; i < count; ++i) {
    const bool object = (objects >> i & 1) != 0;
    if ((objects >> (kRealParameterBit + i) & 1) != 0) {
      // A double parameter takes a double sure to be one: a whole number would give it the
      // 32-bit form.
      arguments[i] = RealsAllowed() ? ParseRealSum(list, depth + 1) : ParseRealLiteral(list);
      if (arguments[i] < 0 || !IsSureReal(arguments[i]) || !TakeArgumentSeparator(list, i, count)) return -1;
      continue;
    }
    arguments[i] = ParseAny(list, 1, depth + 1);
    // A String parameter takes a text, which the call holds while it runs.
    const bool text = (objects >> (kTextParameterBit + i) & 1) != 0;
    // A null literal binds a String parameter to no text, as the walker's binding does.
    const bool noText = text && arguments[i] >= 0 && nodes_[arguments[i]].op == kNull;
    if (arguments[i] < 0 || IsTruth(arguments[i]) || (IsText(arguments[i]) != text && !noText) ||
        (!text && IsReference(arguments[i]) != object)) {
      return -1;
    }
    if (!TakeArgumentSeparator(list, i, count)) return -1;
  }
  if (count == 0 && list.Peek(0) != nullptr) return -1;
  // Listed after everything they are made of, in order.
  return ListArguments(arguments, count);
}

bool CMCompiledFunction::TakeArgumentSeparator(CMCodeStream &list, uint32_t i, uint32_t count) {
  CMCode *next = list.Peek(0);
  if (i + 1 < count ? !IsOperator(next, kComma) : next != nullptr) return false;
  if (i + 1 < count) list.Next();
  return true;
}

int32_t CMCompiledFunction::ListArguments(const int32_t *arguments, uint32_t count) {
  const auto firstArgument = static_cast<int32_t>(nodeCount_);
  for (uint32_t i = 0; i < count; ++i) {
    if (AddNode(MakeNode(kArgument, 0, arguments[i])) < 0) return -1;
  }
  return firstArgument;
}

bool CMCompiledFunction::RunSuperCall(const Node &node, int64_t *frame) const {
  int64_t arguments[kMaxArguments];
  for (int32_t i = 0; i < node.c; ++i) arguments[i] = Operand(nodes_[node.b + i].a, frame);
  // The constructor declared again since it was read, or a chain too long: the walker's.
  CMFunctionPrototype *prototype =
      failed_ || superDepth_ >= kMaxSuperDepth ? nullptr : SuperConstructor(static_cast<uint32_t>(node.c));
  CMCompiledFunction *base = prototype != nullptr && prototype->GetSerial() == static_cast<uint64_t>(node.constant)
                                 ? ctx_->GetCompiledCache().Find(ctx_, prototype, layout_, false)
                                 : nullptr;
  if (base == nullptr || base == this) {
    failed_ = true;
    return false;
  }
  for (int32_t i = 0; i < node.c; ++i) arguments[i] = CMInteger::Narrow(arguments[i], base->parameterKinds_[i]);
  base->self_ = self_;
  base->ForgetMemberArrays();
  base->undoLog_ = undoLog_;
  base->referenceLog_ = referenceLog_;
  base->superDepth_ = superDepth_ + 1;
  base->failed_ = false;
  base->depth_ = 0;
  int64_t dropped = 0;
  const Flow flow = base->Call(0, arguments, dropped);
  base->self_ = nullptr;
  TakeTextChanges(base);
  if (flow != Flow::kReturned && flow != Flow::kReturnedNothing) {
    failed_ = true;
    return false;
  }
  return true;
}

int32_t CMCompiledFunction::ParseReturnNew(CMCodeStream &stream, uint32_t depth) {
  const int32_t made = ParseNew(stream, depth);
  if (made < 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) return -1;
  nodes_[made].op = kReturnNew;
  return made;
}

int32_t CMCompiledFunction::ParseNew(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  // The class as the walker's type name finds it: by the machine's registry, with no type
  // arguments after it.
  CMCode *name = stream.Next();
  CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound);
  if (madeCount_ >= kMaxMade || name == nullptr || name->GetKind() != CMCode::kindSymbol || group == nullptr) {
    return -1;
  }
  const auto *symbol = static_cast<const CMCodeSymbol *>(name);
  // A name of the frame or of this's members is no class.
  CMClass *cls = symbol->IsPlainWord() && symbol->GetWideName() != nullptr && NameOf(symbol->GetWideName()) == nullptr &&
                         MemberOf(symbol->GetWideName()) < 0
                     ? ClassOfNewHere(symbol)
                     : nullptr;
  CMFunctionObject *constructor = cls != nullptr && IsPlainClass(cls) && !cls->HasFinalizerToCall()
                                      ? cls->GetConstructor()
                                      : nullptr;
  // A class without a constructor: "new C()" makes the instance its layout starts, nothing run.
  if (cls != nullptr && IsPlainClass(cls) && !cls->HasFinalizerToCall() && constructor == nullptr &&
      ArgumentCount(group) == 0) {
    CMInstanceLayout *layout = cls->TakeInstanceLayout(ctx_);
    if (layout == nullptr) return -1;
    cls->AddRef();
    Made &made = made_[madeCount_];
    made.cls = cls;
    made.symbol = symbol;
    made.closure = functions_[current_].prototype != nullptr ? functions_[current_].prototype->GetClosure() : nullptr;
    made.constructorSerial = 0;
    made.layout = layout;
    made.constructor.reset();
    return AddNode(MakeNode(kNew, 0, static_cast<int32_t>(madeCount_++), 0, 0));
  }
  CMFunctionPrototype *prototype = OverloadOf(constructor, ArgumentCount(group));
  if (prototype == nullptr || prototype->GetParameterCount() > kMaxArguments) return -1;
  const uint32_t count = prototype->GetParameterCount();
  // Integers, doubles, texts, and objects of script classes (handed as references).
  uint32_t objects = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CMClass *parameter = prototype->GetParameterClass(i);
    if (IsPlainClass(parameter)) {
      objects |= uint32_t{1} << i;
    } else if (IsRealClass(parameter)) {
      objects |= uint32_t{1} << (kRealParameterBit + i);
    } else if (AllowsOwnText() && IsTextClass(parameter)) {
      objects |= uint32_t{1} << (kTextParameterBit + i);
    } else if (IntegerKindOf(parameter) < 0) {
      return -1;
    }
  }
  // Its arguments, all of them: the walker's choice is that one overload.
  const int32_t firstArgument = ParseArguments(group, count, depth, objects);
  if (firstArgument < 0) return -1;
  CMInstanceLayout *layout = cls->TakeInstanceLayout(ctx_);
  if (layout == nullptr) return -1;
  std::unique_ptr<CMCompiledFunction> compiled = CompileMethod(ctx_, prototype, layout);
  if (compiled == nullptr || compiled->objectParameters_ != objects) {
    layout->Release();
    return -1;
  }
  cls->AddRef();
  Made &made = made_[madeCount_];
  made.cls = cls;
  made.symbol = symbol;
  made.closure = functions_[current_].prototype != nullptr ? functions_[current_].prototype->GetClosure() : nullptr;
  made.constructorSerial = prototype->GetSerial();
  made.layout = layout;
  made.constructor = std::move(compiled);
  return AddNode(MakeNode(kNew, 0, static_cast<int32_t>(madeCount_++), firstArgument, static_cast<int32_t>(count)));
}

CMClass *CMCompiledFunction::ClassOfNewHere(const CMCodeSymbol *symbol) {
  const Function &function = functions_[current_];
  if (function.prototype != nullptr || !rounds_) {
    return ClassOfNew(symbol, function.prototype != nullptr ? function.prototype->ownerClass : nullptr,
                      function.prototype != nullptr ? function.prototype->GetClosure() : nullptr);
  }
  // A loop's: the machine's class by the name, else what the walker's lookup finds at the
  // loop, as its type name reads it.
  if (CMClass *cls = ctx_->FindClassOfSymbol(symbol, false)) return cls;
  CMObject *found = Find(symbol->GetWideName());
  CMClass *cls = found != nullptr && found->GetKind() == kKindClass && (found->GetDeclarationFlags() & kDeclAccessMask) == 0
                     ? static_cast<CMClass *>(found)
                     : nullptr;
  // The record of names read holds it.
  ctx_->ReleaseObject(found);
  return cls;
}

CMClass *CMCompiledFunction::ClassOfNew(const CMCodeSymbol *symbol, CMClass *thisClass, CMObject *closure) const {
  // As the walker's type name reads it: a class of the machine's by the name, else what the
  // body's lookup finds past its frame and this's members: this's class's methods, then what
  // the closure reaches.
  if (CMClass *cls = ctx_->FindClassOfSymbol(symbol, false)) return cls;
  const wchar_t *name = symbol->GetWideName();
  if (CMFunctionObject *method = thisClass != nullptr ? thisClass->FindMethodFunction(name) : nullptr) {
    ctx_->ReleaseObject(method);
    return nullptr;
  }
  CMObject *found = closure != nullptr ? closure->GetMember(ctx_, name) : nullptr;
  CMClass *cls = found != nullptr && found->GetKind() == kKindClass &&
                         (found->GetDeclarationFlags() & kDeclAccessMask) == 0
                     ? static_cast<CMClass *>(found)
                     : nullptr;
  // What the closure reaches holds it.
  ctx_->ReleaseObject(found);
  return cls;
}

CMObject *CMCompiledFunction::RunReturnNew(const Node &node, int64_t *frame) const {
  const Made &made = made_[node.a];
  int64_t arguments[kMaxArguments];
  uint32_t texts = 0;  // the arguments that are Strings of this call's own, let go of after it
  for (int32_t i = 0; i < node.c; ++i) {
    arguments[i] = Operand(nodes_[node.b + i].a, frame);
    if (IsText(nodes_[node.b + i].a)) texts |= uint32_t{1} << i;
  }
  CMObject *instance = RunConstructor(made, node, arguments, texts);
  for (; texts != 0; texts &= texts - 1) ctx_->ReleaseObject(reinterpret_cast<CMObject *>(arguments[__builtin_ctz(texts)]));
  return instance;
}

CMObject *CMCompiledFunction::RunConstructor(const Made &made, const Node &node, int64_t *arguments,
                                             uint32_t texts) const {
  const CMFunctionPrototype *overload = OverloadOf(made.cls->GetConstructor(), static_cast<uint32_t>(node.c));
  // The class the name finds now and its constructor, as compiled; past the script heap's
  // total the walker raises.
  // A loop's class found by its lookup stays while the names it read find the same (the
  // machine's classes come first).
  CMClass *now = made.closure != nullptr || !rounds_
                     ? ClassOfNew(made.symbol, self_ != nullptr ? self_->GetClass() : nullptr, made.closure)
                     : ctx_->FindClassOfSymbol(made.symbol, false);
  if (now == nullptr && made.closure == nullptr && rounds_) now = made.cls;
  // Made without a constructor while its class still has none.
  const bool bare = made.constructor == nullptr;
  if (failed_ || now != made.cls ||
      (bare ? made.cls->GetConstructor() != nullptr
            : overload == nullptr || overload->GetSerial() != made.constructorSerial) ||
      made.cls->HasFinalizerToCall() || !SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth)) {
    failed_ = true;
    return nullptr;
  }
  CMObject *instance = made.cls->NewBareInstance(ctx_);
  if (bare) {
    if (instance == nullptr) failed_ = true;
    return instance;
  }
  auto *self = BSLCast<CMScriptInstance>(instance);
  CMCompiledFunction *body = made.constructor.get();
  Flow flow = Flow::kFailed;
  bool bound = self != nullptr && self->IsCompact() && self->GetLayout() == made.layout;
  CMFunctionPrototype *prototype = body->functions_[0].prototype;
  for (int32_t i = 0; bound && i < node.c; ++i) {
    // An object as the parameter's binding takes it: an instance of its class, or null.
    if ((body->objectParameters_ >> i & 1) != 0) {
      bound = InstanceOf(reinterpret_cast<CMObject *>(arguments[i]), prototype->GetParameterClass(i), arguments[i]);
    } else if ((texts >> i & 1) != 0) {
      // A null text is the walker's to bind (or refuse).
      bound = arguments[i] != 0;
    } else {
      arguments[i] = CMInteger::Narrow(arguments[i], body->parameterKinds_[i]);
    }
  }
  if (bound) {
    // Nothing else sees the instance yet: its stores need no undoing.
    body->StartOn(self);
    int64_t dropped = 0;
    ctx_->CountCompiledCall();
    flow = body->Call(0, arguments, dropped);
    body->FinishChanges(false);
    body->self_ = nullptr;
  }
  if (flow != Flow::kReturned && flow != Flow::kReturnedNothing) {
    ctx_->ReleaseObject(instance);
    failed_ = true;
    return nullptr;
  }
  return instance;
}

CMObject *CMCompiledFunction::Find(const wchar_t *name) {
  ctx_->SetBoundObject(nullptr);
  CMObject *value = ctx_->FindSymbol(name);
  ctx_->SetBoundObject(nullptr);
  if (ctx_->GetPendingException() != nullptr) {
    // The walker raises this when it gets here.
    ctx_->ReleaseObject(value);
    ctx_->ClearPendingException();
    value = nullptr;
  }
  NoteSeen(name, value);
  return value;
}

void CMCompiledFunction::NoteSeen(const wchar_t *name, CMObject *value) {
  // A kept body notes what it read by name, held (so that its address means that value).
  if (!recording_) return;
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  CMObject::AddRef(value);
  CMObject::AddRef(target);
  seen_->push_back(Seen{name, value, target, IsLongValue(value) ? LongOf(value) : 0});
}

CMObject *CMCompiledFunction::FindInClosure(const wchar_t *name) {
  // After its own frame, a function's lookup reads its closure: a plain namespace's own table
  // is all the walker reads there first. Anything else is the walker's to find.
  CMObject *closure = CalleeClosure();
  if (closure == nullptr || closure->GetKind() != kKindNamespace) return nullptr;
  auto *space = static_cast<CMNamespace *>(closure);
  uint32_t position = 0;
  if (space->GetScopeObject() != nullptr || space->GetClassField() != nullptr || !space->Search(name, position)) {
    return nullptr;
  }
  const CMScriptOwner::Entry *entry = space->GetEntry(position);
  if (entry == nullptr || entry->value == nullptr || (entry->value->GetDeclarationFlags() & kDeclAccessMask) != 0) {
    return nullptr;
  }
  CMObject::AddRef(entry->value);
  return entry->value;
}

int32_t CMCompiledFunction::ParseCall(const wchar_t *name, CMCodeStream &list, uint32_t depth) {
  // A name of the frame, or one the first function's parameters hide from the walker's
  // lookup made here, is not the function the walker would find.
  if (SlotOf(name) >= 0 || layout_ != nullptr) return -1;
  const uint32_t readsBefore = outsideReads_;
  CMFunctionPrototype *entry = functions_[0].prototype;
  for (uint32_t i = 0; entry != nullptr && i < entry->GetParameterCount(); ++i) {
    if (std::wcscmp(entry->GetParameterWideName(i), name) == 0) return -1;
  }
  // A loop's own calls find their functions as the walker does at the loop; its callees'
  // through their closure.
  CMObject *value = fromLoop_ || (rounds_ && current_ != 0) ? FindInClosure(name) : Find(name);
  if (value == nullptr) return -1;
  CMObject *target = value->Dereference();
  auto *function =
      target != nullptr && target->GetKind() == kKindFunction ? BSLCast<CMFunctionObject>(target) : nullptr;
  CMFunctionPrototype *prototype =
      function != nullptr && function->GetPrototypeCount() == 1 ? function->GetPrototype(0) : nullptr;
  const int32_t callee = prototype != nullptr ? FunctionOf(prototype, function) : -1;
  ctx_->ReleaseObject(value);
  if (callee < 0) return -1;
  NoteCall(callee, readsBefore);
  const uint32_t count = prototype->GetParameterCount();
  int32_t arguments[kMaxArguments];
  for (uint32_t i = 0; i < count; ++i) {
    CMClass *parameter = prototype->GetParameterClass(i);
    if (IntegerKindOf(parameter) >= 0) {
      arguments[i] = ParseExpression(list, 1, depth + 1);
    } else if (IsRealClass(parameter)) {
      // A double sure to be one when the call is made: a whole number would give the
      // parameter its 32-bit form.
      arguments[i] = RealsAllowed() ? ParseRealSum(list, depth + 1) : -1;
      if (arguments[i] >= 0 && !IsSureReal(arguments[i])) arguments[i] = -1;
    } else if (functions_[callee].kinds[i] == kReference || (rounds_ && IsPlainClass(parameter))) {
      arguments[i] = ParseAny(list, 1, depth + 1);
      if (arguments[i] >= 0 && !IsReference(arguments[i])) arguments[i] = -1;
    } else if (AllowsText() && IsTextClass(parameter)) {
      arguments[i] = ParseAny(list, 1, depth + 1);
      // A null literal binds it to no text, as the walker's binding does.
      if (arguments[i] >= 0 && !IsText(arguments[i]) && nodes_[arguments[i]].op != kNull) arguments[i] = -1;
    } else if (AllowsText() && IsTextArrayClass(parameter)) {
      arguments[i] = ParseTextArrayArgument(list, parameter);
    } else {
      // An array parameter takes a handed array of the same element class, by its name (in a
      // loop's own statements, one from outside is bound on first sight).
      CMCode *name = list.Next();
      const wchar_t *wide = name != nullptr && name->GetKind() == CMCode::kindSymbol
                                ? static_cast<CMCodeSymbol *>(name)->GetWideName()
                                : nullptr;
      const Name *entry = wide == nullptr ? nullptr : rounds_ && current_ == 0 ? LookUp(wide) : NameOf(wide);
      const bool handed = entry != nullptr &&
                          (((entry->kind == kSharedIntegers || entry->kind == kSharedBooleans) &&
                            entry->elementClass == ElementClassOf(parameter)) ||
                           (entry->kind == kSharedReals && IsRealArrayClass(parameter)) ||
                           (entry->kind == kSharedObjects && entry->elementClass != nullptr &&
                            entry->elementClass == ObjectElementClassOf(parameter)));
      arguments[i] = handed ? AddNode(MakeNode(kSlot, 0, entry->slot)) : -1;
    }
    if (arguments[i] < 0 || IsTruth(arguments[i])) return -1;
    if (!TakeArgumentSeparator(list, i, count)) return -1;
  }
  if (count == 0 && list.Peek(0) != nullptr) return -1;
  // The arguments' nodes are listed after the call's own, in order.
  const int32_t firstArgument = ListArguments(arguments, count);
  if (firstArgument < 0) return -1;
  callSiteDepth_ = std::max(callSiteDepth_, depth);
  const Node call = MakeNode(kCall, functions_[callee].textResult ? 1 : 0, callee, firstArgument,
                             static_cast<int32_t>(count));
  return AddNode(call);
}


int32_t CMCompiledFunction::SteppedOrCompound(uint32_t code, int32_t load, CMCodeStream &stream, uint32_t depth,
                                              bool truths) {
  if (code == kIncrement || code == kDecrement) {
    if (truths) return -1;
    Node one = MakeNode(kConstant, 0);
    one.constant = 1;
    const int32_t step = AddNode(one);
    return step < 0 ? -1 : Combine(code == kIncrement ? 0 : 1, load, step);
  }
  const int32_t plain = CompoundOperatorCode(code);
  // An Integer's "/=" is its class's own.
  if (plain < 0 || plain == 3 || truths) return -1;
  const int32_t right = ParseExpression(stream, 2, depth + 1);
  return right < 0 || IsTruth(right) ? -1 : Combine(static_cast<uint32_t>(plain), load, right);
}

int32_t CMCompiledFunction::TextNullTest(uint32_t code, int32_t left, int32_t right) {
  // "s == null" and "s != null" of a String parameter: whether the call was handed a text.
  const bool leftNull = nodes_[left].op == kNull;
  const int32_t text = leftNull ? right : nodes_[right].op == kNull ? left : -1;
  if (text < 0 || nodes_[text].op != kText || nodes_[text].how != kTextRead) return -2;
  const CMFunctionPrototype *prototype = functions_[current_].prototype;
  CMComparison comparison{};
  if (prototype == nullptr || static_cast<uint32_t>(nodes_[text].a) >= prototype->GetParameterCount() ||
      !CMComparisonOfCode(code, comparison) ||
      (comparison != CMComparison::kEqual && comparison != CMComparison::kNotEqual)) {
    return -1;
  }
  return AddNode(MakeNode(kIsNull, comparison == CMComparison::kNotEqual ? 3 : 2, text));
}

bool CMCompiledFunction::IsNullReference(CMObject *argument) {
  // A variable or pointer leading nowhere: the parameter holds no text.
  return argument != nullptr && argument->GetKind() == kKindPointer && argument->Dereference() == nullptr;
}

int32_t CMCompiledFunction::Combine(uint32_t code, int32_t left, int32_t right) {
  if (const int32_t test = TextNullTest(code, left, right); test != -2) return test;
  if (IsText(left) || IsText(right)) return CombineText(code, left, right);
  if (IsReference(left) || IsReference(right)) {
    // An object is only compared with null.
    CMComparison comparison{};
    const bool leftNull = nodes_[left].op == kNull;
    if (!IsReference(left) || !IsReference(right) || (!leftNull && nodes_[right].op != kNull) ||
        !CMComparisonOfCode(code, comparison) ||
        (comparison != CMComparison::kEqual && comparison != CMComparison::kNotEqual)) {
      return -1;
    }
    return AddNode(MakeNode(kIsNull, comparison == CMComparison::kNotEqual ? 1 : 0, leftNull ? right : left));
  }
  if (code == kLogicalAnd || code == kLogicalOr) {
    if (!IsTruth(left) || !IsTruth(right)) return -1;
    const Node logical = MakeNode(code == kLogicalAnd ? kAnd : kOr, 0, left, right);
    return AddNode(logical);
  }
  if (IsTruth(left) || IsTruth(right)) return -1;  // a Boolean is a class of its own
  CMArithmetic arithmetic{};
  CMComparison comparison{};
  if (CMArithmeticOfCode(code, arithmetic)) {
    const bool divides = arithmetic == CMArithmetic::kDivide || arithmetic == CMArithmetic::kModulo;
    // A long's (or a narrower one's, read sign-extended) sum with a constant: an operand.
    if ((arithmetic == CMArithmetic::kAdd || arithmetic == CMArithmetic::kSubtract) && nodes_[left].op == kSlot &&
        (nodes_[left].how == 0 || nodes_[left].how == 3) && nodes_[right].op == kConstant && nodes_[right].how == 0) {
      Node sum = MakeNode(kSlotPlusConstant, 0, nodes_[left].a);
      const auto addend = static_cast<uint64_t>(nodes_[right].constant);
      sum.constant = static_cast<int64_t>(arithmetic == CMArithmetic::kAdd ? addend : uint64_t{0} - addend);
      return AddNode(sum);
    }
    if (const int32_t leaf = LeafOf(static_cast<uint32_t>(arithmetic), left, right); leaf >= 0) return leaf;
    const Node node = MakeNode(divides ? kDivide : kArithmetic, static_cast<uint8_t>(arithmetic), left, right);
    return AddNode(node);
  }
  if (CMComparisonOfCode(code, comparison)) {
    if (const int32_t leaf = LeafOf(11 + static_cast<uint32_t>(comparison), left, right); leaf >= 0) return leaf;
    const Node node = MakeNode(kCompare, static_cast<uint8_t>(comparison), left, right);
    return AddNode(node);
  }
  return -1;
}

int32_t CMCompiledFunction::LeafSideOf(int32_t index) const {
  const Node &node = nodes_[index];
  if (node.op == kSlot && (node.how == 0 || node.how == 3)) return kLeafSlot;
  if (node.op == kConstant && node.how == 0) return kLeafConstant;
  if (node.op == kBoundRead && node.how == 0) return kLeafBound;
  return -1;
}

int32_t CMCompiledFunction::LeafOf(uint32_t op, int32_t left, int32_t right) {
  const int32_t leftSide = LeafSideOf(left);
  const int32_t rightSide = LeafSideOf(right);
  // One constant at most: two are rare, and the node keeps one.
  if (leftSide < 0 || rightSide < 0 || (leftSide == kLeafConstant && rightSide == kLeafConstant)) return -1;
  Node leaf = MakeNode(kLeaf, op >= 11 ? 1 : 0, nodes_[left].a, nodes_[right].a);
  leaf.handler = static_cast<uint8_t>(
      1 + LeafHandlerIndex(op, static_cast<uint32_t>(leftSide), static_cast<uint32_t>(rightSide)));
  leaf.constant = leftSide == kLeafConstant ? nodes_[left].constant : nodes_[right].constant;
  return AddNode(leaf);
}

// Operator kOp over two whole numbers: comparisons 11 and up, arithmetic below.
template <uint32_t kOp>
inline int64_t CMCompiledFunction::ApplyBinary(int64_t left, int64_t right) const {
  if constexpr (kOp >= 11) {
    return Compare(static_cast<CMComparison>(kOp - 11), left, right) ? 1 : 0;
  } else {
    if constexpr (kOp == static_cast<uint32_t>(CMArithmetic::kDivide) ||
                  kOp == static_cast<uint32_t>(CMArithmetic::kModulo)) {
      if (right == 0) {
        // The class raises: the walker makes the whole call again and does.
        failed_ = true;
        return 0;
      }
    }
    return ApplyInteger(static_cast<CMArithmetic>(kOp), left, right);
  }
}

template <uint32_t kIndex>
int64_t CMCompiledFunction::RunLeaf(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  constexpr uint32_t kOp = kIndex / 9;
  const auto side = [&](uint32_t sort, int32_t slot) -> int64_t {
    if (sort == kLeafSlot) return frame[slot];
    if (sort == kLeafConstant) return node.constant;
    return BoundWord(frame[slot]);
  };
  const int64_t left = side(kIndex / 3 % 3, node.a);
  const int64_t right = side(kIndex % 3, node.b);
  return self.ApplyBinary<kOp>(left, right);
}

int64_t CMCompiledFunction::RunMemberNumber(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  // The common case: the member's array in the cache's first place, a word within its
  // bounds; anything else MemberIntegerAt's.
  const int64_t at = self.Operand(node.b, frame);
  const MemberArrayCache &cache = self.memberArrays_;
  if (cache.self == self.self_ && cache.member[0] == node.a && !self.failed_ &&
      static_cast<uint64_t>(at) < cache.length[0]) {
    const CMArray::IntegerWord word = cache.array[0]->IntegerWordAt(static_cast<uint32_t>(at));
    if (word.word != nullptr) return LoadValueWord(*word.word);
  }
  return self.MemberIntegerValue(node, at);
}

int64_t CMCompiledFunction::RunSharedInteger(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  // An element made already within the bounds, a plain Integer; anything else the full read's.
  const int64_t at = self.Operand(node.b, frame);
  const SharedArray &shared = self.shared_[frame[node.a]];
  if (!self.failed_ && static_cast<uint64_t>(at) <= shared.length) {
    const CMArray::IntegerWord word = shared.array->IntegerWordAt(static_cast<uint32_t>(at));
    if (word.word != nullptr) return LoadValueWord(*word.word);
  }
  return self.SharedElementValue(node, at, frame);
}

int64_t CMCompiledFunction::RunSharedReal(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  // An element made already within the bounds, a double Number in its double form; anything
  // else the full read's.
  const int64_t at = self.Operand(node.b, frame);
  const SharedArray &shared = self.shared_[frame[node.a]];
  if (!self.failed_ && static_cast<uint64_t>(at) <= shared.length) {
    if (const double *real = shared.array->RealWordAt(static_cast<uint32_t>(at)); real != nullptr) {
      return std::bit_cast<int64_t>(LoadValueWord(*real));
    }
  }
  return self.SharedElementValue(node, at, frame);
}

template <uint32_t kOperator>
int64_t CMCompiledFunction::RunRealArithmetic(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  static_assert(kOperator < kRealArithmeticHandlers);
  const double left = std::bit_cast<double>(self.Operand(node.a, frame));
  const double right = std::bit_cast<double>(self.Operand(node.b, frame));
  return std::bit_cast<int64_t>(ApplyDouble(static_cast<CMArithmetic>(kOperator), left, right));
}

int64_t CMCompiledFunction::RunArrayLength(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  return self.shared_[frame[node.a]].array->GetElementCount();
}

template <uint32_t kOp>
int64_t CMCompiledFunction::RunBinary(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  // The left side first, as the walker reads them.
  const int64_t left = self.Operand(node.a, frame);
  const int64_t right = self.Operand(node.b, frame);
  return self.ApplyBinary<kOp>(left, right);
}

int64_t CMCompiledFunction::RunAnd(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  return self.Operand(node.a, frame) != 0 && self.Operand(node.b, frame) != 0 ? 1 : 0;
}

int64_t CMCompiledFunction::RunOr(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  return self.Operand(node.a, frame) != 0 || self.Operand(node.b, frame) != 0 ? 1 : 0;
}

int64_t CMCompiledFunction::RunNot(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  return self.Operand(node.a, frame) == 0 ? 1 : 0;
}

int64_t CMCompiledFunction::RunNarrow(const CMCompiledFunction &self, const Node &node, int64_t *frame) {
  return CMInteger::Narrow(self.Operand(node.a, frame), node.how);
}

const std::array<CMCompiledFunction::NodeHandler, CMCompiledFunction::kNodeHandlerCount>
    CMCompiledFunction::kNodeHandlers =
        NodeHandlersOf(std::make_index_sequence<kLeafHandlers>(), std::make_index_sequence<kLeafOperators>());

int32_t CMCompiledFunction::ParseExpression(CMCodeStream &stream, int32_t level, uint32_t depth) {
  const int32_t value = ParseAny(stream, level, depth);
  return value >= 0 && (IsReference(value) || IsText(value)) ? -1 : value;
}

int32_t CMCompiledFunction::ParseAny(CMCodeStream &stream, int32_t level, uint32_t depth) {
  if (depth >= kMaxParseDepth) return -1;
  // A comparison of doubles, else the common operand.
  int32_t value = RealsAllowed() ? ParseRealComparison(stream, level, depth) : -2;
  if (value == -2) value = ParseOperand(stream, depth);
  if (value < 0) return -1;
  for (;;) {
    CMCode *next = stream.Peek(0);
    if (next == nullptr || IsOperator(next, kOperatorSemicolon) || IsOperator(next, kComma)) return value;
    if (next->GetKind() != CMCode::kindOperator) return -1;
    const uint32_t code = static_cast<CMCodeOperator *>(next)->GetCode();
    // "? :" binds looser than every binary operator but the assignments.
    if (code == kOperatorQuestion) {
      if (level >= kSelectLevel) return value;
      value = ParseSelect(stream, value, depth);
      if (value < 0) return -1;
      continue;
    }
    const int32_t binding = CompiledBinaryLevel(code);
    if (binding == 0) return -1;
    if (binding <= level) return value;
    stream.Next();
    const int32_t right = ParseAny(stream, binding, depth + 1);
    if (right < 0) return -1;
    value = Combine(code, value, right);
    if (value < 0) return -1;
  }
}

bool CMCompiledFunction::IsLengthCall(CMCodeStream &stream) {
  CMCode *name = stream.Peek(1);
  CMCode *group = stream.Peek(2);
  return IsOperator(stream.Peek(0), kOperatorMember) && name != nullptr && name->GetKind() == CMCode::kindSymbol &&
         static_cast<CMCodeSymbol *>(name)->GetWideName() != nullptr &&
         std::wcscmp(static_cast<CMCodeSymbol *>(name)->GetWideName(), L"length") == 0 && group != nullptr &&
         group->GetKind() == CMCode::kindParenthesis &&
         static_cast<CMParenthesis *>(group)->GetBracketKind() == CMParenthesis::kRound &&
         static_cast<CMParenthesis *>(group)->GetChildCount() == 0;
}

int32_t CMCompiledFunction::ParseSelect(CMCodeStream &stream, int32_t condition, uint32_t depth) {
  stream.Next();
  // As the walker reads it: the first value ends at its ":" (a "? :" of its own inside), the
  // second at the next "?", which takes the whole as its condition.
  const int32_t taken = IsTruth(condition) ? ParseAny(stream, kSelectLevel - 2, depth + 1) : -1;
  if (taken < 0 || !IsOperator(stream.Next(), kOperatorColon)) return -1;
  const int32_t other = ParseAny(stream, kSelectLevel, depth + 1);
  if (other < 0 || IsReference(taken) || IsReference(other) || IsReal(taken) || IsReal(other) ||
      IsTruth(taken) != IsTruth(other) || IsText(taken) != IsText(other)) {
    return -1;
  }
  const uint8_t how = IsTruth(taken) ? 1 : IsText(taken) ? 2 : 0;
  return AddNode(MakeNode(kSelect, how, condition, taken, other));
}

int64_t CMCompiledFunction::Evaluate(int32_t index, int64_t *frame) const {
  const Node &node = nodes_[index];
  switch (node.op) {
    case kSlot: return frame[node.a];
    case kConstant: return node.constant;
    case kTruth: return node.constant;  // "true" stored into a boolean[]'s element
    // Each side read in a statement of its own: as arguments of one call their order is the
    // compiler's, and a side may call a function that stores what the other reads.
    case kArithmetic: {
      const int64_t left = Operand(node.a, frame);
      return ApplyInteger(static_cast<CMArithmetic>(node.how), left, Operand(node.b, frame));
    }
    case kCompare: {
      const int64_t left = Operand(node.a, frame);
      return Compare(static_cast<CMComparison>(node.how), left, Operand(node.b, frame)) ? 1 : 0;
    }
    // The nodes of loops over numbers and their arrays, kept here too: each saves the call of
    // EvaluateNode and its second switch.
    case kRealArithmetic: {
      const double left = std::bit_cast<double>(Operand(node.a, frame));
      return std::bit_cast<int64_t>(
          ApplyDouble(static_cast<CMArithmetic>(node.how), left, std::bit_cast<double>(Operand(node.b, frame))));
    }
    case kBoundRead:
      // A whole-number variable from outside, read where it lives.
      if (node.how != 4 && node.how != 5 && node.how != kBoundTruthRead) return BoundWord(frame[node.a]);
      return EvaluateNode(index, frame);
    case kMixedRead:
      if (node.how == 2) wholeResult_ = frame[node.a + 1] != 0;
      if (node.how != 0) return frame[node.a];
      return EvaluateNode(index, frame);
    case kMixedArithmetic: return EvaluateMixed(node, frame);
    case kSlotPlusConstant: return Operand(index, frame);
    case kLeaf: return RunHandler(node, frame);
    // Texts and maps: EvaluateText's own choice follows, so EvaluateNode's is saved.
    case kText: return EvaluateText(node, frame);
    case kRealCompare: {
      const double left = std::bit_cast<double>(Operand(node.a, frame));
      return Compare<double>(static_cast<CMComparison>(node.how), left, std::bit_cast<double>(Operand(node.b, frame)))
                 ? 1
                 : 0;
    }
    case kAnd: return Evaluate(node.a, frame) != 0 && Evaluate(node.b, frame) != 0 ? 1 : 0;
    case kDivide: {
      const int64_t a = Operand(node.a, frame);
      const int64_t b = Operand(node.b, frame);
      if (b == 0) {
        // The class raises: the walker makes the whole call again and does.
        failed_ = true;
        return 0;
      }
      return ApplyInteger(static_cast<CMArithmetic>(node.how), a, b);
    }
    case kMember:
      // A method's whole-number member (a heap's size, a counter), read where it lives.
      if (node.how == 0) {
        const CMInteger *member = MemberAt(node.a, false);
        return member != nullptr ? member->GetValue() : 0;
      }
      return EvaluateNode(index, frame);
    case kMemberNumber: {
      if (node.how == 2) return MemberRealValue(node, Operand(node.b, frame));
      if (node.how == 1) {
        CMObject *element = MemberNumberAt(node, frame);
        return element != nullptr && static_cast<CMNumber *>(element)->GetIntegerValue() != 0 ? 1 : 0;
      }
      // The common case here: the member's array in the cache's first place, a word within
      // its bounds; anything else MemberIntegerAt's.
      const int64_t at = Operand(node.b, frame);
      const MemberArrayCache &cache = memberArrays_;
      if (cache.self == self_ && cache.member[0] == node.a && !failed_ && static_cast<uint64_t>(at) < cache.length[0]) {
        const CMArray::IntegerWord word = cache.array[0]->IntegerWordAt(static_cast<uint32_t>(at));
        if (word.word != nullptr) return LoadValueWord(*word.word);
      }
      return MemberIntegerValue(node, at);
    }
    case kElement:
      if (node.how == kSharedIntegers || node.how == kSharedReals || node.how == kSharedBooleans) {
        // An element made already within the bounds: a plain Integer, a double Number in its
        // double form, or a Boolean in its integer form; anything else the full read's.
        const int64_t at = Operand(node.b, frame);
        const SharedArray &shared = shared_[frame[node.a]];
        if (!failed_ && static_cast<uint64_t>(at) <= shared.length) {
          if (node.how == kSharedIntegers) {
            const CMArray::IntegerWord word = shared.array->IntegerWordAt(static_cast<uint32_t>(at));
            if (word.word != nullptr) return LoadValueWord(*word.word);
          } else if (node.how == kSharedBooleans) {
            const CMObject *truth = shared.array->ElementAt(static_cast<uint32_t>(at));
            if (truth != nullptr && truth->GetKind() == kKindBoolean &&
                static_cast<const CMNumber *>(truth)->IsIntegerForm()) {
              return static_cast<const CMNumber *>(truth)->GetIntegerValue() != 0 ? 1 : 0;
            }
          } else if (const double *real = shared.array->RealWordAt(static_cast<uint32_t>(at)); real != nullptr) {
            return std::bit_cast<int64_t>(LoadValueWord(*real));
          }
        }
        return SharedElementValue(node, at, frame);
      }
      return EvaluateNode(index, frame);
    default: return EvaluateNode(index, frame);
  }
}

int64_t CMCompiledFunction::SharedElementValue(const Node &node, int64_t at, int64_t *frame) const {
  if (failed_) return 0;
  if (node.how == kSharedIntegers) {
    const CMArray::IntegerWord word = SharedIntegerAt(node.a, at, frame);
    return word.word != nullptr ? LoadValueWord(*word.word) : 0;
  }
  if (node.how == kSharedReals) {
    const double *real = SharedRealAt(node.a, at, frame);
    return real != nullptr ? std::bit_cast<int64_t>(LoadValueWord(*real)) : 0;
  }
  CMObject *element = SharedElement(node.a, at, frame);
  if (element == nullptr) return 0;
  if (node.how == kSharedReals) return std::bit_cast<int64_t>(static_cast<CMNumber *>(element)->GetDoubleValue());
  return node.how == kSharedBooleans ? (static_cast<CMNumber *>(element)->GetIntegerValue() != 0 ? 1 : 0)
                                     : static_cast<CMInteger *>(element)->GetValue();
}

__attribute__((noinline)) int64_t CMCompiledFunction::EvaluateNode(int32_t index, int64_t *frame) const {
  // Slots, constants, arithmetic, comparisons and the common nodes of loops over numbers are
  // Evaluate's own.
  const Node &node = nodes_[index];
  switch (node.op) {
    case kOr: return Evaluate(node.a, frame) != 0 || Evaluate(node.b, frame) != 0 ? 1 : 0;
    case kNot: return Evaluate(node.a, frame) == 0 ? 1 : 0;
    case kTruth: return node.constant;
    case kNarrow: return CMInteger::Narrow(Evaluate(node.a, frame), node.how);
    case kMember: {
      if (node.how == 1) {
        const CMNumber *truth = TruthMemberAt(node.a, false);
        return truth != nullptr && truth->GetIntegerValue() != 0 ? 1 : 0;
      }
      if (node.how == 2) {
        const CMNumber *real = RealMemberAt(node.a, false);
        return real != nullptr ? std::bit_cast<int64_t>(real->GetDoubleValue()) : 0;
      }
      const CMInteger *member = MemberAt(node.a, false);
      return member != nullptr ? member->GetValue() : 0;
    }
    case kObjectMember: {
      if (node.how == 2) {
        const CMObject *real = OtherMemberAt(node, frame, false);
        return RealBits(real);
      }
      const CMInteger *member = ObjectMemberAt(node, frame);
      return member != nullptr ? member->GetValue() : 0;
    }
    case kNull: return 0;
    case kSelf: return reinterpret_cast<int64_t>(self_);
    case kNew: {
      // Held by the call until its end; a member it is stored into holds it past that.
      CMObject *made = RunReturnNew(node, frame);
      if (made == nullptr) return 0;
      madeObjects_.push_back(made);
      return reinterpret_cast<int64_t>(made);
    }
    case kIsNull: {
      // A String parameter or local is looked at where it stands: reading its text would
      // fail on none.
      const int64_t value = (node.how & 2) != 0 ? frame[nodes_[node.a].a] : Evaluate(node.a, frame);
      return (value != 0) == ((node.how & 1) != 0) ? 1 : 0;
    }
    case kMemberTarget: return MemberTarget(node.a);
    case kToReal: return std::bit_cast<int64_t>(static_cast<double>(Evaluate(node.a, frame)));
    case kSelect: {
      const bool holds = Evaluate(node.a, frame) != 0;
      if (failed_) return 0;
      return Evaluate(holds ? node.b : node.c, frame);
    }
    case kMixedRead:
      if (node.how == 0 && frame[node.a + 1] != 0) failed_ = true;
      if (node.how == 2) wholeResult_ = frame[node.a + 1] != 0;
      return frame[node.a];
    case kMixedArithmetic: return EvaluateMixed(node, frame);
    case kArrayLength: return shared_[frame[node.a]].array->GetElementCount();
    case kRealMath:
      return std::bit_cast<int64_t>(reinterpret_cast<CMMathClass::UnaryFunction>(node.constant)(
          std::bit_cast<double>(Operand(node.a, frame))));
    case kRealArithmetic: {
      const double left = std::bit_cast<double>(Operand(node.a, frame));
      return std::bit_cast<int64_t>(
          ApplyDouble(static_cast<CMArithmetic>(node.how), left, std::bit_cast<double>(Operand(node.b, frame))));
    }
    case kMemberField: {
      CMObject *member = MemberFieldAt(node, false);
      if (member == nullptr) return 0;
      if (node.how == 2) {
        if (member->GetKind() != kKindNumber || static_cast<CMNumber *>(member)->IsIntegerForm()) {
          failed_ = true;
          return 0;
        }
        return std::bit_cast<int64_t>(static_cast<CMNumber *>(member)->GetDoubleValue());
      }
      if (node.how == 0) {
        if (member->GetKind() != kKindInteger) {
          failed_ = true;
          return 0;
        }
        return static_cast<CMInteger *>(member)->GetValue();
      }
      return PointerTarget(member);
    }
    case kReferenceMember: return PointerTarget(OtherMemberAt(node, frame, false));
    case kElement: {
      if (node.how >= kSharedIntegers) return SharedElementValue(node, Operand(node.b, frame), frame);
      const void *element = ElementAt(node.a, node.b, node.how, frame);
      if (element == nullptr) return 0;
      return node.how == kBooleanArray ? *static_cast<const uint8_t *>(element)
                                       : *static_cast<const int64_t *>(element);
    }
    case kBoundRead: {
      if (node.how == 4) {
        const CMNumber *real = BoundRealAt(frame[node.a]);
        return real != nullptr ? std::bit_cast<int64_t>(real->GetDoubleValue()) : 0;
      }
      if (node.how == 5) return std::bit_cast<int64_t>(reinterpret_cast<CMNumber *>(frame[node.a])->AsDouble());
      if (node.how == kBoundTruthRead) {
        const CMNumber *truth = BoundTruthAt(frame[node.a], false);
        return truth != nullptr && truth->GetIntegerValue() != 0 ? 1 : 0;
      }
      return static_cast<const CMInteger *>(reinterpret_cast<CMObject *>(frame[node.a]))->GetValue();
    }
    case kBoundTarget: {
      CMObject *target = reinterpret_cast<CMObject *>(frame[node.a])->Dereference();
      int64_t instance = 0;
      return InstanceOf(target, reinterpret_cast<CMClass *>(node.constant), instance) ? instance : 0;
    }
    case kObjectElement: {
      const int64_t at = Operand(node.b, frame);
      const SharedArray &shared = shared_[frame[node.a]];
      // Past the elements made the walker makes one or raises.
      CMObject *element = !failed_ && static_cast<uint64_t>(at) < std::min<uint64_t>(shared.length, shared.count)
                              ? shared.array->ElementAt(static_cast<uint32_t>(at))
                              : nullptr;
      int64_t instance = 0;
      if (element == nullptr) {
        failed_ = true;
        return 0;
      }
      return InstanceOf(element->Dereference(), shared.elementClass, instance) ? instance : 0;
    }
    case kMethodCall: return RunMethod(node, frame, false);
    case kFieldNumber: return FieldNumberValue(node, frame);
    case kFieldObject: return FieldObjectValue(node, frame);
    case kMemberElement: {
      const int64_t at = Operand(node.b, frame);
      CMArray *array = failed_ ? nullptr : MemberArray(node.a);
      CMObject *element = array != nullptr ? ObjectElementAt(array, at) : nullptr;
      int64_t instance = 0;
      return element != nullptr && InstanceOf(element->Dereference(), array->GetElementClass(), instance) ? instance : 0;
    }
    case kFieldOf: {
      CMObject *member = FieldOf(node, frame);
      if (member == nullptr) return 0;
      if (node.how == 0) return static_cast<CMInteger *>(member)->GetValue();
      if (node.how == 3) return RealBits(member);
      auto *pointer = static_cast<CMPointer *>(member);
      int64_t instance = 0;
      return InstanceOf(pointer->Dereference(), pointer->GetDeclaredClass(), instance) ? instance : 0;
    }
    case kText: return EvaluateText(node, frame);
    case kCall: {
      // A call that returns nothing gives no long: the walker's to raise about.
      int64_t result = 0;
      if (CallOf(node, frame, result) != Flow::kReturned) failed_ = true;
      return result;
    }
    default: return 0;
  }
}

CMCompiledFunction::Flow CMCompiledFunction::Execute(int32_t statement, int64_t *frame, int64_t &result) const {
  for (; statement >= 0 && !failed_; statement = nodes_[statement].next) {
    const Node &node = nodes_[statement];
    switch (node.op) {
      case kReturn:
        if (node.a < 0) return Flow::kReturnedNothing;
        // Values, arguments and stored values are read as operands: a slot, a constant or a
        // node with a handler ("return fib(n - 1) + fib(n - 2);") without the evaluator's call.
        result = Operand(node.a, frame);
        if (node.how == 1) {
          // A method's object, one reference for its caller; null is the walker's to return.
          if (failed_ || result == 0) return Flow::kFailed;
          CMObject::AddRef(reinterpret_cast<CMObject *>(result));
        }
        return failed_ ? Flow::kFailed : Flow::kReturned;
      case kCallStatement: {
        if (node.how == 1) {
          // A map's put, its result dropped.
          Evaluate(node.a, frame);
          if (failed_) return Flow::kFailed;
          break;
        }
        int64_t dropped = 0;
        if (CallOf(nodes_[node.a], frame, dropped) == Flow::kFailed) failed_ = true;
        if (IsText(node.a)) ctx_->ReleaseObject(reinterpret_cast<CMObject *>(dropped));
        break;
      }
      case kStore: {
        const int64_t value = Operand(node.b, frame);
        frame[node.a] = node.how == 0 ? value : CMInteger::Narrow(value, node.how - 1);
        break;
      }
      case kBoundStore: {
        const int64_t value = Operand(node.b, frame);
        if (node.how == 1) {
          // A variable of an object pointed at another (or null), the one it led to kept.
          if (failed_ || !StorePointer(reinterpret_cast<CMObject *>(frame[node.a]), value)) return Flow::kFailed;
          break;
        }
        if (node.how == 2) {
          // A double variable takes the double, its value before kept in its form (the
          // 32-bit one given back as a truth's word is).
          auto *real = reinterpret_cast<CMNumber *>(frame[node.a]);
          if (failed_) return Flow::kFailed;
          const bool kept = real->IsIntegerForm() ? KeepMember(real, real->GetIntegerValue(), true)
                                                  : KeepMember(real, std::bit_cast<int64_t>(real->GetDoubleValue()), false, true);
          if (!kept) return Flow::kFailed;
          real->StoreDouble(std::bit_cast<double>(value));
          break;
        }
        if (node.how == kBoundTruthStore) {
          // A boolean variable takes the truth as the walker's "=" stores it, its value kept.
          CMNumber *truth = failed_ ? nullptr : BoundTruthAt(frame[node.a], true);
          if (truth == nullptr || !KeepMember(truth, truth->GetIntegerValue(), true)) return Flow::kFailed;
          truth->StoreInt32(value != 0 ? 1 : 0);
          break;
        }
        auto *integer = static_cast<CMInteger *>(reinterpret_cast<CMObject *>(frame[node.a]));
        if (failed_ || !KeepMember(integer, integer->GetValue(), false)) return Flow::kFailed;
        // Narrowed to the variable's kind, as its assignment narrows.
        integer->StoreNarrowed(CMInteger::Narrow(value, integer->GetIntegerKind()));
        break;
      }
      case kMemberElementStore: {
        const int64_t value = Evaluate(node.c, frame);
        const int64_t at = failed_ ? 0 : Operand(node.b, frame);
        CMArray *array = failed_ ? nullptr : MemberArray(node.a);
        CMObject *element = array != nullptr ? ObjectElementAt(array, at) : nullptr;
        // The element re-pointed, as the walker's "=" re-points it.
        if (element == nullptr || element->GetKind() != kKindPointer || !StorePointer(element, value)) {
          failed_ = true;
          return Flow::kFailed;
        }
        break;
      }
      case kMethodStatement:
        RunMethod(nodes_[node.a], frame, true);
        if (failed_) return Flow::kFailed;
        break;
      case kIf: {
        const bool taken = Operand(node.a, frame) != 0;
        if (failed_) return Flow::kFailed;
        const int32_t branch = taken ? node.b : node.c;
        if (branch >= 0) {
          const Flow flow = Execute(branch, frame, result);
          if (flow != Flow::kNext) return flow;
        }
        break;
      }
      case kElementStore: {
        if (node.how >= kSharedIntegers) {
          if (!StoreShared(node, frame)) return Flow::kFailed;
          break;
        }
        const int64_t value = Operand(node.c, frame);
        void *element = failed_ ? nullptr : ElementAt(node.a, node.b, node.how, frame);
        if (element == nullptr) return Flow::kFailed;
        if (node.how == kBooleanArray) {
          *static_cast<uint8_t *>(element) = value != 0 ? 1 : 0;
        } else {
          *static_cast<int64_t *>(element) = value;
        }
        break;
      }
      case kNewArray:
        if (!MakeArray(node, frame)) return Flow::kFailed;
        break;
      case kWalkRound:
        failed_ = true;
        return Flow::kFailed;
      case kLoopExit: return node.how == 1 ? Flow::kBreak : Flow::kContinue;
      case kCaseLabel: break;
      case kSwitch: {
        // From the first label of the value, else from "default:"; a break ends the block.
        const int64_t value = Evaluate(node.a, frame);
        if (failed_) return Flow::kFailed;
        int32_t start = node.c;
        for (int32_t at = node.b; at >= 0; at = nodes_[at].next) {
          if (nodes_[at].op == kCaseLabel && nodes_[at].how == 0 && nodes_[at].constant == value) {
            start = at;
            break;
          }
        }
        if (start >= 0) {
          const Flow flow = Execute(start, frame, result);
          if (flow != Flow::kNext && flow != Flow::kBreak) return flow;
        }
        break;
      }
      case kTextStore:
        if (!(node.a >= 0 ? StoreText(node, frame) : StoreOutsideText(node, frame))) return Flow::kFailed;
        break;
      case kSuperCall:
        if (!RunSuperCall(node, frame)) return Flow::kFailed;
        break;
      case kReferenceStore: {
        const int64_t value = Evaluate(node.b, frame);
        int64_t instance = 0;
        if (failed_ || !InstanceOf(reinterpret_cast<CMObject *>(value), reinterpret_cast<CMClass *>(node.constant), instance)) {
          return Flow::kFailed;
        }
        frame[node.a] = instance;
        break;
      }
      case kMemberReferenceStore: {
        const int64_t value = Evaluate(node.b, frame);
        CMObject *member = failed_ ? nullptr : self_->CompactMember(ctx_, static_cast<uint32_t>(node.a));
        if (member == nullptr || (member->GetDeclarationFlags() & kDeclConst) != 0 || !StorePointer(member, value)) {
          failed_ = true;
          return Flow::kFailed;
        }
        break;
      }
      case kMemberNumberStore:
        if (!StoreMemberNumber(node, frame)) return Flow::kFailed;
        break;
      case kFieldNumberStore:
        if (!StoreFieldNumber(node, frame)) return Flow::kFailed;
        break;
      case kFieldStore:
        if (!StoreField(node, frame)) return Flow::kFailed;
        break;
      case kObjectMemberStore: {
        if (node.how == 1) {
          if (!StoreReferenceMember(node, frame)) return Flow::kFailed;
          break;
        }
        const int64_t value = Evaluate(node.c, frame);
        CMObject *member = failed_ ? nullptr : OtherMemberAt(node, frame, true);
        if (member == nullptr || member->GetKind() != kKindInteger) return Flow::kFailed;
        auto *integer = static_cast<CMInteger *>(member);
        if (!KeepMember(integer, integer->GetValue(), false)) return Flow::kFailed;
        integer->StoreNarrowed(CMInteger::Narrow(value, integer->GetIntegerKind()));
        break;
      }
      case kMemberFieldStore: {
        const int64_t value = Evaluate(node.c, frame);
        CMObject *member = failed_ ? nullptr : MemberFieldAt(node, true);
        if (member == nullptr) return Flow::kFailed;
        if (node.how == 2) {
          auto *real = static_cast<CMNumber *>(member);
          if (member->GetKind() != kKindNumber || real->IsIntegerForm() ||
              !KeepMember(real, std::bit_cast<int64_t>(real->GetDoubleValue()), false, true)) {
            return Flow::kFailed;
          }
          real->StoreDouble(std::bit_cast<double>(value));
          break;
        }
        if (node.how == 1) {
          if (!StorePointer(member, value)) return Flow::kFailed;
          break;
        }
        if (member->GetKind() != kKindInteger) return Flow::kFailed;
        auto *integer = static_cast<CMInteger *>(member);
        if (!KeepMember(integer, integer->GetValue(), false)) return Flow::kFailed;
        integer->StoreNarrowed(CMInteger::Narrow(value, integer->GetIntegerKind()));
        break;
      }
      case kReturnNew: {
        CMObject *made = RunReturnNew(node, frame);
        if (made == nullptr) return Flow::kFailed;
        result = reinterpret_cast<int64_t>(made);
        return Flow::kReturned;
      }
      case kMemberStore: {
        if (node.how == kMemberArrayMake) {
          if (failed_ || !StoreMemberArray(node, frame)) return Flow::kFailed;
          break;
        }
        const int64_t value = Evaluate(node.b, frame);
        if (node.how == 2) {
          CMNumber *real = failed_ ? nullptr : RealMemberAt(node.a, true);
          if (real == nullptr || !KeepMember(real, std::bit_cast<int64_t>(real->GetDoubleValue()), false, true)) {
            return Flow::kFailed;
          }
          real->StoreDouble(std::bit_cast<double>(value));
          break;
        }
        if (node.how == 1) {
          CMNumber *truth = failed_ ? nullptr : TruthMemberAt(node.a, true);
          if (truth == nullptr) return Flow::kFailed;
          if (!KeepMember(truth, truth->GetIntegerValue(), true)) return Flow::kFailed;
          truth->StoreInt32(value != 0 ? 1 : 0);
          break;
        }
        CMInteger *member = failed_ ? nullptr : MemberAt(node.a, true);
        if (member == nullptr) return Flow::kFailed;
        if (!KeepMember(member, member->GetValue(), false)) return Flow::kFailed;
        // Narrowed to the member's kind, as its assignment narrows.
        member->StoreNarrowed(CMInteger::Narrow(value, member->GetIntegerKind()));
        break;
      }
      case kFor:
        for (bool first = node.how == 1;; first = false) {
          // Another thread's stop is seen every so many rounds, as between calls.
          if (++calls_ % kStopInterval == 0 && ctx_->GetCompletionCode() != 0) return Flow::kFailed;
          // A do loop's condition follows its first round.
          if (node.a >= 0 && !first) {
            const bool holds = Operand(node.a, frame) != 0;
            if (failed_) return Flow::kFailed;
            if (!holds) break;
          }
          // The stores a body or a step starts with run here, without a call of Execute.
          if (const int32_t rest = node.b >= 0 ? RunStores(node.b, frame) : -1; rest == kStoresFailed) {
            return Flow::kFailed;
          } else if (rest >= 0) {
            const Flow flow = Execute(rest, frame, result);
            if (flow == Flow::kBreak) break;
            if (flow != Flow::kNext && flow != Flow::kContinue) return flow;
          }
          if (const int32_t rest = node.c >= 0 ? RunStores(node.c, frame) : -1; rest == kStoresFailed) {
            return Flow::kFailed;
          } else if (rest >= 0) {
            const Flow flow = Execute(rest, frame, result);
            if (flow != Flow::kNext) return flow;
          }
        }
        break;
      default: return Flow::kFailed;
    }
  }
  return failed_ ? Flow::kFailed : Flow::kNext;
}

CMCompiledFunction::Flow CMCompiledFunction::CallOf(const Node &node, int64_t *frame, int64_t &result) const {
  int64_t arguments[kMaxArguments];
  uint32_t texts = 0;  // the arguments that are Strings of this call's own
  for (int32_t i = 0; i < node.c; ++i) {
    arguments[i] = Operand(nodes_[node.b + i].a, frame);
    if (IsText(nodes_[node.b + i].a)) texts |= uint32_t{1} << i;
  }
  const Function &callee = functions_[node.a];
  for (int32_t i = 0; i < node.c && !failed_; ++i) {
    // An object as the parameter's binding takes it: an instance of its class, or null.
    if (callee.kinds[i] == kReference) {
      InstanceOf(reinterpret_cast<CMObject *>(arguments[i]), callee.prototype->GetParameterClass(i), arguments[i]);
    }
  }
  const Flow flow = failed_ ? Flow::kFailed : Call(static_cast<uint32_t>(node.a), arguments, result);
  for (; texts != 0; texts &= texts - 1) ctx_->ReleaseObject(reinterpret_cast<CMObject *>(arguments[__builtin_ctz(texts)]));
  return flow;
}

CMCompiledFunction::Flow CMCompiledFunction::Call(uint32_t function, const int64_t *arguments,
                                                  int64_t &result) const {
  // Another thread's stop is seen every so many calls; the walker, making the call again,
  // stops at its first statement.
  if (depth_ >= maxDepth_ || (++calls_ % kStopInterval == 0 && ctx_->GetCompletionCode() != 0) ||
      (depth_ == 0 && !StatementNamesStayPlain())) {
    failed_ = true;
    return Flow::kFailed;
  }
  const Function &callee = functions_[function];
  int64_t frame[kMaxSlots];
  std::copy(arguments, arguments + callee.parameters, frame);
  for (uint32_t i = 0; i < callee.presetCount; ++i) frame[callee.presets[i].slot] = callee.presets[i].word;
  for (uint32_t narrow = callee.narrowParameters; narrow != 0; narrow &= narrow - 1) {
    const uint32_t i = __builtin_ctz(narrow);
    frame[i] = CMInteger::Narrow(frame[i], callee.narrowKinds[i]);
  }
  for (uint32_t arrays = callee.arraySlots; arrays != 0; arrays &= arrays - 1) frame[__builtin_ctz(arrays)] = 0;
  // A String parameter's argument is taken again by the frame; a String local starts empty.
  for (uint32_t texts = callee.textSlots; texts != 0; texts &= texts - 1) {
    const uint32_t slot = __builtin_ctz(texts);
    if (slot < callee.parameters) {
      CMObject::AddRef(reinterpret_cast<CMObject *>(frame[slot]));
    } else {
      frame[slot] = 0;
    }
  }
  ++depth_;
  const Flow flow = Execute(callee.body, frame, result);
  --depth_;
  for (uint32_t arrays = callee.arraySlots; arrays != 0; arrays &= arrays - 1) ReleaseArray(frame[__builtin_ctz(arrays)]);
  for (uint32_t texts = callee.textSlots; texts != 0; texts &= texts - 1) {
    ctx_->ReleaseObject(reinterpret_cast<CMObject *>(frame[__builtin_ctz(texts)]));
  }
  // A body that ends without a return returns nothing, as the walker's does.
  if (flow == Flow::kNext) return Flow::kReturnedNothing;
  // A value the result's kind cannot hold is the walker's to raise about (its return casts
  // without narrowing).
  if (flow == Flow::kReturned && callee.resultKind != kLongKind &&
      CMInteger::Narrow(result, callee.resultKind) != result) {
    failed_ = true;
    return Flow::kFailed;
  }
  if (flow != Flow::kReturned && flow != Flow::kReturnedNothing) failed_ = true;
  return flow;
}


bool CMCompiledFunction::MakeArray(const Node &node, int64_t *frame) const {
  const int64_t requested = Operand(node.b, frame);
  if (failed_) return false;
  // As the walker's "new": a negative length is none; the positions count against the
  // element limit and their slots against the script heap. Past either the walker raises, or
  // may: it makes the call again.
  const uint64_t length = requested < 0 ? 0 : static_cast<uint64_t>(requested);
  const uint64_t charged = length * sizeof(CMObject *);
  if (length > SSystem::MaxScriptElements() ||
      SSystem::ScriptHeapBytes() + static_cast<int64_t>(charged) > static_cast<int64_t>(SSystem::MaxScriptHeapBytes())) {
    failed_ = true;
    return false;
  }
  ReleaseArray(frame[node.a]);
  auto *array = new (std::nothrow) LocalArray{length, charged, nullptr};
  if (array != nullptr) array->elements = std::calloc(length == 0 ? 1 : length, node.how == kBooleanArray ? 1 : 8);
  if (array == nullptr || array->elements == nullptr) {
    delete array;
    failed_ = true;
    return false;
  }
  SSystem::ForceChargeScriptHeap(charged);
  frame[node.a] = reinterpret_cast<int64_t>(array);
  return true;
}

void CMCompiledFunction::ReleaseArray(int64_t &slot) {
  auto *array = reinterpret_cast<LocalArray *>(slot);
  slot = 0;
  if (array == nullptr) return;
  SSystem::RefundScriptHeap(array->charged);
  std::free(array->elements);
  delete array;
}

}  // namespace Calmeth

namespace Calmeth {

CMClass *CMCompiledFunction::ElementClassOf(CMClass *arrayClass) const {
  if (arrayClass == nullptr || !arrayClass->IsArrayClass()) return nullptr;
  static constexpr int32_t kElementClasses[] = {kCachedBoolean, kCachedByte, kCachedShort, kCachedChar,
                                                kCachedInt,     kCachedLong};
  for (const int32_t cached : kElementClasses) {
    CMClass *element = ctx_->GetCachedClass(cached);
    if (element != nullptr && element->GetCachedArrayClass() == arrayClass) return element;
  }
  return nullptr;
}

int32_t CMCompiledFunction::SharedArrayOf(CMObject *value, CMClass *parameterClass, bool reals) {
  // Changed in place only while no other thread can reach a value: nobody sees an element
  // between its change and the undoing of a call that cannot finish.
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  CMClass *real = reals ? ctx_->FindClass(L"double") : nullptr;
  CMClass *element = real != nullptr && IsRealClass(real) && real->GetCachedArrayClass() == parameterClass
                         ? real
                         : ElementClassOf(parameterClass);
  if (array == nullptr || element == nullptr || array->GetElementClass() != element || CMValueLock::Sharing()) {
    return -1;
  }
  for (uint32_t i = 0; i < sharedCount_; ++i) {
    if (shared_[i].array == array) return shared_[i].reals && !reals ? -1 : static_cast<int32_t>(i);
  }
  if (sharedCount_ >= kMaxSharedArrays) return -1;
  shared_[sharedCount_].array = array;
  shared_[sharedCount_].elementClass = element;
  shared_[sharedCount_].count = array->GetElementCount();
  // Nothing the compiled form runs changes an array's length.
  shared_[sharedCount_].length = std::min<uint64_t>(array->GetLength(), 0x7FFFFFFF);
  shared_[sharedCount_].booleans = BSLCast<CMBooleanClass>(static_cast<CMObject *>(element)) != nullptr;
  shared_[sharedCount_].reals = element == real;
  return static_cast<int32_t>(sharedCount_++);
}

CMObject *CMCompiledFunction::SharedElement(int32_t slot, int64_t at, int64_t *frame) const {
  const SharedArray &shared = shared_[frame[slot]];
  CMArray *array = shared.array;
  // The walker's bounds: past the length, or past the positions that can be made, raise.
  const auto position = static_cast<uint64_t>(at);
  if (position > shared.length) {
    failed_ = true;
    return nullptr;
  }
  CMObject *element = array->ElementAt(static_cast<uint32_t>(position));
  if (element == nullptr && position < shared.length && position < array->GetLimit() &&
      position < SSystem::MaxScriptElements()) {
    // Not made yet: made as the walker's read makes it, its class's default.
    ctx_->ReleaseObject(array->GetElement(ctx_, static_cast<int32_t>(position)));
    if (ctx_->GetPendingException() != nullptr) {
      ctx_->ClearPendingException();
    } else {
      element = array->ElementAt(static_cast<uint32_t>(position));
    }
  }
  if (shared.reals) {
    // A double Number; an Integer stored into it gave it its 32-bit form: the walker's.
    if (element == nullptr || element->GetKind() != kKindNumber || static_cast<CMNumber *>(element)->IsIntegerForm()) {
      failed_ = true;
      return nullptr;
    }
    return element;
  }
  return PlainElement(element, shared.booleans);
}

CMArray::IntegerWord CMCompiledFunction::SharedIntegerAt(int32_t slot, int64_t at, int64_t *frame) const {
  const SharedArray &shared = shared_[frame[slot]];
  // The walker's bounds: past the length, or past the positions that can be made, raise.
  const auto position = static_cast<uint64_t>(at);
  CMArray::IntegerWord word;
  if (position <= shared.length) {
    word = shared.array->IntegerWordAt(static_cast<uint32_t>(position));
    // Not made yet: made as the walker's read makes it, its class's default.
    if (word.word == nullptr && position < shared.length && shared.array->MakePosition(ctx_, static_cast<uint32_t>(position))) {
      word = shared.array->IntegerWordAt(static_cast<uint32_t>(position));
    }
  }
  if (word.word == nullptr) failed_ = true;
  return word;
}

double *CMCompiledFunction::SharedRealAt(int32_t slot, int64_t at, int64_t *frame) const {
  const SharedArray &shared = shared_[frame[slot]];
  // A double Number; an Integer stored into it gave it its 32-bit form: the walker's.
  const auto position = static_cast<uint64_t>(at);
  double *real = nullptr;
  if (position <= shared.length) {
    real = shared.array->RealWordAt(static_cast<uint32_t>(position));
    if (real == nullptr && position < shared.length && shared.array->IsEmptyOrPast(static_cast<uint32_t>(position)) &&
        shared.array->MakePosition(ctx_, static_cast<uint32_t>(position))) {
      real = shared.array->RealWordAt(static_cast<uint32_t>(position));
    }
  }
  if (real == nullptr) failed_ = true;
  return real;
}

bool CMCompiledFunction::StoreShared(const Node &node, int64_t *frame) const {
  const int64_t value = Evaluate(node.c, frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  if (failed_) return false;
  if (node.how == kSharedIntegers) {
    const CMArray::IntegerWord word = SharedIntegerAt(node.a, at, frame);
    if (word.word == nullptr) return false;
    KeepShared(static_cast<uint32_t>(frame[node.a]), static_cast<uint32_t>(at), LoadValueWord(*word.word));
    // Narrowed to the element's kind, as an Integer's assignment narrows.
    StoreValueWord(*word.word, CMInteger::Narrow(value, word.kind));
    return true;
  }
  if (node.how == kSharedObjects) {
    CMObject *element = ObjectElementAt(shared_[frame[node.a]].array, at);
    if (element == nullptr || element->GetKind() != kKindPointer || !StorePointer(element, value)) {
      failed_ = true;
      return false;
    }
    return true;
  }
  if (node.how == kSharedReals) {
    double *real = SharedRealAt(node.a, at, frame);
    if (real == nullptr) return false;
    KeepShared(static_cast<uint32_t>(frame[node.a]), static_cast<uint32_t>(at), std::bit_cast<int64_t>(LoadValueWord(*real)));
    StoreValueWord(*real, std::bit_cast<double>(value));
    return true;
  }
  CMObject *element = SharedElement(node.a, at, frame);
  if (element == nullptr) return false;
  // Truths.
  auto *number = static_cast<CMNumber *>(element);
  KeepShared(static_cast<uint32_t>(frame[node.a]), static_cast<uint32_t>(at), number->GetIntegerValue());
  number->StoreInt32(value != 0 ? 1 : 0);
  return true;
}

void CMCompiledFunction::KeepShared(uint32_t array, uint32_t position, int64_t old) const {
  SharedArray &shared = shared_[array];
  if (shared.changed.size() <= position / 64) shared.changed.resize(position / 64 + 1, 0);
  uint64_t &bits = shared.changed[position / 64];
  const uint64_t bit = uint64_t{1} << (position % 64);
  if ((bits & bit) == 0) {
    bits |= bit;
    undo_.push_back(Undo{array, position, old});
  }
}

void CMCompiledFunction::UndoChanges() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    CMArray *array = shared_[undo->array].array;
    if (shared_[undo->array].reals) {
      if (double *real = array->RealWordAt(undo->index)) StoreValueWord(*real, std::bit_cast<double>(undo->value));
      continue;
    }
    if (!shared_[undo->array].booleans) {
      const CMArray::IntegerWord word = array->IntegerWordAt(undo->index);
      if (word.word != nullptr) StoreValueWord(*word.word, undo->value);
      continue;
    }
    // Truths: Booleans in their integer form.
    CMObject *element = array->ElementAt(undo->index);
    if (element != nullptr) static_cast<CMNumber *>(element)->StoreInt32(static_cast<int32_t>(undo->value));
  }
  undo_.clear();
  // Positions made past the count the call found go again.
  for (uint32_t i = 0; i < sharedCount_; ++i) {
    if (shared_[i].array->GetElementCount() > shared_[i].count) shared_[i].array->SetLength(ctx_, shared_[i].count);
  }
}

}  // namespace Calmeth
