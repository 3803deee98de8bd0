/*
 * Implements the Array members that fill an Array from another form or write it out. Each member
 * starts with RXS_ARRAY_FORM_THIS, which finds the native instance behind `objthis`, and then
 * works on its `Items`. The loading, splitting and copying members clear the Array and then
 * append, while saving and joining leave the elements as they are. File members take name and mode
 * through FileMemberArguments and hold their stream in a guard, so early returns and raised errors
 * still destruct it. The structured binary form depends on a leading magic that ArraySaveStruct
 * writes and ReadStructuredFile demands.
 */
#include "rxs2/classes/rxs_array_forms.h"

#include <cstring>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_member_walk.h"
#include "rxs2/classes/rxs_regexp.h"
#include "rxs2/classes/rxs_structured_binary.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_streams.h"

namespace RXS {

namespace {

// Declares `ni` in the calling function and returns from it on failure, so it must come before any
// use of `ni` or `params`. The caller has to name its parameters `objthis` and `numparams`.
#define RXS_ARRAY_FORM_THIS(minimum)                         \
  tRXSArrayNI *ni = objthis ? GetArrayNI(objthis) : nullptr; \
  if (!ni) return NativeClassCrash;                          \
  if (numparams < (minimum)) return BadParamCount

// A null `result` means the caller wants no value. The Array is given as both object and context.
void ResultIsThis(tRXSVariant *result, iRXSDispatch2 *objthis) {
  if (result) result->SetObject(objthis, objthis);
}

// A null record from the allocator is replaced through SetString, so the element added is a string
// in either case.
void AddString(iRXSDispatch2 *array, tRXSArrayNI *ni, const char16_t *text, size_t count) {
  tRXSVariant v;
  v.SetStringRecord(AllocVariantStringCount(text, count));
  if (v.StringRecord() == nullptr) v.SetString(u"");
  tRXSArrayObject::Add(array, ni, v);
}

// The object a copy reads from: the value's context when set, else its object.
iRXSDispatch2 *CopySource(const tRXSVariant &v) {
  iRXSDispatch2 *object, *context;
  v.AsObject(object, context);
  iRXSDispatch2 *source = context ? context : object;
  if (!source) ThrowError(RXSNullAccess().GetText());
  return source;
}

}  // namespace

// Reads `params[0]` without a check, so callers first run RXS_ARRAY_FORM_THIS with a minimum of 1.
void FileMemberArguments(int32_t numparams, tRXSVariant **params, tRXSString &name, tRXSString &mode) {
  name = params[0]->AsStringValue();
  mode = numparams >= 2 && params[1]->Type() != tRXSVariant::kVoid ? params[1]->AsStringValue() : tRXSString();
}

// The letter may stand anywhere in the mode but must be lower case: "wb" asks for binary, "B" does
// not.
bool ModeAsksBinary(const tRXSString &mode) {
  for (size_t i = 0; i < mode.Length(); ++i)
    if (mode.c_str()[i] == u'b') return true;
  return false;
}

// The callback runs after the magic matches but before the rest is measured and read, so a read
// error raised below finds the callback's work already done.
bool ReadStructuredFile(BinaryStream *stream, std::vector<uint8_t> &bytes, const std::function<void()> &headerRead) {
  if (stream->GetSize() < sizeof kStructuredMagic) return false;
  uint8_t magic[sizeof kStructuredMagic];
  if (stream->Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kStructuredMagic, sizeof magic) != 0)
    return false;
  headerRead();
  uint64_t position = stream->Seek(0, BinaryStream::kSeekCurrent), size = stream->GetSize();
  // A position at or past the end gives 0 instead of wrapping round; size 100 at position 8 gives
  // 92.
  uint64_t length = size > position ? size - position : 0;
  // The stream's size is the file's word: a rest too large to hold is refused unread.
  if (length > kMaxStructuredBytes) ThrowError(RXSReadError().GetText());
  bytes.resize(size_t(length));
  if (length && stream->Read(bytes.data(), uint32_t(length)) != length) ThrowError(RXSReadError().GetText());
  return true;
}

