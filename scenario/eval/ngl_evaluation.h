// What the processors' and the kernel's evaluations share: the "this" objects of each
// language, fresh Sorvath evaluators, and the reading of an embedded expression.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/kernel/ngl_kernel.h"

namespace Calmeth {
class CMScript;
}  // namespace Calmeth

namespace Sorvath {
class LObject;
class LTaskObj;
}  // namespace Sorvath

namespace SellundraGL {

Sorvath::LObject *SorvathSelf(const NGLScriptValue &value, NGLKernel &kernel);
Calmeth::CMObject *CalmethSelf(const NGLScriptValue &value, NGLKernel &kernel);
std::u32string Units32(const SSystem::SString &text);
// The kernel's task, held in `made` for the call, else a new one kept there.
Sorvath::LTaskObj *KernelTask(NGLKernel &kernel, Sorvath::LObjPtr &made);
// The Calmeth form kept on the command element: parsed from the text on first use (under the
// machine's compile lock, only with a Calmeth context), and kept empty when it did not parse,
// so it is never parsed again.
Calmeth::CMScript *KeptCalmethScript(NGLKernel &kernel, NGLCode *command, const wchar_t *text);
// From just behind "%(": the expression up to its closing ')' (quotes and brackets stepped
// over whole, leading spaces skipped); `at` is left behind the ')'.
std::wstring ReadEmbeddedExpression(const std::wstring &text, size_t &at);

}  // namespace SellundraGL
