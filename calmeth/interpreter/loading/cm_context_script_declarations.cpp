// The statements that shape a program: import of another script, class and struct
// declarations with their bodies, and function declarations.
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "system/string/s_parser_error_logger.h"

namespace Calmeth {

namespace {

constexpr int32_t kWordStruct = 2;
constexpr int32_t kWordExtends = 4;
constexpr int32_t kWordImplements = 5;
constexpr int32_t kWordNative = 25;
constexpr int32_t kWordVoid = 31;
constexpr int32_t kOperatorComma = 44;
// Scripts that import scripts that import scripts: the native stack bounds the chain.
constexpr uint32_t kMaxImportDepth = 256;
thread_local uint32_t t_importDepth = 0;

SSystem::SString Join(const SSystem::SString &a, const wchar_t *b) {
  SSystem::SString out = a;
  out += b;
  return out;
}

CMCodeSymbol *AsSymbol(CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindSymbol ? static_cast<CMCodeSymbol *>(node) : nullptr;
}

bool IsMemberStep(CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindOperator) return false;
  const uint32_t code = static_cast<CMCodeOperator *>(node)->GetCode();
  return code == kOperatorMember || code == kOperatorClassMember;
}

CMStructuredPointerClass *AsStructure(CMObject *value) {
  return value != nullptr ? BSLCast<CMStructuredPointerClass>(value) : nullptr;
}

}  // namespace

void CMContext::StatementImport(CMCodeStream &stream, int32_t, CMObject *) {
  CMObject *value = EvaluateExpression(stream, 0);
  SetBoundObject(nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
  SSystem::SString name;
  if (value != nullptr && pendingException_ == nullptr && value->ToText(name)) {
    const wchar_t *wide = name.GetWideCharArray();
    if (machine_->FindLoadedScript(wide) == nullptr) {
      if (t_importDepth >= kMaxImportDepth) {
        ThrowException(L"インポートの入れ子が深すぎます", nullptr);
      } else {
        CMParenthesis *const group = currentGroup_;
        const uint64_t index = currentIndex_;
        ++t_importDepth;
        CMScript *loaded = machine_->LoadScript(this, wide);
        --t_importDepth;
        currentGroup_ = group;
        currentIndex_ = index;
        if (loaded == nullptr) ThrowException(Join(name, L" を読み込めませんでした").GetWideCharArray(), nullptr);
      }
    }
  }
  ReleaseObject(value);
}

// A forward declaration documents a class that has no comment yet; the declaration with the
// body replaces it. False after the ";" of a forward declaration.
bool CMContext::AttachClassDocumentation(CMCodeStream &stream, CMClass *cls, const CMDocComment *doc) {
  if (doc != nullptr && cls->GetDocRecord() == nullptr) cls->SetDocRecord(doc);
  if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) != nullptr) return false;
  if (doc != nullptr) cls->SetDocRecord(doc);
  return true;
}

