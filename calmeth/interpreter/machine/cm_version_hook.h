// The evaluator of update-package conditions, installable before any game machine exists.
#pragma once

#include <cstdint>

namespace Calmeth {

// Hands the condition evaluator to the update layer (the engine's start-up calls it through
// the binding hooks; the first machine's set-up does as well).
void InstallVersionConditionHooks();

// The most statements one condition may run before it is stopped and counts as unfinished.
constexpr int64_t kConditionStatementBudget = 100000;
// The longest one condition may take on the clock before it is stopped.
constexpr int64_t kConditionTimeLimitMs = 2000;
// What the whole selection may spend, however many conditions the list holds: conditions
// still waiting when either runs out count as not holding.
constexpr int64_t kSelectionStatementBudget = 1000000;
constexpr int64_t kSelectionTimeLimitMs = 2000;

}  // namespace Calmeth
