// Declarations after their type: declarator lists, structure fields, functions and, in a
// class body, the class's constructor. Where a name goes follows the declaration target: the
// innermost scope, the class object (static), a structure's fields or the instance template.
#include <cstring>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "system/string/s_parser_error_logger.h"

namespace Calmeth {

namespace {

// Bits of the flags argument, which can be combined. Some describe the function object and some a
// single prototype, and the functions below sort them.
constexpr int32_t kFlagStatic = 0x100;
constexpr int32_t kFlagAbstract = 0x200;
constexpr int32_t kFlagConst = 0x400;
constexpr int32_t kFlagNative = 0x800;
constexpr int32_t kFlagSynchronized = 0x1000;
constexpr uint32_t kOperatorComma = 44;

bool IsGroup(const CMCode *node, int32_t bracket) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
         static_cast<const CMParenthesis *>(node)->GetBracketKind() == bracket;
}

// The first documentation record among the nodes [from, to) of the stream's list.
const CMDocComment *FirstDocumentation(const CMCodeStream &stream, uint64_t from, uint64_t to) {
  CMParenthesis *owner = stream.GetOwner();
  // The end is clipped to the node list, and a stream without an owner has no documentation to
  // offer.
  for (uint64_t i = from; owner != nullptr && i < to && i < owner->GetChildCount(); ++i) {
    if (CMDocComment *doc = owner->GetChildAt(static_cast<uint32_t>(i))->GetDocumentation()) return doc;
  }
  return nullptr;
}

// The parser's first logged error, or the fallback text.
SSystem::SString FirstError(SSystem::SParserErrorLogger &log, const wchar_t *fallback) {
  if (log.errors.count > 0 && log.errors.items[0] != nullptr) return log.errors.items[0]->message;
  return SSystem::SString(fallback);
}

// A native function's implementation from the machine's entry table: the 16-byte payload is
// the callback and its value.
void BindNativeEntry(CMVirtualMachine *machine, CMFunctionPrototype *prototype, const SSystem::SString &name) {
  uint8_t payload[16] = {};
  SSystem::SString key(name);
  // A nonzero answer means no entry; the prototype then keeps the callback fields it already had.
  if (machine->FindEntry(payload, nullptr, key.GetWideCharArray()) != 0) return;
  // The payload is split by the sizes of the two fields, 8 and 8 bytes on a 64-bit target. A build
  // where they do not add up to 16 fails here instead of copying wrong bytes.
  static_assert(sizeof(prototype->callback) + sizeof(prototype->callbackValue) == sizeof(payload));
  std::memcpy(&prototype->callback, payload, sizeof(prototype->callback));
  std::memcpy(&prototype->callbackValue, payload + sizeof(prototype->callback), sizeof(prototype->callbackValue));
}

}  // namespace

// mode is a pair of bits: 1 allows variables, 2 allows functions and constructors. A null type
// stands for void, which only a function may have. The function test comes first, so with mode 3 a
// name followed by "(" is a function.
void CMContext::ExecuteDeclaration(CMCodeStream &stream, int32_t flags, CMClass *type, int32_t mode,
                                   CMObject *target, const CMDocComment *doc) {
  CMCode *node = stream.Peek(0);
  if (node != nullptr && node->GetKind() == CMCode::kindSymbol) {
    // DeclareVariables relies on the name having been taken already: it finds the start of the
    // declarator one node back.
    stream.Next();
    auto *name = static_cast<CMCodeSymbol *>(node);
    if ((mode & 2) != 0 && IsGroup(stream.Peek(0), CMParenthesis::kRound)) {
      DeclareFunctionBody(stream, flags, type, target, doc, name);
    } else if ((mode & 1) != 0 && type != nullptr) {
      DeclareVariables(stream, flags, type, target, doc, name);
    } else {
      ThrowException(L"void 変数は定義できません", nullptr);
    }
    return;
  }
  // Parentheses without a name are a constructor only when the type just read is the very class
  // being declared; anywhere else they are an error.
  if (IsGroup(node, CMParenthesis::kRound) && (mode & 2) != 0 && type != nullptr &&
      static_cast<CMObject *>(type) == target) {
    DeclareConstructor(stream, flags, target, doc);
    return;
  }
  ThrowException(L"定義名が記述されていません", nullptr);
}

