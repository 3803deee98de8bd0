// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved edit, edit column and button records: an object record read with those classes
// registered, finished, written back and read again; the second read must succeed and give
// the same class, and saving the copy twice must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_column.h"
#include "tests/fuzz/fuzz_object_round_trip.h"

namespace {

const BSLClassRecord *const kEditFuzzClasses[] = {
    &MovenaGL::MGLSprite::kClassRecord,
    &MovenaGL::MGLSpriteEdit::kClassRecord,
    &MovenaGL::MGLSpriteEditColumn::kClassRecord,
    &MovenaGL::MGLSpriteButton::kClassRecord,
};

void CheckSavesAlike(MovenaGL::MGLObject *copy) {
  bool first = false, second = false;
  const std::vector<uint8_t> a = fuzz::SaveObject(copy, &first);
  const std::vector<uint8_t> b = fuzz::SaveObject(copy, &second);
  if (first != second || a != b) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::PrepareObjectClasses(kEditFuzzClasses);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::RoundTripObject(data, size, 1u << 16, CheckSavesAlike);
  return 0;
}
