// The String's member functions, one routine per member-table row (GetLength ... Call), and
// the helpers they share for arguments and results.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"

class BVSInteger;
class BVSString;
class BVSSourceStream;

namespace BVSStringMembers {

using Member = const char *(*)(BVSString *self, BVSContextServices *context, ObjectList &arguments);

// The 42 routines in member-table order.
extern const Member kMembers[42];

// Members of the text as a whole (string_text_members.cpp).
const char *GetLength(BVSString *, BVSContextServices *, ObjectList &);
const char *Char(BVSString *, BVSContextServices *, ObjectList &);
const char *SetChar(BVSString *, BVSContextServices *, ObjectList &);
const char *Left(BVSString *, BVSContextServices *, ObjectList &);
const char *Right(BVSString *, BVSContextServices *, ObjectList &);
const char *Middle(BVSString *, BVSContextServices *, ObjectList &);
// What Left and Middle push for their Integer arguments as they read them (a count of -1:
// Middle without one).
const char *PushLeft(BVSContextServices *context, const BVSString &self, int32_t count);
const char *PushMiddle(BVSContextServices *context, const BVSString &self, int32_t start, int32_t count);
const char *MakeUpper(BVSString *, BVSContextServices *, ObjectList &);
const char *MakeLower(BVSString *, BVSContextServices *, ObjectList &);
const char *TrimLeft(BVSString *, BVSContextServices *, ObjectList &);
const char *TrimRight(BVSString *, BVSContextServices *, ObjectList &);
const char *Compare(BVSString *, BVSContextServices *, ObjectList &);
const char *CompareNoCase(BVSString *, BVSContextServices *, ObjectList &);
const char *CompareLeft(BVSString *, BVSContextServices *, ObjectList &);
const char *CompareLeftNoCase(BVSString *, BVSContextServices *, ObjectList &);
const char *OffsetFilePath(BVSString *, BVSContextServices *, ObjectList &);
const char *ParseFileDrive(BVSString *, BVSContextServices *, ObjectList &);
const char *ParseFileDirectory(BVSString *, BVSContextServices *, ObjectList &);
const char *ParseFileName(BVSString *, BVSContextServices *, ObjectList &);
const char *ParseFileTitle(BVSString *, BVSContextServices *, ObjectList &);
const char *ParseFileExtension(BVSString *, BVSContextServices *, ObjectList &);
const char *GetCEncoded(BVSString *, BVSContextServices *, ObjectList &);
const char *GetCDecoded(BVSString *, BVSContextServices *, ObjectList &);
const char *GetXMLEncoded(BVSString *, BVSContextServices *, ObjectList &);
const char *GetXMLDecoded(BVSString *, BVSContextServices *, ObjectList &);
const char *Find(BVSString *, BVSContextServices *, ObjectList &);
// What Find answers for the `n` units of `needle` looked for from `start` (the Integer
// argument as it reads it): the place, or -1.
int64_t FindAnswer(const BVSString &self, const wchar_t *needle, uint32_t n, int32_t start);
// What the Compares answer for `other` (CompareNoCase: `noCase`; the Left ones: `left`).
int64_t CompareAnswer(const BVSString &self, const BVSString &other, bool noCase, bool left);
const char *Replace(BVSString *, BVSContextServices *, ObjectList &);
const char *Separate(BVSString *, BVSContextServices *, ObjectList &);
const char *Calculate(BVSString *, BVSContextServices *, ObjectList &);
const char *Call(BVSString *, BVSContextServices *, ObjectList &);
// Execute (string_execute.cpp).
const char *Execute(BVSString *, BVSContextServices *, ObjectList &);
// Parsing members (string_parse_members.cpp).
const char *IsMatchUsage(BVSString *, BVSContextServices *, ObjectList &);
const char *GetIndex(BVSString *, BVSContextServices *, ObjectList &);
const char *SeekIndex(BVSString *, BVSContextServices *, ObjectList &);
const char *SeekNext(BVSString *, BVSContextServices *, ObjectList &);
const char *NextChar(BVSString *, BVSContextServices *, ObjectList &);
const char *NextInteger(BVSString *, BVSContextServices *, ObjectList &);
const char *NextRealNumber(BVSString *, BVSContextServices *, ObjectList &);
const char *NextNeedChar(BVSString *, BVSContextServices *, ObjectList &);
const char *NextString(BVSString *, BVSContextServices *, ObjectList &);
const char *NextToken(BVSString *, BVSContextServices *, ObjectList &);
const char *NextEnclosedString(BVSString *, BVSContextServices *, ObjectList &);
const char *NextMatchUsage(BVSString *, BVSContextServices *, ObjectList &);

// Shared helpers.
const char *PushInteger(BVSContextServices *context, int64_t value);
// A String result at read position 0 (pool or new).
const char *PushString(BVSContextServices *context, const wchar_t *text, uint32_t length);
inline const char *PushString(BVSContextServices *context, const EWideString &text) {
  return PushString(context, text.GetText(), text.GetLength());
}
// A text argument as the context's string reader gives it, read where it lies when it is a
// String (up to its first zero character, as a copy of it would end), any other value
// converted into storage of its own. The text stays valid while the argument lives unchanged.
struct TextArgument {
  const wchar_t *text = L"";
  uint32_t length = 0;
  EWideString converted;
  const char *Read(BVSContextServices *context, const ObjectList &arguments, uint32_t i);
};
// Argument i followed through references; null when absent.
BVSObject *Argument(const ObjectList &arguments, uint32_t i);
// An optional Integer output argument; null when absent or not an Integer.
::BVSInteger *OutputInteger(const ObjectList &arguments, uint32_t i);

}  // namespace BVSStringMembers

// Hooks that later subsystems install: the compiler's constant evaluator for Calculate and
// the Calmeth evaluator for Execute. Each pushes its value (or returns a message).
namespace BVSRuntime {
using CalculateHook = const char *(*)(BVSString *self, BVSContextServices *context,
                                       BVSString *errorText);
using ExecuteHook = BVSObject *(*)(BVSString *self, BVSContextServices *context,
                                    BVSString *errorText);
void InstallCalculateHook(CalculateHook hook);
void InstallExecuteHook(ExecuteHook hook);
}  // namespace BVSRuntime
