// The end of a class-like block: naked layout and checks, the generated destructor,
// constructor and "<delete>", the run-time cast vector, the virtual-function vector and the
// instance image; then the instantiations and member bodies that waited for the class.
#include <cstdint>
#include <string>

#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

using C = BVSClassInfo;
using P = BVSPrototypeInfo;

// The two derivation messages and the two notices go out as warnings and let completion go on; the
// others are returned as the failure of the step.
constexpr char kObjectFromNaked[] = "object クラスが naked クラスから派生しています";
constexpr char kNakedFromObject[] = "naked クラスが object クラスから派生しています";
constexpr char kObjectInNaked[] = "naked クラスに object が含まれています";
constexpr char kNoDestructorNotice[] = " クラスに消滅関数がありません。デフォルトの消滅関数が生成されます。";
constexpr char kNoConstructorNotice[] = " クラスに構築関数がありません。デフォルトの構築関数が生成されます。";
constexpr char kDestructorDefinition[] = "naked クラスのデフォルト消滅関数の定義に失敗しました";
constexpr char kDeleteDefinition[] = "naked クラスのデフォルト delete 関数の定義に失敗しました";
constexpr char kConstructorDefinition[] = "naked クラスのデフォルト構築関数の定義に失敗しました";
constexpr char kCastVector[] = "実行時型キャスト情報の生成に失敗しました";

constexpr std::uint32_t kAbstractClass = 0x4;
constexpr std::uint32_t kDataPiece = 1;
// Used for what a naked class gets generated; the default constructor of an object class takes
// kInline alone.
constexpr std::uint32_t kGeneratedFlags = P::kInline | P::kNakedCall;

// True when at least one record carries the flag. The callback asks to go on while the flag is
// absent, so a walk that reaches its end means no match, hence the negation. Null records count as
// not having it.
bool AnyFunctionWith(const C& info, std::uint32_t flag) {
  // The flag is not an access bit: the records answer.
  return !info.MemberFunctions.EachRecord(
      [flag](std::uint32_t, const C::MemberFunction* f, std::uint32_t) { return f == nullptr || (f->Flags & flag) == 0; });
}

// Defines a generated member function and finds its entry again.
C::MemberFunction* DefineGenerated(C& info, const EWideString& name, std::uint32_t flags) {
  // For class "A" and name "~A" the prototype carries the name "~A" and the full name "A::~A";
  // kMember is added here so callers pass just the other flags.
  P prototype;
  prototype.Name = name;
  const EWideString full = info.FullName + L"::" + name;
  prototype.SetFullName(full.GetText());
  prototype.Flags = flags | P::kMember;
  // A refused definition and a failed lookup both come back as null, and the text of the refusal
  // is dropped; callers answer with their own message.
  if (info.DefineMemberFunction(prototype) != nullptr) return nullptr;
  return info.FindOwnMemberFunction(prototype);
}

}  // namespace

