// The compiler's error and warning operations, for the readers below it (the type reader
// reports through them). Installed by the compiler when it starts; without them nothing is
// reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Sorvath {

using ReportErrorFn = void (*)(int code, const char32_t *text0, const char32_t *text1);
using ReportWarningFn = void (*)(int level, int code, const char32_t *text0, const char32_t *text1);
extern std::atomic<ReportErrorFn> g_pfnReportError;
extern std::atomic<ReportWarningFn> g_pfnReportWarning;
class LStringParser;
class LVirtualMachine;
// The compiler's value of a constant integer expression up to a terminator (data-array lengths).
using EvaluateIntegerFn = int64_t (*)(LStringParser &source, LVirtualMachine *vm, const char32_t *terminators);
extern std::atomic<EvaluateIntegerFn> g_pfnEvaluateInteger;

class LObject;
class LType;
struct LGenericTypeDef;
// The compiler's instance of a generic type for type arguments (a counted reference, null when
// none was made); without a current compiler no instance is made.
using InstantiateGenericFn = LObject *(*)(const LGenericTypeDef &def, const std::vector<LType> &args);
extern std::atomic<InstantiateGenericFn> g_pfnInstantiateGeneric;

void ReportCompileError(int code, const char32_t *text0 = nullptr, const char32_t *text1 = nullptr);
void ReportCompileWarning(int level, int code, const char32_t *text0 = nullptr, const char32_t *text1 = nullptr);

}  // namespace Sorvath
