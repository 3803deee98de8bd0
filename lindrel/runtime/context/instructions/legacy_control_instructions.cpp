// Opcodes 4, 5, 6, 7, 9 and 18: entering and leaving namespaces (function frames with their
// parameters, scopes, try blocks), jumps, and the two returns.
#include <cwchar>
#include "lindrel/runtime/context/hot_code.h"
#include <new>
#include <vector>

#include "lindrel/runtime/context/instructions/class_member_lookup.h"
#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/context/instructions/remembered_declarations.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "system/memory/script_call_depth.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace BVSLegacy {

namespace {

const char kUndefinedExtension[] = "定義されていない拡張名前空間命令を実行しようとしました。";
const char kBadClass[] = "不正なクラスを指定しています。";
const char kNoCondition[] = "条件判定命令に判定フラグが指定されていません。";
const char kNoReturnValue[] = "関数の返り値を取得できませんでした。";
const char kCallDepthOverflow[] = "スタックオーバーフロー例外が発生しました";

bool IsNamed(const wchar_t *text, const wchar_t *name) {
  return text != nullptr && text[0] == name[0] && std::wcscmp(text, name) == 0;
}

BVSStructure *AsDynamicStructure(BVSObject *object) {
  auto *structure = object != nullptr ? static_cast<BVSStructure *>(
                                            object->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)))
                                      : nullptr;
  return structure != nullptr && structure->GetClassInfo() == nullptr ? structure : nullptr;
}

// Takes argument 0 out of the argument array; the others move down.
BVSObject *TakeFirstArgument(BVSContext &c) {
  ObjectList &list = c.arguments.Elements();
  if (list.count == 0) return nullptr;
  BVSObject *first = list.items[0];
  for (uint32_t i = 1; i < list.count; ++i) list.items[i - 1] = list.items[i];
  list.items[--list.count] = nullptr;
  return first;
}

// The first argument, not taken; null when there is none.
BVSObject *FirstArgument(BVSContext &c) {
  ObjectList &list = c.arguments.Elements();
  return list.count != 0 ? list.items[0] : nullptr;
}

// An Integer of full width (not a reference to one) that nobody refers to.
bool IsPlainFullInteger(BVSObject *object) {
  BVSInteger *integer = AsInteger(object);
  return integer != nullptr && integer->GetMask() == BVSInteger::kFull && object->GetReferrers() == nullptr;
}

// A reference that only points at an object through a view (a member call's receiver as the
// call leaves it): binding it to a reference parameter would point the parameter at the same
// object through the same view and let it go.
bool IsPlainViewReference(const BVSObject *a) {
  if (a->GetKind() != BVSKind::kReference || a->GetReferrers() != nullptr) return false;
  const auto *reference = static_cast<const BVSReference *>(a);
  const BVSObject *target = reference->GetTarget();
  return target != nullptr && target->GetKind() != BVSKind::kReference && reference->GetHeld() == nullptr &&
         reference->GetContainer() == nullptr && reference->GetIndex() == 0 && !reference->IsDeclared() &&
         reference->GetStorageClass() == 0 && reference->GetPath().empty();
}

// Binds argument a to parameter p; the bound parameter is left in *bound. Null or a failure,
// after which both are gone.
const char *BindParameter(BVSContext &c, BVSObject *p, BVSObject *a, bool isThis,
                          BVSObject **bound) {
  *bound = p;
  // The this object is bound as the call hands it: an object itself, or a reference that is
  // nothing but its view.
  if (isThis && p->GetKind() == BVSKind::kReference &&
      (a->GetKind() != BVSKind::kReference || IsPlainViewReference(a))) {
    c.ReleaseTemporary(p);
    *bound = a;
    return nullptr;
  }
  BVSObject *x = FollowReferences(a);
  // A number or a text is never a structure: no cast for the commonest parameters.
  const int32_t kind = p->GetKind();
  const bool plain = kind == BVSKind::kInteger || kind == BVSKind::kReal || kind == BVSKind::kString;
  BVSStructure *dynamic = plain ? nullptr : AsDynamicStructure(p);
  if (dynamic != nullptr && dynamic->GetCount() == 0 && dynamic->GetTypeName() != nullptr) {
    BVSStructure *from = AsDynamicStructure(x);
    if (from != nullptr && from->GetTypeName() != nullptr &&
        std::wcscmp(from->GetTypeName(), dynamic->GetTypeName()) == 0) {
      BVSObject *copy = from->Duplicate();
      if (copy != nullptr) {
        c.ReleaseTemporary(p);
        c.ReleaseTemporary(a);
        *bound = copy;
        return nullptr;
      }
    }
  }
  if (x == nullptr) {
    const BVSExecutionImage *image = c.GetImage();
    if (p->GetKind() == BVSKind::kReference && image != nullptr && image->GetHeader().words[0] != 0) {
      static_cast<BVSReference *>(p)->SetReference(nullptr, &c);
      c.ReleaseTemporary(a);
      return nullptr;
    }
  } else if (x->GetKind() == p->GetKind()) {
    switch (p->GetKind()) {
      case BVSKind::kString:
        static_cast<BVSString *>(p)->Stream() = static_cast<BVSString *>(x)->Stream();
        c.ReleaseTemporary(a);
        return nullptr;
      case BVSKind::kReal:
        static_cast<BVSReal *>(p)->SetValue(static_cast<BVSReal *>(x)->GetValue());
        c.ReleaseTemporary(a);
        return nullptr;
      case BVSKind::kInteger:
        static_cast<BVSInteger *>(p)->SetValue(static_cast<BVSInteger *>(x)->GetValue());
        c.ReleaseTemporary(a);
        return nullptr;
      default:
        break;
    }
  }
  if (const char *failed = p->Assign(&c, a)) {
    c.ReleaseTemporary(a);
    c.ReleaseTemporary(p);
    *bound = nullptr;
    return failed;
  }
  return nullptr;
}

