/*
 * Compiles script patterns with Oniguruma and runs them over UTF-16 text to test, match, replace
 * and split. The library counts in bytes and scripts in code units, so offsets are halved on the
 * way out. `test` and `exec` record the match on the object and publish that object as the
 * process-wide `last` under a mutex; `match`, `replace` and `split` work from a local region and
 * leave the record alone. The stored search start applies to `test`, `exec` and `match`, while
 * `replace` and `split` begin at the first unit.
 */
#include "rxs2/classes/rxs_regexp.h"

#include <oniguruma.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_oniguruma.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

std::atomic<int32_t> RegExpClassID{-1};

namespace {

// Part of every compile: empty matches are passed over, and plain groups capture even when the
// pattern also has named ones.
constexpr uint32_t kFixedOptions = ONIG_OPTION_FIND_NOT_EMPTY | ONIG_OPTION_CAPTURE_GROUP;

std::mutex g_lastMutex;
// Null until the first `test` or `exec`, and again after EndRegExp; touched only under
// g_lastMutex.
tRXSVariant *g_last = nullptr;

void SetLast(iRXSDispatch2 *object) {
  // Declared outside the locked block so that the former object is let go after the mutex is free.
  // Its release may run teardown code, which would deadlock if it came back for the lock.
  tRXSVariant previous;
  {
    std::lock_guard<std::mutex> lock(g_lastMutex);
    if (!g_last) g_last = new tRXSVariant;
    previous = *g_last;
    g_last->SetObject(object, object);
  }
}

int32_t RegExpClassId() {
  static const int32_t id = RegisterNativeClassName(u"RegExp");
  return id;
}

// An object that has compiled nothing still passes; its Expression is null and Search then reports
// no match.
tRXSNI_RegExp *GetNI(iRXSDispatch2 *objthis) {
  if (!objthis) return nullptr;
  iRXSNativeInstance *ni = nullptr;
  if (objthis->NativeInstanceSupport(2, RegExpClassId(), &ni) < 0 || !ni) return nullptr;
  return static_cast<tRXSNI_RegExp *>(ni);
}

tRXSString TextOf(const tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(v, tRXSVariant::kString);
  return v.AsStringValue();
}

// The signed count lets callers pass a plain difference: zero or less, as when nothing lies right
// of a match, gives an empty string.
tRXSString Slice(const char16_t *from, int64_t count) {
  if (count <= 0) return tRXSString();
  return tRXSString::Adopt(AllocVariantStringCount(from, size_t(count)));
}

// Owns one Oniguruma region for the length of a scope. `onig` must stay declared before `r`, whose
// initializer uses it. Without the library `r` is null, which Search turns into no match.
struct tRegion {
  const tOnigurumaLibrary *onig = Oniguruma();
  OnigRegion *r = onig != nullptr ? onig->regionNew() : nullptr;
  ~tRegion() {
    if (r != nullptr) onig->regionFree(r, 1);
  }
};

// Searches text[0, length) from `from`; offsets in the region are bytes from `text`.
bool Search(re_pattern_buffer *re, const char16_t *text, uint32_t length, OnigRegion *region) {
  if (!re) return false;
  auto *start = reinterpret_cast<const OnigUChar *>(text);
  // Oniguruma takes byte bounds, so 5 units end 10 bytes after the start. Callers that skip part
  // of a text pass an advanced pointer, and anchors and look-behind then see that place as the
  // beginning of the text.
  auto *end = start + size_t(length) * 2;
  const tOnigurumaLibrary *onig = Oniguruma();
  if (re == nullptr || region == nullptr || onig == nullptr) return false;
  // A negative result is a mismatch or a library error; both count as not found.
  return onig->search(re, start, end, start, end, region, ONIG_OPTION_NONE) >= 0;
}

// Returns a new array whose reference the caller must release: element 0 is the whole match and
// the groups follow. The region is not read when `matched` is false, so it may be null then.
iRXSDispatch2 *GroupArray(bool matched, const char16_t *text, OnigRegion *region) {
  iRXSDispatch2 *array = CreateArrayObject();
  if (!matched) return array;
  for (int j = 0; j < region->num_regs; ++j) {
    tRXSVariant v;
    int b = region->beg[j], e = region->end[j];
    // A group that took no part has a negative offset and yields an empty string, so later groups
    // keep their numbers. Bytes 4 to 10 give three units from text + 2.
    tRXSString s = b >= 0 && e - b >= 2 ? Slice(text + b / 2, (e - b) / 2) : tRXSString();
    v.SetString(s.c_str());
    array->PropSetByNum(MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty, j, &v, array);
  }
  return array;
}

#define RXS_REGEXP_THIS                 \
  tRXSNI_RegExp *ni = GetNI(objthis); \
  if (!ni) return NativeClassCrash

int32_t Nothing(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Ok; }

int32_t Constructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  // Without arguments the object is left with no expression until `compile` is called.
  if (numparams >= 1) ni->CompilePattern(numparams, params);
  return Ok;
}

