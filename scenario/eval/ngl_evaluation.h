// What the processors' and the kernel's evaluations share: the "this" objects of each
// language, fresh Sorvath evaluators, and the reading of an embedded expression.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/kernel/ngl_kernel.h"

namespace Sorvath {
class LObject;
class LTaskObj;
}  // namespace Sorvath

namespace SellundraGL {

Sorvath::LObject *SorvathSelf(const NGLScriptValue &value, NGLKernel &kernel);
Calmeth::CMObject *CalmethSelf(const NGLScriptValue &value, NGLKernel &kernel);
std::u32string Units32(const SSystem::SString &text);
// The kernel's task, else a new one kept in `made`.
Sorvath::LTaskObj *KernelTask(NGLKernel &kernel, Sorvath::LObjPtr &made);
// From just behind "%(": the expression up to its closing ')' (quotes and brackets stepped
// over whole, leading spaces skipped); `at` is left behind the ')'.
std::wstring ReadEmbeddedExpression(const std::wstring &text, size_t &at);

}  // namespace SellundraGL
