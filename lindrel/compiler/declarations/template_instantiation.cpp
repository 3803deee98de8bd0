// Template instances: the argument list read after a template's name gives the instance
// name ("Vec<Integer,6>" however the arguments were written); the parameters are bound as
// types and constants of a template nest, and the recorded body is replayed in it once per
// instance name. Instances that instantiate themselves stop after 64 nested levels.
#include <string>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace {

constexpr char kNotInteger[] = "テンプレート引数が整数ではありません";
constexpr char kBadParameterKind[] = "内部エラー：テンプレート引数の型が不正です";
constexpr char kNoComma[] = "テンプレート引数が ',' で区切られていません";
constexpr char kNoClosingAngle[] = "テンプレート引数が '>' で閉じられていません";
constexpr char kCodeInterference[] = "テンプレートのインスタンス化でコードが干渉しています";
constexpr char kInstanceFunctionNotClosed[] = "Function ブロックが閉じられていません。";
constexpr char kLabelHead[] = "テンプレートのインスタンス化 :";

constexpr std::int32_t kEndTemplateNest = 55;
constexpr std::uint32_t kTypeParameter = 0;
constexpr std::uint32_t kIntegerParameter = 1;

using Nest = BVSCompiler::EControlNest;

bool IsClassNestKind(std::int32_t kind) { return kind >= 12 && kind <= 19; }

bool Holds(const EObjArray<EWideString>& names, const EWideString& name) {
  for (const EWideString* held : names) {
    if (held != nullptr && *held == name) return true;
  }
  return false;
}

}  // namespace

