// Constant, Data and EndData: named compile-time constants, and data tables (named arrays of
// constants in the module's data object) filled by the lines of a Data block.
#include <memory>

#include "lindrel/compiler/linker/bvs_execution_image_linker.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/globals/bvs_global.h"

using namespace stmtdecl;

namespace {

// Compiles named constants and data tables. Constant evaluates a comma-separated list and puts
// each value into Symbols or, inside a Data block, into the table named by the top nest. Data
// either opens such a block with a new table in the module's data object or, with a colon, just
// declares a typed variable. EndData only closes the nest, since the table is already registered
// when the block opens and is filled line by line.
constexpr char kBadConstantName[] = "定数名に不正な文字が使用されています。";
constexpr char kNoOperator[] = "定数値を := で結び付けてください。";
constexpr char kEqualConstant[] = "定数値の定義に = が使われています。:= を使用してください（推奨）。";
constexpr char kNoTable[] = "Data 文コンパイラー内部エラー";
constexpr char kElementTypeDiffers[] = "Data テーブル要素の型が一致しません";
constexpr char kUnnamedOutsideData[] = "Data ブロックの外の Constant 文では、定数名を省略できません。";
constexpr char kConstantTwiceHead[] = "大域定数 '";
constexpr char kTwiceTail[] = "' は既に定義されています。";
constexpr char kConstantsNotSeparated[] = "定数数が , 記号で区切られていません。";
constexpr char kBadTableName[] = "定数テーブル名に不正な文字が使用されています。";
constexpr char kTableTwiceHead[] = "定数テーブル名 '";
constexpr char kElementTypeNotClosed[] = "Data テーブル要素型が '>' で閉じられていません。";
constexpr char kBadTokenHead[] = "Data 文に不正なトークン '";
constexpr char kBadTokenTail[] = "' が記述されています。";
constexpr char kDataInBlock[] = "Data 構文が他の制御ブロックの中に記述されています。";
constexpr char kEndDataMismatch[] = "EndData 文が Data 文と対応していません。";

// The module's table of the name, when it is a data table.
BVSGlobal* FindTable(BVSCompiler& c, const EWideString& name) {
  BVSGlobal& data = c.ModuleCode.GetDataTable();
  std::int32_t index = -1;
  // ResolveElementName reports success by returning null, and the index starts at -1, so both are
  // tested before the element is fetched.
  if (data.ResolveElementName(&index, name.GetText()) != nullptr || index < 0) return nullptr;
  // An element that is not a table gives null through the cast, which the caller reports as
  // kNoTable.
  return dynamic_cast<BVSGlobal*>(data.GetElementAt(index));
}

}  // namespace

const char* BVSCompiler::StatementConstant(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 7, 0)) return nullptr;
  while (!statement.PassSpace()) {
    EWideString token = statement.GetToken();
    EWideString name;
    // A list item may start with the operator, as in ":= 5"; name then stays empty, which only a
    // Data block accepts.
    if (!(token == L":=") && !(token == L"=")) {
      if (!IsNameToken(token)) return kBadConstantName;
      if (const char* m = CheckSymbolName(token.GetText())) return m;
      name = Qualify(*this, token);
      token = statement.GetToken();
    }
    if (!(token == L":=") && !(token == L"=")) return kNoOperator;
    if (token == L"=" && (Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
      // Warn returns null to carry on, so "=" normally works like ":=" once the warning is out.
      if (const char* stop = Warn(kEqualConstant, FileName.GetText(), LineNumber)) return stop;
    }
    BVSObject* evaluated = nullptr;
    // The comma is given as the end of the expression, so in "A := 1, B := 2" the first evaluation
    // leaves ", B := 2" for the loop.
    if (const char* m = EvaluateConstExpression(&evaluated, statement, 0, L",", true)) {
      delete evaluated;
      return m;
    }
    std::unique_ptr<BVSObject> value(evaluated);
    if (value == nullptr) return kNoOperator;

    if (CurrentBlock == kDataNest) {
      BVSGlobal* table = FindTable(*this, TopNest(*this)->Name);
      if (table == nullptr) return kNoTable;
      // A differing type is only a warning, and only under kStrictType for a table declared with
      // an element type; unless Warn asks to stop, the value is added all the same.
      if (table->GetTemplate() != nullptr && (Options & kStrictType) != 0 &&
          !BVSTypeInfo::IsSameType(table->GetTemplate(), value.get()) && WarningLevel >= 1) {
        if (const char* stop = Warn(kElementTypeDiffers, FileName.GetText(), LineNumber)) return stop;
      }
      // The table takes over the value; a null name adds an element without one.
      table->AddElement(name.GetLength() != 0 ? name.GetText() : nullptr, value.release());
    } else {
      if (name.GetLength() == 0) return kUnnamedOutsideData;
      // Outside a Data block a constant cannot be replaced; the unique_ptr frees the new value
      // when the name is taken.
      if (Symbols.FindValue(name.GetText()) != nullptr) return Compose(kConstantTwiceHead, name.GetText(), kTwiceTail);
      Symbols.InsertElement(name.GetText(), value.release());
    }

    const EWideString separator = statement.GetToken();
    if (separator.GetLength() == 0) return nullptr;
    if (!(separator == L",")) return kConstantsNotSeparated;
  }
  return nullptr;
}

