/*
 * Hands scripts random numbers drawn from a Mersenne Twister that each instance owns, shaped into
 * reals or 32-, 63- and 64-bit integers. Construction and `randomize` share one seeding routine,
 * and the drawing methods refuse an instance until it has built a generator. `serialize` puts the
 * state into a Dictionary that the same routine can restore, so the two must agree on member
 * names, digit order and text length.
 */
#include "rxs2/classes/rxs_random_generator.h"

#include <string>

#include "rxs2/classes/rxs_class_clock.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {

constexpr uint32_t kMemberMustExist = 0x400;
// Eight hex digits for each state word; a saved text of another length is refused.
constexpr uint32_t kStateChars = tRXSMersenneTwisterData::kWords * 8;

int32_t RandomClassId() {
  static const int32_t id = RegisterNativeClassName(u"RandomGenerator");
  return id;
}

// Null for a null object, one of another class, or one whose generator is not built yet; callers
// turn all three into NativeClassCrash.
tRXSNI_RandomGenerator *GetNI(iRXSDispatch2 *objthis) {
  if (!objthis) return nullptr;
  iRXSNativeInstance *ni = nullptr;
  if (objthis->NativeInstanceSupport(2, RandomClassId(), &ni) < 0 || !ni) return nullptr;
  auto *r = static_cast<tRXSNI_RandomGenerator *>(ni);
  return r->Generator ? r : nullptr;
}

[[noreturn]] void Unreconstructive() { ThrowError(RXSNotReconstructiveRandomizeData().GetText()); }

// Reads in the object's own context if it has one, else with the object itself as context. A
// failing read is thrown, so the caller gets a value or an exception.
tRXSVariant ReadSaved(iRXSDispatch2 *object, iRXSDispatch2 *context, const char16_t *name) {
  tRXSVariant v;
  int32_t code = object->PropGet(kMemberMustExist, name, nullptr, &v, context ? context : object);
  if (code < 0) ThrowFromErrorCode(code);
  return v;
}

int64_t IntegerOf(const tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kObject || v.Type() == tRXSVariant::kOctet)
    ThrowVariantConvertError(v, tRXSVariant::kInteger);
  return v.AsInteger();
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

#define RXS_RANDOM_THIS                       \
  tRXSNI_RandomGenerator *ni = GetNI(objthis); \
  if (!ni) return NativeClassCrash

int32_t Constructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  iRXSNativeInstance *raw = nullptr;
  // The instance is looked up here and not through GetNI, which would refuse it: the generator is
  // first made by the Randomize call below.
  if (!objthis || objthis->NativeInstanceSupport(2, RandomClassId(), &raw) < 0 || !raw) return NativeClassCrash;
  auto *ni = static_cast<tRXSNI_RandomGenerator *>(raw);
  int32_t code = ni->Construct(numparams, params, objthis);
  if (code < 0) return code;
  ni->Randomize(params, numparams);
  return Ok;
}

int32_t FinalizeMember(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Ok; }

int32_t RandomizeMember(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  ni->Randomize(params, numparams);
  return Ok;
}

int32_t Random(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  // Drawn before `result` is looked at, so a call whose value is dropped still advances the
  // sequence.
  double d = ni->Generator->NextReal();
  if (result) result->SetReal(d);
  return Ok;
}

int32_t Random32(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  uint32_t a = ni->Generator->NextUInt32();
  if (result) result->SetInteger(a);
  return Ok;
}

int32_t Random63(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  uint64_t a = ni->Generator->NextUInt32();
  uint64_t b = ni->Generator->NextUInt32();
  // The first draw is the low half. The top bit of the second is cleared, which keeps the result
  // from being negative: a = 1 and b = 0x80000002 give (2 << 32) | 1 = 8589934593.
  if (result) result->SetInteger(int64_t(((b & 0x7FFFFFFFu) << 32) | a));
  return Ok;
}

int32_t Random64(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  uint64_t a = ni->Generator->NextUInt32();
  uint64_t b = ni->Generator->NextUInt32();
  // All 64 bits are kept, so half of the range is negative: two draws of 0xFFFFFFFF give -1.
  if (result) result->SetInteger(int64_t((b << 32) | a));
  return Ok;
}

