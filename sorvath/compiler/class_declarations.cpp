// Class, structure and namespace statements: a qualified name walked (missing parts made on
// the way), then the heritage clauses and the body, whose statements declare the members.
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_type.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// The codes that `word` and `kind` are compared with below; a value that is neither class nor
// struct takes the namespace branches.
constexpr int kKindClass = 5;
constexpr int kKindStruct = 6;
constexpr int kKindNamespace = 7;
constexpr uint32_t kMaxBodyDepth = 256;
constexpr uint32_t kClassTwice = 25;
constexpr uint32_t kSyntaxError = 31;
constexpr uint32_t kTooDeep = 38;
constexpr uint32_t kNoScopeHere = 46;
constexpr uint32_t kNotUserName = 57;
constexpr uint32_t kBodyNotClosed = 62;
constexpr uint32_t kMissingText = 129;
constexpr uint32_t kNotAClass = 133;
constexpr uint32_t kCannotDerive = 134;
constexpr uint32_t kNotAStructure = 135;
constexpr uint32_t kNotANamespace = 136;

// Null when no nest is open or when the innermost nest belongs to something other than a
// namespace; the caller must test for it.
LNamespace *DeclarationScope(const LCompiler &compiler) {
  if (!compiler.m_spContext || !compiler.m_spContext->m_spNest) return nullptr;
  return dynamic_cast<LNamespace *>(compiler.m_spContext->m_spNest->m_pNamespace.Get());
}

bool IsStructureClass(LClass *cls) { return dynamic_cast<LStructureClass *>(cls) != nullptr; }

// Tells whether a class can serve as a base or an interface: its prototype must be an LGenericObj.
bool HasGenericPrototype(LClass *cls) {
  return cls != nullptr && dynamic_cast<LGenericObj *>(cls->m_pPrototype.Get()) != nullptr;
}

// The pending documentation comment of the statement becomes the object's.
void TakeComment(LCompiler &compiler, LNamespace &object) {
  if (compiler.m_strComment.GetLength() == 0) return;
  object.SetComment(compiler.m_strComment.c_str());
  // The text is cleared here and spent in the source as well, so that the next declaration does
  // not take it too.
  compiler.m_strComment = LString();
  compiler.SpendSourceComment();
}

// The type parser takes its scopes as object pointers, so the raw list is wrapped in the same
// order.
std::vector<LObjPtr> ObjectList(const std::vector<LNamespace *> &names) {
  std::vector<LObjPtr> list;
  list.reserve(names.size());
  for (LNamespace *ns : names) list.emplace_back(ns);
  return list;
}

// "Name<A, B>;": the angle brackets close and a ";" follows, so an instance is asked for.
bool ClosesWithSemicolon(LStringParser &source) {
  const uint64_t start = source.m_index;
  uint32_t depth = 0;
  bool closed = false;
  // Stopping at "{" and ";" keeps the scan out of a template's body. For "Name<A<B>>;" the depth
  // goes 1, 2, 1, 0 and the second ">" closes it; "Name<T> {" closes too, but the next character
  // is no ";".
  for (char32_t c = source.CurrentChar(); c != 0 && c != U'{' && c != U';'; c = source.CurrentChar()) {
    source.SkipIndex(1);
    if (c == U'<') ++depth;
    if (c == U'>' && depth > 0 && --depth == 0) {
      closed = true;
      break;
    }
  }
  const bool instance = closed && source.SkipSpace() && source.CurrentChar() == U';';
  // This is a look ahead only: whichever parser is chosen starts again at the "<".
  source.m_index = start;
  return instance;
}

}  // namespace