// Handles the whole comma-separated list, one declarator per round, with the same type and flags.
// name is the first one, already taken from the stream. Outside structures the variable is defined
// first and its initialiser assigned afterwards.
void CMContext::DeclareVariables(CMCodeStream &stream, int32_t flags, CMClass *type, CMObject *target,
                                 const CMDocComment *doc, CMCodeSymbol *name) {
  // Null for any target that is not a structure, and null selects the ordinary variable path
  // below.
  auto *structure = BSLCast<CMStructuredPointerClass>(target);
  for (;;) {
    if (pendingException_ != nullptr) return;
    const uint64_t declaratorStart = stream.GetIndex() - 1;
    const wchar_t *wide = name->GetWideName();
    CMObject *variable = nullptr;
    bool field = false;
    if (target != nullptr && (flags & kFlagStatic) == 0 && structure != nullptr) {
      field = true;
      // Stays 0 when no length is written.
      uint32_t count = 0;
      CMObject *initial = nullptr;
      if (CMParenthesis *length = stream.ExpectGroup(CMParenthesis::kSquare)) {
        CMCodeStream inner(length);
        CMObject *value = EvaluateExpression(inner, 0);
        SetBoundObject(nullptr);
        if (pendingException_ != nullptr) {
          ReleaseObject(value);
          return;
        }
        int64_t n = 0;
        // n is looked at only once GetInteger has succeeded. The limit lets 2147483647 through and
        // refuses 2147483648, so the narrowing below loses nothing.
        if (value == nullptr || !value->GetInteger(n) || n < 0 || n > 0x7FFFFFFF) {
          ReleaseObject(value);
          ThrowException(L"構造体メンバの配列長が不正です", nullptr);
          return;
        }
        ReleaseObject(value);
        count = static_cast<uint32_t>(n);
      } else if (IsOperator(stream.Peek(0), kOperatorAssign)) {
        stream.Next();
        // Level 1 leaves a following "," in the stream, where the separator test needs it for the
        // next field.
        initial = EvaluateExpression(stream, 1);
        SetBoundObject(nullptr);
        if (pendingException_ != nullptr) {
          ReleaseObject(initial);
          return;
        }
      }
      structure->DeclareField(this, wide, type, static_cast<uint32_t>(flags), count, initial, doc);
      ReleaseObject(initial);
      if (pendingException_ != nullptr) return;
      // One length has been consumed above, so a second "[" means another dimension.
      if (IsGroup(stream.Peek(0), CMParenthesis::kSquare)) {
        ThrowException(L"構造体メンバに多次元配列は使用できません", nullptr);
        return;
      }
    } else {
      variable = type->NewDefaultValue(this);
      // A type without a default value gives a null pointer that still carries the type.
      if (variable == nullptr) variable = NewPointer(nullptr, type);
      variable->SetDeclaration(static_cast<uint32_t>(flags), doc);
      // The definition keeps the value; the reference answered is the one used below.
      variable->AddRef();
      if (target == nullptr) {
        if (scopeCount_ == 0 || scopes_[scopeCount_ - 1].scope == nullptr) {
          // Released twice on purpose: once for the reference from creation and once for the one
          // added above, since no definition took it.
          ReleaseObject(variable);
          ReleaseObject(variable);
          ThrowException(L"名前空間が存在しない為、変数を作成できません", nullptr);
          return;
        }
        ReleaseObject(scopes_[scopeCount_ - 1].scope->DefineMember(this, wide, variable));
        // No return here: the variable is still held, and the code below releases it before the
        // pending exception ends the list.
        if ((flags & kFlagStatic) != 0) ThrowException(L"static は不正な修飾です", nullptr);
      } else if ((flags & kFlagStatic) != 0) {
        // A static member lives on the class object itself, so there is one for all instances.
        ReleaseObject(target->DefineMember(this, wide, variable));
      } else {
        auto *cls = BSLCast<CMClass>(target);
        CMObject *instanceTemplate = cls != nullptr ? cls->GetInstanceTemplate() : nullptr;
        // The first instance field of a class creates the template that collects the fields; later
        // ones find it in place.
        if (cls != nullptr && instanceTemplate == nullptr) {
          cls->SetInstanceTemplate(this, new CMGenericObject(cls));
          instanceTemplate = cls->GetInstanceTemplate();
        }
        if (instanceTemplate != nullptr) {
          ReleaseObject(instanceTemplate->DefineMember(this, wide, variable));
        } else {
          // A target that is no class has no template and takes the member directly.
          ReleaseObject(target->DefineMember(this, wide, variable));
        }
      }
    }
    if (IsOperator(stream.Peek(0), kOperatorAssign)) {
      stream.Next();
      // A field's "=" right after its name was consumed above, so one met here follows an array
      // length, as in "a[3] = 1".
      if (field) {
        ReleaseObject(variable);
        ThrowException(L"構造体メンバの初期値が記述されています", nullptr);
        return;
      }
      // The name is already defined at this point, so the initialiser of "a = a + 1" finds the new
      // a with its default value.
      CMObject *value = EvaluateExpression(stream, 1);
      SetBoundObject(nullptr);
      if (pendingException_ != nullptr) {
        ReleaseObject(value);
        ReleaseObject(variable);
        return;
      }
      // An initialiser without a value leaves the default in place.
      if (value != nullptr) ReleaseObject(variable->Assign(this, value));
      ReleaseObject(value);
      // A field's starting value changed in place: instances made from here on see it.
      if (auto *cls = target != nullptr && (flags & kFlagStatic) == 0 ? BSLCast<CMClass>(target) : nullptr) {
        cls->ForgetInstanceLayout();
      }
    }
    CMCode *separator = stream.Peek(0);
    const bool comma = IsOperator(separator, kOperatorComma);
    // The end of the stream closes the list as well as a ";", so the last declaration of a group
    // may go without one.
    const bool end = separator == nullptr || IsOperator(separator, kOperatorSemicolon);
    if (!comma && !end) {
      ReleaseObject(variable);
      ThrowException(L"変数の初期値と次の変数が ',' で区切られていません", nullptr);
      return;
    }
    if (separator != nullptr) stream.Next();
    // A comment inside the declarator, or behind its ";", documents this variable alone.
    const uint64_t declaratorEnd = stream.GetIndex() - (comma ? 1 : 0);
    // The range takes in a closing ";" but not a ",". For "a, b;" at nodes 1 to 4, a covers [1, 2)
    // and b covers [3, 5).
    if (const CMDocComment *own = FirstDocumentation(stream, declaratorStart, declaratorEnd)) {
      if (variable != nullptr) variable->SetDeclaration(static_cast<uint32_t>(flags), own);
      // Once a variable has its own comment, the one written before the whole declaration is not
      // passed on to the names after it.
      doc = nullptr;
    }
    ReleaseObject(variable);
    if (!comma) return;
    CMCode *next = stream.Peek(0);
    if (next == nullptr || next->GetKind() != CMCode::kindSymbol) {
      ThrowException(L"変数定義で、',' の後に変数名がありません", nullptr);
      return;
    }
    stream.Next();
    name = static_cast<CMCodeSymbol *>(next);
  }
}