// One parameter declaration: created, bound to the next argument, added as a named local.
const char *DeclareParameter(BVSContext &c, CodeReader &in, const wchar_t *frameName, bool first) {
  uint8_t type = 0;
  if (!in.Byte(type)) return OutsideCode();
  const wchar_t *name = nullptr;
  BVSObject *p = nullptr;
  if (type == kTypeClass) {
    uint32_t index = 0;
    if (!in.UInt32(index)) return OutsideCode();
    BVSClassInfo *info = ClassAt(c, index);
    if (info == nullptr) return kBadClass;
    p = c.CreateClassObject(info);
    if (!ReadName(c, in, name)) {
      c.ReleaseTemporary(p);
      return OutsideCode();
    }
  } else {
    const wchar_t *typeName = nullptr;
    if (type == kTypeByName && !ReadName(c, in, typeName)) return OutsideCode();
    if (!ReadName(c, in, name)) return OutsideCode();
    p = c.CreateObject(type, typeName, nullptr);
  }
  if (p == nullptr) return Message().Add(frameName).Add("関数の呼び出しで、引数の型が不正です。").Store(c);

  BVSObject *a = TakeFirstArgument(c);
  BVSObject *bound = p;
  if (a != nullptr) {
    if (const char *failed = BindParameter(c, p, a, first && IsNamed(name, L"this"), &bound)) return failed;
  }
  if (const char *failed = c.objectStack.AddNamedElement(name, bound)) {
    c.ReleaseTemporary(bound);
    return failed;
  }
  return nullptr;
}

}  // namespace

