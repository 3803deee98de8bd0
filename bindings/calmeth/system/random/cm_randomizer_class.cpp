/*
 * Binds the script class Randomizer to CMRondomizer. DeclareMembers sets a template object and
 * registers the callbacks; a callback finds its generator through RandomizerThis, reads the number
 * it may take and hands the work on. Null is the result both of a method that returns nothing and
 * of a call on a wrong object, where an exception is raised as well.
 */
#include "bindings/calmeth/system/random/cm_randomizer_class.h"

#include "bindings/calmeth/system/random/cm_randomizer.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRandomizerClass, "Calmeth::CMRandomizerClass", CMClass)

namespace {

CMRondomizer *RandomizerThis(CMContext *ctx, CMObject *self) {
  auto *randomizer = self != nullptr ? BSLCast<CMRondomizer>(self) : nullptr;
  if (randomizer == nullptr) RaiseOnce(ctx, L"this が Randomizer ではありません");
  return randomizer;
}

// Serves the seed as well as the integer ranges. An absent argument counts as 0, which as a range
// gives the whole state; negative numbers wrap, so -1 becomes 4294967295.
uint32_t Range(CMObject **arguments, uint32_t count) {
  return static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Seeds again although the C++ constructor has done so already, so the sequence starts from the
  // time of the script's construction.
  if (CMRondomizer *randomizer = RandomizerThis(ctx, self)) randomizer->SeedFromClock();
  return nullptr;
}

CMObject *InitSeed(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (CMRondomizer *randomizer = RandomizerThis(ctx, self)) randomizer->Seed(Range(arguments, count));
  return nullptr;
}

CMObject *Randomize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMRondomizer *randomizer = RandomizerThis(ctx, self);
  // The draw is unsigned when it is widened for NewInteger, so a whole state above 2147483647
  // stays positive.
  return randomizer != nullptr ? ctx->NewInteger(randomizer->Randomize(Range(arguments, count)), 7) : nullptr;
}

CMObject *QuickInt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMRondomizer *randomizer = RandomizerThis(ctx, self);
  return randomizer != nullptr ? ctx->NewInteger(randomizer->QuickInt(Range(arguments, count)), 7) : nullptr;
}

CMObject *QuickFloat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMRondomizer *randomizer = RandomizerThis(ctx, self);
  if (randomizer == nullptr) return nullptr;
  return ctx->NewNumber(randomizer->QuickFloat(CMNativeArguments(arguments, count).GetNumber(0, 0.0)));
}

}  // namespace

void CMRandomizerClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMRondomizer(this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Construct);
  declare.Method(L"initSeed", nullptr, L"int seed", &InitSeed);
  declare.Method(L"randomize", L"int", L"int nRange", &Randomize);
  declare.Method(L"quickInt", L"int", L"int nRange", &QuickInt);
  declare.Method(L"quickFloat", L"float", L"float nRange", &QuickFloat);
}

}  // namespace Calmeth
