// The compiler's services beside statement dispatch: finishing a module, opening include
// files, text macros and the lookup of preprocessor symbols.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cwchar>
#include <optional>
#include <string>

#include "lindrel/compiler/expressions/names/prefix_set.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_file.h"
#include "system/file/s_file_opener.h"
#include "system/environment/s_environment_interface.h"

namespace {

constexpr char kMergeFailed[] = "コンパイルコードのマージ処理でエラーが発生しました。";
constexpr char kInlineMergeFailed[] = "インライン関数のマージ処理でエラーが発生しました。";
constexpr char kTextMacroNotClosed[] = "テキストマクロ演算子が '>' 括弧で閉じられていません。";
constexpr char kTextMacroNotString[] = "テキストマクロ演算子のパラメータが文字列型でありません。";
constexpr char kLiteralNotString[] = "リテラルの評価値が文字列型でありません。";
constexpr char kTemplateNotClosed[] = "Template ブロックが閉じられていません。";
constexpr std::int32_t kTemplateBlock = 54;
// Include files are only read.
constexpr std::uint64_t kIncludeOpenFlags = 18;

// Whether the text holds an '@' or a zero character: one pass, eight characters at a time.
// Packed to 16 bits with saturation, no other code becomes either.
bool HoldsAtSignOrZero(const wchar_t* text, std::uint32_t length) {
  std::uint32_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4);
  const __m128i at = _mm_set1_epi16(L'@');
  const __m128i zero = _mm_setzero_si128();
  for (; length - i >= 8; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 4));
    const __m128i v = _mm_packs_epi32(low, high);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, at), _mm_cmpeq_epi16(v, zero))) != 0) return true;
  }
#endif
  for (; i < length; ++i) {
    if (text[i] == L'@' || text[i] == 0) return true;
  }
  return false;
}

const char* OpenBlockMessage(std::int32_t kind) {
  switch (kind) {
    case 8: return "Data ブロックが閉じられていません。";
    case 12: return "Structure ブロックが閉じられていません。";
    case 26: return "Function ブロックが閉じられていません。";
    case 28: case 29: case 30: return "If ブロックが閉じられていません。";
    case 32: return "Begin ブロックが閉じられていません。";
    case 43: return "For ブロックが閉じられていません。";
    case 45: return "While ブロックが閉じられていません。";
    case 47: return "Repeat ブロックが閉じられていません。";
    default: return "制御ブロックが閉じられていません。";
  }
}

const char* OpenMacroBlockMessage(std::int32_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 6: return "@If ブロックが閉じられていません。";
    case 9: return "@For ブロックが閉じられていません。";
    case 12: return "@Macro ブロックが閉じられていません。";
    default: return nullptr;  // an expansion frame, which ends with its expansion
  }
}

bool IsReferenced(BVSExecutionImage& image, const wchar_t* name) {
  return BVSExecutionImageLinker::NamedListOf(image, BVSExecutionImageLinker::kFunctionNames).FindElement(name) !=
             nullptr ||
         BVSExecutionImageLinker::NamedListOf(image, BVSExecutionImageLinker::kSymbolNames).FindElement(name) !=
             nullptr;
}

// A member body of a script class is reached through its class's member entry (a member call
// by index, a structure's release), which names no function: it joins the image whether or not
// some code refers to its name.
bool IsClassMemberBody(BVSExecutionImage& image, const wchar_t* name) {
  BVSCompiler::EQualifiedName split;
  split.Set(name);
  if (split.Scope.GetLength() == 0) return false;
  const BVSClassInfo* info = image.FindClassInfo(split.Scope.GetText());
  if (info == nullptr || info->IsNativeClass()) return false;
  for (const BVSClassInfo::MemberFunction* function : info->MemberFunctions) {
    if (function != nullptr && function->FullName == split.FullName) return true;
  }
  return false;
}

// The run time starts an image only when every naked class has its initial instance image, also
// a class that no code instantiates by itself (a parent part, say).
bool IsNakedClassImage(BVSExecutionImage& image, const wchar_t* name) {
  static constexpr wchar_t kImageSuffix[] = L"::<image>";
  constexpr std::size_t suffix = sizeof kImageSuffix / sizeof kImageSuffix[0] - 1;
  const std::wstring text = name != nullptr ? name : L"";
  if (text.size() <= suffix || text.compare(text.size() - suffix, suffix, kImageSuffix) != 0) return false;
  const BVSClassInfo* info = image.FindClassInfo(text.substr(0, text.size() - suffix).c_str());
  return info != nullptr && info->IsNaked();
}