namespace {

// What every entry does once its frame is made.
const char *FinishEntry(BVSContext &c, const wchar_t *name) {
  if (name != nullptr && name[0] != L'\0' && !IsNamed(name, kTryFrameName)) c.ClearArguments();
  if (IsNamed(name, L"UISave::Release")) c.TraceRestore("release-enter");
  return nullptr;
}

// The entry's operands read without running them: a recipe of every parameter's type (a class
// given by index is kept as its index and looked up in the image per call), else null and the
// entry runs as read.
const FrameEntryRecipe *RememberFrameEntry(BVSContext &c, uint32_t position) {
  uint32_t at = position;
  CodeReader in = OperandsAt(c, at);
  // The names are kept as the context's interned texts, which live as long as it does (an
  // image's constant strings go with the image).
  auto readKept = [&c, &in](const wchar_t *&text) {
    if (!ReadName(c, in, text)) return false;
    text = c.FindNamedString(text);
    return text != nullptr;
  };
  // An entry the recipe does not cover is remembered as one, so that it is not read twice
  // per call.
  auto general = [&c, &in, position]() -> const FrameEntryRecipe * {
    FrameEntryRecipe &recipe = c.FrameRecipes().Renew(position);
    recipe.code = c.GetCode();
    recipe.operands.assign(c.GetCode() + position, c.GetCode() + in.Position());
    recipe.replays = false;
    return &recipe;
  };
  const wchar_t *name = nullptr;
  int32_t count = 0;
  if (!readKept(name) || !in.Int32(count)) return nullptr;
  if (count < 0) return general();
  const uint32_t countEnd = in.Position();
  std::vector<FrameEntryRecipe::Parameter> parameters;
  for (int32_t i = 0; i < count; ++i) {
    FrameEntryRecipe::Parameter parameter;
    if (!in.Byte(parameter.type)) return nullptr;
    if (parameter.type == kTypeClass && !in.UInt32(parameter.classIndex)) return nullptr;
    if (parameter.type == kTypeByName && !readKept(parameter.typeName)) return nullptr;
    if (!readKept(parameter.name)) return nullptr;
    parameter.isThis = i == 0 && IsNamed(parameter.name, L"this");
    parameter.end = in.Position();
    parameters.push_back(parameter);
  }
  FrameEntryRecipe &recipe = c.FrameRecipes().Renew(position);
  recipe.code = c.GetCode();
  recipe.operands.assign(c.GetCode() + position, c.GetCode() + in.Position());
  recipe.countEnd = countEnd;
  recipe.end = in.Position();
  recipe.name = name;
  recipe.clearsArguments = name != nullptr && name[0] != L'\0' && !IsNamed(name, kTryFrameName);
  recipe.tracesRelease = IsNamed(name, L"UISave::Release");
  recipe.parameters = std::move(parameters);
  recipe.integerParameters = true;
  bool values = true;
  for (const FrameEntryRecipe::Parameter &parameter : recipe.parameters) {
    const bool integer = parameter.type == kTypeInt32 || parameter.type == kTypeInt64;
    if (!integer || parameter.isThis) recipe.integerParameters = false;
    const bool value = integer || parameter.type == kTypeString || parameter.type == kTypeReal;
    if (!value || parameter.isThis) values = false;
  }
  recipe.valueParameters = values && !recipe.integerParameters && !recipe.parameters.empty();
  if (!recipe.parameters.empty() && recipe.parameters[0].isThis && recipe.parameters[0].type == kTypeReference) {
    bool integers = true;
    bool others = true;
    for (size_t i = 1; i < recipe.parameters.size(); ++i) {
      const uint8_t type = recipe.parameters[i].type;
      const bool integer = type == kTypeInt32 || type == kTypeInt64;
      if (!integer) integers = false;
      if (!integer && type != kTypeString && type != kTypeReal) others = false;
    }
    recipe.memberIntegers = integers;
    recipe.memberValues = others && !integers;
  }
  for (const FrameEntryRecipe::Parameter &parameter : recipe.parameters) {
    if (recipe.names.AddTag(parameter.name) < 0) {
      recipe.code = nullptr;  // never found
      return nullptr;
    }
  }
  return &recipe;
}

// Names the first `count` parameters of the frame the recipe entered one by one, as their
// declarations would have: a parameter after them failed.
void NameParameters(BVSContext &c, const FrameEntryRecipe &recipe, size_t count) {
  BVSStack::EStackBlock *frame = c.objectStack.GetBlock(c.objectStack.GetBlockCount() - 1);
  for (size_t i = 0; i < count; ++i) frame->AddTag(recipe.parameters[i].name);
}

// A parameter's object as its declaration makes it; null for a class the image lacks.
BVSObject *CreateParameter(BVSContext &c, const FrameEntryRecipe::Parameter &parameter) {
  if (parameter.type == kTypeClass) return c.CreateClassObject(ClassAt(c, parameter.classIndex));
  return c.CreateObject(parameter.type, parameter.typeName, nullptr);
}

// The entry as its declarations would run it, with the operands already read.
const char *EnterRemembered(BVSContext &c, const FrameEntryRecipe &recipe) {
  const FrameEntryRecipes::Hold hold(c.FrameRecipes());
  c.ip = recipe.countEnd;
  if (c.objectStack.GetBlockCount() >= SSystem::MaxScriptCallDepthInLine()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kCallDepth, SSystem::ScriptLanguage::kLindrel);
    return kCallDepthOverflow;
  }
  c.objectStack.PushBlock(recipe.name);
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t base = elements.count;
  const size_t count = recipe.parameters.size();
  for (size_t i = 0; i < count; ++i) {
    const FrameEntryRecipe::Parameter &parameter = recipe.parameters[i];
    c.ip = parameter.end;
    const bool integer = parameter.type == kTypeInt32 || parameter.type == kTypeInt64;
    // An Integer parameter is a full-width Integer with the argument's value: an argument that
    // is one nobody refers to (a value copied for the call) becomes the parameter itself.
    if (integer && elements.count == base + i && IsPlainFullInteger(FirstArgument(c))) {
      BVSObject *a = TakeFirstArgument(c);
      if (elements.Add(a) >= 0) continue;
      NameParameters(c, recipe, i);
      c.ReleaseTemporary(a);
      return kOutOfMemory;
    }
    // The this object as BindParameter binds it, without a reference made for the parameter
    // and let go again.
    if (parameter.isThis && parameter.type == kTypeReference && elements.count == base + i) {
      BVSObject *first = FirstArgument(c);
      if (first != nullptr && (first->GetKind() != BVSKind::kReference || IsPlainViewReference(first))) {
        BVSObject *a = TakeFirstArgument(c);
        if (elements.Add(a) >= 0) continue;
        NameParameters(c, recipe, i);
        c.ReleaseTemporary(a);
        return kOutOfMemory;
      }
    }
    // A plain Integer as the context's creation makes it, without the way through the kinds.
    BVSObject *p = integer ? NewInteger(c, 0) : CreateParameter(c, parameter);
    if (p == nullptr) {
      NameParameters(c, recipe, i);
      if (parameter.type == kTypeClass && ClassAt(c, parameter.classIndex) == nullptr) return kBadClass;
      return Message().Add(recipe.name).Add("関数の呼び出しで、引数の型が不正です。").Store(c);
    }
    BVSObject *a = TakeFirstArgument(c);
    BVSObject *bound = p;
    if (a != nullptr) {
      if (const char *failed = BindParameter(c, p, a, parameter.isThis, &bound)) {
        NameParameters(c, recipe, i);
        return failed;
      }
    }
    // Only the parameters lie in the new frame: anything else there takes the declarations'
    // own way of naming, this parameter's and the rest's.
    if (elements.count != base + i) {
      NameParameters(c, recipe, i);
      if (const char *failed = c.objectStack.AddNamedElement(parameter.name, bound)) {
        c.ReleaseTemporary(bound);
        return failed;
      }
      CodeReader in = Operands(c);
      for (size_t j = i + 1; j < count; ++j) {
        if (const char *failed = DeclareParameter(c, in, recipe.name, false)) return failed;
      }
      return FinishEntry(c, recipe.name);
    }
    if (elements.Add(bound) < 0) {
      NameParameters(c, recipe, i);
      c.ReleaseTemporary(bound);
      return kOutOfMemory;
    }
  }
  if (count != 0 && !c.objectStack.AdoptFrameNames(recipe.serial, recipe.names)) {
    NameParameters(c, recipe, count);
  }
  BVSStack::EStackBlock *frame = c.objectStack.GetBlock(c.objectStack.GetBlockCount() - 1);
  frame->count = elements.count - frame->base;
  c.ip = recipe.end;
  if (recipe.clearsArguments) c.ClearArguments();
  if (recipe.tracesRelease) c.TraceRestore("release-enter");
  // A function's first statement, when it starts with a load, runs with its entry (which runs
  // with the call).
  return NextIs(c, kOpLoad) ? RunJoinedAfter(c, recipe.position - 1, kOpLoad, LoadJoined) : nullptr;
}

