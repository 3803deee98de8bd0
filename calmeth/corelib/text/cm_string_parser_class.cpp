#include "calmeth/corelib/text/cm_string_parser_class.h"

#include <algorithm>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/text/cm_string_parser.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/string/cm_string.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string_array.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStringParserClass, "Calmeth::CMStringParserClass", CMClass)

namespace {

using SSystem::SStringParser;

constexpr const wchar_t *kClass = L"StringParser";

// A text argument as a zero-terminated wide text; without a text, the fallback list (the
// system steps need one, and an absent list names no character).
struct WideArgument {
  SSystem::SString text;
  bool present = false;
  WideArgument(CMObject **arguments, uint32_t count, uint32_t i) {
    present = CMNativeArguments(arguments, count).GetText(i, text);
  }
  const wchar_t *Get() { return present ? text.GetWideCharArray() : L""; }
};

CMStringParser *This(CMContext *ctx, CMObject *self, const wchar_t *method) {
  auto *parser = BSLCast<CMStringParser>(self);
  if (parser == nullptr) {
    if (method != nullptr) {
      RaiseWrongThis(ctx, kClass, method);
    } else {
      RaiseOnce(ctx, L"StringParser 構築関数の this が StringParser ではありません");
    }
  }
  return parser;
}

// An out-parameter: element 0 of array argument i, when one is given; a wrong or short array
// changes nothing the caller sees.
void StoreOut(CMContext *ctx, CMObject **arguments, uint32_t count, uint32_t i, int64_t value) {
  if (CMObject *array = CMNativeArguments(arguments, count).GetObject(i)) {
    StoreResultElement(ctx, array, 0, ctx->NewInteger(value, 7));
  }
}

CMObject *Int(CMContext *ctx, int64_t value) { return ctx->NewInteger(value, 7); }
CMObject *Str(CMContext *ctx, SSystem::SString &text) { return ctx->NewString(text.GetWideCharArray()); }

// An int parameter: its low 32 bits sign-extended, met with the 64-bit index unsigned.
uint64_t IndexArgument(CMObject **arguments, uint32_t count, uint32_t i, int64_t fallback) {
  const auto low = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(i, fallback));
  return static_cast<uint64_t>(static_cast<int64_t>(low));
}
uint32_t FlagsArgument(CMObject **arguments, uint32_t count, uint32_t i) {
  return static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(i, 0));
}

