// Calls written as a name and "(": overload resolution at compile time among the member
// functions of this (or of a qualifying class) and the global functions, and the dynamic call
// by name that the run time resolves when nothing is declared and the options allow it.
// Every call reads its arguments twice: a trial into a scratch image compiler learns their
// types (an empty list needs none), and the chosen prototype then converts and places them.
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/operators/remembered_operators.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;
using P = BVSPrototypeInfo;

namespace {

constexpr char kNoMatchHead[] = "適合する ";
constexpr char kNoMatchTail[] = " 関数が見つかりません。";
constexpr char kPrivateTail[] = " 関数は private な関数です。";
constexpr char kAmbiguousTail[] = " 関数の呼び出しが曖昧です。";
constexpr char kNoClassTail[] = " クラスが見つかりません。";
constexpr char kArgumentsMismatchTail[] = " 関数の引数が適合しません";
constexpr char kUndefinedTail[] = " 関数は定義されていない関数です。";
constexpr char kBadStorageClass[] = "関数の呼び出しが不正な記憶クラスを伴っています。";
constexpr char kNakedDynamicCall[] = "naked モードでは関数呼び出しを動的に解決できません";
constexpr char kNakedIntMember[] = "naked int へメンバ関数を呼び出そうとしています";
constexpr char kNakedDoubleMember[] = "naked double へメンバ関数を呼び出そうとしています";
constexpr char kSeveralHead[] = "複数の適合する ";
constexpr char kSeveralTail[] = " 関数があります。";

constexpr std::int32_t kStorageThis = 2;
constexpr std::int32_t kStorageGlobal = 3;
constexpr std::int32_t kStorageAuto = 5;
constexpr std::uint32_t kSearchConst = 0x1;
constexpr std::uint32_t kSearchStatic = 0x2;
constexpr std::uint32_t kAccessMask = 0x300;
using machine_registers::kThisRegister;
constexpr std::uint8_t kCallMemberKind = 2;
// Distinct one-number lists kept at most (a program uses a few small counts).
constexpr std::size_t kLiteralListTrialLimit = 64;

using Candidates = BVSCompiler::CandidateList;

EWideString Joined(const EWideString& scope, const EWideString& name) {
  if (scope.GetLength() == 0) return name;
  EWideString out(scope);
  out += L"::";
  out += name.GetText();
  return out;
}

}  // namespace

// A list is known by its stream, its start and its text up to the closing parenthesis: the
// same text read at the same place within one statement gives the same argument types.
struct BVSCompiler::EArgumentTrialCache {
  struct Entry {
    std::wstring list;
    EObjArray<BVSTypeInfo> arguments;
  };
  std::map<std::pair<const BVSSourceStream*, std::uint32_t>, std::vector<std::unique_ptr<Entry>>> entries;

  const Entry* Find(const BVSSourceStream& stream, std::uint32_t start) const {
    const auto found = entries.find({&stream, start});
    if (found == entries.end()) return nullptr;
    const wchar_t* text = stream.GetText();
    for (const auto& entry : found->second) {
      const std::size_t n = entry->list.size();
      if (text != nullptr && start <= stream.GetLength() && n <= stream.GetLength() - start &&
          entry->list.compare(0, n, text + start, n) == 0) {
        return entry.get();
      }
    }
    return nullptr;
  }
  void Add(const BVSSourceStream& stream, std::uint32_t start, std::uint32_t end,
           const EObjArray<BVSTypeInfo>& arguments) {
    if (stream.GetText() == nullptr || end < start || end > stream.GetLength()) return;
    auto entry = std::make_unique<Entry>();
    entry->list.assign(stream.GetText() + start, end - start);
    entry->arguments.Assign(arguments);
    entries[{&stream, start}].push_back(std::move(entry));
  }
};

BVSCompiler::ArgumentTrialScope::ArgumentTrialScope(BVSCompiler& compiler, bool fresh)
    : compiler_(compiler), saved_(compiler.ArgumentTrials) {
  if (fresh) {
    compiler_.ArgumentTrials = nullptr;  // the first call inside makes its own
    return;
  }
  if (saved_ != nullptr) return;
  own_ = std::make_unique<EArgumentTrialCache>();
  compiler_.ArgumentTrials = own_.get();
}

BVSCompiler::ArgumentTrialScope::~ArgumentTrialScope() { compiler_.ArgumentTrials = saved_; }