// Calls bound in place take at most this many parameters (their copies stand on the C stack).
constexpr uint32_t kMostInPlaceParameters = 8;

// The callee's frame made where its `count` parameters stand from `first` on: the return
// address `back` takes their place in the caller's block, and they become the new frame's
// first elements, named as the entry names them. The context is left at the entry's end.
[[gnu::always_inline]] inline void BindFrameInPlace(BVSContext &c, const FrameEntryRecipe &recipe,
                                                    BVSStack::EStackBlock *caller, ObjectList &elements,
                                                    uint32_t first, uint32_t count, BVSInteger *back) {
  c.ClearArguments();
  BVSObject *parameters[kMostInPlaceParameters];
  for (uint32_t i = 0; i < count; ++i) {
    parameters[i] = elements.items[first + i];
    elements.items[first + i] = nullptr;
  }
  elements.items[first] = back;
  elements.count = first + 1;
  if (caller != nullptr) caller->flags |= BVSStack::EStackBlock::kFrameBegins;
  const bool named = c.objectStack.PushFrameWithNames(recipe.name, recipe.serial, recipe.names);
  for (uint32_t i = 0; i < count; ++i) elements.items[elements.count++] = parameters[i];
  if (!named) NameParameters(c, recipe, count);
  BVSStack::EStackBlock *frame = c.objectStack.GetBlock(c.objectStack.GetBlockCount() - 1);
  frame->count = elements.count - frame->base;
  c.ip = recipe.end;
}

}  // namespace

RUXAL_LINDREL_HOT bool CallWithPlainIntegers(BVSContext &c, uint32_t call, uint32_t count, uint32_t address, const char **result) {
  if (count == 0 || count > kMostInPlaceParameters || address == 0 || !c.JoinsSteps() || !c.IsCodeAddress(address) ||
      c.GetCode()[address] != kOpEnterNamespace) {
    return false;
  }
  // A quick look first: most calls that take another way are told by what the entry takes.
  const FrameEntryRecipe *peeked = c.FrameRecipes().Peek(c.GetCode(), address + 1);
  if (peeked == nullptr) return false;
  // Strings and Reals among the parameters take a way of their own.
  if (!peeked->integerParameters) {
    return peeked->valueParameters && CallWithValuesInPlace(c, call, count, address, result);
  }
  if (peeked->parameters.size() != count) return false;
  const FrameEntryRecipe *recipe = c.FrameRecipes().Confirm(peeked, c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays) return false;
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t frames = c.objectStack.GetBlockCount();
  BVSStack::EStackBlock *caller = frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
  const uint32_t floor = caller != nullptr ? caller->base : 0;
  if (elements.count < floor || elements.count - floor < count) return false;
  const uint32_t first = elements.count - count;
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsPlainFullInteger(elements.items[first + i])) return false;
  }
  // The failures the general steps report are theirs to report.
  if (frames >= SSystem::MaxScriptCallDepthInLine() || !elements.Reserve(uint64_t{elements.count} + 1)) return false;
  BVSInteger *back = NewReturnAddress(c, c.ip);
  if (back == nullptr) return false;
  // Nothing fails from here on.
  c.ip = address + 1;
  BindFrameInPlace(c, *recipe, caller, elements, first, count, back);
  if (recipe->tracesRelease) c.TraceRestore("release-enter");
  // The call traces itself (OpCallDirect): its slot stands for the callee's entry and the load
  // its first statement starts with, with that load's run.
  if (NextIs(c, kOpLoad)) {
    ++c.ip;
    *result = LoadAfterCall(c, call);
  } else {
    c.NoteOwnSteps(call, kOpCallDirect, 2, address);
    *result = nullptr;
  }
  return true;
}

