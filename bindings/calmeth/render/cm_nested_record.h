// Nested structure classes of the rendering classes: fields of built-in number classes or of
// structures found by name, declared in layout order.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Calmeth {

class CMContext;
class CMNativeDeclarer;

struct CMRecordField {
  const wchar_t *name;
  int32_t cached;             // a built-in number class, when structure is null
  const wchar_t *structure;   // a structure class found by name
  uint32_t count = 0;         // 0: one element, n: an array of n
};

// Builds the record, sets it up and defines it as a nested class of the declarer's class.
void DeclareNestedRecord(CMContext *ctx, CMNativeDeclarer &declare, const wchar_t *name,
                         std::initializer_list<CMRecordField> fields);

}  // namespace Calmeth
