// The walker's loops run compiled round by round: the names a loop reads from outside bound
// once, its methods' calls made straight to their compiled bodies, each round kept whole or
// given back for the walker to do.
#include <algorithm>
#include <cwchar>
#include <new>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/interpreter/functions/cm_compiled_cache.h"
#include "calmeth/interpreter/functions/cm_compiled_code.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/reference/cm_reference.h"
#include "system/memory/script_limits.h"

namespace Calmeth {

namespace {

using namespace CompiledCode;

// How many statements a call statement is looked through for an assignment at most.
constexpr int64_t kMaxStatementNodes = 256;

bool IsIntegerClass(CMClass *cls) { return BSLCast<CMIntegerClass>(static_cast<CMObject *>(cls)) != nullptr; }

bool IsRoundGroup(const CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
         static_cast<const CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kRound;
}

}  // namespace

std::unique_ptr<CMCompiledFunction> CMCompiledFunction::CompileRounds(CMContext *ctx, CMCodeStream &condition,
                                                                    CMCodeStream &step, CMCodeStream &body) {
  uint64_t refusedAt = kNoPlace;
  std::unique_ptr<CMCompiledFunction> loop = ReadRounds(ctx, condition, step, body, refusedAt);
  const CMCompiledCache &cache = ctx->GetCompiledCache();
  if (loop == nullptr && cache.NotesRefusals()) {
    const uint64_t place = body.GetOwner() != nullptr ? body.GetOwner()->GetPosition() : kNoPlace;
    cache.NoteRefusal(place, refusedAt);
  }
  return loop;
}

std::unique_ptr<CMCompiledFunction> CMCompiledFunction::ReadRounds(CMContext *ctx, CMCodeStream &condition,
                                                                 CMCodeStream &step, CMCodeStream &body,
                                                                 uint64_t &refusedAt) {
  // A method it calls, or a constructor, nests the walker's run of it deeper: where the
  // walker's bounds might raise, the loop is walked.
  const uint32_t bound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  if (std::max(ctx->GetEvaluationDepth(), ctx->GetStatementDepth()) + 2 * kMaxParseDepth * kMaxSuperDepth >= bound ||
      CMValueLock::Sharing()) {
    return nullptr;
  }
  std::unique_ptr<CMCompiledFunction> loop(new (std::nothrow) CMCompiledFunction(ctx, false));
  if (loop == nullptr) return nullptr;
  loop->rounds_ = true;
  loop->seen_ = std::make_unique<std::vector<Seen>>();
  loop->recording_ = true;
  loop->functions_[0] = Function{nullptr, -1, 0, nullptr, 0, 0, {}, false};
  loop->functionCount_ = 1;
  condition.SkipLineMarkers();
  if (condition.Peek(0) != nullptr && !IsOperator(condition.Peek(0), kOperatorSemicolon)) {
    refusedAt = condition.Peek(0)->GetPosition();
    loop->roundCondition_ = loop->ParseExpression(condition, 0, 1);
    // A for loop's condition ends at its ";", a while loop's with its group.
    if (loop->roundCondition_ < 0 ||
        (condition.Peek(0) != nullptr && !IsOperator(condition.Peek(0), kOperatorSemicolon))) {
      return nullptr;
    }
    loop->roundCondition_ = loop->UnlessAlwaysTrue(loop->roundCondition_);
  }
  body.SetCursor(0);
  // The body's own break and continue are the loop's.
  loop->loopDepth_ = 1;
  loop->roundBody_ = loop->ParseStatements(body, 1);
  loop->loopDepth_ = 0;
  refusedAt = loop->refusedAt_;
  if (loop->roundBody_ == -1) return nullptr;
  // The step does not see the body's names.
  loop->nameCount_ = 0;
  loop->StartStatement();
  step.SkipLineMarkers();
  if (step.Peek(0) != nullptr) {
    refusedAt = step.Peek(0)->GetPosition();
    loop->roundStep_ = loop->ParseAssignment(step, 1, false);
    if (loop->roundStep_ < 0 || step.Peek(0) != nullptr) return nullptr;
  }
  // The functions it calls, read after it, each over its own names.
  refusedAt = kNoPlace;
  for (uint32_t i = 1; i < loop->functionCount_; ++i) {
    if (!loop->CompileBody(i)) {
      refusedAt = loop->refusedAt_;
      return nullptr;
    }
  }
  loop->recording_ = false;
  if (!loop->ReadsStayTrue()) return nullptr;
  if (!loop->BoundDepth(0)) return nullptr;
  return loop;
}

const CMCompiledFunction::Name *CMCompiledFunction::LookUp(const wchar_t *name) {
  if (const Name *entry = NameOf(name)) return entry;
  // A callee's names are its own.
  return rounds_ && current_ == 0 ? Bind(name) : OutsideOf(name);
}

const CMCompiledFunction::Name *CMCompiledFunction::Bind(const wchar_t *name) {
  // What the walker's lookup finds at the loop, held by the record of what was read: a
  // variable's Integer (the walker stores into it in place), a variable of an object of a
  // script class, or an array of whole numbers or of such objects.
  Function &function = functions_[0];
  if (boundCount_ >= kMaxBound || function.slots >= kMaxSlots) return nullptr;
  CMObject *value = Find(name);
  if (value == nullptr) return nullptr;
  const auto slot = static_cast<int32_t>(function.slots);
  Name entry{name, slot, kLongSlot, nullptr};
  int64_t word = 0;
  const bool constant = (value->GetDeclarationFlags() & kDeclConst) != 0;
  CMObject *target = value->Dereference();
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (value->GetKind() == kKindInteger) {
    entry.kind = kBoundInteger;
    word = reinterpret_cast<int64_t>(value);
  } else if (value->GetKind() == kKindNumber && IsRealClass(value->GetClassField())) {
    // A double variable (its form checked at each read and store).
    entry.kind = kBoundReal;
    word = reinterpret_cast<int64_t>(value);
  } else if (value->GetKind() == kKindBoolean) {
    // A boolean variable (its form checked at each read and store).
    entry.kind = kBoundTruth;
    word = reinterpret_cast<int64_t>(value);
  } else if (value->GetKind() == kKindPointer && !constant &&
             IsPlainClass(static_cast<CMPointer *>(value)->GetDeclaredClass())) {
    entry.kind = kBoundReference;
    slotClasses_[slot] = static_cast<CMPointer *>(value)->GetDeclaredClass();
    word = reinterpret_cast<int64_t>(value);
  } else if (array != nullptr && (word = SharedArrayOf(value, array->GetClass(), true)) >= 0) {
    entry.kind = shared_[word].booleans ? kSharedBooleans : shared_[word].reals ? kSharedReals : kSharedIntegers;
    entry.elementClass = shared_[word].elementClass;
  } else if (array != nullptr && IsPlainClass(array->GetElementClass()) && sharedCount_ < kMaxSharedArrays) {
    // Its elements are only read, each an object of the class or null.
    SharedArray &shared = shared_[sharedCount_];
    shared.array = array;
    shared.elementClass = array->GetElementClass();
    shared.count = array->GetElementCount();
    shared.length = std::min<uint64_t>(array->GetLength(), 0x7FFFFFFF);
    shared.booleans = false;
    entry.kind = kSharedObjects;
    entry.elementClass = shared.elementClass;
    word = sharedCount_++;
  } else {
    ForgetLastSeen(value);
    ctx_->ReleaseObject(value);
    return nullptr;
  }
  ctx_->ReleaseObject(value);
  if (entry.kind == kBoundReference || entry.kind == kSharedObjects) touchesObjects_ = true;
  if (constant) constantBound_ |= uint32_t{1} << slot;
  ++function.slots;
  roundFrame_[slot] = word;
  bound_[boundCount_] = entry;
  return &bound_[boundCount_++];
}

int32_t CMCompiledFunction::ParseBoundReferenceStore(CMCodeStream &stream, const Name &entry, uint32_t depth,
                                                     bool needsEnd) {
  const int32_t value = ParseStoredReference(stream, depth, needsEnd);
  return value < 0 ? -1 : AddNode(MakeNode(kBoundStore, 1, entry.slot, value));
}

bool CMCompiledFunction::IsCallStatement(CMCodeStream &stream) {
  // "a.f(x);", "a[i].f(x);": no assignment, and a call's group last.
  const CMCode *last = nullptr;
  for (int64_t i = 0; i < kMaxStatementNodes; ++i) {
    CMCode *node = stream.Peek(i);
    if (node == nullptr) return false;
    if (IsOperator(node, kOperatorSemicolon)) return IsRoundGroup(last);
    if (node->GetKind() == CMCode::kindOperator) {
      const uint32_t code = static_cast<CMCodeOperator *>(node)->GetCode();
      if (code == kOperatorAssign || code == kIncrement || code == kDecrement || CompoundOperatorCode(code) >= 0) {
        return false;
      }
    }
    if (node->GetKind() != CMCode::kindControl) last = node;
  }
  return false;
}

int32_t CMCompiledFunction::ParseObjectTail(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth) {
  if (object < 0) return -1;
  if (!IsOperator(stream.Peek(0), kOperatorMember)) return object;
  stream.Next();
  CMCode *name = stream.Next();
  if (cls == nullptr || name == nullptr || name->GetKind() != CMCode::kindSymbol) return -1;
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  if (wide == nullptr) return -1;
  touchesObjects_ = true;
  if (!IsRoundGroup(stream.Peek(0))) {
    // An element of a member's array of numbers.
    CMClass *element = nullptr;
    if (SquareGroupAt(stream) && FieldArrayKind(cls, wide, element) >= 0) {
      return ParseFieldElement(stream, object, wide, cls, depth, false);
    }
    // An element of a member's array of objects, and what follows it.
    if (SquareGroupAt(stream) && FieldObjectsClass(cls, wide) != nullptr) {
      const int32_t item = ParseFieldObjectAt(stream, object, cls, wide, depth, false, element);
      return ParseObjectTail(stream, item, element, depth);
    }
    // A member, as the class's instances start it: an Integer or an object.
    int32_t kind = MemberKindOf(cls, wide);
    if (kind < 0 && IsTextMemberOf(cls, wide)) return ParseObjectText(stream, object, wide, depth);
    // A double member where an expression of doubles reads it.
    if (kind < 0 && static_cast<int32_t>(depth) == realCallDepth_ && IsRealMemberOf(cls, wide)) kind = 3;
    if (kind < 0 || otherCount_ >= kMaxOtherMembers) return -1;
    others_[otherCount_] = OtherMember{wide, nullptr, 0};
    // The class beside it: what a negation reads the member's Integer kind from.
    return AddNode(ClassNode(MakeNode(kFieldOf, kind == 1 ? 2 : kind, object, static_cast<int32_t>(otherCount_++)), cls));
  }
  return ParseMethodCall(object, wide, static_cast<CMParenthesis *>(stream.Next()), cls, depth);
}

int32_t CMCompiledFunction::ParseOwnMethodCall(const wchar_t *name, CMParenthesis *group, uint32_t depth) {
  // A local or a member of the name is what the walker's lookup finds first.
  if (layout_ == nullptr || fromLoop_ || SlotOf(name) >= 0 || MemberOf(name) >= 0) return -1;
  CMClass *owner = functions_[0].prototype->ownerClass;
  CMFunctionObject *method = owner != nullptr ? owner->FindMethodFunction(name) : nullptr;
  // Its calls of itself: the body runs once at a time.
  const bool itself = OverloadOf(method, ArgumentCount(group)) == functions_[0].prototype;
  ctx_->ReleaseObject(method);
  if (itself) return -1;
  touchesObjects_ = true;
  return ParseMethodCall(AddNode(MakeNode(kSelf)), name, group, owner, depth);
}

int32_t CMCompiledFunction::ParseMethodCall(int32_t object, const wchar_t *wide, CMParenthesis *group, CMClass *cls,
                                            uint32_t depth) {
  // The method as the class read declares it: its one overload's parameters (whole numbers
  // or objects) and its result. Which method runs is found by each object's class.
  CMFunctionObject *method = cls->FindMethodFunction(wide);
  CMFunctionPrototype *prototype = OverloadOf(method, ArgumentCount(group));
  ctx_->ReleaseObject(method);
  if (prototype == nullptr || prototype->GetParameterCount() > kMaxArguments || siteCount_ >= kMaxSites) return -1;
  const uint32_t count = prototype->GetParameterCount();
  uint32_t objects = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CMClass *parameter = prototype->GetParameterClass(i);
    if (IsPlainClass(parameter)) {
      objects |= uint32_t{1} << i;
    } else if (IsRealClass(parameter)) {
      objects |= uint32_t{1} << (kRealParameterBit + i);
    } else if (AllowsOwnText() && IsTextClass(parameter)) {
      // A text the call holds while the method runs.
      objects |= uint32_t{1} << (kTextParameterBit + i);
    } else if (!IsIntegerClass(parameter)) {
      return -1;
    }
  }
  CMClass *result = prototype->resultClass;
  // A double result (how 3) only where an expression of doubles reads it.
  const bool real = IsRealClass(result);
  if (real && static_cast<int32_t>(depth) != realCallDepth_) return -1;
  // A String result (how 4) where texts are taken: the caller holds the String it gives.
  const bool text = IsTextClass(result);
  if (text && !AllowsOwnText()) return -1;
  const uint8_t how = result != nullptr && result == ctx_->GetCachedClass(kCachedBoolean) ? 1
                      : IsPlainClass(result)                                            ? 2
                      : real                                                            ? 3
                      : text                                                            ? kTextMethodCall
                                                                                        : 0;
  const int32_t first = ParseArguments(group, count, depth, objects);
  if (first < 0) return -1;
  sites_[siteCount_] = MethodSite{wide, count, objects, result, {}, 0};
  Node call = MakeNode(kMethodCall, how, object, first, static_cast<int32_t>(count));
  call.constant = siteCount_++;
  return AddNode(call);
}

