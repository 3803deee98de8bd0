// The stretch frame: a resizable frame of up to 16 border pieces and a background taken from
// an image set by name, its middle pieces stretched to the frame's size. It is never hit.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"

namespace MovenaGL {

class MGLBasicForm::StretchFrame : public MGLBasicForm::Item {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::StretchFrame)

 public:
  static constexpr uint32_t kCellCount = 17;

  StretchFrame() = default;
  ~StretchFrame() override = default;

  void Draw(MGLDrawImageParamList *list) override;
  bool Update(uint32_t) override { return false; }
  bool IsHitAt(const float[2]) override { return false; }

  // Takes the pieces from the set and measures the grid.
  void SetImageSet(MGLBasicFormImageSet *set);
  MGLImageObject *GetCellImage(uint32_t cell) const { return cell < kCellCount ? cells_[cell].Get() : nullptr; }
  int32_t GetColumnWidth(uint32_t column) const { return column < 5 ? columns_[column] : 0; }
  int32_t GetRowHeight(uint32_t row) const { return row < 5 ? rows_[row] : 0; }

  int32_t innerMargins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t backMargins[4] = {0, 0, 0, 0};
  int32_t frameWidth = 0, frameHeight = 0;

 private:
  SSystem::SSmartReference<MGLBasicFormImageSet> imageSet_;
  SSystem::SSmartReference<MGLImageObject> cells_[kCellCount];
  int32_t columns_[5] = {0, 0, 0, 0, 0};
  int32_t rows_[5] = {0, 0, 0, 0, 0};
};

}  // namespace MovenaGL