// DefinitionState decides what one call does. In state 0 both the layout and the waiting bodies
// are done at once. State 1 does the layout and moves to 2; the next call replays the bodies and
// moves to 3. State 0 is left as it is. A null class is accepted and does nothing.
const char* BVSCompiler::CompleteClass(BVSClassInfo* info) {
  if (info == nullptr) return nullptr;
  EControlNest* nest = ControlNests.GetLength() != 0 ? ControlNests.GetAt(ControlNests.GetLength() - 1) : nullptr;
  if (nest != nullptr) nest->BeingCompleted = 1;
  if (AnyFunctionWith(*info, P::kAbstract)) info->Flags |= kAbstractClass;
  const std::int32_t state = info->DefinitionState;
  const bool firstCompletion = state == 0 || state == 1;

  // Tested before IsNaked, so a namespace gets no size, generated functions, vectors or image.
  if ((info->Flags & C::kNamespace) != 0) {
    // Namespaces only take the instantiations and bodies below.
  } else if (!info->IsNaked()) {
    for (const C::ParentClass* p : info->ParentClasses) {
      if (p != nullptr && p->Class != nullptr && p->Class->IsNaked()) {
        Warn(kObjectFromNaked, FileName.GetText(), LineNumber);
      }
    }
    if (firstCompletion) {
      if (const char* m = CompleteObjectClass(info)) return m;
    }
  } else {
    if ((info->Flags & C::kStructure) == 0 && firstCompletion) {
      // Starting at 1 keeps the divisor below from being zero, also for a class without members.
      std::int64_t alignment = 1;
      if (AnyFunctionWith(*info, P::kVirtual)) {
        // With a virtual function the alignment is 8 whatever the members are, because the
        // instance holds an 8-byte vector pointer.
        alignment = 8;
      } else {
        for (const BVSTypeInfo* t : info->MemberTypes) {
          if (t != nullptr) alignment = std::max<std::int64_t>(alignment, BVSTypeInfo::GetNakedAlignment(t->TypeObject));
        }
      }
      // Rounds the size up to the alignment: 13 bytes at alignment 8 give 13 + 7 = 20, less 20 % 8
      // = 4, so 16. The sum is made in 64 bits and capped at a multiple of 8, so a huge size
      // cannot wrap to a negative one.
      const std::int64_t size = std::max<std::int64_t>(info->InstanceSize, 0) + alignment - 1;
      info->InstanceSize = static_cast<std::int32_t>(std::min<std::int64_t>(size - size % alignment, 0x7FFFFFF8));
    }
    // Unlike a mixed parent, an object member stops completion: the class loses its naked flag,
    // and nothing is generated or replayed by this call.
    if (info->ObjectMemberCount > 0) {
      info->Flags &= ~(C::kNakedClass | C::kNamespace);
      return kObjectInNaked;
    }
    for (const C::ParentClass* p : info->ParentClasses) {
      if (p != nullptr && p->Class != nullptr && !p->Class->IsNaked()) {
        Warn(kNakedFromObject, FileName.GetText(), LineNumber);
      }
    }
    if (firstCompletion) {
      // A failure returns before DefinitionState is advanced, so the class keeps the state it came
      // with.
      if (const char* m = CompleteNakedClass(info)) return m;
    }
  }

  if (state == 0 || state == 2) {
    if (nest != nullptr) {
      for (const EWideString* text : nest->PendingInstances) {
        if (text == nullptr) continue;
        const wchar_t* chars = text->GetText();
        std::uint32_t angle = 0;
        while (angle < text->GetLength() && chars[angle] != L'<') ++angle;
        // Splits "List<Integer>" at the first angle bracket: "List" becomes the template's name
        // and "<Integer>" the stream its arguments are read from. Text without a bracket is
        // skipped.
        if (angle == text->GetLength()) continue;
        EQualifiedName name;
        name.FullName = EWideString::FromChars(chars, angle);
        name.Name = name.FullName;
        BVSSourceStream arguments(chars + angle);
        InstantiateTemplate(name, arguments, false, true, 2);
      }
      nest->PendingInstances.RemoveAll();
      const EWideString description = info->FullName + L" の実装";
      const std::string label = NameToUTF8(description.GetText());
      // The length is read again on each pass, so a body appended to this list while another is
      // replayed is still reached.
      for (std::uint32_t i = 0; i < nest->DelayedImplementations.GetLength(); ++i) {
        if (EDelayImplementation* body = nest->DelayedImplementations.GetAt(i)) {
          ReplayStatements(*body, label.c_str(), -1);
        }
      }
    }
  }
  if (state == 1 || state == 2) info->DefinitionState = state + 1;
  return nullptr;
}

const char* BVSCompiler::CompleteObjectClass(BVSClassInfo* info) {
  // A class without a constructor of its own whose parents or members have one gets a default
  // constructor that runs theirs, as a made object of a naked class does.
  if (!declarations::NeedsConstruction(*info, true)) return nullptr;
  const EObjArray<BVSTypeInfo> none;
  EPtrObjArray<C::MemberFunction> found;
  // Any constructor found under the class's name, whatever its parameters, suppresses the default
  // one.
  info->FindMemberFunctions(found, info->Name.GetText(), none, 0, true, 0, false);
  if (found.GetLength() != 0) return nullptr;
  C::MemberFunction* constructor = DefineGenerated(*info, info->Name, P::kInline);
  if (constructor == nullptr) return kConstructorDefinition;
  BVSSourceStream empty(L"");
  if (const char* m = BeginFunction(info, *constructor, constructor->ArgumentNames, 0)) return m;
  // The empty stream holds no ":" list, so only the parts that need construction by themselves are
  // built.
  const char* failed = CompileConstructorInitializers(info, empty);
  // The function is closed even after a failure, to balance BeginFunction. The text is copied
  // first because closing may overwrite the buffer it lies in; it then goes into Message, since
  // the local copy dies on return.
  const std::string kept = failed != nullptr ? ResultText(failed) : "";
  const char* ended = EndFunctionBody(empty);
  if (failed != nullptr) {
    Message = kept;
    return Message.c_str();
  }
  return ended;
}