namespace {

// A list of one decimal number and nothing else, from `start` (just after its "("): spaces,
// up to nine digits without a leading zero (or a lone zero), spaces, ")". Gives the digits and
// the position after the ")".
bool ReadLiteralList(const BVSSourceStream& stream, std::uint32_t start, std::wstring& digits, std::uint32_t* end) {
  const wchar_t* text = stream.GetText();
  const std::uint32_t length = stream.GetLength();
  if (text == nullptr || start > length) return false;
  std::uint32_t i = start;
  const auto isSpace = [&](std::uint32_t k) { return k < length && (text[k] == L' ' || text[k] == L'\t'); };
  while (isSpace(i)) ++i;
  const std::uint32_t first = i;
  while (i < length && text[i] >= L'0' && text[i] <= L'9' && i - first < 10) ++i;
  const std::uint32_t count = i - first;
  if (count == 0 || count > 9 || (count > 1 && text[first] == L'0')) return false;
  digits.assign(text + first, count);
  while (isSpace(i)) ++i;
  if (i >= length || text[i] != L')') return false;
  *end = i + 1;
  return true;
}

// The compiler's scratch image for the next level of trials, held for one trial and emptied
// back to new when taken: what a trial writes there is dropped.
struct ScratchImage {
  BVSCompiler& c;
  BVSExecutionImageCompiler* image;

  explicit ScratchImage(BVSCompiler& compiler) : c(compiler) {
    if (c.TrialImagesInUse == c.TrialImages.size()) {
      c.TrialImages.push_back(std::make_unique<BVSExecutionImageCompiler>());
    } else {
      c.TrialImages[c.TrialImagesInUse]->ClearAsNew();
    }
    image = c.TrialImages[c.TrialImagesInUse++].get();
  }
  ~ScratchImage() { --c.TrialImagesInUse; }
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;
};

// One call being compiled: its argument records and the two readings of its list.
struct CallSite {
  BVSCompiler& c;
  BVSSourceStream& stream;
  // Whether the trial's outcome is kept for the lists read again later: the outermost call
  // of a scope is read again only by itself, against its prototype, which needs no trial.
  bool remember;
  EObjArray<BVSTypeInfo> arguments;
  std::uint32_t start = 0;
  // The warnings and errors the trial raised: the real reading raises them again, so they are
  // dropped then; a call that ends without one lets them through, before the error that ended it.
  std::vector<BVSCompiler::EHeldDiagnostic> held;

  ~CallSite() {
    for (const auto& h : held) c.PassOn(h);
  }

  // The list read into a scratch image compiler, the expression state kept around it; a list
  // read before in this statement (the trial of an enclosing call) keeps what it learnt then.
  const char* Trial() {
    start = stream.GetPosition();
    if (c.IsQuietEmptyArgumentList(stream)) {
      arguments.RemoveAll();
      return nullptr;
    }
    if (const auto* known = c.ArgumentTrials->Find(stream, start)) {
      arguments.Assign(known->arguments);
      return nullptr;
    }
    std::wstring digits;
    std::uint32_t end = 0;
    const bool literal = !c.NakedMode && c.ArgumentNesting + 1 <= BVSCompiler::kMaxArgumentNesting &&
                         ReadLiteralList(stream, start, digits, &end);
    if (literal) {
      if (c.LiteralListOptions != c.Options || c.LiteralListWarningLevel != c.WarningLevel) {
        c.LiteralListTrials.clear();
        c.LiteralListOptions = c.Options;
        c.LiteralListWarningLevel = c.WarningLevel;
      }
      for (const auto& known : c.LiteralListTrials) {
        if (known->digits != digits) continue;
        arguments.Assign(known->arguments);
        if (remember) c.ArgumentTrials->Add(stream, start, end, arguments);
        return nullptr;
      }
    }
    const std::int32_t errors = c.ErrorCount;
    const std::int32_t warnings = c.WarningCount;
    // One scratch image per level: trials nest as deep as argument lists do.
    ScratchImage scratch(c);
    scratch.image->SetParentImage(c.Output);
    BVSCompiler::EExpressionState state;
    c.TakeExpressionState(state);
    BVSExecutionImageCompiler* real = c.Output;
    c.Output = scratch.image;
    const std::size_t mark = c.HeldDiagnostics.size();
    ++c.DiagnosticHolds;
    const char* m = c.ParseArgumentList(arguments, nullptr, stream);
    --c.DiagnosticHolds;
    held.assign(std::make_move_iterator(c.HeldDiagnostics.begin() + static_cast<std::ptrdiff_t>(mark)),
                std::make_move_iterator(c.HeldDiagnostics.end()));
    c.HeldDiagnostics.resize(mark);
    c.Output = real;
    c.RestoreExpressionState(state);
    if (m == nullptr && remember) c.ArgumentTrials->Add(stream, start, stream.GetPosition(), arguments);
    if (literal && m == nullptr && errors == c.ErrorCount && warnings == c.WarningCount && held.empty() &&
        stream.GetPosition() == end && c.LiteralListTrials.size() < kLiteralListTrialLimit) {
      auto kept = std::make_unique<BVSCompiler::ELiteralListTrial>();
      kept->digits = digits;
      kept->arguments.Assign(arguments);
      c.LiteralListTrials.push_back(std::move(kept));
    }
    stream.SetPosition(start);
    return m;
  }