// A member function of a script class is called through its entry's code address, known only
// once every body has joined the image: each entry, inherited copies included, takes the address
// of the function its prototype names.
void BindMemberFunctionEntries(BVSExecutionImage& image) {
  for (BVSClassInfo* info : image.GetClasses()) {
    if (info == nullptr || info->IsNativeClass()) continue;
    for (BVSClassInfo::MemberFunction* function : info->MemberFunctions) {
      if (function == nullptr || function->Kind != 1 || function->FunctionEntry != 0) continue;
      if ((function->Flags & BVSPrototypeInfo::kNative) != 0) continue;
      if (const FunctionEntry* entry = image.FindFunction(function->FullName.GetText())) {
        function->FunctionEntry = entry->entry.address;
      }
    }
  }
}

}  // namespace

const char* BVSCompiler::EndModule(std::uint32_t flags) {
  if (EMacroBlock* epilogue = Macros.FindValue(L"@epilogue"); epilogue != nullptr && epilogue->GetLength() != 0) {
    if (const char* m = ResultText(ExpandMacro(*epilogue, EObjArray<EWideString>(), nullptr))) {
      if (const char* stop = ReportError(m, FileName.GetText(), LineNumber)) return stop;
    }
  }
  // A preprocessor block left open has taken (or skipped) every line after it: each one is
  // reported, innermost first, and closed.
  while (MacroNests.GetLength() != 0) {
    const std::int32_t kind = MacroNests.GetAt(MacroNests.GetLength() - 1)->Kind;
    MacroNests.RemoveAt(MacroNests.GetLength() - 1);
    if (const char* message = OpenMacroBlockMessage(kind)) {
      if (const char* stop = ReportError(message, FileName.GetText(), LineNumber)) return stop;
    }
  }
  // An open Template records every line after it without being the current block.
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr || nest->Kind != kTemplateBlock) continue;
    if (const char* stop = ReportError(kTemplateNotClosed, FileName.GetText(), LineNumber)) return stop;
  }
  if (CurrentBlock != -1) {
    if (const char* stop = ReportError(OpenBlockMessage(CurrentBlock), FileName.GetText(), LineNumber)) return stop;
  }
  if (TargetImage == nullptr) return kMergeFailed;
  BVSExecutionImage& image = *TargetImage;
  std::string errorText;
  const auto merge = [&](BVSExecutionImageCompiler& writer, std::uint32_t* base) {
    return BVSExecutionImageLinker::LinkInto(image, writer, errorText, base) == nullptr;
  };
  // The start-up call of the module code needs its return even when the module wrote
  // nothing after the prologue: without one it runs on past the end of its code.
  ModuleCode.WriteOpcode(9);
  ModuleCode.WriteByte(1);
  std::uint32_t base = 0;
  // The module's code is done with once it has joined: its names move rather than copy.
  if (BVSExecutionImageLinker::LinkIntoTaking(image, ModuleCode, errorText, &base) != nullptr) return kMergeFailed;
  BVSExecutionImageLinker::StartupListOf(image, BVSExecutionImage::kObjectPrologue).Add(base);
  const struct {
    BVSExecutionImageCompiler* writer;
    BVSExecutionImage::StartupList list;
  } initializers[] = {{&InitializerCode, BVSExecutionImage::kNakedPrologue},
                      {&LateInitializerCode, BVSExecutionImage::kNakedEpilogue}};
  for (const auto& init : initializers) {
    if (init.writer->GetCodeLength() == 0) continue;
    init.writer->EmitReturn();
    if (!merge(*init.writer, &base)) return kMergeFailed;
    BVSExecutionImageLinker::StartupListOf(image, init.list).Add(base);
  }
  // Inline functions join while some code refers to them; each pass may add references.
  for (bool appended = true; appended;) {
    appended = false;
    for (std::uint32_t i = 0; i < InlineFunctions.GetLength();) {
      auto* entry = InlineFunctions.GetAt(i);
      if ((flags & 1) == 0 && !IsReferenced(image, entry->GetTag().GetText()) &&
          !IsNakedClassImage(image, entry->GetTag().GetText()) && !IsClassMemberBody(image, entry->GetTag().GetText())) {
        ++i;
        continue;
      }
      // A writer that failed to merge leaves the table too, so the passes come to an end.
      if (entry->GetValue() != nullptr && !merge(*entry->GetValue(), nullptr)) {
        ReportError(kInlineMergeFailed, nullptr, 0);
      }
      InlineFunctions.RemoveAt(i);
      appended = true;
    }
  }
  BindMemberFunctionEntries(image);
  BVSExecutionImageLinker::WriteConstantStringPositionsIn(image);
  return nullptr;
}