// Each round of the loop enters one part of "A::B", and `word` sets the kind of every part made:
// "class A::B" with neither known makes two classes. The last part is then either left as declared
// by a ";" or handed to ParseClassBody.
void LCompiler::ParseClassStatement(LStringParser &source, int word,
                                    const std::vector<LNamespace *> &names) {
  LNamespace *current = DeclarationScope(*this);
  if (current == nullptr || m_pVM == nullptr) {
    OnError(kNoScopeHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  // Holds the scope being walked, and is the parent given to a part made inside it.
  LObjPtr held(current);
  for (;;) {
    LString token;
    source.NextToken(token);
    if (token.GetLength() == 0) {
      OnError(kSyntaxError, nullptr, nullptr);
      return;
    }
    LObjPtr found = current->GetClassAs(token.c_str());
    auto *object = dynamic_cast<LNamespace *>(found.Get());
    if (object == nullptr) {
      // The name is checked only when something has to be made; a part already declared is entered
      // as it is.
      if (!IsUserDefinedName(token)) {
        OnError(kNotUserName, token.c_str(), nullptr);
        // The ";" has been read as the token, so the statement is over; a skip from here would
        // swallow the next one.
        if (token.Text() == U";") return;
        if (token.Text() == U"{") {
          // A body with no name: the skip ends at its first member's ";" or at its "}".
          source.PassToChars(U"};", nullptr);
        } else {
          source.PassToChars(U";", nullptr);
        }
        return;
      }
      if (source.SkipSpace() && source.CurrentChar() == U'<') {
        if (ClosesWithSemicolon(source)) {
          ParseGenericInstantiation(source, token.c_str(), names);
        } else {
          ParseGenericClassTemplate(source, current, token.c_str(), word);
        }
        return;
      }
      // Scopes are walked (found, disposed, named) through their parents, as deep as the
      // nesting bound: none is made below it.
      uint32_t depth = 0;
      for (LNamespace *up = current; up != nullptr && depth < MaxSorvathNestingDepth(); up = up->GetParent()) {
        ++depth;
      }
      // The count includes `current`. With a bound of 10, a scope at depth 8 can still take a
      // ninth level, and one at depth 9 is refused.
      if (depth + 1 >= MaxSorvathNestingDepth()) {
        OnError(kTooDeep, nullptr, nullptr);
        source.PassStatement();
        return;
      }
      LObjPtr made;
      if (word == kKindClass) {
        made = LObjPtr::Adopt(new LGenericObjClass(m_pVM, held, m_pVM->m_pClassClass, token.c_str()));
        // Declared before its body, a class can already be named as a base (and refused as
        // one not defined yet).
        auto *cls = static_cast<LClass *>(made.Get());
        // ParseClassBody also falls back on this prototype when the base gives none.
        cls->SetPrototypeObject(LObjPtr::Adopt(new LGenericObj(cls)).Get());
      } else if (word == kKindStruct) {
        made = LObjPtr::Adopt(new LStructureClass(m_pVM, held, m_pVM->m_pClassClass, token.c_str()));
      } else {
        made = LObjPtr::Adopt(new LNamespace(m_pVM, held, m_pVM->m_pNamespaceClass, token.c_str()));
      }
      // Added before the body is read, so the members can name their own class, and a later
      // statement finds a class that was only declared.
      current->AddClassAs(token.c_str(), made);
      object = static_cast<LNamespace *>(made.Get());
      object->m_pPackage = current->m_pPackage;
      // The first part made takes the comment, so for a new "A::B" it goes to A.
      TakeComment(*this, *object);
      found = made;
    }
    current = object;
    held = found;
    if (!source.HasNextToken(U"::")) break;
  }
  // Only a declaration: the class is not completed, so a later statement can still give it a body.
  if (source.SkipSpace() && source.CurrentChar() == U';') {
    source.SkipIndex(1);
    return;
  }
  // When every part was found, the comment is still pending and goes to the last one.
  TakeComment(*this, *current);
  ParseClassBody(source, current, word, names);
}

// Null means the error is already reported, so callers only skip the rest of the statement.
LClass *LCompiler::ParseBaseClassName(LStringParser &source, const std::vector<LNamespace *> &names) {
  const uint64_t start = source.m_index;
  LString token;
  source.NextToken(token);
  if (token.GetLength() == 0) {
    OnError(kSyntaxError, nullptr, nullptr);
    return nullptr;
  }
  const std::vector<LObjPtr> scopes = ObjectList(names);
  LType type;
  // Kinds below typeObject, such as the integers and reals, parse as types but cannot be a base.
  if (source.ParseTypeName(type, true, token.c_str(), m_pVM, &scopes, 0, true) &&
      type.m_type >= LType::typeObject) {
    LClass *cls = type.GetClass();
    // An object type that names no class stands for the root object class.
    return cls != nullptr ? cls : m_pVM->m_pObjectClass;
  }
  OnError(kNotAClass, token.c_str(), nullptr);
  // Back to the start of the name, so the caller's skip covers the whole clause.
  source.m_index = start;
  return nullptr;
}

// Checks the declared object against the keyword, applies the heritage, then runs the member
// statements in a nest of their own. Every early return comes before CompleteClass, so a refused
// class is not completed here.
void LCompiler::ParseClassBody(LStringParser &source, LNamespace *declared, int kind,
                               const std::vector<LNamespace *> &names) {
  LObjPtr keep(declared);
  LClass *cls = declared->AsClass();
  int32_t nestType = nestNamespace;
  if (kind == kKindClass || kind == kKindStruct) {
    // A name declared earlier as a namespace has a null `cls` and fails both tests; the cast in
    // IsStructureClass accepts null.
    const bool fits = kind == kKindClass ? cls != nullptr : IsStructureClass(cls);
    if (!fits) {
      OnError(kind == kKindClass ? kNotAClass : kNotAStructure, declared->m_name.c_str(), nullptr);
      source.PassStatement();
      return;
    }
    // A class or structure takes one body. A namespace has no such test, so it can be opened again
    // to add members.
    if (cls->m_bComplete) {
      OnError(kClassTwice, declared->m_name.c_str(), nullptr);
      source.PassStatement();
      return;
    }
    nestType = kind == kKindClass ? nestClass : nestStruct;
  } else if (cls != nullptr) {
    OnError(kNotANamespace, declared->m_name.c_str(), nullptr);
    source.PassStatement();
    return;
  }

  // The heritage is read before the body's nest opens: its names are the caller's.
  if (kind == kKindClass) {
    LClass *base = m_pVM->m_pObjectClass;
    if (source.HasNextToken(U"extends")) {
      base = ParseBaseClassName(source, names);
      if (base == nullptr) {
        source.PassStatement();
        return;
      }
    }
    // The default base passes through this test as well.
    if (IsStructureClass(base) || !HasGenericPrototype(base)) {
      OnError(IsStructureClass(base) ? kNotAClass : kCannotDerive, base->m_name.c_str(), nullptr);
      source.PassStatement();
      return;
    }
    // The base's prototype, copied, becomes this class's.
    LObjPtr own = cls->m_pPrototype;
    // The slot is emptied so that AddSuperClass can fill it. If it is still empty afterwards, the
    // class's own prototype goes back, also when deriving failed.
    cls->m_pPrototype = LObjPtr();
    const bool derived = cls->AddSuperClass(base);
    if (!cls->m_pPrototype) cls->m_pPrototype = own;
    if (!derived) {
      source.PassStatement();
      return;
    }
    if (source.HasNextToken(U"implements")) {
      for (;;) {
        LClass *face = ParseBaseClassName(source, names);
        if (face == nullptr) {
          source.PassStatement();
          return;
        }
        if (IsStructureClass(face) || !HasGenericPrototype(face)) {
          OnError(IsStructureClass(face) ? kNotAClass : kCannotDerive, face->m_name.c_str(), nullptr);
          source.PassStatement();
          return;
        }
        if (!cls->AddImplementClass(face)) {
          source.PassStatement();
          return;
        }
        if (!source.HasNextToken(U",")) break;
      }
    }
  } else if (kind == kKindStruct) {
    if (source.HasNextToken(U"extends")) {
      bool first = true;
      for (;;) {
        LClass *base = ParseBaseClassName(source, names);
        if (base == nullptr) {
          source.PassStatement();
          return;
        }
        if (!IsStructureClass(base)) {
          OnError(kNotAStructure, base->m_name.c_str(), nullptr);
          source.PassStatement();
          return;
        }
        // In "extends A, B" A becomes the superclass, while B and any later base are added as
        // implemented classes.
        const bool added = first ? cls->AddSuperClass(base) : cls->AddImplementClass(base);
        if (!added) {
          source.PassStatement();
          return;
        }
        first = false;
        if (!source.HasNextToken(U",")) break;
      }
    } else {
      cls->AddSuperClass(m_pVM->m_pStructureClass);
    }
  }

  if (!(source.SkipSpace() && source.CurrentChar() == U'{')) {
    OnError(kMissingText, U"{", nullptr);
    source.PassStatement();
    return;
  }
  source.SkipIndex(1);
  // Bodies nest inside one another as far as the text goes: bound it as blocks are.
  if (m_nStatementDepth >= kMaxBodyDepth) {
    OnError(kTooDeep, nullptr, nullptr);
    // The "{" is already read, so the skip looks for the closing brace rather than for the end of
    // a statement.
    source.PassToChars(U"}", nullptr);
    return;
  }
  // No return lies between this and the decrement below; one added there would leave the depth
  // raised for the text that follows.
  ++m_nStatementDepth;
  std::shared_ptr<CodeNest> nest = OpenNest(nestType);
  // DeclarationScope reads this field, so class statements in the body declare into this object.
  nest->m_pNamespace = keep;
  // The declared object comes first in the list and the caller's names follow, without a second
  // entry for it.
  std::vector<LNamespace *> body{declared};
  for (LNamespace *ns : names) {
    if (ns != declared) body.push_back(ns);
  }
  while (source.SkipSpace() && source.CurrentChar() != U'}') {
    const uint64_t before = source.m_index;
    ParseStatement(source, &body);
    // An error in one member must not stop the members after it.
    m_nPendingError = 0;
    // A member statement that reads nothing would repeat for ever.
    if (source.m_index == before) source.SkipIndex(1);
  }
  if (source.SkipSpace() && source.CurrentChar() == U'}') {
    source.SkipIndex(1);
  } else {
    OnError(kBodyNotClosed, nullptr, nullptr);
    source.PassToChars(U"}", nullptr);
  }
  // Closes the nest only while it is still the innermost one.
  if (m_spContext && m_spContext->m_spNest == nest) CloseNest(nest);
  --m_nStatementDepth;
  // Runs also after a missing "}", once the members read so far are declared; a namespace has
  // nothing to complete.
  if (cls != nullptr) cls->CompleteClass();
}

}  // namespace Sorvath