  // The list read again against the chosen prototype (null: as written); *count gets the
  // number of values in place, the hidden result argument included.
  const char* Real(const P* prototype, std::int32_t* count) {
    std::int32_t hidden = 0;
    if (prototype != nullptr) {
      if (const char* m = c.PrepareObjectReturn(prototype, &hidden)) return m;
    }
    held.clear();
    arguments.RemoveAll();
    stream.SetPosition(start);
    if (const char* m = c.ParseArgumentList(arguments, prototype, stream)) return m;
    *count = static_cast<std::int32_t>(arguments.GetLength()) + hidden;
    return nullptr;
  }

  const char* NotFound(const EWideString& className, const EWideString& name) {
    const EWideString full = Joined(className, name);
    return c.ComposeArgumentMessage(c.Compose(kNoMatchHead, full.GetText(), kNoMatchTail), arguments);
  }

  // A call by prototype with no object.
  const char* CallStatic(const P* prototype, BVSTypeInfo& result) {
    std::int32_t count = 0;
    if (const char* m = Real(prototype, &count)) return m;
    c.CallArgumentText = {stream.GetText(), start, stream.GetPosition()};
    const char* emitted = c.EmitFunctionCall(prototype, arguments, count);
    c.CallArgumentText = {};
    if (emitted != nullptr) return emitted;
    c.SetCallResult(result, prototype);
    return nullptr;
  }

  // The call the run time resolves by name.
  const char* CallDynamic(std::uint8_t kind, std::int32_t extra, const wchar_t* name) {
    std::int32_t count = 0;
    if (const char* m = Real(nullptr, &count)) return m;
    c.EmitOpcodeAndByte(BVSLegacy::kOpCall, kind);
    Write32(c, static_cast<std::uint32_t>(count + extra));
    c.ReportEncoderResult(c.Output->WriteSymbolReference(name));
    return nullptr;
  }
};

}  // namespace

