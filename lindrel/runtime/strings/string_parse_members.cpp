// String members that read the text as a token stream from the read position.
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSStringMembers {

namespace {

// Output arguments are optional, so callers hand over OutputInteger's result untested and a null
// is passed over here.
void Store(BVSInteger *out, int64_t value) {
  if (out != nullptr) out->SetValue(value);
}

// Moves the read position past characters with code 32 or lower, which includes tabs, line ends
// and zero characters. True means the end was reached and nothing is left to read; callers must
// test this before touching the character at the position.
bool PassBlanks(BVSSourceStream &s) {
  while (s.GetPosition() < s.GetLength() &&
         static_cast<int32_t>(s.GetText()[s.GetPosition()]) <= 32) {
    s.SetPosition(s.GetPosition() + 1);
  }
  return s.GetPosition() >= s.GetLength();
}

// The position is left on the blank that ends the run, not after it: "  ab cd" read from 0 gives
// "ab" and position 4, and the next call passes that blank and gives "cd".
const char *RunOfNonBlanks(BVSString *self, BVSContextServices *context) {
  BVSSourceStream &s = self->Stream();
  if (PassBlanks(s)) return PushString(context, L"", 0);
  const uint32_t start = s.GetPosition();
  uint32_t end = start;
  while (end < s.GetLength() && static_cast<int32_t>(s.GetText()[end]) > 32) ++end;
  s.SetPosition(end);
  return PushString(context, s.GetText() + start, end - start);
}

const char *ReadNumber(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                       bool real) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  BVSInteger *flag = OutputInteger(arguments, 1);
  BVSSourceStream &s = self->Stream();
  const int radix = s.GetNumberRadix();
  // A negative radix means no number starts here. The flag then gets -1 and the result is 0, so a
  // script needs the flag to tell this from a number that is really 0.
  if (radix < 0) {
    Store(flag, -1);
    if (real) {
      context->PushObject(BVSReal::Create(context, 0.0));
      return nullptr;
    }
    return PushInteger(context, 0);
  }
  Store(flag, 0);
  if (real) {
    context->PushObject(BVSReal::Create(context, s.ReadRealNumber(radix)));
    return nullptr;
  }
  // The stream's integer reader, as every String-to-Integer reading: 32 bits, sign-extended.
  return PushInteger(context, s.ReadInteger(radix));
}

const char *MatchUsage(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                       bool moves) {
  // Argument 1 is the template and 2 the optional Array for the matched parameters. Only the form
  // that does not move takes a further Integer for the end position, since NextMatchUsage leaves
  // it in the String itself.
  if (arguments.count < 2 || arguments.count > (moves ? 3u : 4u)) return BVSMessage::kArgumentCount;
  EWideString templText;
  if (const char *m = context->GetStringArgument(templText, arguments, 1, nullptr)) return m;
  BVSSourceStream templ(templText.GetText());
  EString error;
  EObjArray<EWideString> parameters;
  const char *message = nullptr;
  if (moves) {
    message = self->Stream().MatchUsageText(&templ, &error, &parameters);
  } else {
    // IsMatchUsage matches on a copy of the stream, so the String's own read position stays put.
    // The position reached is stored only after a match.
    BVSSourceStream copy(self->Stream());
    message = copy.MatchUsageText(&templ, &error, &parameters);
    if (message == nullptr) Store(OutputInteger(arguments, 3), copy.GetPosition());
  }
  BVSArray *array = AsScriptNative<BVSArray>(Argument(arguments, 2), L"Array");
  // The Array is emptied and refilled only after a match; when the text does not match, it keeps
  // its former elements.
  if (message == nullptr && array != nullptr) {
    array->DeleteElements();
    for (uint32_t i = 0; i < parameters.GetLength(); ++i) {
      const EWideString *value = parameters.GetAt(i);
      auto *piece = new BVSString(value != nullptr ? value->GetText() : L"");
      // An element that could not be added has no owner, so it is deleted here.
      if (array->Elements().Add(piece) < 0) delete piece;
    }
  }
  // The message is the matcher's whole text (a compile error's description included), kept in
  // UTF-8 like every runtime message.
  EWideString text;
  if (message != nullptr) BVSContextText::AppendUtf8(text, message);
  // A failed match is not a failed call: the script receives the message as a String, and an empty
  // String means that the text matched.
  context->PushObject(new BVSString(text.GetText()));
  return nullptr;
}

}  // namespace

