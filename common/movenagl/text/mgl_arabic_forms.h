// The Arabic contextual form table: per letter its isolated, final, initial and medial
// presentation forms (0 = none) and its joining type (0 non-joining, 1 right, 2 dual).
#pragma once

#include <cstddef>
#include <cstdint>

namespace MovenaGL {

struct MGLArabicFormRow {
  uint16_t letter;
  uint16_t isolated, final, initial, medial;
  uint8_t joining;
};

// The rows for U+0621..U+063A and U+0640..U+064A in code order.
const MGLArabicFormRow *mglArabicFormTable(size_t *count);
// The row of a letter, or null.
const MGLArabicFormRow *mglFindArabicForm(uint32_t code);

}  // namespace MovenaGL