#define PARSER_METHOD(Name, method)                                                               \
  CMObject *Name(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {  \
    (void)arguments;                                                                              \
    (void)count;                                                                                  \
    CMStringParser *value = This(ctx, self, method);                                              \
    if (value == nullptr) return nullptr;                                                         \
    SStringParser &p = value->Parser();                                                           \
    (void)p;
#define END_METHOD }

CMObject *ConstructText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStringParser *value = This(ctx, self, nullptr);
  if (value == nullptr) return nullptr;
  SSystem::SString text;
  CMNativeArguments(arguments, count).GetText(0, text);
  value->ReleaseText(ctx);
  value->SetOwnText(text);
  return nullptr;
}

CMObject *ConstructCopy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStringParser *value = This(ctx, self, nullptr);
  if (value == nullptr) return nullptr;
  auto *source = BSLCast<CMStringParser>(CMNativeArguments(arguments, count).GetObject(0));
  if (source == nullptr) {
    ctx->ThrowException(L"StringParser 構築関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  value->CopyFrom(ctx, source);
  return nullptr;
}

PARSER_METHOD(AttachString, L"attachString")
  auto *text = BSLCast<CMString>(CMNativeArguments(arguments, count).GetObject(0));
  if (text == nullptr) {
    ctx->ThrowException(L"StringParser.attachString 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  value->AttachString(ctx, text);
  return nullptr;
END_METHOD

PARSER_METHOD(ReleaseString, L"releaseString")
  value->ReleaseText(ctx);
  return nullptr;
END_METHOD

int32_t EncodingArgument(CMObject **arguments, uint32_t count) {
  return static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(1, -1));
}

PARSER_METHOD(LoadTextFile, L"loadTextFile")
  WideArgument path(arguments, count, 0);
  const int32_t code = p.LoadTextFile(path.present ? path.Get() : nullptr, EncodingArgument(arguments, count));
  value->NoteLoaded();
  return ctx->NewBoolean(code == 0);
END_METHOD

PARSER_METHOD(ReadTextFile, L"readTextFile")
  auto *wrapper = BSLCast<CMNativeObject>(CMNativeArguments(arguments, count).GetObject(0));
  SSystem::SFileInterface *file =
      wrapper != nullptr ? BSLCast<SSystem::SFileInterface>(wrapper->GetNativeObject()) : nullptr;
  if (file == nullptr) {
    ctx->ThrowException(L"StringParser.readTextFile の引数が null です", nullptr);
    return nullptr;
  }
  const int32_t code = p.LoadTextStream(file, EncodingArgument(arguments, count));
  value->NoteLoaded();
  return ctx->NewBoolean(code == 0);
END_METHOD

PARSER_METHOD(GetLength, L"getLength")
  return Int(ctx, static_cast<int64_t>(p.GetLength()));
END_METHOD

PARSER_METHOD(GetIndex, L"getIndex")
  return Int(ctx, static_cast<int64_t>(p.GetPosition()));
END_METHOD

PARSER_METHOD(SeekIndex, L"seekIndex")
  p.SetPosition(std::min(IndexArgument(arguments, count, 0, 0), p.GetLength()));
  return Int(ctx, static_cast<int64_t>(p.GetPosition()));
END_METHOD

PARSER_METHOD(IsIndexOverflow, L"isIndexOverflow")
  return ctx->NewBoolean(p.IsEnd());
END_METHOD

PARSER_METHOD(SeekString, L"seekString")
  WideArgument text(arguments, count, 0);
  if (!text.present || text.text.IsEmpty() || p.IsEnd()) return ctx->NewBoolean(false);
  return ctx->NewBoolean(p.SeekString(text.Get()));
END_METHOD

PARSER_METHOD(SeekAnyCharacters, L"seekAnyCharacters")
  WideArgument set(arguments, count, 0);
  const SSystem::SString &chars = set.text;
  for (uint64_t i = p.GetPosition(); set.present && i < p.GetLength(); ++i) {
    for (uint32_t k = 0; k < chars.GetLength(); ++k) {
      if (p.GetText()[i] == chars.GetText()[k]) {
        p.SetPosition(i);
        return ctx->NewBoolean(true);
      }
    }
  }
  return ctx->NewBoolean(false);
END_METHOD

PARSER_METHOD(MarkIndex, L"markIndex")
  p.MarkIndex();
  return nullptr;
END_METHOD

PARSER_METHOD(SeekToMark, L"seekToMark")
  p.SetPosition(p.GetMarkIndex());
  return nullptr;
END_METHOD

PARSER_METHOD(ReleaseMark, L"releaseMark")
  p.MarkIndex();
  return nullptr;
END_METHOD

PARSER_METHOD(SubString, L"subString")
  const uint64_t start = IndexArgument(arguments, count, 0, 0);
  const auto n = static_cast<int64_t>(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(1, -1)));
  SSystem::SString text = p.GetSubString(start, n);
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(SubStringFromMark, L"subStringFromMark")
  SSystem::SString text = p.GetMarkedString();
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(SubStringFrom, L"subStringFrom")
  SSystem::SString text = p.GetStringFrom(IndexArgument(arguments, count, 0, 0));
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(GetLineNumberOf, L"getLineNumberOf")
  const uint64_t index = std::min(IndexArgument(arguments, count, 0, 0), p.GetLength());
  uint64_t start = 0;
  const int64_t line = p.GetLinePosition(index, &start);
  StoreOut(ctx, arguments, count, 1, static_cast<int64_t>(start));
  return Int(ctx, line);
END_METHOD

PARSER_METHOD(CurrentCharacter, L"currentCharacter")
  return Int(ctx, p.CurrentChar());
END_METHOD

PARSER_METHOD(OffsetAt, L"offsetAt")
  const uint64_t at = p.GetPosition() + IndexArgument(arguments, count, 0, 0);
  return Int(ctx, at < p.GetLength() ? p.GetText()[at] : 0);
END_METHOD

CMObject *IsCharacterSpace(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t c = CMNativeArguments(arguments, count).GetInteger(0, 0);
  return ctx->NewBoolean(c < 33 || c == 0xA0 || c == 0xFEFF);
}

CMObject *IsPunctuation(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t c = CMNativeArguments(arguments, count).GetInteger(0, 0);
  return ctx->NewBoolean(c >= 0 && c <= 127 && SStringParser::IsPunctuationUnit(static_cast<uint32_t>(c)));
}

CMObject *IsSpecialMark(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t c = CMNativeArguments(arguments, count).GetInteger(0, 0);
  return ctx->NewBoolean(c >= 0 && c <= 127 && SStringParser::IsSpecialMarkUnit(static_cast<uint32_t>(c)));
}

PARSER_METHOD(PassSpace, L"passSpace")
  return ctx->NewBoolean(p.PassSpace());
END_METHOD

PARSER_METHOD(SeekToNextLine, L"seekToNextLine")
  return Int(ctx, p.PassLine());
END_METHOD

PARSER_METHOD(PassString, L"passString")
  p.PassToSpace();
  return nullptr;
END_METHOD

PARSER_METHOD(PassEnclosedString, L"passEnclosedString")
  const auto closer = static_cast<wchar_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  p.SeekChar(closer, FlagsArgument(arguments, count, 1));
  return nullptr;
END_METHOD

PARSER_METHOD(PassToken, L"passToken")
  return Int(ctx, p.PassToken());
END_METHOD

PARSER_METHOD(PassExpressionTerm, L"passExpressionTerm")
  p.PassTerm(FlagsArgument(arguments, count, 0));
  return nullptr;
END_METHOD

PARSER_METHOD(PassExpression, L"passExpression")
  WideArgument closes(arguments, count, 0);
  p.PassToDelimiter(closes.Get(), FlagsArgument(arguments, count, 1));
  return nullptr;
END_METHOD

PARSER_METHOD(GetCharacter, L"getCharacter")
  const uint32_t c = p.CurrentChar();
  if (!p.IsEnd()) p.SetPosition(p.GetPosition() + 1);
  return Int(ctx, c);
END_METHOD

PARSER_METHOD(GetLine, L"getLine")
  uint32_t code = 0;
  SSystem::SString line = p.GetLine(&code);
  StoreOut(ctx, arguments, count, 0, code);
  return Str(ctx, line);
END_METHOD

PARSER_METHOD(GetString, L"getString")
  SSystem::SString word = p.GetWord();
  return Str(ctx, word);
END_METHOD

PARSER_METHOD(GetEnclosedString, L"getEnclosedString")
  wchar_t found = 0;
  SSystem::SString text = p.GetToChar(static_cast<wchar_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)),
                                      FlagsArgument(arguments, count, 1), &found);
  StoreOut(ctx, arguments, count, 2, found);
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(GetToken, L"getToken")
  int32_t type = SStringParser::tokenInvalid;
  SSystem::SString token = p.GetToken(&type);
  StoreOut(ctx, arguments, count, 0, type);
  return Str(ctx, token);