int32_t CompileMember(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (numparams < 1) return BadParamCount;
  ni->CompilePattern(numparams, params);
  return Ok;
}

int32_t LiteralCompile(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (numparams != 1) return BadParamCount;
  tRXSString text = TextOf(*params[0]);
  const char16_t *t = text.c_str();
  // The expected form is two slashes, flags, a slash and the pattern: "//gi/a+" gives flags "gi"
  // and pattern "a+". Only the first slash after the flags divides, so the pattern may hold
  // slashes itself.
  if (text.Length() < 2 || t[0] != u'/' || t[1] != u'/') return Fail;
  const char16_t *flags = t + 2;
  const char16_t *slash = flags;
  while (*slash && *slash != u'/') ++slash;
  if (!*slash) return Fail;
  // `flags` still runs on into the pattern here; Compile stops reading it at the slash.
  ni->Compile(tRXSString(slash + 1), flags);
  return Ok;
}

int32_t Exec(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis, bool test) {
  RXS_REGEXP_THIS;
  if (numparams < 1) return BadParamCount;
  bool found = ni->SearchAndRecord(TextOf(*params[0]));
  // Set after a failed search too, so `last` is the object most recently tried, not the one that
  // last matched.
  SetLast(objthis);
  if (result) {
    if (test)
      result->SetInteger(found ? 1 : 0);
    else
      *result = ni->Array;
  }
  return Ok;
}

int32_t TestMember(tRXSVariant *r, int32_t n, tRXSVariant **p, iRXSDispatch2 *o) { return Exec(r, n, p, o, true); }
int32_t ExecMember(tRXSVariant *r, int32_t n, tRXSVariant **p, iRXSDispatch2 *o) { return Exec(r, n, p, o, false); }

int32_t MatchMember(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (numparams < 1) return BadParamCount;
  // The search leaves nothing on the object, so with no result wanted it can be skipped.
  if (!result) return Ok;
  tRXSString target = TextOf(*params[0]);
  tRegion region;
  // The start is compared first because the lengths are unsigned: a start past the end would make
  // the difference wrap to a huge length.
  bool found = target.Length() && ni->Start < target.Length() &&
               Search(ni->Expression, target.c_str() + ni->Start, target.Length() - ni->Start, region.r);
  iRXSDispatch2 *array = GroupArray(found, target.c_str() + ni->Start, region.r);
  result->SetObject(array, array);
  array->Release();
  return Ok;
}