RUXAL_LINDREL_HOT bool CallMemberInPlace(BVSContext &c, uint32_t count, uint32_t index, const char **result,
                       MemberFunctionHandle *looked, InPlaceRefusal *refusal) {
  if (count == 0 || count > kMostInPlaceParameters || !c.JoinsSteps()) return false;
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t frames = c.objectStack.GetBlockCount();
  BVSStack::EStackBlock *caller = frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
  const uint32_t floor = caller != nullptr ? caller->base : 0;
  if (elements.count < floor || elements.count - floor < count) return false;
  const uint32_t first = elements.count - count;
  // The arguments first: a call given a text or a Real goes to the way with other values before
  // anything of the receiver is asked here (that way asks it itself); any other kind is the
  // general path's.
  for (uint32_t i = 1; i < count; ++i) {
    if (!IsPlainFullInteger(elements.items[first + i])) {
      const BVSObject *x = FollowReferences(elements.items[first + i]);
      if (x != nullptr && (x->GetKind() == BVSKind::kString || x->GetKind() == BVSKind::kReal)) {
        *refusal = InPlaceRefusal::kOtherArguments;
      }
      return false;
    }
  }
  // The receiver as a variable's load pushes it: a reference that holds nothing and is only
  // pointed, which the view below leaves a plain view of its object (IsPlainViewReference).
  BVSObject *receiver = elements.items[first];
  if (receiver == nullptr || receiver->GetKind() != BVSKind::kReference || receiver->GetReferrers() != nullptr) {
    return false;
  }
  auto *self = static_cast<BVSReference *>(receiver);
  if (self->GetHeld() != nullptr || self->IsDeclared() || self->GetStorageClass() != 0 || !self->GetPath().empty()) {
    return false;
  }
  // A failure of the look-up is the general path's to report.
  MemberFunctionHandle &record = *looked;
  if (LookUpMemberAt(&c, self, static_cast<int32_t>(index), &record) != nullptr) return false;
  // Nothing below changes the receiver: a refusal from here on leaves the record to the
  // general path.
  *refusal = InPlaceRefusal::kLookedUp;
  if (record.kind != 1) return false;
  BVSObject *object = record.Object();
  const auto address = static_cast<uint32_t>(record.functionIndex);
  if (object == nullptr || object->GetKind() == BVSKind::kReference || address == 0 || !c.IsCodeAddress(address) ||
      c.GetCode()[address] != kOpEnterNamespace) {
    return false;
  }
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), address + 1);
  if (recipe == nullptr || !recipe->replays || recipe->parameters.size() != count) return false;
  if (!recipe->memberIntegers) {
    // Integers handed to String or Real parameters may take the way with other values.
    if (recipe->memberValues) *refusal = InPlaceRefusal::kOtherParameters;
    return false;
  }
  // The failures the general steps report are theirs to report.
  if (frames >= SSystem::MaxScriptCallDepthInLine() || !elements.Reserve(uint64_t{elements.count} + 1)) return false;
  BVSInteger *back = NewReturnAddress(c, c.ip);
  if (back == nullptr) return false;
  // Nothing fails from here on: the receiver takes the member's view, as the general path
  // points it, and is bound as the this parameter, the Integers as themselves.
  if (!self->ViewSameTarget(object, record.memberOffset, record.memberCount, record.functionOffset) &&
      !self->RepointPlain(object, record.memberOffset, record.memberCount, record.functionOffset)) {
    self->SetReference(object, &c, record.memberOffset, record.memberCount, record.functionOffset);
  }
  // The entry is a step of its own in the trace, as when dispatched.
  c.NoteJoinedStep(address, kOpEnterNamespace);
  BindFrameInPlace(c, *recipe, caller, elements, first, count, back);
  if (recipe->tracesRelease) c.TraceRestore("release-enter");
  *result = NextIs(c, kOpLoad) ? RunJoinedAfter(c, address, kOpLoad, LoadJoined) : nullptr;
  return true;
}

