/*
 * Holds the hook pointers and forwards compile errors and warnings through them. Each report loads
 * its pointer once, so the null test and the call use the same function even if another thread
 * changes the hook between them.
 */
#include "sorvath/text/compile_report_hooks.h"

namespace Sorvath {

std::atomic<ReportErrorFn> g_pfnReportError{nullptr};
std::atomic<ReportWarningFn> g_pfnReportWarning{nullptr};
std::atomic<EvaluateIntegerFn> g_pfnEvaluateInteger{nullptr};
std::atomic<InstantiateGenericFn> g_pfnInstantiateGeneric{nullptr};

void ReportCompileError(int code, const char32_t *text0, const char32_t *text1) {
  ReportErrorFn report = g_pfnReportError.load(std::memory_order_acquire);
  if (report != nullptr) report(code, text0, text1);
}

void ReportCompileWarning(int level, int code, const char32_t *text0, const char32_t *text1) {
  ReportWarningFn report = g_pfnReportWarning.load(std::memory_order_acquire);
  if (report != nullptr) report(level, code, text0, text1);
}

}  // namespace Sorvath