const char* BVSCompiler::StatementData(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 8, 0)) return nullptr;
  EWideString name = statement.GetToken();
  if (!IsNameToken(name)) return kBadTableName;
  EWideString scope;
  if (const char* m = ReadDeclarator(*this, statement, name, scope)) return m;
  BVSGlobal& data = ModuleCode.GetDataTable();
  std::int32_t index = -1;
  // A null result together with a valid index means the name is already present in the data
  // object.
  if (data.ResolveElementName(&index, name.GetText()) == nullptr && index >= 0) {
    return Compose(kTableTwiceHead, name.GetText(), kTwiceTail);
  }

  std::unique_ptr<BVSGlobal> table;
  const EWideString token = statement.GetToken();
  // "Data name : type" returns from this branch before any nest is pushed, so it opens no block
  // and takes no EndData.
  if (token == L":") {
    const bool naked = statement.HasNextToken(L"naked");
    BVSTypeInfo type;
    if (const char* m = ParseTypeDescription(type, statement)) return m;
    // Declared as well as defined, so that reading the variable knows its type.
    RegisterGlobalName(name.GetText(), naked, true, false);
    if (const char* m = DeclareGlobalVariable(name.GetText(), type, naked)) return m;
    if (naked) return DefineNakedGlobalVariable(name.GetText(), type, nullptr, true, false);
    return DefineSharedVariable(name.GetText(), type, nullptr);
  }
  if (token == L"<") {
    table = std::make_unique<BVSGlobal>();
    BVSTypeInfo element;
    if (const char* m = ParseTypeDescription(element, statement)) return m;
    // The table gets its own copy, because element ends with this branch. Without a type object
    // there is no template, and StatementConstant then compares no types.
    if (element.TypeObject != nullptr) table->SetTemplate(element.TypeObject->Duplicate());
    if (statement.HasNextChar(L">") == 0) return kElementTypeNotClosed;
  } else if (token.GetLength() == 0) {
    table = std::make_unique<BVSGlobal>();
  } else {
    return Compose(kBadTokenHead, token.GetText(), kBadTokenTail);
  }
  table->SetDeclaredSize(BVSArray::kUnbounded);
  // From here on the data object holds the table, and the Constant lines reach it again by name
  // through FindTable.
  data.AddElement(name.GetText(), table.release());
  ImageNamedLists& refs = ModuleCode.GetNamedList(BVSExecutionImageLinker::kNamed32Second);
  if (refs.FindValue(name.GetText()) == nullptr) refs.InsertElement(name.GetText(), new ImageNumberList);

  auto* nest = new EControlNest;
  nest->Kind = kDataNest;
  nest->Name = name;
  nest->SavedPhaseMask = PhaseMask;
  ControlNests.Add(nest);
  CurrentBlock = kDataNest;
  // The nest is already open when this message is returned, so the lines of the block and its
  // EndData still find it.
  return ControlNests.GetLength() > 1 ? kDataInBlock : nullptr;
}

const char* BVSCompiler::StatementEndData(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 9, 0)) return nullptr;
  if (CurrentBlock != kDataNest) return kEndDataMismatch;
  CloseControlNest(nullptr);
  return nullptr;
}
