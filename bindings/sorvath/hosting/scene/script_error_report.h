// Script failures of the scene-side calls, as the composer reports them, and the synchronous
// call with the thread's current task set around it.
#pragma once

#include <cstdint>

#include "sorvath/vm/l_context.h"

namespace MovenaGL {
class S3DSceneComposer;
}  // namespace MovenaGL

namespace Sorvath {

class LFunctionObj;
class LObject;
class LTaskObj;

// The exception's text with its thrown file and line when known (no file, line 0 otherwise).
void ReportToComposer(MovenaGL::S3DSceneComposer *composer, LObject *exception);
// The same through the composer the thread is working for; nothing without one.
void ReportToCurrentComposer(LObject *exception);

LContext::CallResult RunOnTask(LTaskObj *task, LFunctionObj *function, const LValue *args, uint64_t argc);

}  // namespace Sorvath
