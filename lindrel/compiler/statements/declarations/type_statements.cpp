// DeclareType, TypeDef, DeclareDef and ExternDef: names of types, type aliases and
// variables declared ahead of (or apart from) their definitions.
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace stmtdecl;

namespace {

using C = BVSClassInfo;

constexpr char kBadTypeName[] = "型名に不正な文字が使われています。";
constexpr char kBadTypeForm[] = "型宣言の書式が不正です。";
constexpr char kTypesNotSeparated[] = "型名が , 記号で区切られていません。";
constexpr char kDefinedHead[] = "'";
constexpr char kDefinedTail[] = "' は既に定義されています。";
constexpr char kNoAssign[] = "TypeDef で := 記号が見つかりません。";
constexpr char kBadVariableName[] = "変数名に不正な文字が使われています。";
constexpr char kNakedWithoutType[] = "naked 変数の宣言に型の指定がありません";
constexpr char kDataTypeNotClosed[] = "Data テーブル要素型の指定が '>' 記号で閉じられていません。";
constexpr char kNoGlobalClass[] = "Data 型の利用には Global 型の宣言が必要です";
constexpr char kVariablesNotSeparated[] = "変数名が , 記号で区切られていません。";
constexpr char kDeclaredTwiceTail[] = " が二重に定義されています。";

// The flags ExternDef compares along with the type; a difference in any other flag does not make
// two declarations distinct.
constexpr std::uint32_t kDeclarationBits = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;

bool IsKindWord(BVSCompiler& c, const EWideString& word) {
  for (const wchar_t* kind : {L"Class", L"Structure", L"Enumerator", L"Union"}) {
    if (c.CompareReservedWord(kind, word.GetText()) == 0) return true;
  }
  return false;
}

}  // namespace

// Declares a comma-separated list such as "A As Class, B". While a recording takes the statement,
// no name is entered. Each name is entered as soon as it is read, so those before a faulty one
// stay declared.
const char* BVSCompiler::StatementDeclareType(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 2, 0)) return nullptr;
  while (!statement.PassSpace()) {
    const EWideString name = statement.GetToken();
    if (!IsNameToken(name)) return kBadTypeName;
    const EWideString qualified = Qualify(*this, name);
    // Repeating a declaration is allowed; the name is entered once.
    if (TypeNames.FindTag(qualified.GetText()) < 0) TypeNames.AddTag(qualified.GetText());
    EWideString token = statement.GetToken();
    if (token.GetLength() != 0 && CompareReservedWord(L"As", token.GetText()) == 0) {
      const EWideString kind = statement.GetToken();
      if (kind.GetLength() == 0 || !IsKindWord(*this, kind)) return kBadTypeForm;
      // All four kind words lead to the same bare class record: the kind is checked but not kept.
      // A class already known is left as it is.
      if (FindClassInfo(qualified.GetText()) == nullptr && TargetImage != nullptr) {
        auto* info = new C;
        info->SetName(qualified.GetText());
        info->SetFullName(qualified.GetText());
        TargetImage->AddClassInfo(info);
      }
      token = statement.GetToken();
    }
    // The token is whatever follows the name, or follows the kind word when As was read, so one
    // check covers both forms.
    if (token.GetLength() == 0) return nullptr;
    if (!(token == L",")) return kTypesNotSeparated;
  }
  return nullptr;
}

// Makes an alias from "Name := type". Unlike DeclareType it refuses a name already in use, even
// one only announced by DeclareType, because that one is in TypeNames.
const char* BVSCompiler::StatementTypeDef(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 5, 0)) return nullptr;
  const EWideString name = statement.GetToken();
  if (!IsNameToken(name)) return kBadTypeName;
  const EWideString qualified = Qualify(*this, name);
  if (TypeNames.FindTag(qualified.GetText()) >= 0 || DeclaredTypes.FindValue(qualified.GetText()) != nullptr ||
      FindClassInfo(qualified.GetText()) != nullptr) {
    return Compose(kDefinedHead, qualified.GetText(), kDefinedTail);
  }
  const std::uint32_t at = statement.GetPosition();
  if (!(statement.GetToken() == L":=")) {
    statement.SetPosition(at);
    return kNoAssign;
  }
  auto* record = new BVSTypeInfo;
  // The alias is entered only after its description parses, so a failure here leaves the name
  // free, and the record, still owned by this method, is deleted.
  if (const char* m = ParseTypeDescription(*record, statement)) {
    delete record;
    return m;
  }
  DeclaredTypes.InsertElement(qualified.GetText(), record);
  TypeNames.AddTag(qualified.GetText());
  return nullptr;
}