END_METHOD

PARSER_METHOD(GetStringTerm, L"getStringTerm")
  SSystem::SString text = p.GetQuotableString(FlagsArgument(arguments, count, 0));
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(GetExpressionTerm, L"getExpressionTerm")
  SSystem::SString term = p.GetTerm(FlagsArgument(arguments, count, 0));
  return Str(ctx, term);
END_METHOD

PARSER_METHOD(GetExpression, L"getExpression")
  WideArgument closes(arguments, count, 0);
  wchar_t found = 0;
  SSystem::SString text = p.GetToDelimiter(closes.Get(), FlagsArgument(arguments, count, 1), &found);
  StoreOut(ctx, arguments, count, 2, found);
  return Str(ctx, text);
END_METHOD

PARSER_METHOD(HasToComeChar, L"hasToComeChar")
  WideArgument set(arguments, count, 0);
  return Int(ctx, p.HasNextChars(set.Get()));
END_METHOD

PARSER_METHOD(HasToComeString, L"hasToComeString")
  WideArgument text(arguments, count, 0);
  return ctx->NewBoolean(p.HasNextString(text.Get()));
END_METHOD

PARSER_METHOD(HasToComeNoCaseString, L"hasToComeNoCaseString")
  WideArgument text(arguments, count, 0);
  return ctx->NewBoolean(p.HasNextStringNoCase(text.Get()));