// Builds one prototype, meaning one parameter list with its body, and adds it to the function
// object of that name. Class methods, static or not, look for an existing function first, so
// overloads gather in one object; without a class or static target a new function is made each
// time.
void CMContext::DeclareFunctionBody(CMCodeStream &stream, int32_t flags, CMClass *type, CMObject *target,
                                    const CMDocComment *doc, CMCodeSymbol *name) {
  CMParenthesis *parameters = stream.ExpectGroup(CMParenthesis::kRound);
  currentIndex_ = parameters->GetPosition();
  auto *prototype = new CMFunctionPrototype;
  SSystem::SParserErrorLogger log;
  CMCodeStream list(parameters);
  // Nonzero is a parse failure. Nothing owns the prototype yet, so it has to be deleted here.
  if (prototype->ParseStream(this, list, &log) != 0) {
    delete prototype;
    ThrowException(FirstError(log, L"関数の引数の書式が不正です").GetWideCharArray(), nullptr);
    return;
  }
  // Synchronized belongs to this overload alone, so the bit moves to the prototype and is taken
  // out of the flags meant for the function object.
  if ((flags & kFlagSynchronized) != 0) {
    prototype->flags |= kProtoSynchronized;
    flags &= ~kFlagSynchronized;
  }
  if ((flags & kFlagConst) != 0) prototype->flags |= kProtoConst;
  prototype->resultClass = type;
  // The body will run later, so the scope surrounding the declaration is captured now.
  prototype->SetClosure(CaptureScope());
  auto *owner = BSLCast<CMClass>(target);
  prototype->ownerClass = owner;
  // A pointer into the documentation record, not a copy, so the record has to outlive the
  // prototype.
  prototype->documentation = doc != nullptr ? &doc->GetText() : nullptr;
  // Abstract and native functions have no body here; any other must be followed by one in braces.
  if ((flags & (kFlagAbstract | kFlagNative)) == 0) {
    prototype->body = stream.ExpectGroup(CMParenthesis::kCurly);
    if (prototype->body == nullptr) ThrowException(L"関数の実装がありません", nullptr);
  }
  // The result is ignored, so a ";" is accepted but not demanded, after a body too.
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));

  // wide points into this string, so key has to live until the last use of wide.
  SSystem::SString key = name->GetName();
  const wchar_t *wide = key.GetWideCharArray();
  // The function object gets the const bit whether or not it was written; the prototype has it
  // only when it was.
  const uint32_t functionFlags = static_cast<uint32_t>(flags) | kFlagConst;
  if (target != nullptr && (flags & kFlagStatic) != 0) {
    CMObject *member = target->GetMember(this, wide);
    CMObject *found = member != nullptr ? member->Dereference() : nullptr;
    // A static function may join an existing function of its name, but not a member of another
    // kind.
    if (member != nullptr && (found == nullptr || found->GetKind() != kKindFunction)) {
      ReleaseObject(member);
      delete prototype;
      ThrowException(L"関数名が重複しています", nullptr);
      return;
    }
    if (member == nullptr) {
      auto *function = new CMFunctionObject(cached_[kCachedFunction], wide);
      function->SetOwnerClass(owner);
      // Set only on creation, so a later overload does not change the function's flags.
      function->SetDeclarationFlags(functionFlags);
      member = target->DefineMember(this, wide, function);
      found = member;
      if (member == nullptr) {
        delete prototype;
        return;
      }
    }
    if ((flags & kFlagNative) != 0 && owner != nullptr) {
      SSystem::SString full = owner->GetFullName();
      full += L".";
      full += key;
      // The key is the class's full name, a dot and the method name. Parameters play no part, so
      // native overloads of one name get the same entry.
      BindNativeEntry(machine_, prototype, full);
    }
    static_cast<CMFunctionObject *>(found)->AddPrototype(prototype, true);
    ReleaseObject(member);
  } else if (owner != nullptr) {
    CMFunctionObject *function = owner->FindMethodFunction(wide);
    if (function == nullptr) {
      function = new CMFunctionObject(cached_[kCachedFunction], wide);
      function->SetOwnerClass(owner);
      function->SetDeclarationFlags(functionFlags);
      // SetMethodObject takes one reference; this one keeps function usable until the release at
      // the end, matching the one that FindMethodFunction answers.
      function->AddRef();
      owner->SetMethodObject(this, wide, function);
    }
    if ((flags & kFlagNative) != 0) {
      SSystem::SString full = owner->GetFullName();
      full += L".";
      full += key;
      BindNativeEntry(machine_, prototype, full);
    }
    function->AddPrototype(prototype, true);
    ReleaseObject(function);
  } else {
    auto *function = new CMFunctionObject(cached_[kCachedFunction], wide);
    function->AddPrototype(prototype, true);
    function->AddRef();
    DefineVariable(wide, function);
    // Flags and native entry are set only if the definition went through. The prototype is already
    // in the function by then and is reached through the pointer kept here; the key is the bare
    // name.
    if (pendingException_ == nullptr) {
      function->SetDeclarationFlags(functionFlags);
      if ((flags & kFlagNative) != 0) BindNativeEntry(machine_, prototype, key);
    }
    ReleaseObject(function);
  }
}