BSLFileObject* BVSCompiler::OpenIncludeFile(const char* name) {
  if (name == nullptr) return nullptr;
  // While a running game evaluates, its own script environment (with the archives it mounted)
  // opens the name.
  BVSExecutionImage* running = EvaluationContext.GetImage();
  if (auto* scripts = running != nullptr ? dynamic_cast<BVSEnvironment*>(running->GetEnvironmentVM()) : nullptr) {
    return scripts->OpenLegacyFile(name, kIncludeOpenFlags);
  }
  const EWideString wide = NameFromUTF8(name);
  SSystem::SFileInterface* file = nullptr;
  if (SSystem::SEnvironmentInterface* environment = SSystem::CurrentEnvironment.load()) {
    file = environment->OpenFile(wide.GetText(), kIncludeOpenFlags);
  }
  if (file == nullptr) {
    if (SSystem::SFileOpener* opener = SSystem::DefaultFileOpener.load()) {
      file = opener->OpenFile(wide.GetText(), kIncludeOpenFlags);
    }
  }
  // The last resort is a plain file, and only inside the host's folders.
  if (file == nullptr) file = SSystem::OpenConfinedNativeFile(wide.GetText(), kIncludeOpenFlags);
  return file != nullptr ? new LegacyFileAdapter(file, kIncludeOpenFlags) : nullptr;
}

const char* BVSCompiler::ExpandTextMacros(BVSSourceStream& statement) {
  const std::uint32_t start = statement.GetPosition();
  // Without literals only "@<" expands: a whole statement with no '@' (and no zero character)
  // keeps its text, as the scan below would find.
  const wchar_t* whole = statement.GetText();
  if (start == 0 && Literals.GetLength() == 0 && !HoldsAtSignOrZero(whole, statement.GetLength())) {
    return nullptr;
  }
  std::wstring out;
  std::uint32_t copyPoint = start;
  bool expanded = false;
  const auto copyTo = [&](std::uint32_t end) {
    if (end > copyPoint) out.append(statement.GetText() + copyPoint, end - copyPoint);
  };
  const auto appendString = [&](BVSObject* value, const char* notString) -> const char* {
    BVSObject* target = FollowReferences(value);
    if (target == nullptr || target->GetKind() != BVSKind::kString) {
      delete value;
      Message = notString;
      return Message.c_str();
    }
    out += static_cast<BVSString*>(target)->GetText() != nullptr ? static_cast<BVSString*>(target)->GetText() : L"";
    delete value;
    return nullptr;
  };
  for (;;) {
    statement.PassSpace();
    if (statement.IsAtEnd()) {
      // Nothing expanded in a whole statement without zero characters: the new text would be
      // the same text.
      if (!expanded && start == 0 &&
          std::wmemchr(statement.GetText(), 0, statement.GetLength()) == nullptr) {
        statement.SetPosition(0);
        return nullptr;
      }
      copyTo(statement.GetLength());
      statement = out.c_str();
      return nullptr;
    }
    const std::uint32_t d = statement.GetPosition();
    const wchar_t* text = statement.GetText();
    if (text[d] == L'@' && d + 1 < statement.GetLength() && text[d + 1] == L'<') {
      copyTo(d);
      statement.SetPosition(d + 2);
      BVSObject* value = nullptr;
      if (const char* m = EvaluateConstExpression(&value, statement, 0, L">", true)) return m;
      if (statement.HasNextChar(L">") == 0) {
        delete value;
        Message = kTextMacroNotClosed;
        return Message.c_str();
      }
      if (const char* m = appendString(value, kTextMacroNotString)) return m;
      expanded = true;
      copyPoint = statement.GetPosition();
      continue;
    }
    int tokenClass = -1;
    const wchar_t first = text[d];
    statement.PassToken(&tokenClass);
    if (tokenClass == EStreamWideString::kTokenWord && Literals.GetLength() != 0) {
      const EWideString word = EWideString::FromChars(text + d, statement.GetPosition() - d);
      if (BVSSourceStream* literal = Literals.FindValue(word.GetText())) {
        const std::uint32_t after = statement.GetPosition();
        BVSSourceStream copy(*literal);
        copy.SetPosition(0);
        BVSObject* value = nullptr;
        if (const char* m = EvaluateConstExpression(&value, copy, 0, nullptr, true)) return m;
        copyTo(d);
        if (const char* m = appendString(value, kLiteralNotString)) return m;
        expanded = true;
        copyPoint = after;
        continue;
      }
    }
    if (first == L'"' || first == L'\'') {
      // The whole quoted text stays as it is.
      statement.SetPosition(d + 1);
      statement.SkipToCharacter(first, static_cast<int>(Options));
      if (!statement.IsAtEnd()) statement.SetPosition(statement.GetPosition() + 1);
    }
  }
}