END_METHOD

PARSER_METHOD(HasToComeToken, L"hasToComeToken")
  WideArgument text(arguments, count, 0);
  return ctx->NewBoolean(p.HasNextToken(text.Get()));
END_METHOD

PARSER_METHOD(IsNextNumber, L"isNextNumber")
  const uint64_t at = p.GetPosition();
  const int32_t style = p.ParseNumberPrefix(FlagsArgument(arguments, count, 0));
  p.SetPosition(at);
  return Int(ctx, style != SStringParser::numberInvalid ? 1 : 0);
END_METHOD

PARSER_METHOD(NextInteger, L"nextInteger")
  return Int(ctx, p.ParseIntegerDigits(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0))));
END_METHOD

PARSER_METHOD(NextRealNumber, L"nextRealNumber")
  return ctx->NewNumber(p.ParseRealDigits(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0))));
END_METHOD

// The number lists: read first, then stored; a missing array raises after the reading.
enum class ListKind { kInteger, kHex, kReal };

CMObject *ParseList(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, ListKind kind,
                    const wchar_t *method, const wchar_t *nullMessage) {
  CMStringParser *value = This(ctx, self, method);
  if (value == nullptr) return nullptr;
  SStringParser &p = value->Parser();
  // nCount is an int parameter: its low 32 bits, signed.
  const int64_t wanted =
      count >= 2 ? static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(1, 0)) : 0;
  // A list holds at most one number per character left (and never more than one array
  // takes), so a huge count allocates nothing it cannot fill.
  const uint64_t room = p.GetLength() - std::min(p.GetPosition(), p.GetLength()) + 1;
  const uint64_t n = wanted <= 0 ? 0 : std::min<uint64_t>({static_cast<uint64_t>(wanted), room, uint64_t{INT32_MAX}});
  const uint32_t flagsAt = kind == ListKind::kHex ? UINT32_MAX : 2;
  const uint32_t separatorAt = kind == ListKind::kHex ? 2 : 3;
  const uint32_t flags = flagsAt != UINT32_MAX ? FlagsArgument(arguments, count, flagsAt) : 0;
  WideArgument separatorText(arguments, count, separatorAt);
  const bool separated = separatorText.present && !separatorText.text.IsEmpty();
  std::vector<int64_t> integers(kind != ListKind::kReal ? n : 0, 0);
  std::vector<double> reals(kind == ListKind::kReal ? n : 0, 0.0);
  uint64_t c = 0;
  if (kind == ListKind::kHex) {
    c = n > 0 ? p.ParseHexIntegerArray(integers.data(), n, separated ? separatorText.Get() : nullptr) : 0;
  } else if (n > 0) {
    auto read = [&](int32_t style, uint64_t at) {
      if (kind == ListKind::kReal) {
        reals[at] = p.ParseRealDigits(style);
      } else {
        integers[at] = p.ParseIntegerDigits(style);
      }
    };
    if (separated) {
      for (;;) {
        const int32_t style = p.ParseNumberPrefix(flags);
        if (style == SStringParser::numberInvalid) break;
        read(style, c);
        if (c + 1 == n) {
          c = n;
          break;
        }
        if (p.HasNextChars(separatorText.Get()) == 0) break;
        ++c;
      }
    } else {
      while (c < n) {
        const int32_t style = p.ParseNumberPrefix(flags);
        if (style == SStringParser::numberInvalid) break;
        read(style, c);
        ++c;
      }
    }
  }
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  if (target == nullptr) {
    ctx->ThrowException(nullMessage, L"NullPointerException");
    return nullptr;
  }
  const uint64_t k = std::min(c, n);
  for (uint64_t i = 0; i < k; ++i) {
    CMObject *number = kind == ListKind::kReal ? ctx->NewNumber(reals[i]) : Int(ctx, integers[i]);
    StoreResultElement(ctx, target, static_cast<int32_t>(i), number);
  }
  return Int(ctx, static_cast<int64_t>(k));
}

