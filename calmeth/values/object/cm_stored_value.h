// What a collection or a member keeps of a number or a Boolean stored into it.
#pragma once

namespace Calmeth {

class CMContext;
class CMObject;

// A number or a Boolean is a mutable object that its variable assigns in place, so a slot
// that took it as it is would follow the variable from then on. A number or a Boolean the
// value designates is therefore stored as a copy of its own; any other value is stored as it
// is. Takes the caller's reference of value and gives one of the value to store.
CMObject *StoredValueOf(CMContext *ctx, CMObject *value);

// The same for a value the caller keeps: gives a reference of the value to store, leaving the
// caller's own.
CMObject *StoredCopyOf(CMContext *ctx, CMObject *value);

}  // namespace Calmeth