CMObject *CMCompiledFunction::FieldOf(const Node &node, int64_t *frame) const {
  auto *object = reinterpret_cast<CMScriptInstance *>(Evaluate(node.a, frame));
  CMObject *member = failed_ || object == nullptr ? nullptr : InstanceMember(object, others_[node.b], false);
  const int32_t kind = node.how == 0 ? kKindInteger : node.how == 3 ? kKindNumber : kKindPointer;
  if (member == nullptr || member->GetKind() != kind) {
    failed_ = true;
    return nullptr;
  }
  return member;
}

int64_t CMCompiledFunction::RunMethod(const Node &node, int64_t *frame, bool dropped) const {
  auto *self = reinterpret_cast<CMScriptInstance *>(Evaluate(node.a, frame));
  int64_t arguments[kMaxArguments];
  for (int32_t i = 0; i < node.c; ++i) arguments[i] = Operand(nodes_[node.b + i].a, frame);
  // The texts handed to String parameters are Strings of this call's own (a null literal none),
  // let go of after it however it ends.
  struct HandedTexts {
    const CMCompiledFunction *call;
    const int64_t *arguments;
    uint32_t texts;
    ~HandedTexts() {
      for (; texts != 0; texts &= texts - 1) {
        call->ctx_->ReleaseObject(reinterpret_cast<CMObject *>(arguments[__builtin_ctz(texts)]));
      }
    }
  } handed{this, arguments, (sites_[node.constant].objects >> kTextParameterBit) & ((uint32_t{1} << node.c) - 1)};
  // A null object's call, an object with members of its own past its class's: the walker's.
  if (failed_ || self == nullptr || !self->IsCompact()) {
    failed_ = true;
    return 0;
  }
  MethodSite &site = sites_[node.constant];
  const MethodTarget *target = TargetOf(site, self->GetClass(), self->GetLayout());
  // A body running already (a method calling back into one of its callers) keeps its own
  // state: the walker makes that call. So does a chain deeper than a super chain runs, and a
  // method's call of one that makes objects (its constructors nest the walker's run deeper
  // than the depth checked before the first call leaves room for).
  if (target == nullptr || target->compiled->running_ || methodDepth_ >= kMaxSuperDepth ||
      (layout_ != nullptr && target->compiled->madeCount_ > 0)) {
    failed_ = true;
    return 0;
  }
  CMCompiledFunction *body = target->compiled;
  for (int32_t i = 0; i < node.c; ++i) {
    if ((site.objects >> i & 1) == 0) arguments[i] = CMInteger::Narrow(arguments[i], body->parameterKinds_[i]);
  }
  // Its stores join the round's, to be given back with them.
  body->self_ = self;
  body->ForgetMemberArrays();
  body->undoLog_ = undoLog_;
  body->referenceLog_ = referenceLog_;
  body->superDepth_ = 1;
  body->failed_ = false;
  body->depth_ = 0;
  body->methodDepth_ = methodDepth_ + 1;
  body->running_ = true;
  ctx_->CountCompiledCall();
  int64_t value = 0;
  const Flow flow = body->Call(0, arguments, value);
  body->running_ = false;
  body->self_ = nullptr;
  TakeTextChanges(body);
  // A call that gives nothing where a value is used is the walker's to raise about.
  if (flow == Flow::kFailed || (flow == Flow::kReturnedNothing && !dropped)) {
    failed_ = true;
    return 0;
  }
  // A made object is held by the round until its end.
  if (node.how == 2 && flow == Flow::kReturned && value != 0) madeObjects_.push_back(reinterpret_cast<CMObject *>(value));
  // A String result dropped by its statement is let go of.
  if (node.how == kTextMethodCall && dropped && flow == Flow::kReturned) {
    ctx_->ReleaseObject(reinterpret_cast<CMObject *>(value));
    return 0;
  }
  return flow == Flow::kReturned ? value : 0;
}

