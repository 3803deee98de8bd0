// How the sprite listeners and timers run a script handler: a fresh context of the listener's
// machine for this one call, the calling sprite as the first argument, the handler looked up
// by name on the listener's class. Whatever the handler throws stays in that context and goes
// with it: an event never ends the frame that dispatched it.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace MovenaGL {
class MGLSprite;
}

namespace Calmeth {

class CMObject;
class CMVirtualMachine;

// The handler's result as a boolean; false when it is missing, matches no prototype, throws
// or gives no value. The extra arguments (one reference each) are consumed.
// answered (optional) is set when the handler returned a value without throwing.
bool CallScriptHandler(CMVirtualMachine *machine, CMObject *listener, const wchar_t *handler,
                       MovenaGL::MGLSprite *sprite, std::initializer_list<CMObject *> extra,
                       bool *answered = nullptr);

}  // namespace Calmeth
