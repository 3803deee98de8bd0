// The natives behind the script class StringParser, which game data declares with bodiless
// native members: a text cursor over a string, each object holding its own parser. They are
// registered under their fixed names at start-up, in the order of the script interface.
#include <cstring>
#include <memory>

#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// The message says, in Japanese, that a null pointer is being referenced. The same pair also
// answers an argument of the wrong kind.
constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";

// The parser of the next object argument (this, or a parser argument); null after the exception.
std::shared_ptr<LStringParser> NeedParser(LContext &context, LArgumentReader &args) {
  // The cast gives null both for a missing object and for a native object of another type, so
  // either one raises the exception. The call uses up one argument. Callers must test the result
  // and leave without setting a result of their own.
  auto parser = std::dynamic_pointer_cast<LStringParser>(args.NextNativeObject());
  if (!parser) context.ThrowException(kNullMessage, kNullException);
  return parser;
}

// The text is taken by value and moved into the new string object, so a caller that passes its
// local with std::move must not read it afterwards.
void ResultText(LContext &context, LString text) {
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

void ResultThis(LContext &context) {
  // A second reader starts again at the first argument, because the caller's reader has already
  // passed it. This gives an assignment its left-hand object as its value.
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  context.SetResultObject(self.Get());
}

// Stores a 32-bit value through a pointer argument that has room for it; others are skipped.
void StoreInt32(void *at, int64_t value) {
  // A null address just drops the value, which makes the output pointers of the natives below
  // optional for the script.
  if (at == nullptr) return;
  const auto narrow = static_cast<int32_t>(value);
  // The copy asks nothing of the address's alignment, while a store through an int32_t pointer
  // would. Only the low 32 bits of the value are kept.
  std::memcpy(at, &narrow, sizeof narrow);
}

// The constructors attach a new parser, then read it back through the object.
std::shared_ptr<LStringParser> Construct(LContext &context, LArgumentReader &args) {
  LObjPtr self = args.NextObject();
  // An object that is no LNativeObj leaves native null and so parser null too; that case and a
  // failed read-back share the one throw below.
  auto *native = dynamic_cast<LNativeObj *>(self.Get());
  if (native != nullptr) native->SetNativeObject(std::make_shared<LStringParser>());
  auto parser = native != nullptr ? std::dynamic_pointer_cast<LStringParser>(native->GetNativeObject()) : nullptr;
  if (!parser) context.ThrowException(kNullMessage, kNullException);
  return parser;
}

void Init(LContext &context) {
  LArgumentReader args(context);
  // The result can be ignored: on failure the exception is already raised, and on success a
  // default-constructed parser is the wanted state.
  Construct(context, args);
}

void Init1(LContext &context) {
  LArgumentReader args(context);
  // Construct has used up the object argument, so NextString reads the text. The new value goes
  // into the parser already attached, and the object keeps the same instance.
  if (auto parser = Construct(context, args)) *parser = LStringParser(args.NextString());
}

void AssignParser(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  // Both parsers are checked before anything is written, so a null source leaves the target as it
  // was. The copy goes from one LStringParser to the other rather than sharing the pointer, so
  // each object keeps its own m_index.
  auto source = NeedParser(context, args);
  if (!source) return;
  *parser = *source;
  ResultThis(context);
}

void AssignText(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  *parser = LStringParser(args.NextString());
  ResultThis(context);
}

void ToString(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) ResultText(context, LString(parser->Text()));
}

void LoadTextFile(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString path = args.NextString();
  context.SetResultBoolean(parser->LoadTextFile(path.c_str(), nullptr));
}

void ReadTextFile(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  // A null file and a native object that is not an LPureFile both end in the exception, with no
  // boolean result set. The parser argument comes first, so its check also does.
  auto file = std::dynamic_pointer_cast<LPureFile>(args.NextNativeObject());
  if (!file) {
    context.ThrowException(kNullMessage, kNullException);
    return;
  }
  context.SetResultBoolean(parser->ReadTextFile(file));
}

void GetIndex(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) context.SetResultInteger(static_cast<int64_t>(parser->m_index));
}

void SeekIndex(LContext &context) {
  LArgumentReader args(context);
  // The position is stored as given, without comparing it with m_end.
  if (auto parser = NeedParser(context, args)) parser->m_index = static_cast<uint64_t>(args.NextInteger());
}

void SkipIndex(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) {
    context.SetResultInteger(static_cast<int64_t>(parser->SkipIndex(args.NextInteger())));
  }
}