const CMCompiledFunction::MethodTarget *CMCompiledFunction::TargetOf(MethodSite &site, CMClass *cls,
                                                                     CMInstanceLayout *layout) const {
  for (const MethodTarget &target : site.targets) {
    if (target.cls == cls && target.layout == layout && target.compiled != nullptr) return &target;
  }
  // The method the walker's call finds: by the object's class.
  CMFunctionObject *method = cls != nullptr ? cls->FindMethodFunction(site.name) : nullptr;
  CMFunctionPrototype *prototype = method != nullptr && (method->GetDeclarationFlags() & kDeclAccessMask) == 0
                                       ? OverloadOf(method, site.count)
                                       : nullptr;
  CMCompiledFunction *compiled =
      prototype != nullptr && prototype->flags == 0 && prototype->GetParameterCount() == site.count &&
              prototype->resultClass == site.resultClass && prototype->body != nullptr &&
              prototype->callback == nullptr && prototype->codeAddress == -1
          ? ctx_->GetCompiledCache().Find(ctx_, prototype, layout, false)
          : nullptr;
  if (compiled == nullptr || compiled == this || compiled->objectParameters_ != site.objects) {
    ctx_->ReleaseObject(method);
    return nullptr;
  }
  // Held (the method by the reference found), so that their addresses keep meaning them.
  CMObject::AddRef(cls);
  layout->AddRef();
  MethodTarget &target = site.targets[site.replaced++ % kSiteTargets];
  ForgetTarget(target);
  target = MethodTarget{cls, method, layout, compiled};
  return &target;
}

