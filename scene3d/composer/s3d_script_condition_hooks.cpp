/*
 * Holds the installed condition tables, one slot per language plus a shared one, and picks the
 * table for each call. Callers get the router once a language has its own table; it chooses by the
 * language number and marks what it makes, so that later evaluation finds the same slot.
 */
#include "scene3d/composer/s3d_script_condition_hooks.h"

#include <atomic>

namespace MovenaGL {

namespace {

// Bounds the language slots; valid numbers are 0 and 1, matching the Language enumeration.
constexpr int32_t kLanguages = 2;

std::atomic<S3DScriptConditionHooks *> installedConditions{nullptr};
std::atomic<S3DScriptConditionHooks *> languageConditions[kLanguages] = {};

// An empty slot or an out-of-range number, such as -1, falls back to the shared table, which may
// itself be null.
S3DScriptConditionHooks *TableOf(int32_t language) {
  if (language >= 0 && language < kLanguages) {
    if (S3DScriptConditionHooks *own = languageConditions[language].load(std::memory_order_acquire)) return own;
  }
  return installedConditions.load(std::memory_order_acquire);
}

S3DScriptCondition *Marked(S3DScriptCondition *made, int32_t language) {
  if (made != nullptr) made->language = language;
  return made;
}

// Routes by language; what each table made is marked with its language.
class LanguageRouter : public S3DScriptConditionHooks {
 public:
  S3DScriptCondition *Compile(S3DSceneComposer::Composition *composition, int32_t language, const wchar_t *text,
                              SSystem::SParserErrorInterface *tracer) override {
    S3DScriptConditionHooks *table = TableOf(language);
    return table != nullptr ? Marked(table->Compile(composition, language, text, tracer), language) : nullptr;
  }
  // The mark set at compile time selects the table. Code whose language is still -1 goes to the
  // shared one.
  int32_t Evaluate(S3DScriptCondition &code, SSystem::SParserErrorInterface *tracer) override {
    S3DScriptConditionHooks *table = TableOf(code.language);
    return table != nullptr ? table->Evaluate(code, tracer) : truthNone;
  }
  S3DScriptCondition *EvaluateReference(S3DSceneComposer::Composition *composition, int32_t language,
                                        const wchar_t *text, SSystem::SParserErrorInterface *tracer) override {
    S3DScriptConditionHooks *table = TableOf(language);
    return table != nullptr ? Marked(table->EvaluateReference(composition, language, text, tracer), language)
                            : nullptr;
  }
  int32_t ReadTruth(S3DScriptCondition &held) override {
    S3DScriptConditionHooks *table = TableOf(held.language);
    return table != nullptr ? table->ReadTruth(held) : truthNone;
  }
};

LanguageRouter router;

}  // namespace

// The release store pairs with the acquire loads, so a thread that sees the pointer also sees the
// table's earlier set-up. The table is not owned here.
void InstallScriptConditionHooks(S3DScriptConditionHooks *hooks) {
  installedConditions.store(hooks, std::memory_order_release);
}

void InstallScriptConditionHooks(int32_t language, S3DScriptConditionHooks *hooks) {
  if (language >= 0 && language < kLanguages) languageConditions[language].store(hooks, std::memory_order_release);
}

// Looks only at the language's own slot, without the shared fallback that TableOf applies.
S3DScriptConditionHooks *GetScriptConditionHooks(int32_t language) {
  return language >= 0 && language < kLanguages ? languageConditions[language].load(std::memory_order_acquire) : nullptr;
}

// With no language table there is nothing to route, so the shared table is returned directly and
// its results are not marked here.
S3DScriptConditionHooks *GetScriptConditionHooks() {
  for (const auto &table : languageConditions) {
    if (table.load(std::memory_order_acquire) != nullptr) return &router;
  }
  return installedConditions.load(std::memory_order_acquire);
}

}  // namespace MovenaGL