// Order matters: the destructor and "<delete>" are declared first, so that the vector is built
// with them known, and their bodies are compiled last, after the vector and the image are written.
const char* BVSCompiler::CompleteNakedClass(BVSClassInfo* info) {
  // The missing-function notices are silenced only when all four options are set together and the
  // warning level is below 4.
  const bool quiet = (Options & (kDefaultNaked | kCStyleCast | kCStyleBasicType | kCompatibleInt32)) ==
                         (kDefaultNaked | kCStyleCast | kCStyleBasicType | kCompatibleInt32) &&
                     WarningLevel < 4;
  const EObjArray<BVSTypeInfo> none;
  C::MemberFunction* generatedDestructor = nullptr;
  C::MemberFunction* generatedDelete = nullptr;
  if (info->NeedsDestructorCall(false)) {
    EPtrObjArray<C::MemberFunction> found;
    info->FindMemberFunctions(found, L"<destructor>", none, 0, true, 0, NakedMode != 0);
    if (found.GetLength() == 0) {
      if (!quiet) Warn(Compose("", info->FullName.GetText(), kNoDestructorNotice), FileName.GetText(), LineNumber);
      generatedDestructor = DefineGenerated(*info, L"~" + info->Name, kGeneratedFlags);
      // Both bits must be set on the first destructor found; a virtual destructor without
      // kNakedCall gets no "<delete>".
      if (generatedDestructor == nullptr) return kDestructorDefinition;
    } else if ((found.GetAt(0)->Flags & (P::kVirtual | P::kNakedCall)) == (P::kVirtual | P::kNakedCall)) {
      // Being virtual, this entry also makes the test for virtual functions below succeed.
      generatedDelete = DefineGenerated(*info, EWideString(L"<delete>"), kGeneratedFlags | P::kVirtual);
      if (generatedDelete == nullptr) return kDeleteDefinition;
    }
  }

  const EWideString castName = info->FullName + L"::<rtcvector>";
  if (BVSExecutionImageCompiler* piece = CreateImageCompiler(castName.GetText(), kDataPiece)) {
    const std::uint32_t start = piece->GetCodeLength();
    // Layout: the entry count and a zero, then a class index and an offset for each entry, four
    // bytes apiece. Two entries take 8 + 2 * 8 = 24 bytes.
    const std::uint32_t header[2] = {info->CastTable.GetLength(), 0};
    declarations::Report(*this, piece->WriteBytes(header, sizeof header));
    for (const auto* element : info->CastTable) {
      const C::CastInfo* cast = element != nullptr ? element->GetValue() : nullptr;
      // The count is already written, so an incomplete entry cannot be skipped without making the
      // header disagree with the data.
      if (cast == nullptr || cast->Class == nullptr) return kCastVector;
      const std::int32_t index = piece->FindClassIndex(cast->Class->FullName.GetText());
      declarations::Report(*this, piece->WriteRelocatedDword(static_cast<std::uint32_t>(index)));
      declarations::Report(*this, piece->WriteBytes(&cast->Offset, 4));
    }
    if (FunctionEntry* entry = piece->FindFunction(castName.GetText())) {
      entry->entry.size = piece->GetCodeLength() - start;
    }
  }

  if (AnyFunctionWith(*info, P::kVirtual)) {
    info->EnsureVirtualSlot();
    if (const char* m = BuildVirtualFunctionVector(info)) return m;
  }
  // The image takes its length from InstanceSize, which must therefore be rounded already, and
  // refers to the virtual-function vector by name.
  if (const char* m = BuildClassImage(info)) return m;

  BVSSourceStream empty(L"");
  if (info->NeedsConstructorCall(true)) {
    EPtrObjArray<C::MemberFunction> found;
    info->FindMemberFunctions(found, info->Name.GetText(), none, 0, true, 0, NakedMode != 0);
    if (found.GetLength() == 0) {
      if (!quiet) Warn(Compose("", info->FullName.GetText(), kNoConstructorNotice), FileName.GetText(), LineNumber);
      C::MemberFunction* constructor = DefineGenerated(*info, info->Name, kGeneratedFlags);
      if (constructor == nullptr) return kConstructorDefinition;
      if (const char* m = BeginFunction(info, *constructor, constructor->ArgumentNames, 0)) return m;
      const char* failed = CompileConstructorInitializers(info, empty);
      const std::string kept = failed != nullptr ? ResultText(failed) : "";
      const char* ended = EndFunctionBody(empty);
      if (failed != nullptr) {
        Message = kept;
        return Message.c_str();
      }
      if (ended != nullptr) return ended;
    }
  }
  if (generatedDestructor != nullptr) {
    // The generated destructor has no statements of its own; the function is opened and closed at
    // once.
    if (const char* m = BeginFunction(info, *generatedDestructor, generatedDestructor->ArgumentNames, 0)) return m;
    if (const char* m = EndFunctionBody(empty)) return m;
  }
  if (generatedDelete != nullptr) {
    if (const char* m = CompileDefaultDelete(info, *generatedDelete)) return m;
  }
  return nullptr;
}