const char* BVSCompiler::CompileFunctionCall(BVSSourceStream& stream, BVSTypeInfo& result, std::int32_t storageClass,
                                             const EWideString& qualifier, const EWideString& name) {
  ArgumentTrialScope trials(*this, false);
  CallSite call{*this, stream, !trials.Outermost(), {}, 0, {}};
  if (const char* m = call.Trial()) return m;
  const EWideString qualified = Joined(qualifier, name);
  const bool naked = NakedMode != 0;

  if (storageClass == kStorageThis || storageClass == kStorageAuto) {
    BVSTypeInfo self;
    const std::int32_t thisIndex = FindLocalVariable(L"this", &self);
    const bool hasThis = thisIndex >= 0;
    BVSClassInfo* search = nullptr;
    std::uint32_t constBit = 0;
    if (!hasThis) {
      if (storageClass == kStorageThis) return kNoThisObject;
      search = GetScopeClass();
    } else {
      BVSObject* type = SkipTypeReferences(self.TypeObject);
      constBit = self.Flags & BVSTypeInfo::kConst;
      if (naked && type != nullptr && type->GetKind() == BVSKind::kPointer) {
        auto* pointer = static_cast<BVSPointer*>(type);
        constBit = pointer->GetFlag() != 0 ? kSearchConst : 0;
        type = pointer->GetTarget();
      }
      search = GetObjectTypeInfo(type);
    }
    BVSClassInfo::CastInfo* cast = nullptr;
    if (search != nullptr && qualifier.GetLength() != 0) {
      cast = search->FindCastInfo(qualifier.GetText());
      search = cast != nullptr ? cast->Class : nullptr;
    }
    if (search != nullptr) {
      Candidates candidates;
      search->FindMemberFunctions(candidates, name.GetText(), call.arguments, constBit, false, 0, naked);
      if (candidates.GetLength() == 0 && storageClass == kStorageThis) return call.NotFound(search->FullName, name);
      if (candidates.GetLength() != 0) {
        if (candidates.GetLength() > 1 && !search->IsNativeClass()) {
          ComposeCandidateMessage(Compose(nullptr, name.GetText(), kAmbiguousTail), call.arguments, candidates);
          if (WarningLevel >= 2) Warn(Message.c_str(), FileName.GetText(), LineNumber);
        }
        BVSClassInfo::MemberFunction* chosen = candidates.GetAt(0);
        if ((chosen->Flags & kAccessMask) == kAccessMask) {
          return Compose(nullptr, Joined(search->FullName, name).GetText(), kPrivateTail);
        }
        if (hasThis && !search->IsNativeClass()) {
          BVSClassInfo* owner = FindClassInfo(chosen->DefiningClass.GetText());
          if (owner != nullptr && owner->IsNativeClass()) {
            // The member is the native class's own: resolved again in that class.
            candidates.RemoveAll();
            owner->FindMemberFunctions(candidates, name.GetText(), call.arguments, constBit, false, 0, naked);
            if (candidates.GetLength() != 0) {
              search = owner;
              chosen = candidates.GetAt(0);
            }
          }
        }
        if ((chosen->Flags & P::kStatic) != 0) return call.CallStatic(chosen, result);
        if (hasThis) {
          BVSTypeInfo object(self);
          if (naked) {
            const std::int32_t reg = AllocTempRegister();
            ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kThisRegister));
            object.ResetLocation();
            OperandLocation::SetInRegister(object, reg);
          } else {
            std::uint8_t load[6] = {BVSLegacy::kObjectStack, 4};
            Little32(load + 2, static_cast<std::uint32_t>(thisIndex));
            EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
          }
          if (cast != nullptr) {
            BVSTypeInfo target(object.Flags & BVSTypeInfo::kConst, MakeTypeReference(new BVSStructure(search)));
            BVSTypeInfo converted;
            if (const char* m = CompileCast(converted, target, object, BVSCompiler::ConvertAsReference, 0x200)) return m;
            object = converted;
            AllocOperandRegister(object);
          }
          std::int32_t count = 0;
          if (const char* m = call.Real(chosen, &count)) return m;
          if (const char* m = EmitMemberFunctionCall(search, object, chosen, call.arguments, count, 0x200,
                                                     qualifier.GetLength() != 0)) {
            return m;
          }
          SetCallResult(result, chosen);
          return nullptr;
        }
      }
    }
  }

  if (storageClass == kStorageAuto && qualifier.GetLength() != 0) {
    BVSClassInfo* owner = FindClassInfo(qualifier.GetText());
    if (owner == nullptr) return Compose(nullptr, qualifier.GetText(), kNoClassTail);
    Candidates candidates;
    owner->FindMemberFunctions(candidates, name.GetText(), call.arguments, kSearchStatic, false, 0, naked);
    if (candidates.GetLength() == 0) return call.NotFound(owner->FullName, name);
    if (candidates.GetLength() > 1 && !owner->IsNativeClass()) {
      return ComposeCandidateMessage(Compose(nullptr, name.GetText(), kAmbiguousTail), call.arguments, candidates);
    }
    return call.CallStatic(candidates.GetAt(0), result);
  }

  if (const P* found = FindFunctionPrototype(qualified.GetText(), storageClass == kStorageGlobal)) {
    if (found->GetMatchLevel(call.arguments, 4) >= 4) {
      return ComposeArgumentMessage(Compose(nullptr, qualified.GetText(), kArgumentsMismatchTail), call.arguments);
    }
    return call.CallStatic(found, result);
  }
  if ((Options & kStrictType) != 0) return Compose(nullptr, name.GetText(), kUndefinedTail);
  if (storageClass != kStorageThis && storageClass != kStorageGlobal && storageClass != kStorageAuto) {
    return kBadStorageClass;
  }
  if (naked) return kNakedDynamicCall;
  if (const char* m = call.CallDynamic(static_cast<std::uint8_t>(storageClass), storageClass == kStorageThis ? 1 : 0,
                                       qualified.GetText())) {
    return m;
  }
  result.SetTypeObject(MakeTypeReference(nullptr));
  result.Flags = 0;
  result.ResetLocation();
  return nullptr;
}