int32_t ReplaceMember(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (numparams < 2) return BadParamCount;
  tRXSString target = TextOf(*params[0]);
  bool function = params[1]->Type() == tRXSVariant::kObject;
  // A copy held for the whole loop, since the callback runs script code between searches.
  tRXSVariant replacer(*params[1]);
  tRXSString replacement = function ? tRXSString() : TextOf(*params[1]);
  const char16_t *t = target.c_str();
  uint32_t length = target.Length(), p = 0;
  std::u16string out;
  while (p < length) {
    tRegion region;
    if (!Search(ni->Expression, t + p, length - p, region.r)) break;
    // Offsets are relative to t + p, so p is added back: with p = 3, bytes 4 to 8 become units 5
    // to 7.
    uint32_t begin = p + uint32_t(region.r->beg[0]) / 2, end = p + uint32_t(region.r->end[0]) / 2;
    out.append(t + p, begin - p);
    if (function) {
      if (!replacer.Object()) ThrowError(RXSNullAccess().GetText());
      iRXSDispatch2 *groups = GroupArray(true, t + p, region.r);
      tRXSVariant arg;
      arg.SetObject(groups, groups);
      groups->Release();
      tRXSVariant *args[] = {&arg};
      tRXSVariant answer;
      int32_t code = replacer.Object()->FuncCall(0, nullptr, nullptr, &answer, 1, args,
                                                 replacer.Context() ? replacer.Context() : objthis);
      // A failing call is raised, not taken for a finished replacement.
      if (code < 0) ThrowFromErrorCode(code);
      if (answer.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(answer, tRXSVariant::kString);
      tRXSString s = answer.AsStringValue();
      out.append(s.c_str(), s.Length());
    } else {
      // Inserted as it stands; group references in the replacement text are not expanded.
      out.append(replacement.c_str(), replacement.Length());
    }
    // Moves on by at least one unit each time, which guarantees that the loop ends.
    p = end > p ? end : p + 1;
    if (!(ni->Flags & tRXSNI_RegExp::kGlobal)) break;
  }
  if (p < length) out.append(t + p, length - p);
  if (result) {
    if (out.empty())
      result->SetStringRecord(nullptr);
    else
      result->SetString(out.c_str());
  }
  return Ok;
}

int32_t SplitMember(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (numparams < 1) return BadParamCount;
  // The second argument is not read; purging is asked for by the third.
  bool purge = numparams >= 3 && params[2]->AsBoolean();
  iRXSDispatch2 *array = CreateArrayObject();
  // Owns the array while it is filled, so an exception from the conversion or the split still
  // releases it.
  tRXSVariant held;
  held.SetObject(array, array);
  array->Release();
  ni->SplitIntoArray(TextOf(*params[0]), array, purge);
  if (result) *result = held;
  return Ok;
}

template <typename Get>
int32_t Getter(tRXSVariant *result, iRXSDispatch2 *objthis, Get get) {
  RXS_REGEXP_THIS;
  if (result) get(*ni, *result);
  return Ok;
}

// The object is checked first, so a wrong `this` reports NativeClassCrash and a RegExp reports
// AccessDenied.
int32_t ReadOnly(const tRXSVariant *, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  return AccessDenied;
}

#define RXS_REGEXP_GETTER(name, body) \
  int32_t name(tRXSVariant *result, iRXSDispatch2 *objthis) { \
    return Getter(result, objthis, [](tRXSNI_RegExp &ni, tRXSVariant &r) { body; }); \
  }

RXS_REGEXP_GETTER(GetMatches, r = ni.Array)
RXS_REGEXP_GETTER(GetStart, r.SetInteger(ni.Start))
RXS_REGEXP_GETTER(GetIndex, r.SetInteger(ni.Index))
RXS_REGEXP_GETTER(GetLastIndex, r.SetInteger(ni.LastIndex))
RXS_REGEXP_GETTER(GetInput, r.SetString(ni.Input.c_str()))
RXS_REGEXP_GETTER(GetLastMatch, r.SetString(ni.LastMatch.c_str()))
RXS_REGEXP_GETTER(GetLastParen, r.SetString(ni.LastParen.c_str()))
RXS_REGEXP_GETTER(GetLeftContext, r.SetString(ni.LeftContext.c_str()))
RXS_REGEXP_GETTER(GetRightContext, r.SetString(ni.RightContext.c_str()))

int32_t SetStart(const tRXSVariant *param, iRXSDispatch2 *objthis) {
  RXS_REGEXP_THIS;
  if (!param) return InvalidParam;
  if (param->Type() == tRXSVariant::kObject || param->Type() == tRXSVariant::kOctet)
    ThrowVariantConvertError(*param, tRXSVariant::kInteger);
  ni->Start = uint32_t(param->AsInteger());
  return Ok;
}

int32_t GetLast(tRXSVariant *result, iRXSDispatch2 *) {
  // The copy is made under the lock because another engine's thread may replace the object at the
  // same moment.
  std::lock_guard<std::mutex> lock(g_lastMutex);
  if (result) {
    if (g_last)
      *result = *g_last;
    else
      result->Clear();
  }
  return Ok;
}

int32_t DenyLast(const tRXSVariant *, iRXSDispatch2 *) { return AccessDenied; }

}  // namespace