int32_t Serialize(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_RANDOM_THIS;
  if (!result) return Ok;
  const tRXSMersenneTwister &g = *ni->Generator;
  std::u16string text;
  text.reserve(kStateChars);
  static const char16_t kHex[] = u"0123456789abcdef";
  // Highest digit first, with leading zeros, as Randomize reads it back: 0x1A2B becomes
  // "00001a2b".
  for (uint64_t word : g.state)
    for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(uint32_t(word) >> shift) & 15];
  iRXSDispatch2 *d = CreateDictionaryObject();
  tRXSVariant dv;
  dv.SetObject(d, d);
  // `dv` keeps the Dictionary alive from here, also if a later step throws, so the creation
  // reference can go while `d` stays in use.
  d->Release();
  tRXSVariant state;
  state.SetString(text.c_str());
  tRXSVariant left = tRXSVariant::FromInteger(g.left), next = tRXSVariant::FromInteger(g.next);
  d->PropSet(MemberFlag::MemberEnsure, u"state", nullptr, &state, d);
  d->PropSet(MemberFlag::MemberEnsure, u"left", nullptr, &left, d);
  d->PropSet(MemberFlag::MemberEnsure, u"next", nullptr, &next, d);
  *result = dv;
  return Ok;
}

}  // namespace

void tRXSNI_RandomGenerator::Randomize(tRXSVariant **params, int32_t numparams) {
  if (numparams < 1) {
    Generator.reset();
    Generator = std::make_unique<tRXSMersenneTwister>(uint32_t(ClassClockSeconds()));
    return;
  }
  const tRXSVariant &v = *params[0];
  int64_t number = 0;
  switch (v.Type()) {
    case tRXSVariant::kObject: {
      if (!v.Object()) ThrowError(RXSNullAccess().GetText());
      // Filled and checked completely before Generator is assigned; a throw on the way only loses
      // this local.
      tRXSMersenneTwisterData data;
      tRXSString text = [&] {
        tRXSVariant s = ReadSaved(v.Object(), v.Context(), u"state");
        if (s.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(s, tRXSVariant::kString);
        return s.AsStringValue();
      }();
      // Must come before the loops, which index the text by fixed positions up to kStateChars - 1.
      if (text.Length() != kStateChars) Unreconstructive();
      const char16_t *t = text.c_str();
      for (int w = 0; w < tRXSMersenneTwisterData::kWords; ++w) {
        uint32_t word = 0;
        for (int c = 0; c < 8; ++c) {
          int digit = HexDigit(t[w * 8 + c]);
          if (digit < 0) Unreconstructive();
          word = word << 4 | uint32_t(digit);
        }
        data.state[w] = word;
      }
      data.left = int32_t(IntegerOf(ReadSaved(v.Object(), v.Context(), u"left")));
      data.next = int32_t(IntegerOf(ReadSaved(v.Object(), v.Context(), u"next")));
      // A saved form past the countdown's invariant would draw outside the state.
      if (!tRXSMersenneTwister::Consistent(data)) Unreconstructive();
      Generator = std::make_unique<tRXSMersenneTwister>(data);
      return;
    }
    case tRXSVariant::kOctet: ThrowVariantConvertError(v, tRXSVariant::kInteger);
    // A void argument seeds with 0, unlike a missing argument, which takes the clock.
    case tRXSVariant::kVoid: number = 0; break;
    default: number = v.AsInteger(); break;
  }
  // Low half first, and both halves are passed even when the high one is zero: 5 gives {5, 0} and
  // -1 gives {0xFFFFFFFF, 0xFFFFFFFF}. Changing this would change the sequence a script gets from
  // a given seed.
  uint64_t keys[2] = {uint64_t(number) & 0xFFFFFFFFu, uint64_t(number) >> 32};
  Generator.reset();
  Generator = std::make_unique<tRXSMersenneTwister>(keys, 2);
}

tRXSNC_RandomGenerator::tRXSNC_RandomGenerator() : tRXSNativeClass(tRXSString(u"RandomGenerator")) {
  // Must be the id that GetNI and Constructor ask for, or no instance would be recognized.
  SetClassId(RandomClassId());
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"RandomGenerator", 1, 0);
  };
  method(u"finalize", FinalizeMember);
  RegisterNCM(u"RandomGenerator", new tRXSNativeClassConstructor(Constructor), u"RandomGenerator", 1, 0);
  method(u"randomize", RandomizeMember);
  method(u"random", Random);
  method(u"random32", Random32);
  method(u"random63", Random63);
  method(u"random64", Random64);
  method(u"serialize", Serialize);
}

}  // namespace RXS