const char *IsMatchUsage(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return MatchUsage(self, context, arguments, false);
}
const char *NextMatchUsage(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return MatchUsage(self, context, arguments, true);
}

const char *GetIndex(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->Stream().GetPosition());
}

// Answers the position really taken, which may differ from the one asked for.
const char *SeekIndex(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  int32_t position = 0;
  if (const char *m = ReadIntegerArgument(Argument(arguments, 1), &position)) return m;
  const uint32_t length = self->GetLength();
  // Compared as unsigned, a negative position counts as beyond the end. With length 5, a request
  // for 3 gives 3, while 9 and -1 both give 5.
  const uint32_t at = static_cast<uint32_t>(position) < length ? static_cast<uint32_t>(position) : length;
  self->Stream().SetPosition(at);
  return PushInteger(context, at);
}

const char *SeekNext(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  // The answer is a state, not a place: -1 when only blanks were left, 0 when the position now
  // stands on a character.
  return PushInteger(context, PassBlanks(self->Stream()) ? -1 : 0);
}

const char *NextChar(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  BVSSourceStream &s = self->Stream();
  // At the end the answer is an empty String and the position does not move. Blanks are not
  // skipped, so they are returned like other characters.
  if (s.GetPosition() >= s.GetLength()) return PushString(context, L"", 0);
  const uint32_t at = s.GetPosition();
  s.SetPosition(at + 1);
  return PushString(context, s.GetText() + at, 1);
}

const char *NextInteger(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return ReadNumber(self, context, arguments, false);
}
const char *NextRealNumber(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return ReadNumber(self, context, arguments, true);
}

// Takes the next non-blank character only if it is in the wanted set; otherwise the position stays
// on it, so another set can be tried. With "  +5", the set "+-" gives "+" and position 3, while
// "*" gives an empty String and position 2.
const char *NextNeedChar(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString wanted;
  if (Argument(arguments, 1) != nullptr) {
    if (const char *m = context->GetStringArgument(wanted, arguments, 1, nullptr)) return m;
  }
  BVSSourceStream &s = self->Stream();
  // Blanks are passed whatever the wanted set holds, an empty one included.
  if (PassBlanks(s) || wanted.IsEmpty()) return PushString(context, L"", 0);
  const wchar_t c = s.GetText()[s.GetPosition()];
  for (uint32_t i = 0; i < wanted.GetLength(); ++i) {
    if (wanted.GetText()[i] == c) {
      s.SetPosition(s.GetPosition() + 1);
      return PushString(context, &c, 1);
    }
  }
  return PushString(context, L"", 0);
}

const char *NextString(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return RunOfNonBlanks(self, context);
}

const char *NextToken(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  BVSInteger *kind = OutputInteger(arguments, 1);
  BVSSourceStream &s = self->Stream();
  // The kind -1 marks the end of the text; otherwise the kind is the class that PassToken reports.
  if (PassBlanks(s)) {
    Store(kind, -1);
    return PushString(context, L"", 0);
  }
  const uint32_t start = s.GetPosition();
  int cls = 0;
  s.PassToken(&cls);
  // The end is limited to the text's length, so that the piece copied below never reaches past the
  // text.
  const uint32_t end = s.GetPosition() < s.GetLength() ? s.GetPosition() : s.GetLength();
  Store(kind, cls);
  return PushString(context, s.GetText() + start, end - start);
}

const char *NextEnclosedString(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString terminator;
  if (const char *m = context->GetStringArgument(terminator, arguments, 1, nullptr)) return m;
  // An empty terminator turns the call into NextString, which skips leading blanks. With a
  // terminator, leading blanks belong to the result.
  if (terminator.IsEmpty()) return RunOfNonBlanks(self, context);
  BVSSourceStream &s = self->Stream();
  // Only the first character of the terminator counts; the rest of the argument is ignored.
  const wchar_t t = terminator.GetText()[0];
  const uint32_t start = s.GetPosition() < s.GetLength() ? s.GetPosition() : s.GetLength();
  s.SkipToCharacter(t, 0);
  const uint32_t stop = s.GetPosition() < s.GetLength() ? s.GetPosition() : s.GetLength();
  // The terminator is consumed but left out of the result: "ab,cd" with "," gives "ab" and
  // position 3. The character is tested again because the skip may also have ended at the end of
  // the text.
  if (stop < s.GetLength() && s.GetText()[stop] == t) s.SetPosition(stop + 1);
  return PushString(context, s.GetText() + start, stop - start);
}

}  // namespace BVSStringMembers