void CMCompiledFunction::ForgetTarget(MethodTarget &target) const {
  ctx_->ReleaseObject(target.function);
  ctx_->ReleaseObject(target.cls);
  if (target.layout != nullptr) target.layout->Release();
  target = MethodTarget{};
}

void CMCompiledFunction::ForgetSites() {
  for (uint32_t i = 0; i < siteCount_; ++i) {
    for (MethodTarget &target : sites_[i].targets) ForgetTarget(target);
  }
}

void CMCompiledFunction::EndRound(bool keep) {
  if (!keep) {
    EndArrayChanges(true);
    FinishChanges(true);
    ReleaseRoundTexts();
    return;
  }
  // A round kept: most leave no records but their numbers' first values, so each list is
  // finished only when the round added to it (finishing an empty one changes nothing).
  if (!undo_.empty()) EndArrayChanges(false);
  for (uint32_t i = 0; i < sharedCount_; ++i) shared_[i].count = shared_[i].array->GetElementCount();
  if (!textUndo_.empty() || !mapUndo_.empty() || !textArrays_.empty() || !referenceUndo_.empty() ||
      !madeObjects_.empty()) {
    FinishChanges(false);
  } else {
    memberUndo_.clear();
    lastFound_ = LastFound{};
  }
  ReleaseRoundTexts();
}

