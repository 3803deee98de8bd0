// The one-line text of a script exception as the engine reports it: "Class: message", with
// "file(line): " in front when the thrown place is known.
#pragma once

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LObject;

LString ExceptionReportText(LObject *exception);

}  // namespace Sorvath
