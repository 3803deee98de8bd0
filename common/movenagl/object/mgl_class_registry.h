// The registry of classes that can be created by name: one process-wide map filled by the
// static registrations of every library (linked whole so none is dropped). Names are the
// classes' full names as GetClassName returns them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bsl_object.h"

namespace MovenaGL {

using MGLClassFactory = BSLObject *(*)();

// One static object per class that can be created by name.
class MGLClassRegistration {
 public:
  MGLClassRegistration(const char *name, MGLClassFactory factory);
  // Registers the class record's name and factory.
  explicit MGLClassRegistration(const BSLClassRecord &record) : MGLClassRegistration(record.name, record.create) {}
  MGLClassRegistration(const MGLClassRegistration &) = delete;
  MGLClassRegistration &operator=(const MGLClassRegistration &) = delete;
};

// The factory of the class of that name (characters compared by code), or null when the
// class is unknown or registered without a factory. A null name is unknown.
MGLClassFactory FindClassFactory(const wchar_t *name, uint32_t length);
MGLClassFactory FindClassFactory(const wchar_t *name);

// Every registered name, in character-code order.
std::vector<std::wstring> GetRegisteredClassNames();

}  // namespace MovenaGL