void CMContext::StatementClass(CMCodeStream &stream, int32_t code, CMObject *target) {
  if (code == kWordStruct) {
    StatementStruct(stream, target);
    return;
  }
  const CMDocComment *doc = currentDoc_;
  const bool native = stream.ExpectReservedWord(kWordNative) != nullptr;
  CMCodeSymbol *symbol = AsSymbol(stream.Peek(0));
  if (symbol == nullptr) {
    ThrowException(L"クラス名が指定されていません", nullptr);
    return;
  }
  stream.Next();
  currentIndex_ = symbol->GetPosition();
  SSystem::SString name = symbol->GetName();
  const wchar_t *wide = name.GetWideCharArray();
  CMClass *cls = nullptr;
  bool made = false;
  if (CMObject *found = FindSymbol(wide)) {
    const bool isClass = found->GetKind() == kKindClass;
    ReleaseObject(found);  // classes live in their namespaces
    if (!isClass) {
      ThrowException(Join(name, L" はクラスではありません").GetWideCharArray(), nullptr);
      return;
    }
    cls = static_cast<CMClass *>(found);
  } else if (pendingException_ != nullptr) {
    return;
  } else if ((cls = FindClass(wide)) == nullptr) {
    cls = new CMClass(cached_[kCachedClass], wide, target);
    machine_->KeepScriptClass(cls);
    cls->SetNativeClass(native);
    DefineVariable(wide, cls);
    if (pendingException_ != nullptr) return;
    made = true;
  }
  if (!made) {
    bool qualified = false;
    for (;;) {
      if (cls->IsInitialized()) {
        // Only a forward declaration may name a finished class.
        if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) == nullptr) {
          ThrowException(Join(name, L" クラスが二重定義されています").GetWideCharArray(), nullptr);
        }
        return;
      }
      if (!IsMemberStep(stream.Peek(0))) break;
      stream.Next();
      CMCodeSymbol *part = AsSymbol(stream.Peek(0));
      if (part == nullptr) {
        ThrowException(L"クラス名が指定されていません", nullptr);
        return;
      }
      stream.Next();
      currentIndex_ = part->GetPosition();
      SSystem::SString partName = part->GetName();
      const wchar_t *partWide = partName.GetWideCharArray();
      CMObject *member = cls->GetMember(this, partWide);
      if (member == nullptr) {
        auto *inner = new CMClass(cached_[kCachedClass], partWide, cls);
        ReleaseObject(cls->DefineMember(this, partWide, inner));
        if (pendingException_ != nullptr) return;
        cls = inner;
      } else {
        const bool isClass = member->GetKind() == kKindClass;
        ReleaseObject(member);
        if (!isClass) {
          ThrowException(Join(partName, L" はクラス名ではありません").GetWideCharArray(), nullptr);
          return;
        }
        cls = static_cast<CMClass *>(member);
      }
      qualified = true;
    }
    if (qualified) {
      if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) == nullptr) {
        ThrowException(L"クラス宣言の文末に ';' がありません", nullptr);
      }
      return;
    }
  }
  if (!AttachClassDocumentation(stream, cls, doc)) return;  // forward

  if (stream.ExpectReservedWord(kWordExtends) != nullptr) {
    const int64_t start = stream.GetCursor();
    CMObject *type = ReadTypeName(stream);
    if (type == nullptr || type->GetKind() != kKindClass) {
      ReleaseObject(type);
      stream.SetCursor(start);
      ThrowException(L"派生元クラスの指定が不正です", nullptr);
      return;
    }
    CMClass *base = ReadArrayDimensions(stream, static_cast<CMClass *>(type));
    ReleaseObject(type);
    if (AsStructure(base) != nullptr) {
      ThrowException(L"クラスが構造体から派生しています", nullptr);
      return;
    }
    cls->SetBaseClass(this, base);
  } else {
    cls->SetBaseClass(this, cached_[kCachedObject]);
  }
  if (pendingException_ != nullptr) return;
  if (stream.ExpectReservedWord(kWordImplements) != nullptr) {
    do {
      CMObject *type = ReadTypeName(stream);
      if (type == nullptr || type->GetKind() != kKindClass) {
        ReleaseObject(type);
        ThrowException(L"実装インターフェースの指定が不正です", nullptr);
        return;
      }
      CMClass *interface = ReadArrayDimensions(stream, static_cast<CMClass *>(type));
      ReleaseObject(type);
      if (AsStructure(interface) != nullptr) {
        ThrowException(L"クラスが構造体から派生しています", nullptr);
        return;
      }
      cls->AddInterface(this, interface, false);
      if (pendingException_ != nullptr) return;
    } while (stream.ExpectOperator(kOperatorComma) != nullptr);
  }
  cls->Initialize(this);
  if (cls->GetInstanceTemplate() == nullptr) cls->SetInstanceTemplate(this, new CMGenericObject(cls));
  RunDeclarationBody(stream, cls, L"クラス実装がありません");
}

void CMContext::StatementStruct(CMCodeStream &stream, CMObject *target) {
  const CMDocComment *doc = currentDoc_;
  CMCodeSymbol *symbol = AsSymbol(stream.Peek(0));
  if (symbol == nullptr) {
    ThrowException(L"構造体名が指定されていません", nullptr);
    return;
  }
  stream.Next();
  currentIndex_ = symbol->GetPosition();
  SSystem::SString name = symbol->GetName();
  const wchar_t *wide = name.GetWideCharArray();
  CMObject *found = FindSymbol(wide);
  if (found != nullptr) {
    ReleaseObject(found);
  } else if (pendingException_ != nullptr) {
    return;
  } else {
    found = FindClass(wide);
  }
  CMStructuredPointerClass *structure = nullptr;
  if (found != nullptr) {
    structure = AsStructure(found);
    if (structure == nullptr) {
      ThrowException(Join(name, L" は構造体ではありません").GetWideCharArray(), nullptr);
      return;
    }
    if (structure->IsInitialized()) {
      if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) == nullptr) {
        ThrowException(Join(name, L" 構造体が二重定義されています").GetWideCharArray(), nullptr);
      }
      return;
    }
  } else {
    structure = new CMStructuredPointerClass(cached_[kCachedClass], wide, target);
    // A structure declared in a body and the object it is declared in hold each other: the
    // machine's end lets go of its members, as it does for classes.
    if (target != nullptr) machine_->KeepScriptClass(structure);
    DefineVariable(wide, structure);
    if (pendingException_ != nullptr) return;
  }
  if (!AttachClassDocumentation(stream, structure, doc)) return;  // forward

  if (stream.ExpectReservedWord(kWordExtends) != nullptr) {
    bool first = true;
    do {
      CMObject *type = ReadTypeName(stream);
      CMClass *base = type != nullptr && type->GetKind() == kKindClass
                          ? ReadArrayDimensions(stream, static_cast<CMClass *>(type))
                          : nullptr;
      ReleaseObject(type);
      if (AsStructure(base) == nullptr) {
        ThrowException(L"派生元構造体が不正です", nullptr);
        return;
      }
      if (first) {
        structure->SetBaseStructure(this, base);
      } else {
        structure->AddStructureInterface(this, base);
      }
      first = false;
      if (pendingException_ != nullptr) return;
    } while (stream.ExpectOperator(kOperatorComma) != nullptr);
  } else {
    structure->SetBaseStructure(this, cached_[kCachedStructure]);
  }
  if (pendingException_ != nullptr) return;
  structure->Initialize(this);
  RunDeclarationBody(stream, structure, L"構造体実装がありません");
}