RUXAL_LINDREL_HOT void BindCallFrameInPlace(BVSContext &c, const FrameEntryRecipe &recipe, uint32_t first, uint32_t count,
                          BVSInteger *back) {
  const uint32_t frames = c.objectStack.GetBlockCount();
  BVSStack::EStackBlock *caller = frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
  BindFrameInPlace(c, recipe, caller, c.objectStack.Elements(), first, count, back);
}

namespace {

// The entry of an unnamed scope without parameters (a loop body's locals, entered every pass):
// its block pushed, as the recipe's entry pushes it. The declaration its first statement
// mostly is runs with it.
const char *EnterScope(BVSContext &c, const RememberedDeclaration &scope) {
  const uint32_t entry = scope.position - 1;
  c.ip = scope.end;
  if (c.objectStack.GetBlockCount() >= SSystem::MaxScriptCallDepthInLine()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kCallDepth, SSystem::ScriptLanguage::kLindrel);
    return kCallDepthOverflow;
  }
  c.objectStack.PushScope(scope.name);
  // The declaration, called straight (its position is past the entry's, never 0).
  if (NextIs(c, kOpCreateVariable)) {
    c.NoteJoinedStepAfter(entry, c.ip++, kOpCreateVariable);
    return OpCreateVariable(c);
  }
  return NextIs(c, kOpLoad) ? RunJoinedAfter(c, entry, kOpLoad, LoadJoined) : nullptr;
}

bool IsPlainScope(const FrameEntryRecipe &recipe) {
  return recipe.replays && recipe.parameters.empty() && recipe.name != nullptr && recipe.name[0] == L'\0' &&
         !recipe.clearsArguments && !recipe.tracesRelease && recipe.countEnd == recipe.end;
}

}  // namespace

RUXAL_LINDREL_HOT const char *OpEnterNamespace(BVSContext &c) {
  if (const RememberedDeclaration *scope = c.Scopes().Find(c.GetCode(), c.ip)) return EnterScope(c, *scope);
  const FrameEntryRecipe *recipe = c.FrameRecipes().Find(c.GetCode(), c.GetCodeLength(), c.ip);
  if (recipe == nullptr) recipe = RememberFrameEntry(c, c.ip);
  if (recipe != nullptr && IsPlainScope(*recipe)) {
    c.Scopes().Remember(RememberedDeclaration{c.GetCode(), c.ip, recipe->end, 0, recipe->name});
  }
  if (recipe != nullptr && recipe->replays) return EnterRemembered(c, *recipe);
  CodeReader in = Operands(c);
  const wchar_t *name = nullptr;
  int32_t count = 0;
  if (!ReadName(c, in, name) || !in.Int32(count)) return OutsideCode();
  // Every call enters a namespace: the limit on nested namespaces bounds the object stack of
  // a recursion that never ends.
  if (c.objectStack.GetBlockCount() >= SSystem::MaxScriptCallDepthInLine()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kCallDepth, SSystem::ScriptLanguage::kLindrel);
    return kCallDepthOverflow;
  }
  if (count == -1) {
    uint8_t form = 0;
    int32_t offset = 0;
    if (!in.Byte(form)) return OutsideCode();
    if (form != 0) return kUndefinedExtension;
    if (!in.Int32(offset)) return OutsideCode();
    uint32_t handler = 0;
    if (!in.RelativeTarget(offset, handler)) return OutsideCode();
    c.objectStack.PushBlock(name);
    BVSStack::EStackBlock *frame = c.objectStack.GetBlock(c.objectStack.GetBlockCount() - 1);
    frame->flags |= BVSStack::EStackBlock::kHasExitPosition;
    frame->exitPosition = handler;
  } else {
    c.objectStack.PushBlock(name);
    for (int32_t i = 0; i < count; ++i) {
      if (const char *failed = DeclareParameter(c, in, name, i == 0)) return failed;
    }
  }
  return FinishEntry(c, name);
}