CMCompiledFunction::Rounds CMCompiledFunction::RunRounds() {
  roundsRun_ = 0;
  if (!StatementNamesStayPlain()) return Rounds::kWalkRest;
  // Values are read and changed without the value lock: the rounds are a section held
  // unlocked, ended every so many rounds so that a thread about to share values, or the
  // stop, is seen.
  SSystem::SCriticalSection *section = CMValueLock::Enter();
  if (section != nullptr) {
    CMValueLock::Leave(section);
    return Rounds::kWalkRest;
  }
  undoLog_ = &memberUndo_;
  referenceLog_ = &referenceUndo_;
  // The Strings kept for the rounds' joins go back when the rounds end, however they end.
  struct SpareTextsBack {
    const CMCompiledFunction *rounds;
    ~SpareTextsBack() { rounds->ReleaseSpareTexts(); }
  } spareTextsBack{this};
  int64_t *frame = roundFrame_;
  Rounds outcome = Rounds::kEnded;
  for (uint32_t round = 1;; ++round) {
    if (round % kStopInterval == 0) {
      CMValueLock::Leave(nullptr);
      // The walker stops at its first statement.
      if (ctx_->GetCompletionCode() != 0) return Rounds::kWalkOne;
      section = CMValueLock::Enter();
      if (section != nullptr) {
        CMValueLock::Leave(section);
        return Rounds::kWalkRest;
      }
    }
    failed_ = false;
    depth_ = 0;
    int64_t unused = 0;
    const bool holds = roundCondition_ < 0 || Evaluate(roundCondition_, frame) != 0;
    // A break ends the loop with its round, before the step; a continue goes on to the step.
    Flow flow = Flow::kNext;
    if (!failed_ && holds && roundBody_ >= 0) flow = Execute(roundBody_, frame, unused);
    if (flow != Flow::kNext && flow != Flow::kBreak && flow != Flow::kContinue) failed_ = true;
    const bool broke = flow == Flow::kBreak;
    if (!failed_ && holds && !broke && roundStep_ >= 0 && Execute(roundStep_, frame, unused) != Flow::kNext) {
      failed_ = true;
    }
    if (failed_) {
      EndRound(false);
      outcome = Rounds::kWalkOne;
      break;
    }
    EndRound(true);
    if (!holds) break;
    ++roundsRun_;
    if (broke) break;
  }
  CMValueLock::Leave(nullptr);
  return outcome;
}

bool CMCompiledFunction::StillBound() {
  // The walked round may have let the cache's bodies go, replaced a variable's value or
  // changed an array's length.
  ForgetSites();
  if (!StillFinds(false)) return false;
  for (uint32_t i = 0; i < sharedCount_; ++i) {
    shared_[i].count = shared_[i].array->GetElementCount();
    shared_[i].length = std::min<uint64_t>(shared_[i].array->GetLength(), 0x7FFFFFFF);
  }
  return true;
}

}  // namespace Calmeth