// Relies on ExecuteDeclaration having checked that target is the class being declared and that a
// round group comes next; neither is tested again here.
void CMContext::DeclareConstructor(CMCodeStream &stream, int32_t flags, CMObject *target, const CMDocComment *doc) {
  CMParenthesis *parameters = stream.ExpectGroup(CMParenthesis::kRound);
  currentIndex_ = parameters->GetPosition();
  auto *prototype = new CMFunctionPrototype;
  SSystem::SParserErrorLogger log;
  CMCodeStream list(parameters);
  if (prototype->ParseStream(this, list, &log) != 0) {
    delete prototype;
    ThrowException(FirstError(log, L"構築関数の引数の書式が不正です").GetWideCharArray(), nullptr);
    return;
  }
  auto *cls = static_cast<CMClass *>(target);
  if ((flags & kFlagSynchronized) != 0) prototype->flags |= kProtoSynchronized;
  if ((flags & kFlagConst) != 0) prototype->flags |= kProtoConst;
  // Both bits now belong to the prototype. Unlike an ordinary function, the constructor object
  // does not keep const.
  flags &= ~(kFlagSynchronized | kFlagConst);
  prototype->SetClosure(CaptureScope());
  prototype->ownerClass = cls;
  prototype->body = stream.ExpectGroup(CMParenthesis::kCurly);
  if (prototype->body == nullptr) ThrowException(L"関数の実装がありません", nullptr);
  prototype->documentation = doc != nullptr ? &doc->GetText() : nullptr;
  CMFunctionObject *constructor = cls->GetConstructor();
  if (constructor == nullptr) {
    auto *function = new CMFunctionObject(cached_[kCachedFunction], L"<init>");
    function->SetOwnerClass(cls);
    // No extra reference is taken here, so the function is used further only as the class answers
    // it.
    cls->SetMethodObject(this, L"<init>", function);
    constructor = cls->GetConstructor();
  }
  // If the class still has no constructor, nothing can take over the prototype and it is deleted
  // here.
  if (constructor == nullptr) {
    delete prototype;
    return;
  }
  // Written for every overload, so the flags of the constructor declared last are the ones that
  // stay.
  constructor->SetDeclarationFlags(static_cast<uint32_t>(flags));
  constructor->AddPrototype(prototype, true);
}

}  // namespace Calmeth