// Adds one string element per line and drops the line ends. The text "a\r\n\nb" gives "a", an
// empty string and "b". The Array is cleared only after the stream has opened, so a file that
// cannot be opened leaves it unchanged.
int32_t ArrayLoad(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  tRXSStreamGuard<TextReadStream> stream(CreateTextReadStream(name, mode));
  if (!stream.get()) return InvalidParam;
  tRXSArrayObject::Clear(objthis, ni);
  tRXSString text = stream->Read(0);
  const char16_t *t = text.c_str();
  size_t length = text.Length(), start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (t[i] != u'\r' && t[i] != u'\n') continue;
    AddString(objthis, ni, t + start, i - start);
    // Steps over the second half of a CR LF pair, which would otherwise add an empty element.
    if (t[i] == u'\r' && i + 1 < length && t[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Adds a last line that has no line end. Text that finishes with a line end adds nothing here,
  // so "a\n" is one element.
  if (start < length) AddString(objthis, ni, t + start, length - start);
  ResultIsThis(result, objthis);
  return Ok;
}

// Writes one line per element. Types other than string, integer and real give an empty line, so
// line positions still match indices: 1, void, "x" becomes "1\n\nx\n". ArrayLoad brings such lines
// back as strings, whatever their type was before.
int32_t ArraySave(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  tRXSStreamGuard<TextWriteStream> stream(CreateTextWriteStream(name, mode));
  if (!stream.get()) return InvalidParam;
  const tRXSString lineFeed(u"\n");
  for (size_t i = 0; i < ni->Items.size(); ++i) {
    tRXSVariant element(ni->Items[i]);
    switch (element.Type()) {
      case tRXSVariant::kString:
      case tRXSVariant::kInteger:
      case tRXSVariant::kReal: stream->Write(element.AsStringValue()); break;
      default: break;
    }
    stream->Write(lineFeed);
  }
  ResultIsThis(result, objthis);
  return Ok;
}

// The mode picks the form: with a 'b' the magic and then the binary data, otherwise structured
// text. The stack starts with this Array as the outermost object being saved.
int32_t ArraySaveStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  std::vector<iRXSDispatch2 *> stack{objthis};
  if (ModeAsksBinary(mode)) {
    tRXSStreamGuard<BinaryStream> stream(CreateBinaryWriteStream(name, mode));
    if (!stream.get()) return InvalidParam;
    stream->Write(kStructuredMagic, sizeof kStructuredMagic);
    ni->SaveStructuredBinary(stack, stream.get());
  } else {
    tRXSStreamGuard<TextWriteStream> stream(CreateTextWriteStream(name, mode));
    if (!stream.get()) return InvalidParam;
    ni->SaveStructuredData(stack, stream.get(), tRXSString());
  }
  ResultIsThis(result, objthis);
  return Ok;
}

// Reads only the binary form; a file without the magic, such as the structured text one, returns
// InvalidParam. The result is the value that was read, with this Array passed to the reader as
// `TopArray`.
int32_t ArrayLoadStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  tRXSStreamGuard<BinaryStream> stream(CreateBinaryReadStream(name, mode));
  if (!stream.get()) return InvalidParam;
  // Emptied only once the file is known to be ours: a load that opens nothing, or another
  // kind of file, leaves the elements alone.
  std::vector<uint8_t> bytes;
  if (!ReadStructuredFile(stream.get(), bytes, [&] { tRXSArrayObject::Clear(objthis, ni); })) return InvalidParam;
  StructuredReadContext context;
  context.TopArray = objthis;
  // Counts from the start of `bytes`, which begins just after the magic.
  uint32_t position = 0;
  tRXSVariant value;
  if (!ReadStructuredValue(context, bytes.data(), uint32_t(bytes.size()), position, value)) return InvalidParam;
  if (result) *result = value;
  return Ok;
}