namespace {

// A number or a String nobody refers to, or an empty slot.
bool IsQuietValue(const BVSObject *element) {
  if (element == nullptr) return true;
  const int32_t kind = element->GetKind();
  return (kind == BVSKind::kInteger || kind == BVSKind::kReal || kind == BVSKind::kString) &&
         element->GetReferrers() == nullptr;
}

// A loop body's scope of number and text locals, left on every pass: its locals go back to the
// pools and the block to the spares without the general way's look at the frames after each
// release (none of these releases can run a destructor that enters blocks of its own). False
// for any other block, with nothing changed but the numbers and texts nobody refers to on its
// top let go (nobody can see them go; the general leave lets go of the rest).
RUXAL_LINDREL_HOT bool LeaveQuietScope(BVSContext &c) {
  BVSStack::EStackBlock *scope = c.objectStack.InnerScope();
  if (scope == nullptr) return false;
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count < scope->base) return false;
  // The numbers and texts nobody refers to on top go back to their pools at once, in one walk:
  // their release is seen by nobody, whatever the locals below them turn out to need, so the
  // walks below look only at what is left (most scopes hold nothing else).
  while (elements.count > scope->base) {
    BVSObject *element = elements.items[elements.count - 1];
    if (element != nullptr) {
      if (element->GetReferrers() != nullptr) break;
      const int32_t kind = element->GetKind();
      if (kind == BVSKind::kInteger || kind == BVSKind::kReal) {
        c.ReleaseNumber(element, kind);
      } else if (kind == BVSKind::kString) {
        ReleaseQuietString(c, static_cast<BVSString *>(element));
      } else {
        break;
      }
    }
    elements.items[--elements.count] = nullptr;
  }
  if (elements.count == scope->base) {
    c.objectStack.DropInnerScope();
    return true;
  }
  // The topmost class objects, how each goes, told once for both walks: let go first, they
  // are the ones the context may keep for the next pass.
  constexpr uint32_t kMostTold = BVSContext::kKeptStructures;
  BVSObject *told[kMostTold];
  BVSStructure::QuietLeave leaves[kMostTold];
  uint32_t toldCount = 0;
  for (uint32_t at = elements.count; at-- > scope->base;) {
    BVSObject *element = elements.items[at];
    if (IsQuietValue(element)) continue;
    // Out of line: the scopes of numbers and texts alone test no more than before.
    const BVSStructure::QuietLeave leave = BVSStructure::QuietLeaveOf(element, toldCount < kMostTold);
    if (leave == BVSStructure::QuietLeave::kLoud) return false;
    if (toldCount < kMostTold) {
      told[toldCount] = element;
      leaves[toldCount++] = leave;
    }
  }
  uint32_t met = 0;
  while (elements.count > scope->base) {
    BVSObject *element = elements.items[--elements.count];
    elements.items[elements.count] = nullptr;
    // A number goes back as ReleaseTemporary lets it go, without the call.
    const int32_t kind = element != nullptr ? element->GetKind() : BVSKind::kString;
    if (kind == BVSKind::kInteger || kind == BVSKind::kReal) {
      c.ReleaseNumber(element, kind);
      continue;
    }
    // A class object (quiet: no destructors) is kept for the next pass's declaration.
    if (kind == BVSKind::kByName && met < toldCount && element == told[met]) {
      const BVSStructure::QuietLeave leave = leaves[met++];
      if (leave != BVSStructure::QuietLeave::kReleased &&
          c.KeepSpareStructure(static_cast<BVSStructure *>(element),
                               leave == BVSStructure::QuietLeave::kKeptIntegers)) {
        continue;
      }
    }
    c.ReleaseTemporary(element);
  }
  c.objectStack.DropInnerScope();
  return true;
}

}  // namespace

bool EnterScopeInRun(BVSContext &c, uint32_t position, uint32_t end) {
  const RememberedDeclaration *scope = c.Scopes().Find(c.GetCode(), position);
  if (scope == nullptr || scope->end != end || c.objectStack.GetBlockCount() >= SSystem::MaxScriptCallDepthInLine()) {
    return false;
  }
  c.objectStack.PushScope(scope->name);
  return true;
}

bool LeaveScopeInRun(BVSContext &c) { return LeaveQuietScope(c); }

const char *OpLeaveNamespace(BVSContext &c) {
  if (LeaveQuietScope(c)) return nullptr;
  return c.objectStack.LeaveBlock(&c);
}

static_assert(BVSContext::kSelfTracedOpcode == kOpJump);

namespace {

// The jump's other ends, out of line: the trace's writer may call out (its clock), and a call in
// OpJump itself would make it save registers on a loop's every round.
[[gnu::noinline]] const char *JumpOutsideCode(BVSContext &c, uint32_t jump) {
  c.NoteJumpSteps(jump, 1);
  return OutsideCode();
}

[[gnu::noinline]] const char *JumpOnItsOwn(BVSContext &c, uint32_t jump) {
  c.NoteJumpSteps(jump, 1);
  return NextIs(c, kOpLoad) ? RunJoined(c, kOpLoad, LoadJoined) : nullptr;
}

}  // namespace

RUXAL_LINDREL_HOT const char *OpJump(BVSContext &c) {
  const uint32_t jump = c.ip - 1;
  CodeReader in = Operands(c);
  int32_t offset = 0;
  uint32_t target = 0;
  if (!in.Int32(offset) || !in.RelativeTarget(offset, target)) return JumpOutsideCode(c, jump);
  c.ip = target;
  // The load a loop's head starts with (its condition) runs with the jump back to it, in the
  // jump's trace slot: the jump stays the step at which the run loop checks for a stop.
  // (Position 0, which the readers cannot tell from none, is traced on its own.)
  if (target != 0 && NextIs(c, kOpLoad)) return LoadAfterJump(c, jump);
  return JumpOnItsOwn(c, jump);
}