// Reads modifiers in any order, then a list of variables that share them. Data implies shared.
const char* BVSCompiler::StatementDeclareDef(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 3, 0)) return nullptr;
  bool data = false;
  bool shared = false;
  bool naked = false;
  bool objected = false;
  for (;;) {
    const std::uint32_t at = statement.GetPosition();
    const EWideString word = statement.GetToken();
    if (word.GetLength() != 0 && CompareReservedWord(L"Data", word.GetText()) == 0) {
      data = shared = true;
    } else if (word == L"shared") {
      shared = true;
    } else if (word == L"naked") {
      naked = true;
    } else if (word == L"objected") {
      objected = true;
    } else {
      // The first word that is no modifier belongs to the first variable, so it is put back for
      // the loop below.
      statement.SetPosition(at);
      break;
    }
  }
  // The word objected only holds off the default from Options; a written naked stays in force
  // beside it.
  if (!objected && (Options & kDefaultNaked) != 0) naked = true;

  while (!statement.PassSpace()) {
    const EWideString name = statement.GetToken();
    if (!IsNameToken(name)) return kBadVariableName;
    if (const char* m = CheckSymbolName(name.GetText())) return m;
    const EWideString qualified = Qualify(*this, name);
    // Fresh for each variable, so a type or const flag does not carry over to the next name.
    BVSTypeInfo type;
    bool typed = false;
    if (statement.HasNextChar(L":") != 0) {
      if (const char* m = ParseTypeDescription(type, statement)) return m;
      typed = true;
    } else if (naked) {
      // This test comes before the "<" form, so a naked Data table cannot give its element type in
      // brackets: with kDefaultNaked set, "Data Tbl<Integer>" ends here unless objected is written
      // too.
      return kNakedWithoutType;
    } else if (data && statement.HasNextChar(L"<") != 0) {
      BVSTypeInfo element;
      if (const char* m = ParseTypeDescription(element, statement)) return m;
      if (statement.HasNextChar(L">") == 0) return kDataTypeNotClosed;
      C* global = FindClassInfo(L"Global");
      if (global == nullptr) return kNoGlobalClass;
      // With no flags the table is registered below as not const, even if its element type is.
      type.Flags = 0;
      // The table's elements keep the type it was declared with.
      auto* table = new BVSStructure(global);
      table->SetTemplate(element.TakeTypeObject());
      type.SetTypeObject(table);
      typed = true;
    }
    // A name without a type is only registered. With one, the type is declared after the
    // registration, which stays even if that step fails.
    RegisterGlobalName(qualified.GetText(), naked, shared, (type.Flags & BVSTypeInfo::kConst) != 0);
    if (typed) {
      if (const char* m = DeclareGlobalVariable(qualified.GetText(), type, naked)) return m;
    }
    if (statement.PassSpace()) return nullptr;
    if (statement.HasNextChar(L",") == 0) return kVariablesNotSeparated;
  }
  return nullptr;
}

// Unlike the other declarations here, names are entered as written, with no scope added. Without a
// type a name may be repeated freely.
const char* BVSCompiler::StatementExternDef(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 4, 0)) return nullptr;
  while (!statement.PassSpace()) {
    const EWideString name = statement.GetToken();
    if (!IsNameToken(name)) return kBadVariableName;
    if (const char* m = CheckSymbolName(name.GetText())) return m;
    if (ExternNames.FindTag(name.GetText()) < 0) ExternNames.AddTag(name.GetText());
    if (statement.PassSpace()) return nullptr;
    if (statement.HasNextChar(L":") != 0) {
      BVSTypeInfo type;
      if (const char* m = ParseTypeDescription(type, statement)) return m;
      const BVSTypeInfo* earlier = DeclaredObjects.FindValue(name.GetText());
      if (earlier == nullptr) {
        // A copy is stored because the local type ends with this block. Later declarations do not
        // replace it: one with a different type passes, and the first type stays.
        DeclaredObjects.InsertElement(name.GetText(), new BVSTypeInfo(type));
      } else if ((earlier->Flags & kDeclarationBits) == (type.Flags & kDeclarationBits) &&
                 BVSTypeInfo::IsSameType(earlier->TypeObject, type.TypeObject)) {
        // As the language has it: repeating the same declaration is the refused case.
        return Compose("", name.GetText(), kDeclaredTwiceTail);
      }
    }
    if (statement.PassSpace()) return nullptr;
    if (statement.HasNextChar(L",") == 0) return kVariablesNotSeparated;
  }
  return nullptr;
}