void IsEndOfString(LContext &context) {
  LArgumentReader args(context);
  // The test is >= and not ==, because seekIndex can put the position beyond m_end; such a
  // position counts as the end too.
  if (auto parser = NeedParser(context, args)) context.SetResultBoolean(parser->m_index >= parser->m_end);
}

void CurrentChar(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) context.SetResultInteger(parser->CurrentChar());
}

// Only the low 32 bits of the offset count: -1 becomes 4294967295, and 4294967296 becomes 0.
void CurrentAt(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) {
    // The offset is an unsigned 32-bit number: a negative one reaches past the end.
    context.SetResultInteger(parser->CurrentAt(static_cast<uint32_t>(args.NextInteger())));
  }
}

void NextChar(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) context.SetResultInteger(parser->NextChar());
}

void PassSpace(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) context.SetResultBoolean(parser->PassSpace());
}

void CheckNextChars(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString chars = args.NextString();
  // The parser's integer is passed on as it is, as in hasNextChars below; hasNextString, which
  // takes a whole string, gives a boolean instead.
  context.SetResultInteger(parser->CheckNextChars(chars.c_str()));
}

void HasNextChars(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString chars = args.NextString();
  context.SetResultInteger(parser->HasNextChars(chars.c_str()));
}

void HasNextString(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString text = args.NextString();
  context.SetResultBoolean(parser->HasNextString(text.c_str()));
}

void SeekString(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString text = args.NextString();
  context.SetResultBoolean(parser->SeekString(text.c_str()));
}

void HasNextToken(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const LString token = args.NextString();
  context.SetResultBoolean(parser->HasNextToken(token.c_str()));
}

void PassToken(LContext &context) {
  LArgumentReader args(context);
  if (auto parser = NeedParser(context, args)) context.SetResultInteger(parser->PassToken());
}

void NextToken(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  void *tokenClass = args.NextPointer(sizeof(int32_t));
  LString token;
  // The parser call is an argument of StoreInt32, so it runs and fills token even when tokenClass
  // is null. It must also come before ResultText, which moves token away.
  StoreInt32(tokenClass, parser->NextToken(token));
  ResultText(context, std::move(token));
}

void NextStringTermBySpace(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  LString term;
  parser->NextStringTermBySpace(term);
  ResultText(context, std::move(term));
}

void NextStringTermByChars(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  // The reader hands out arguments strictly in turn, so the characters must be read before the
  // terminator pointer, in the order the script passes them.
  const LString chars = args.NextString();
  void *terminator = args.NextPointer(sizeof(int32_t));
  LString term;
  StoreInt32(terminator, parser->NextStringTermByChars(term, chars.c_str()));
  ResultText(context, std::move(term));
}

void NextLine(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  void *lineBreak = args.NextPointer(sizeof(int32_t));
  LString line;
  // As with nextToken, the line is read whether or not lineBreak can take the parser's number.
  StoreInt32(lineBreak, parser->NextLine(line));
  ResultText(context, std::move(line));
}

void PassEnclosedString(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  // The script integer is cut to 32 bits and taken as a character code, so 34 stands for a double
  // quote. The arguments go into locals first because C++ does not fix the order in which the
  // arguments of one call are evaluated.
  const auto closing = static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger()));
  const LString stopChars = args.NextString();
  context.SetResultBoolean(parser->PassEnclosedString(closing, stopChars.c_str()));
}

void NextEnclosedString(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const auto closing = static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger()));
  const LString stopChars = args.NextString();
  // The flag is a single byte, so the pointer needs room for just one, and a plain store suffices
  // without regard to alignment.
  auto *found = static_cast<uint8_t *>(args.NextPointer(1));
  LString body;
  const bool closed = parser->NextEnclosedString(body, closing, stopChars.c_str());
  if (found != nullptr) *found = closed ? 1 : 0;
  // The body becomes the result whatever the flag says, so a script that must tell the two
  // outcomes apart has to pass found.
  ResultText(context, std::move(body));
}

void IsCharSpace(LContext &context) {
  LArgumentReader args(context);
  // No parser is read first: the character is the very first argument, as this native works
  // without an object. The two string literal natives at the end do the same.
  const auto c = static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger()));
  context.SetResultBoolean(LStringParser::IsCharSpace(c));
}