tRXSNI_RegExp::tRXSNI_RegExp() : Flags(kFixedOptions) {}

tRXSNI_RegExp::~tRXSNI_RegExp() {
  if (Expression) OnigurumaIfOpened()->free(Expression);
}

void tRXSNI_RegExp::CompilePattern(int32_t numparams, tRXSVariant **params) {
  tRXSString pattern = TextOf(*params[0]);
  tRXSString flags = numparams >= 2 ? TextOf(*params[1]) : tRXSString();
  Compile(pattern, flags.c_str());
}

void tRXSNI_RegExp::Compile(const tRXSString &patternText, const char16_t *flagsText) {
  uint32_t flags = kFixedOptions;
  // Stops at a slash as well as at the end, which LiteralCompile relies on. Letters other than i
  // and g are ignored.
  for (const char16_t *f = flagsText; f && *f && *f != u'/'; ++f) {
    if (*f == u'i') flags |= ONIG_OPTION_IGNORECASE;
    if (*f == u'g') flags |= kGlobal;
  }
  tRXSString pattern = patternText.Length() ? patternText : tRXSString(u"(?:)");
  const tOnigurumaLibrary *onig = Oniguruma();
  if (onig == nullptr) ThrowErrorString(tRXSString(std::string(OnigurumaError())));
  if (Expression) {
    onig->free(Expression);
    // Cleared at once because the compile below may throw; the destructor would otherwise free the
    // old expression a second time. After such a failure the object matches nothing.
    Expression = nullptr;
  }
  OnigEncoding encodings[] = {onig->utf16le};
  // Repeated on each compile, since EndRegExp may have ended the library in between.
  onig->initialize(encodings, 1);
  OnigErrorInfo info;
  auto *start = reinterpret_cast<const OnigUChar *>(pattern.c_str());
  regex_t *re = nullptr;
  // The mask takes off kGlobal, the top bit, which is this class's own flag and not an Oniguruma
  // option; Flags keeps it for the search methods.
  int code = onig->compile(&re, start, start + size_t(pattern.Length()) * 2, flags & 0x07FFFFFFu, onig->utf16le,
                           onig->perl, &info);
  if (code != ONIG_NORMAL) {
    OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig->errorText(message, code, &info);
    ThrowErrorString(tRXSString(std::string(reinterpret_cast<char *>(message))));
  }
  Expression = re;
  Flags = flags;
}

bool tRXSNI_RegExp::SearchAndRecord(const tRXSString &target) {
  const char16_t *t = target.c_str();
  uint32_t length = target.Length(), s = Start;
  tRegion region;
  bool found = length && s < length && Search(Expression, t + s, length - s, region.r);
  // A start beyond the text is held at its end, so the pointer stays inside the string.
  const char16_t *base = s < length ? t + s : t + length;
  iRXSDispatch2 *array = GroupArray(found, base, region.r);
  // Replaced on failure too, by an empty array.
  Array.SetObject(array, array);
  array->Release();
  Input = target;
  if (found) {
    int maxEnd = 0;
    // The furthest end of all groups, which can lie past the match itself. For a(?=(b)) on "ab"
    // the match ends at byte 2 but the group at byte 4, so LastIndex becomes 2, not 1.
    for (int j = 0; j < region.r->num_regs; ++j) maxEnd = std::max(maxEnd, region.r->end[j]);
    uint32_t begin = uint32_t(region.r->beg[0]) / 2, end = uint32_t(region.r->end[0]) / 2;
    Index = int32_t(s + begin);
    LastIndex = s + uint32_t(maxEnd) / 2;
    LastMatch = Slice(base + begin, end - begin);
    // Without groups this is entry 0, so LastParen equals LastMatch.
    int last = region.r->num_regs - 1;
    int b = region.r->beg[last], e = region.r->end[last];
    LastParen = b >= 0 ? Slice(base + b / 2, (e - b) / 2) : tRXSString();
    LeftContext = Slice(t, Index);
    RightContext = Slice(t + LastIndex, int64_t(length) - LastIndex);
    // Makes repeated `test` or `exec` calls with the g flag walk through the text; without it each
    // call starts at the same place.
    if (Flags & kGlobal) Start = LastIndex;
  } else {
    Index = int32_t(s);
    LastIndex = s;
    LastMatch = tRXSString();
    LastParen = tRXSString();
    LeftContext = Slice(t, std::min<uint32_t>(s, length));
  }
  return found;
}