CMObject *ParseIntegerArray(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ParseList(ctx, self, arguments, count, ListKind::kInteger, L"parseIntegerArray",
                   L"StringParser.parseIntegerArray 関数の引数が null です");
}
CMObject *ParseHexIntegerArray(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ParseList(ctx, self, arguments, count, ListKind::kHex, L"parseHexIntegerArray",
                   L"StringParser.parseHexIntegerArray 関数の引数が null です");
}
CMObject *ParseNumberArray(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ParseList(ctx, self, arguments, count, ListKind::kReal, L"parseNumberArray",
                   L"StringParser.parseNumberArray 関数の引数が null です");
}

PARSER_METHOD(ParseCommaSeparatedValues, L"parseCommaSeparatedValues")
  SSystem::SStringArray fields;
  const int32_t code = p.IsEnd() ? 0 : p.ParseCommaSeparatedValues(fields);
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  if (target == nullptr) {
    ctx->ThrowException(L"StringParser.parseCommaSeparatedValues 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  for (uint32_t i = 0; i < fields.GetLength() && i <= INT32_MAX; ++i) {
    SSystem::SString *field = fields[i];
    CMObject *text = ctx->NewString(field != nullptr ? field->GetWideCharArray() : L"");
    StoreResultElement(ctx, target, static_cast<int32_t>(i), text);
  }
  return Int(ctx, code);
END_METHOD

#undef PARSER_METHOD
#undef END_METHOD

struct Method {
  const wchar_t *name;
  const wchar_t *prototype;
  const wchar_t *result;
  uint32_t flags;  // 32 const; UINT32_MAX a static function
  CMNativeCallback callback;
  const wchar_t *doc;
};

constexpr uint32_t kStatic = UINT32_MAX;

const Method kMethods[] = {
    {L"<init>", L"String value", nullptr, 0, &ConstructText, nullptr},
    {L"<init>", L"StringParser value", nullptr, 0, &ConstructCopy, nullptr},
    {L"attachString", L"String str", nullptr, 0, &AttachString, nullptr},
    {L"releaseString", L"", nullptr, 0, &ReleaseString, nullptr},
    {L"loadTextFile", L"String sFilePath, int encoding = String.encodingUnknown", L"boolean", 0, &LoadTextFile,
     nullptr},
    {L"readTextFile", L"InputStream is, int encoding = String.encodingUnknown", L"boolean", 0, &ReadTextFile,
     nullptr},
    {L"readTextFile", L"RandomAccessFile raf, int encoding = String.encodingUnknown", L"boolean", 0, &ReadTextFile,
     nullptr},
    {L"getLength", L"", L"int", 32, &GetLength, nullptr},
    {L"getIndex", L"", L"int", 32, &GetIndex, nullptr},
    {L"seekIndex", L"int index", L"int", 0, &SeekIndex, nullptr},
    {L"isIndexOverflow", L"", L"boolean", 32, &IsIndexOverflow, nullptr},
    {L"seekString", L"String str", L"boolean", 0, &SeekString, nullptr},
    {L"seekAnyCharacters", L"String strChars", L"boolean", 0, &SeekAnyCharacters, nullptr},
    {L"markIndex", L"", nullptr, 0, &MarkIndex, nullptr},
    {L"seekToMark", L"", nullptr, 0, &SeekToMark, nullptr},
    {L"releaseMark", L"", nullptr, 0, &ReleaseMark, nullptr},
    {L"subString", L"int iStart, int nCount = -1", L"String", 0, &SubString,
     L"　iStart から nCount 文字分の部分文字列を取得します。"},
    {L"subStringFromMark", L"", L"String", 0, &SubStringFromMark,
     L"　記憶指標から現在の指標までの部分文字列を取得します。\n　現在の指標の文字は含みません。"},
    {L"subStringFrom", L"int iStart", L"String", 0, &SubStringFrom,
     L"　iStart 位置から現在の指標までの部分文字列を取得します。\n　現在の指標の文字は含みません。"},
    {L"getLineNumberOf", L"int index, int[] pGetLineIndex = null", L"int", 0, &GetLineNumberOf, nullptr},
    {L"currentCharacter", L"", L"char", 0, &CurrentCharacter,
     L"　現在の指標の文字を取得します。指標が範囲を超えている場合 0 を返します。"},
    {L"offsetAt", L"int iOffset", L"char", 0, &OffsetAt,
     L"　現在の指標から iOffset 番目の文字を取得します。\n　指標が範囲を超えている場合、0 を返します。"},
    {L"isCharacterSpace", L"char c", L"boolean", kStatic, &IsCharacterSpace, nullptr},
    {L"isPunctuation", L"char c", L"boolean", kStatic, &IsPunctuation, nullptr},
    {L"isSpecialMark", L"char c", L"boolean", kStatic, &IsSpecialMark, nullptr},
    {L"passSpace", L"", L"boolean", 0, &PassSpace,
     L"　現在の指標から空白文字の間、指標を進めます。\n　空白以外の文字を発見した場合、true を返します。"},
    {L"seekToNextLine", L"", L"int", 0, &SeekToNextLine, nullptr},
    {L"passString", L"", nullptr, 0, &PassString, nullptr},
    {L"passEnclosedString", L"char chCloser, int nCtrlFlags = 0", nullptr, 0, &PassEnclosedString, nullptr},
    {L"passToken", L"", L"int", 0, &PassToken, nullptr},
    {L"passExpressionTerm", L"int nCtrlFlags = 0", nullptr, 0, &PassExpressionTerm, nullptr},
    {L"passExpression", L"String strCloses, int nCtrlFlags = 0", nullptr, 0, &PassExpression, nullptr},
    {L"getCharacter", L"", L"char", 0, &GetCharacter,
     L"　現在の指標の文字を取得し、指標を次の文字へ進めます。"},
    {L"getLine", L"int[] pRetCode = null", L"String", 0, &GetLine,
     L"　現在の指標から行末までの文字列を取得します。\n　文字列には行末の改行記号が含まれます。\n"
     L"　pRetCode が null でない場合、pRetCode[0] に改行コードが返されます。\n"
     L"　改行コードが CRLF の場合には 0x0D0A が返されます。"},
    {L"getString", L"", L"String", 0, &GetString, nullptr},
    {L"getEnclosedString", L"char chCloser, int nCtrlFlags = 0, char[] pGetClosed = null", L"String", 0,
     &GetEnclosedString,
     L"　現在の指標から chCloser 文字を見つけるまでの区間の文字列を取得します。\n"
     L"　文字列に終端の chCloser は含まれませんが。指標は chCloser の次へ移動します。\n"
     L"　pGetClosed が null でない場合 pGetClosed[0] に chCloser が返されます。\n"
     L"　chCloser が見つからなかった場合、終端までの文字列が返されます。"},
    {L"getToken", L"int[] pGetType = null", L"String", 0, &GetToken, nullptr},
    {L"getStringTerm", L"int nCtrlFlags = 0", L"String", 0, &GetStringTerm, nullptr},
    {L"getExpressionTerm", L"int nCtrlFlags = 0", L"String", 0, &GetExpressionTerm, nullptr},
    {L"getExpression", L"String strCloses, int nCtrlFlags = 0, char[] pGetClosed = null", L"String", 0,
     &GetExpression, nullptr},
    {L"hasToComeChar", L"String strNext", L"char", 0, &HasToComeChar,
     L"　現在の指標から空白を除く次の文字が strNext に指定した文字列の要素文字のいずれかだった場合、"
     L"その文字コードを返し、指標をその次の文字へ移動します。\n"
     L"　次の文字が指定文字列のいずれの文字でもなかった場合 0 を返し指標は移動しません。"},
    {L"hasToComeString", L"String strNext", L"boolean", 0, &HasToComeString, nullptr},
    {L"hasToComeNoCaseString", L"String strNext", L"boolean", 0, &HasToComeNoCaseString, nullptr},
    {L"hasToComeToken", L"String strNext", L"boolean", 0, &HasToComeToken, nullptr},
    {L"isNextNumber", L"int nCtrlFlags = 0", L"int", 0, &IsNextNumber, nullptr},
    {L"nextInteger", L"int type = StringParser.numberInteger", L"long", 0, &NextInteger, nullptr},
    {L"nextRealNumber", L"int type = StringParser.numberDefault", L"double", 0, &NextRealNumber, nullptr},
    {L"parseIntegerArray", L"long[] pNumbers, int nCount, int nCtrlFlags = 0, String strSeparator = null", L"int",
     0, &ParseIntegerArray, nullptr},
    {L"parseHexIntegerArray", L"long[] pNumbers, int nCount, String strSeparator = null", L"int", 0,
     &ParseHexIntegerArray, nullptr},
    {L"parseNumberArray", L"double[] pNumbers, int nCount, int nCtrlFlags = 0, String strSeparator = null", L"int",
     0, &ParseNumberArray, nullptr},
    {L"parseCommaSeparatedValues", L"String[] aValues", L"int", 0, &ParseCommaSeparatedValues, nullptr},
};

}  // namespace

void CMStringParserClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMStringParser(this));
  const struct {
    const wchar_t *name;
    int64_t value;
  } constants[] = {
      {L"tokenInvalid", -1},     {L"tokenNormal", 0},         {L"tokenPunctuation", 1},
      {L"tokenSpecialMark", 2},  {L"ctrlNoEscInQuote", 1},    {L"ctrlNoEscInDQuote", 2},
      {L"ctrlNoRadixPostfix", 4}, {L"ctrlCStyleNumber", 8},   {L"ctrlEscCSVInDQuote", 16},
      {L"numberInvalid", -1},    {L"numberDefault", 0},       {L"numberInteger", 0},
      {L"numberRadix2", 2},      {L"numberRadix8", 8},        {L"numberRadix10", 10},
      {L"numberRadix16", 16},    {L"numberStyleOct", 264},    {L"numberStyleHex", 272},
      {L"numberRadixMask", 255}, {L"numberFlagReal", 512},
  };
  CMNativeDeclarer declare(ctx, this);
  for (const auto &constant : constants) declare.IntegerConstant(constant.name, constant.value);
  for (const Method &method : kMethods) {
    if (method.flags == kStatic) {
      declare.Function(method.name, method.result, method.prototype, method.callback, method.doc);
    } else {
      declare.Method(method.name, method.result, method.prototype, method.callback, method.flags, method.doc);
    }
  }
}

}  // namespace Calmeth