void FindLineContainingIndexAt(LContext &context) {
  LArgumentReader args(context);
  auto parser = NeedParser(context, args);
  if (!parser) return;
  const auto index = static_cast<uint64_t>(args.NextInteger());
  const auto lineChar = static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger()));
  const LStringParser::LineRecord record = parser->FindLineContainingIndexAt(index, lineChar);
  // The record's raw bytes become the script's buffer, so a change in its size has to stop the
  // build here instead of shifting what scripts read.
  static_assert(sizeof record == 24, "three 64-bit integers");
  LObjPtr made = LObjPtr::Adopt(context.NewPointerObjOnMemory(&record, sizeof record));
  context.SetResultObject(made.Get());
}

void EncodeStringLiteral(LContext &context) {
  LArgumentReader args(context);
  const LString text = args.NextString();
  // The length goes along with the pointer, so the text's extent is passed explicitly and need not
  // be found from a terminator.
  ResultText(context, LStringParser::EscapeString(text.c_str(), text.GetLength()));
}

void DecodeStringLiteral(LContext &context) {
  LArgumentReader args(context);
  const LString text = args.NextString();
  ResultText(context, LStringParser::UnescapeString(text.c_str(), text.GetLength()));
}

// A name is the class, an underscore and the member; the second form of a constructor or
// assignment adds _1. The functions must read their arguments in the order of the script
// declaration, since nothing here describes them.
LNativeFuncEntry g_stringParserNatives[] = {
    {U"StringParser_<init>", &Init, nullptr},
    {U"StringParser_<init>_1", &Init1, nullptr},
    {U"StringParser_operator_smov", &AssignParser, nullptr},
    {U"StringParser_operator_smov_1", &AssignText, nullptr},
    {U"StringParser_toString", &ToString, nullptr},
    {U"StringParser_loadTextFile", &LoadTextFile, nullptr},
    {U"StringParser_readTextFile", &ReadTextFile, nullptr},
    {U"StringParser_getIndex", &GetIndex, nullptr},
    {U"StringParser_seekIndex", &SeekIndex, nullptr},
    {U"StringParser_skipIndex", &SkipIndex, nullptr},
    {U"StringParser_isEndOfString", &IsEndOfString, nullptr},
    {U"StringParser_currentChar", &CurrentChar, nullptr},
    {U"StringParser_currentAt", &CurrentAt, nullptr},
    {U"StringParser_nextChar", &NextChar, nullptr},
    {U"StringParser_passSpace", &PassSpace, nullptr},
    {U"StringParser_checkNextChars", &CheckNextChars, nullptr},
    {U"StringParser_hasNextChars", &HasNextChars, nullptr},
    {U"StringParser_hasNextString", &HasNextString, nullptr},
    {U"StringParser_seekString", &SeekString, nullptr},
    {U"StringParser_hasNextToken", &HasNextToken, nullptr},
    {U"StringParser_passToken", &PassToken, nullptr},
    {U"StringParser_nextToken", &NextToken, nullptr},
    {U"StringParser_nextStringTermBySpace", &NextStringTermBySpace, nullptr},
    {U"StringParser_nextStringTermByChars", &NextStringTermByChars, nullptr},
    {U"StringParser_nextLine", &NextLine, nullptr},
    {U"StringParser_passEnclosedString", &PassEnclosedString, nullptr},
    {U"StringParser_nextEnclosedString", &NextEnclosedString, nullptr},
    {U"StringParser_isCharSpace", &IsCharSpace, nullptr},
    {U"StringParser_findLineContainingIndexAt", &FindLineContainingIndexAt, nullptr},
    {U"StringParser_encodeStringLiteral", &EncodeStringLiteral, nullptr},
    {U"StringParser_decodeStringLiteral", &DecodeStringLiteral, nullptr},
};
// Adding or dropping a row needs this number changed with it, which catches a row lost in editing.
static_assert(sizeof g_stringParserNatives / sizeof g_stringParserNatives[0] == 31, "the script interface's natives");

// The constructor runs during static initialisation, after the table above it is ready. All of it
// sits in an unnamed namespace, so no other file can refer to it, and a linker that takes objects
// from a static library only on demand would leave the natives out.
struct RegisterStringParserNatives {
  RegisterStringParserNatives() {
    // The loop variable is a reference, so the registration gets the table's own entry, which
    // lives as long as the program, and not a copy that ends with each pass. The registration
    // object itself is a temporary, so its work is done on construction.
    for (LNativeFuncEntry &entry : g_stringParserNatives) LNativeFuncRegistration{entry};
  }
} g_registerStringParserNatives;

}  // namespace

}  // namespace Sorvath