void tRXSNI_RegExp::SplitIntoArray(const tRXSString &target, iRXSDispatch2 *array, bool purge) {
  const char16_t *t = target.c_str();
  uint32_t length = target.Length(), p = 0;
  int32_t n = 0;
  auto put = [&](const tRXSString &s) {
    tRXSVariant v;
    v.SetString(s.c_str());
    array->PropSetByNum(MemberFlag::MemberEnsure, n++, &v, array);
  };
  bool any = false;
  while (p < length) {
    tRegion region;
    if (!Search(Expression, t + p, length - p, region.r)) break;
    any = true;
    uint32_t begin = p + uint32_t(region.r->beg[0]) / 2, end = p + uint32_t(region.r->end[0]) / 2;
    // Purging leaves out empty pieces, such as the one between two adjacent separators.
    if (!purge || begin > p) put(Slice(t + p, begin - p));
    p = end > p ? end : p + 1;
  }
  if (!any) {
    // With no separator found the whole text is the single element, even if it is empty and
    // purging is on.
    put(target);
    return;
  }
  // The rest after the last separator: "a,b," split at commas ends with an empty third piece,
  // which purging drops.
  if (!purge || p < length) put(Slice(t + p, int64_t(length) - p));
}

tRXSNC_RegExp::tRXSNC_RegExp() : tRXSNativeClass(tRXSString(u"RegExp")) {
  SetClassId(RegExpClassId());
  // Relaxed order is enough: each store writes the same id and no other data is published with it.
  RegExpClassID.store(ClassId(), std::memory_order_relaxed);
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"RegExp", 1, 0);
  };
  auto property = [this](const char16_t *name, NativeGetterFunction get, NativeSetterFunction set) {
    RegisterNCM(name, new tRXSNativeClassProperty(get, set), u"RegExp", 2, 0);
  };
  method(u"finalize", Nothing);
  RegisterNCM(u"RegExp", new tRXSNativeClassConstructor(Constructor), u"RegExp", 1, 0);
  method(u"compile", CompileMember);
  method(u"_compile", LiteralCompile);
  method(u"test", TestMember);
  method(u"exec", ExecMember);
  method(u"match", MatchMember);
  method(u"replace", ReplaceMember);
  method(u"split", SplitMember);
  property(u"matches", GetMatches, ReadOnly);
  property(u"start", GetStart, SetStart);
  property(u"index", GetIndex, ReadOnly);
  property(u"lastIndex", GetLastIndex, ReadOnly);
  property(u"input", GetInput, ReadOnly);
  property(u"lastMatch", GetLastMatch, ReadOnly);
  property(u"lastParen", GetLastParen, ReadOnly);
  property(u"leftContext", GetLeftContext, ReadOnly);
  property(u"rightContext", GetRightContext, ReadOnly);
  RegisterNCM(u"last", new tRXSNativeClassProperty(GetLast, DenyLast), u"RegExp", 2, MemberFlag::StaticMember);
}

void EndRegExp() {
  tRXSVariant *last;
  {
    std::lock_guard<std::mutex> lock(g_lastMutex);
    last = g_last;
    g_last = nullptr;
  }
  // Deleted outside the lock, as in SetLast, and before the library ends, because letting go of
  // the last RegExp may free its expression through the library.
  delete last;
  if (const tOnigurumaLibrary *onig = OnigurumaIfOpened()) onig->end();
}

}  // namespace RXS