BVSObject* BVSCompiler::FindPrefixedSymbol(const wchar_t* key) {
  // Namespace prefixes in scope, innermost first, then the compiler's own; a prefix tried
  // before misses again. Most lookups have no prefix to try: the set is made at the first.
  std::optional<PrefixSet> tried;
  const auto tryPrefix = [&](const EWideString& prefix) -> BVSObject* {
    if (prefix.GetLength() == 0) return nullptr;
    if (!tried) tried.emplace();
    if (!tried->TakeNew(prefix)) return nullptr;
    return Symbols.FindValue((prefix + L"::" + key).GetText());
  };
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest->Kind == 14 || nest->Kind == 16) {
      if (BVSObject* found = tryPrefix(nest->ScopeName.GetLength() != 0 ? nest->ScopeName : nest->Name)) return found;
    }
    for (const EWideString* prefix : nest->UsingNamespaces) {
      if (BVSObject* found = tryPrefix(*prefix)) return found;
    }
    if (nest->Kind == 54) break;
  }
  for (const EWideString* prefix : UsingNamespaces) {
    if (BVSObject* found = tryPrefix(*prefix)) return found;
  }
  return nullptr;
}

namespace {

// The search of one non-empty table, out of line: the tables of the open blocks are nearly
// always empty, and the lookup below then needs no search set up at all.
[[gnu::noinline]] BVSObject* FindInSymbolTable(const BVSCompiler::SymbolTable& table, const wchar_t* key) {
  return table.FindValue(key);
}

}  // namespace

BVSObject* BVSCompiler::FindSymbol(const wchar_t* name) {
  const wchar_t* key = name != nullptr ? name : L"";
  for (std::uint32_t i = MacroNests.GetLength(); i-- > 0;) {
    const SymbolTable& table = MacroNests.GetAt(i)->LocalSymbols;
    if (table.GetLength() == 0) continue;
    if (BVSObject* found = FindInSymbolTable(table, key)) return found;
  }
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest->LocalSymbols.GetLength() != 0) {
      if (BVSObject* found = FindInSymbolTable(nest->LocalSymbols, key)) return found;
    }
    if (nest->Kind == 54) break;
  }
  // The rest all search Symbols: with none declared (a program without constants), nothing
  // there can answer.
  if (Symbols.GetLength() == 0 && key[0] != L'@') return nullptr;
  return FindGlobalSymbol(key);
}

[[gnu::noinline]] BVSObject* BVSCompiler::FindGlobalSymbol(const wchar_t* key) {
  if (Symbols.GetLength() != 0) {
    if (BVSObject* found = FindPrefixedSymbol(key)) return found;
    if (BVSObject* found = FindInSymbolTable(Symbols, key)) return found;
  }
  if (key[0] != L'@') return nullptr;  // none of the built-in names below
  if (EWideString::CompareNoCase(key, L"@macromode") == 0) return &MacroModeValue;
  if (EWideString::CompareNoCase(key, L"@linenum") == 0) {
    LineNumberValue.Set(LineNumber, BVSInteger::kFull);
    return &LineNumberValue;
  }
  if (EWideString::CompareNoCase(key, L"@filename") == 0) return &FileNameValue;
  return nullptr;
}

const char* BVSCompiler::BeginEvaluation(BVSExecutionImage* image) {
  return EvaluationContext.InitializeContext(image, false);
}

void BVSCompiler::EndEvaluation() {
  EvaluationContext.ReleaseContext(false);
  // Later include files no longer go through the game that was evaluating.
  EvaluationContext.image = nullptr;
}