RUXAL_LINDREL_HOT const char *OpJumpIf(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t flags = 0;
  int32_t offset = 0;
  if (!in.Byte(flags) || !in.Int32(offset)) return OutsideCode();
  BVSObject *condition = c.PopAboveFrame();
  if (condition == nullptr) return kNoCondition;
  BVSObject *object = FollowReferences(condition);
  if (object == nullptr) {
    // Put back: the operand stays on the stack for the exception to unwind.
    c.objectStack.Elements().Add(condition);
    return kNoCondition;
  }
  int32_t truth = 0;
  if (const char *failed = object->ToBoolean(&truth)) {
    c.objectStack.Elements().Add(condition);
    return failed;
  }
  if ((truth != 0) == ((flags & 1) != 0)) {
    uint32_t target = 0;
    if (!in.RelativeTarget(offset, target)) {
      c.ReleaseTemporary(condition);
      return OutsideCode();
    }
    c.ip = target;
    if ((flags & 2) != 0) {
      if (const char *failed = PushInteger(c, truth)) {
        c.ReleaseTemporary(condition);
        return failed;
      }
    }
  }
  c.ReleaseTemporary(condition);
  return nullptr;
}

namespace {

// A returned number stored into a variable (`n := p.Norm( )`): the store and the discard after
// it run with the return, on the number, where the store would take its number path; the copy
// of the value before the store, which pushes back what is no reference, goes with them. Else
// the value is pushed, as a return pushes it.
[[gnu::noinline]] const char *PushReturnedForStore(BVSContext &c, BVSObject *value) {
  LoadedNumber number{};
  if (!c.JoinsSteps() || value->GetReferrers() != nullptr || !NumberIn(value, number)) return Push(c, value);
  constexpr uint8_t kTakeValue = 6;
  if (NextIs(c, kOpSpecialOperate) && c.GetCodeLength() - c.ip >= 2 && c.GetCode()[c.ip + 1] == kTakeValue) {
    c.NoteJoinedStep(c.ip, kOpSpecialOperate);
    c.ip += 2;
  }
  const char *failed = nullptr;
  if (!NextIs(c, kOpStore) || !JoinStore(c, number, &failed)) return Push(c, value);
  c.ReleaseTemporary(value);
  return failed;
}

// What the returns share once the value (if any) is in hand.
RUXAL_LINDREL_HOT const char *ReturnWith(BVSContext &c, BVSObject *value) {
  value = KeepMemberOfLeavingObject(c, value);
  UnwindToCaller(c);
  bool present = false;
  int64_t address = 0;
  if (const char *failed = PopReturnAddress(c, &present, &address)) {
    c.ReleaseTemporary(value);
    return failed;
  }
  if (!present) {
    BVSObject *previous = c.resultObject;
    c.resultObject = value;
    c.ReleaseTemporary(previous);
    c.SetExecutionState(BVSContext::kHalt);
    return nullptr;
  }
  const auto low = static_cast<uint32_t>(address);
  if (address < 0) {
    // A caller outside legacy code: its position comes back and the run ends.
    c.ip = 0u - low;
    c.SetExecutionState(BVSContext::kHalt);
  } else {
    if (!c.IsCodeAddress(low)) {
      c.ReleaseTemporary(value);
      return OutsideCode();
    }
    c.ip = low;
  }
  if (value == nullptr) return nullptr;
  if (address >= 0 && c.ip < c.GetCodeLength()) {
    const uint8_t next = c.GetCode()[c.ip];
    if (next == kOpStore || next == kOpSpecialOperate) return PushReturnedForStore(c, value);
  }
  return Push(c, value);
}

}  // namespace

RUXAL_LINDREL_HOT const char *OpReturn(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t form = 0;
  if (!in.Byte(form)) return OutsideCode();
  BVSObject *value = nullptr;
  if (form != 1) {
    value = c.PopAboveFrame();
    if (value == nullptr) return kNoReturnValue;
    value = KeepReturnedLocalAlive(c, value, c.objectStack.Elements().count);
  }
  return ReturnWith(c, value);
}

RUXAL_LINDREL_HOT const char *OpReturnPlain(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t hasValue = 0;
  if (!in.Byte(hasValue)) return OutsideCode();
  BVSObject *value = nullptr;
  if (hasValue != 0) {
    value = c.PopAboveFrame();
    if (value == nullptr) return kNoReturnValue;
  }
  return ReturnWith(c, value);
}

}  // namespace BVSLegacy
