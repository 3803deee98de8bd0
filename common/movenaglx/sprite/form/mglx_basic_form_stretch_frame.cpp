/*
 * Draws a frame of any size from named image pieces laid on a grid of five columns and five rows.
 * SetImageSet picks the pieces and measures each column and row by its largest image. Draw turns
 * those measures into scales, then adds the background first and the border pieces over it. The
 * frame's size is read at each draw, so resizing needs no new call to SetImageSet.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_stretch_frame.h"

#include <algorithm>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::StretchFrame, "MovenaGL::MGLBasicForm::StretchFrame", MGLBasicForm::Item)

namespace {

struct StretchFrameCell {
  const wchar_t *name;
  int32_t column, row;
};

// The order fixes the cell indices: "back_frame" must stay last, as Draw takes it from index 16
// and fills its grid from the entries before it. Its column and row of -1 keep it out of the
// measuring.
const StretchFrameCell kStretchFrameCells[MGLBasicForm::StretchFrame::kCellCount] = {
    {L"upper_left", 0, 0},     {L"upper_center_l", 1, 0}, {L"upper_center", 2, 0}, {L"upper_center_r", 3, 0},
    {L"upper_right", 4, 0},    {L"left_upper", 0, 1},     {L"left", 0, 2},         {L"left_under", 0, 3},
    {L"right_upper", 4, 1},    {L"right", 4, 2},          {L"right_under", 4, 3},  {L"under_left", 0, 4},
    {L"under_center_l", 1, 4}, {L"under_center", 2, 4},   {L"under_center_r", 3, 4}, {L"under_right", 4, 4},
    {L"back_frame", -1, -1},
};

// Scales of the side pieces and of the middle piece along one axis.
void StretchFrameScales(const int32_t size[5], int32_t frame, float scale[5]) {
  for (int i = 0; i < 5; ++i) scale[i] = 1.0f;
  const int64_t sides = int64_t{size[1]} + size[3];
  // The corners are never scaled. When side pieces exist, the room between the corners is kept at
  // least as wide as the middle piece.
  const int64_t inner = std::max<int64_t>(int64_t{frame} - size[0] - size[4], sides > 0 ? size[2] : 0);
  if (sides >= 1) {
    // The side pieces take up the slack and the middle keeps its size. Sizes 10, 5, 20, 5, 10 in a
    // frame of 100 leave 80 inside, so the sides scale by (80 - 20) / 10 = 6. In a frame of 30
    // they scale by 0 and the result is 40 wide.
    const float s = static_cast<float>(inner - size[2]) / static_cast<float>(sides);
    scale[1] = scale[3] = std::max(s, 0.0f);
  } else if (size[2] >= 1) {
    // Without side pieces the middle stretches instead: sizes 10, 0, 20, 0, 10 in a frame of 100
    // give 80 / 20 = 4.
    scale[2] = std::max(static_cast<float>(inner) / static_cast<float>(size[2]), 0.0f);
  }
}

}  // namespace

void MGLBasicForm::StretchFrame::SetImageSet(MGLBasicFormImageSet *set) {
  imageSet_ = set;
  // Everything is cleared first, so a piece the new set lacks leaves no old image or size behind;
  // a null set just empties the frame.
  for (auto &cell : cells_) cell = nullptr;
  for (int i = 0; i < 5; ++i) columns_[i] = rows_[i] = 0;
  if (set == nullptr) return;
  for (uint32_t i = 0; i < kCellCount; ++i) {
    const int64_t found = set->FindFrame(kStretchFrameCells[i].name);
    if (found < 0 || static_cast<uint64_t>(found) >= set->GetImageCount()) continue;
    MGLImageObject *image = set->GetImage(static_cast<uint64_t>(found));
    cells_[i] = image;
    if (image == nullptr || kStretchFrameCells[i].column < 0) continue;
    int32_t size[2];
    mglFormImageSize(image, size);
    int32_t &column = columns_[kStretchFrameCells[i].column];
    int32_t &row = rows_[kStretchFrameCells[i].row];
    // Pieces sharing a column widen it together: widths 12 and 8 make it 12.
    column = std::max(column, size[0]);
    row = std::max(row, size[1]);
  }
}

void MGLBasicForm::StretchFrame::Draw(MGLDrawImageParamList *list) {
  // A hidden or fully transparent frame draws nothing, as every other item.
  if (list == nullptr || !visible || transparency > 255) return;
  MGLPaintParam base{};
  MGLAffine itemAffine{};
  MakeDrawParam(&base, &itemAffine);
  const auto drawPiece = [&](MGLImageObject *image, float px, float py, float sx, float sy) {
    const MGLAffine piece{sx, 0, 0, sy, px, py};
    MGLAffine composed = mglMultiplyAffine(itemAffine, piece);
    MGLPaintParam param = base;
    param.pAffine = &composed;
    list->AddImage(param, image, nullptr);
  };
  float sx[5], sy[5];
  StretchFrameScales(columns_, frameWidth, sx);
  StretchFrameScales(rows_, frameHeight, sy);
  if (MGLImageObject *back = cells_[16].Get(); back != nullptr) {
    int32_t size[2];
    mglFormImageSize(back, size);
    // The background spans the larger of the frame and the unscaled corners plus middle, less its
    // margins. With a frame of 100, margins of 4 and an image 46 wide, it runs from 4 to 96 at
    // scale 2.
    const float right = static_cast<float>(std::max<int64_t>(frameWidth, int64_t{columns_[0]} + columns_[2] + columns_[4]) - backMargins[2]);
    const float bottom = static_cast<float>(std::max<int64_t>(frameHeight, int64_t{rows_[0]} + rows_[2] + rows_[4]) - backMargins[3]);
    if (size[0] > 0 && size[1] > 0) {
      drawPiece(back, static_cast<float>(backMargins[0]), static_cast<float>(backMargins[1]),
                (right - static_cast<float>(backMargins[0])) / static_cast<float>(size[0]),
                (bottom - static_cast<float>(backMargins[1])) / static_cast<float>(size[1]));
    }
  }
  // The grid: which cell sits at each row and column (-1: none).
  int32_t grid[5][5];
  for (auto &row : grid) {
    for (int32_t &cell : row) cell = -1;
  }
  // The last entry is left out because its -1 would index outside the grid.
  for (uint32_t i = 0; i + 1 < kCellCount; ++i) grid[kStretchFrameCells[i].row][kStretchFrameCells[i].column] = static_cast<int32_t>(i);
  float y = 0;
  for (int row = 0; row < 5; ++row) {
    float x = 0;
    for (int column = 0; column < 5; ++column) {
      const int32_t cell = grid[row][column];
      if (cell >= 0 && cells_[cell].Get() != nullptr) drawPiece(cells_[cell].Get(), x, y, sx[column], sy[row]);
      // The position advances for an empty cell too, so a missing piece leaves a gap and the
      // others keep their places.
      x += static_cast<float>(columns_[column]) * sx[column];
    }
    y += static_cast<float>(rows_[row]) * sy[row];
  }
}

}  // namespace MovenaGL