// Splits the text in `params[1]` by a RegExp object or by a set of single characters. With the set
// ",;" the text "a,;b" gives "a", an empty string and "b"; with purge the empty piece is left out.
int32_t ArraySplit(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(2);
  tRXSArrayObject::Clear(objthis, ni);
  tRXSString text = params[1]->AsStringValue();
  bool purge = numparams >= 4 && params[3]->AsBoolean();
  const tRXSVariant &pattern = *params[0];
  const int32_t regExpId = RegExpClassID.load(std::memory_order_relaxed);
  if (pattern.Type() == tRXSVariant::kObject && pattern.Object() && regExpId >= 0) {
    iRXSNativeInstance *re = nullptr;
    // The cast below is valid only because the instance was asked for by the RegExp class id.
    // Objects that do not answer to it fall through and are used as delimiter text.
    if (pattern.Object()->NativeInstanceSupport(2, regExpId, &re) >= 0 && re) {
      static_cast<tRXSNI_RegExp *>(re)->SplitIntoArray(text, objthis, purge);
      ResultIsThis(result, objthis);
      return Ok;
    }
  }
  tRXSString delimiters = pattern.AsStringValue();
  const char16_t *set = delimiters.c_str(), *t = text.c_str();
  size_t setLength = delimiters.Length(), length = text.Length(), start = 0;
  // Reads `start` by reference, so it must be called before `start` moves past the delimiter.
  auto piece = [&](size_t end) {
    if (end > start || !purge) AddString(objthis, ni, t + start, end - start);
  };
  for (size_t i = 0; i < length; ++i) {
    if (!std::char_traits<char16_t>::find(set, setLength, t[i])) continue;
    piece(i);
    start = i + 1;
  }
  // The piece after the last delimiter. Empty text without purge therefore gives one empty
  // element.
  piece(length);
  ResultIsThis(result, objthis);
  return Ok;
}

// With ignoreVoid a void element adds neither text nor delimiter: "a", void, "b" joined by "-"
// gives "a-b".
int32_t ArrayJoin(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSString delimiter = params[0]->AsStringValue();
  bool ignoreVoid = numparams >= 3 && params[2]->AsBoolean();
  tRXSString joined;
  bool first = true;
  for (size_t i = 0; i < ni->Items.size(); ++i) {
    tRXSVariant element(ni->Items[i]);
    if (ignoreVoid && element.Type() == tRXSVariant::kVoid) continue;
    tRXSString text = element.AsStringValue();
    // Summed in 64 bits and checked before anything is appended, so the total cannot wrap past the
    // limit check.
    uint64_t grown = uint64_t(joined.Length()) + (first ? 0 : delimiter.Length()) + text.Length();
    CheckStringLength(grown);
    // Goes by the flag and not by whether `joined` is empty, so an empty first element still
    // counts: "" and "b" give "-b".
    if (!first) joined.Append(delimiter);
    joined.Append(text);
    first = false;
  }
  if (result) {
    // Detach hands the record over to the result; without a record there is nothing to hand over,
    // so the result is set to a string directly.
    if (joined.Record())
      result->SetStringRecord(joined.Detach());
    else
      result->SetString(u"");
  }
  return Ok;
}

// Copies one level only. An Array source gives its elements in order; any other object gives name
// and value in turn, so a member x holding 1 adds "x" and then 1.
int32_t ArrayAssign(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSArrayObject::Clear(objthis, ni);
  iRXSDispatch2 *source = CopySource(*params[0]);
  if (tRXSArrayNI *from = GetArrayNI(source)) {
    // By index: an Array assigned to itself is already empty here.
    for (size_t i = 0; i < from->Items.size(); ++i) {
      tRXSVariant element(from->Items[i]);
      tRXSArrayObject::Add(objthis, ni, element);
    }
    return Ok;
  }
  WalkVisibleMembers(source, [&](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &value) {
    tRXSArrayObject::Add(objthis, ni, name);
    tRXSArrayObject::Add(objthis, ni, value);
  });
  return Ok;
}

// AssignArrayStructure does the copying. Its stack starts empty here, unlike the one
// ArraySaveStruct passes on.
int32_t ArrayAssignStruct(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_ARRAY_FORM_THIS(1);
  tRXSArrayObject::Clear(objthis, ni);
  std::vector<iRXSDispatch2 *> stack;
  AssignArrayStructure(objthis, ni, CopySource(*params[0]), stack);
  return Ok;
}

}  // namespace RXS
