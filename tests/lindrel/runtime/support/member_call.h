// Calling a value's member function by name the way the context does, for the container and
// buffer tests, and reading a value's dump text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class BVSObject;
class ContextDouble;

// Resolves and invokes the member with the arguments (taken over: what the member leaves in
// the list is deleted). The pushed result goes to *result (owned by the caller) when given,
// else it is deleted. Null, or the member's message.
const char *CallMember(BVSObject *self, ContextDouble &context, const wchar_t *name,
                       std::initializer_list<BVSObject *> args, BVSObject **result = nullptr);
// The member's Integer result; -999 when there is none (the failure is reported).
int64_t CallInteger(BVSObject *self, ContextDouble &context, const wchar_t *name,
                    std::initializer_list<BVSObject *> args);
// The object's dump at level 0.
std::string DumpText(BVSObject &object, ContextDouble &context);