void BVSCompiler::InstantiateTemplate(EQualifiedName& name, BVSSourceStream& stream, bool renameOnly, bool force,
                                      std::int32_t phaseMask) {
  // 1. The definition, through the visible prefixes first (none to find in a compilation
  // that defines no template: every declarator name comes here).
  if (TemplateDefinitions.GetLength() == 0) return;
  ETemplateDefinition* definition = nullptr;
  {
    EObjArray<EWideString> prefixes;
    CollectVisibleNamespaces(prefixes);
    for (const EWideString* prefix : prefixes) {
      if (prefix == nullptr || prefix->GetLength() == 0) continue;
      const EWideString full = *prefix + L"::" + name.FullName;
      if (ETemplateDefinition* found = TemplateDefinitions.FindValue(full.GetText())) {
        definition = found;
        name.FullName = full;
        name.Scope = name.Scope.GetLength() != 0 ? *prefix + L"::" + name.Scope : *prefix;
        break;
      }
    }
    if (definition == nullptr) definition = TemplateDefinitions.FindValue(name.FullName.GetText());
    if (definition == nullptr) return;
  }

  // 2. The class whose block encloses the use, if any.
  Nest* classNest = nullptr;
  BVSClassInfo* enclosing = nullptr;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    Nest* open = ControlNests.GetAt(i);
    if (open == nullptr) continue;
    if (open->Kind == declarations::kTemplateNest) break;
    if (IsClassNestKind(open->Kind)) {
      classNest = open;
      enclosing = FindClassInfo(open->ScopeName.GetText());
      break;
    }
  }

  // 3. The argument list.
  stream.PassSpace();
  if (stream.IsAtEnd() || stream.PeekChar() != L'<') return;
  stream.SetPosition(stream.GetPosition() + 1);

  // 4, 5. Arguments bound in a nest of their own, not pushed yet.
  const Nest* innermostTemplate = nullptr;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const Nest* open = ControlNests.GetAt(i);
    if (open != nullptr && open->Kind == declarations::kTemplateNest) {
      innermostTemplate = open;
      break;
    }
  }
  const bool writtenAsSource = innermostTemplate != nullptr && innermostTemplate->Instantiating == 0;
  auto* nest = new Nest;
  nest->SavedPhaseMask = PhaseMask;
  EWideString suffix(L"<");
  bool failed = false;
  bool selfReference = false;
  auto fail = [&](const char* message) {
    ReportError(ResultText(message), FileName.GetText(), LineNumber);
    failed = true;
  };
  const std::uint32_t count = definition->Arguments.GetLength();
  for (std::uint32_t i = 0; i < count; ++i) {
    const ETemplateArgument* parameter = definition->Arguments.GetAt(i);
    if (i > 0) suffix += L",";
    const std::uint32_t kind = parameter != nullptr ? parameter->Kind : 0xFFFFFFFF;
    const EWideString parameterName = parameter != nullptr ? parameter->Name : EWideString();
    if (kind == kIntegerParameter) {
      const std::uint32_t from = stream.GetPosition();
      BVSObject* value = nullptr;
      const char* m = EvaluateConstExpression(&value, stream, 0, L",>", true);
      if (m != nullptr) {
        fail(m);
      } else if (value == nullptr || value->GetKind() != BVSKind::kInteger) {
        fail(kNotInteger);
      } else {
        const std::int64_t number = static_cast<BVSInteger*>(value)->GetValue();
        if (writtenAsSource) {
          suffix += EWideString::FromChars(stream.GetText() + from, stream.GetPosition() - from);
        } else {
          suffix += EWideString(std::to_wstring(number).c_str());
        }
        nest->LocalSymbols.InsertElement(parameterName.GetText(), new BVSInteger(number, BVSInteger::kFull));
      }
      if (value != nullptr) Services()->ReleaseTemporary(value);
    } else if (kind == kTypeParameter) {
      BVSTypeInfo type;
      if (const char* m = ParseTypeDescription(type, stream)) {
        fail(m);
      } else {
        type.GetTypeText(suffix);
        nest->LocalTypes.InsertElement(parameterName.GetText(), new BVSTypeInfo(type));
        if (enclosing != nullptr) {
          BVSObject* t = type.TypeObject;
          for (int steps = 0; t != nullptr && t->GetKind() == BVSKind::kReference && steps < 256; ++steps) {
            BVSObject* target = static_cast<BVSReference*>(t)->GetTarget();
            if (target == nullptr) break;
            t = target;
          }
          if (t != nullptr && GetObjectTypeInfo(t) == enclosing) selfReference = true;
        }
      }
    } else {
      fail(kBadParameterKind);
    }
    if (i + 1 < count && stream.HasNextChar(L",") == 0) fail(kNoComma);
  }
  // 6, 7. The closing ">"; any failure leaves the name without arguments.
  if (stream.HasNextChar(L">") == 0) fail(kNoClosingAngle);
  suffix += L">";
  if (failed) {
    delete nest;
    return;
  }
  // 8, 9. The instance name.
  name.FullName += suffix;
  name.Name += suffix;
  if (renameOnly) {
    delete nest;
    return;
  }
  // 10. While a definition is only recorded, the instance is a placeholder type.
  if (RecordingTemplate != nullptr) {
    for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
      Nest* open = ControlNests.GetAt(i);
      if (open == nullptr || (open->Kind != declarations::kTemplateNest && open->Kind != kEndTemplateNest)) continue;
      // The type object names the instance by pointer: the text lives with the compiler, not
      // with the name being read, which goes at the end of the type description it stands in.
      auto* kept = new EWideString(name.FullName);
      PlaceholderTypeNames.Add(kept);
      open->LocalTypes.InsertElement(kept->GetText(), new BVSTypeInfo(0, new BVSStructure(kept->GetText())));
      delete nest;
      return;
    }
  }
  // 11. Each instance is compiled once.
  if (!force) {
    bool exists = false;
    if (definition->Kind == 1 || definition->Kind == 2) {
      exists = FindClassInfo(name.FullName.GetText()) != nullptr;
    } else if (definition->Kind == 0) {
      const EWideString naked = L"naked " + name.FullName;
      const EWideString* candidates[] = {&name.FullName, &naked};
      for (const EWideString* candidate : candidates) {
        if (InlineFunctions.FindValue(candidate->GetText()) != nullptr ||
            ModuleCode.FindFunction(candidate->GetText()) != nullptr) {
          exists = true;
        }
      }
    }
    if (exists) {
      delete nest;
      return;
    }
  }
  // 12. An instance of the class still being defined: declarations now, bodies at its end.
  std::int32_t mask = phaseMask;
  if (!force && selfReference && classNest != nullptr) {
    if (Holds(classNest->PendingInstances, name.FullName)) {
      delete nest;
      return;
    }
    classNest->PendingInstances.Add(new EWideString(name.FullName));
    mask = 1;
  }
  if (InstantiationDepth >= kMaxInstantiationDepth) {
    delete nest;
    ReportError(kInstantiationTooDeep, FileName.GetText(), LineNumber);
    return;
  }

  // 13. The replay inside the template nest.
  nest->Kind = declarations::kTemplateNest;
  nest->Instantiating = 1;
  nest->SavedNakedMode = NakedMode;
  if (definition->Namespace.GetLength() != 0) {
    nest->UsingNamespaces.Add(new EWideString(definition->Namespace));
    nest->AddEnclosingNamespaces((definition->Namespace + L"::x").GetText());
  }
  ControlNests.Add(nest);
  BVSExecutionImageCompiler* const previousOutput = Output;
  const std::uint32_t moduleLength = ModuleCode.GetCodeLength();
  const std::uint32_t outputLength = previousOutput != nullptr ? previousOutput->GetCodeLength() : 0;
  const std::string label = std::string(kLabelHead) + " " + NameToUTF8(name.FullName.GetText());

  // A body being recorded here waits for its class (or namespace) to end; its line reads the
  // instance's name now, so the instance is compiled now, not taken into that body.
  ERecordedBlock* const suspended = RecordingTemplate;
  const std::int32_t suspendedEndCode = RecordingEndCode;
  RecordingTemplate = nullptr;
  RecordingEndCode = -1;
  ++InstantiationDepth;
  ReplayStatements(*definition, label.c_str(), mask);
  --InstantiationDepth;
  // A member body whose EndFunc the definition lacks is still being recorded: it ends with
  // the instance, as an error, and what follows the instantiation is compiled again.
  if (RecordingTemplate != nullptr) {
    ReportError(label.c_str(), FileName.GetText(), LineNumber);
    ReportError(kInstanceFunctionNotClosed, FileName.GetText(), LineNumber);
    while (RecordingTemplate != nullptr) AbandonRecording(RecordingTemplate);
  }

  while (ControlNests.GetLength() != 0) {
    Nest* removed = ControlNests.Detach(ControlNests.GetLength() - 1);
    const bool last = removed == nullptr || removed->Kind == declarations::kTemplateNest;
    CloseControlNest(removed);
    if (last) break;
  }
  if (ModuleCode.GetCodeLength() != moduleLength ||
      (previousOutput != nullptr && previousOutput->GetCodeLength() != outputLength)) {
    ReportError(kCodeInterference, FileName.GetText(), LineNumber);
  }
  Output = previousOutput;
  RecordingTemplate = suspended;
  RecordingEndCode = suspendedEndCode;
}