void CMContext::RunDeclarationBody(CMCodeStream &stream, CMClass *cls, const wchar_t *missing) {
  if (pendingException_ != nullptr) return;
  CMParenthesis *body = stream.ExpectGroup(CMParenthesis::kCurly);
  if (body == nullptr) {
    ThrowException(missing, nullptr);
    return;
  }
  cls->AddRef();  // for the scope record
  PushScope(nullptr, cls, 2, 0, nullptr);
  CMParenthesis *const group = currentGroup_;
  CMCodeStream inner(body);
  ExecuteStream(inner, cls);
  currentGroup_ = group;
  PopScope();
  cls->FinishLayout(this);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
}

void CMContext::StatementFunction(CMCodeStream &stream, int32_t, CMObject *target) {
  CMClass *result = cached_[kCachedVar];
  CMCode *after = stream.Peek(1);
  const bool untyped = after != nullptr && after->GetKind() == CMCode::kindParenthesis &&
                       static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound;
  if (!untyped) {
    if (stream.ExpectReservedWord(kWordVoid) != nullptr) {
      result = nullptr;
    } else {
      CMObject *type = ReadTypeName(stream);
      if (type == nullptr || type->GetKind() != kKindClass) {
        ReleaseObject(type);
        ThrowException(L"関数の評価型が不正です", nullptr);
        return;
      }
      result = ReadArrayDimensions(stream, static_cast<CMClass *>(type));
      ReleaseObject(type);
    }
  }
  CMCodeSymbol *symbol = AsSymbol(stream.Peek(0));
  if (symbol != nullptr) stream.Next();
  CMParenthesis *parameters = symbol != nullptr ? stream.ExpectGroup(CMParenthesis::kRound) : nullptr;
  if (parameters == nullptr) {
    ThrowException(L"関数名がありません", nullptr);
    return;
  }
  currentIndex_ = symbol->GetPosition();
  SSystem::SString name = symbol->GetName();
  const wchar_t *wide = name.GetWideCharArray();
  auto *prototype = new CMFunctionPrototype;
  SSystem::SParserErrorLogger log;
  CMCodeStream list(parameters);
  if (prototype->ParseStream(this, list, &log) != 0) {
    delete prototype;
    const wchar_t *message = log.errors.GetLength() != 0 ? log.errors[0]->message.GetWideCharArray()
                                                         : L"関数の引数の書式が不正です";
    ThrowException(message, nullptr);
    return;
  }
  prototype->resultClass = result;
  prototype->SetClosure(CaptureScope());
  prototype->documentation = currentDoc_ != nullptr ? &currentDoc_->GetText() : nullptr;
  prototype->body = stream.ExpectGroup(CMParenthesis::kCurly);
  if (prototype->body == nullptr) ThrowException(L"関数の実装がありません", nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));

  auto *owner = target != nullptr ? BSLCast<CMClass>(target) : nullptr;
  if (owner == nullptr) {
    auto *function = new CMFunctionObject(cached_[kCachedFunction], wide);
    function->AddPrototype(prototype, true);
    function->AddRef();
    DefineVariable(wide, function);
    if (pendingException_ == nullptr) {
      ReleaseObject(function->DefineMember(this, L"prototype", new CMDynamicObject(nullptr)));
    }
    ReleaseObject(function);
    return;
  }
  prototype->ownerClass = owner;
  CMFunctionObject *function = owner->FindMethodFunction(wide);
  if (function == nullptr) {
    function = new CMFunctionObject(cached_[kCachedFunction], wide);
    function->SetOwnerClass(owner);
    function->AddRef();
    owner->SetMethodObject(this, wide, function);
    ReleaseObject(function->DefineMember(this, L"prototype", new CMDynamicObject(nullptr)));
  }
  function->AddPrototype(prototype, true);
  ReleaseObject(function);
}

}  // namespace Calmeth