namespace {

// The access a caller inside class `caller` has to the members of `target`.
std::uint32_t AccessFromPosition(BVSClassInfo* caller, const BVSClassInfo* target) {
  if (caller == nullptr) return 0;
  if (caller->FullName == target->FullName) return 0x300;
  if (target->IsFriendClass(caller->FullName.GetText())) return 0x200;
  if (caller->FindCastInfo(target->FullName.GetText()) != nullptr) return 0x100;
  return 0;
}

// A member the caller's position decides on: private or protected. A native class without
// parents and without such members is called the same from everywhere.
bool HasRestrictedMember(const BVSClassInfo& info) {
  if (!info.IsNativeClass() || info.ParentClasses.GetLength() != 0) return true;
  return !info.MemberFunctions.EachRecord(
      [](std::uint32_t, const BVSClassInfo::MemberFunction*, std::uint32_t flags) { return (flags & kAccessMask) == 0; });
}

// The naked class has no constructor of its own: a copy is a byte copy.
bool IsImplicitNakedCopy(const BVSCompiler& c, const BVSClassInfo* info, const wchar_t* name,
                         const EObjArray<BVSTypeInfo>& arguments) {
  if (!c.NakedMode || !info->IsNaked() || !(info->Name == name) || arguments.GetLength() != 1) return false;
  for (std::uint32_t i = 0; i < info->MemberFunctions.GetLength(); ++i) {
    const BVSClassInfo::MemberFunction* f = info->MemberFunctions.Peek(i);
    if (f != nullptr && f->Name == info->Name) return false;
  }
  BVSObject* type = SkipTypeReferences(arguments.GetAt(0)->TypeObject);
  if (type != nullptr && type->GetKind() == BVSKind::kPointer) type = static_cast<BVSPointer*>(type)->GetTarget();
  const BVSClassInfo* given = type != nullptr ? type->GetClassInfo() : nullptr;
  return given != nullptr && given->Name == info->Name;
}

}  // namespace

const char* BVSCompiler::CompileMemberFunctionCall(BVSSourceStream& stream, BVSClassInfo* info, BVSTypeInfo& object,
                                                   const wchar_t* name, bool duplicateObject,
                                                   BVSPrototypeInfo** chosen, std::uint32_t minimumAccess) {
  *chosen = nullptr;
  if ((object.Flags & BVSTypeInfo::kNaked) != 0) {
    BVSObject* type = SkipTypeReferences(object.TypeObject);
    if (type != nullptr && type->GetKind() == BVSKind::kInteger) return kNakedIntMember;
    if (type != nullptr && type->GetKind() == BVSKind::kReal) return kNakedDoubleMember;
  }
  std::uint32_t access = HasRestrictedMember(*info) ? AccessFromPosition(GetScopeClass(), info) : 0;
  if (minimumAccess > access) access = minimumAccess;
  if ((object.Flags & kAccessMask) > access) access = object.Flags & kAccessMask;

  ArgumentTrialScope trials(*this, false);
  CallSite call{*this, stream, !trials.Outermost(), {}, 0, {}};
  if (const char* m = call.Trial()) return m;
  Candidates candidates;
  if (!Caches) Caches.reset(new ECompilerCaches);
  BVSRememberedCalls::FindMemberCallCandidates(Caches->memberCalls, candidates, info, name, call.arguments,
                                               object.Flags & BVSTypeInfo::kConst, NakedMode != 0);
  const std::uint32_t found = candidates.GetLength();
  if (found == 0 || (found > 1 && !info->IsNativeClass())) {
    if ((Options & kStrictType) != 0 || NakedMode) {
      if (found == 0) {
        if (!IsImplicitNakedCopy(*this, info, name, call.arguments)) {
          return call.NotFound(info->FullName, EWideString(name));
        }
        P copy;
        copy.Flags = P::kNakedCall | P::kNative;
        copy.AddArgument(new BVSTypeInfo(0, MakeTypeReference(new BVSStructure(info))), L"source");
        std::int32_t count = 0;
        if (const char* m = call.Real(&copy, &count)) return m;
        const std::int32_t size = AllocTempRegister();
        ReportEncoderResult(Output->EmitMoveImmediate(static_cast<std::uint32_t>(size), info->InstanceSize));
        EmitPushArgumentRegisters(3);
        ReportEncoderResult(Output->EmitSyscall(L"memmove"));
        ReportEncoderResult(Output->EmitAddSP(24));
        return nullptr;
      }
      ComposeCandidateMessage(Compose(kSeveralHead, name, kSeveralTail), call.arguments, candidates);
      if (WarningLevel >= 2) Warn(Message.c_str(), FileName.GetText(), LineNumber);
    } else {
      if (duplicateObject) DuplicateValue(0);
      return call.CallDynamic(kCallMemberKind, 1, name);
    }
  }
  BVSClassInfo::MemberFunction* first = candidates.GetAt(0);
  *chosen = first;
  if (duplicateObject) DuplicateValue(0);
  std::int32_t count = 0;
  if (const char* m = call.Real(first, &count)) return m;
  return EmitMemberFunctionCall(info, object, first, call.arguments, count, access, false);
}
