/*
 * Stores the canvas parameters, turns them into a placement matrix, a buffer size and draw flags,
 * and passes drawing and pointer input on to the controllers. Parameter setters mostly record a
 * value; PrepareItemDraw then brings the buffer, pivot and flags into line with it before the
 * sprite prepares itself. BuildFormDrawList collects what the drawers show, and AdjustRenderParam
 * afterwards runs the effectors over the buffered picture. The controller list is shared by these
 * passes and by input, so they walk it under the serializer lock, and any scene or sprite lock is
 * taken outside it.
 */
#include "scene3d/items/canvas/s3d_canvas_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/canvas/s3d_canvas_interfaces.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The cast picks the scene-item base as the path to BSLObject, because the canvas also derives
// from the serializer side.
BSLObject *CreateCanvas() { return static_cast<S3DScene::Item *>(new S3DCanvasSerializer); }

// Places an entry in category 1, the one GetParameterCategoryName labels as the canvas group;
// entries without it would fall in category 0.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr double kPi = 3.14159265358979323846;

// Row order is the parameter numbering: row i answers to index 19 + i, after the rows of the
// parent item table. Row 4, canvas_center, is therefore indexCanvasCenter, 23. A new row needs its
// enumerator at the same place in Index.
const C::ParameterDescriptor kCanvasEntries[] = {
    {L"canvas_width", C::typeInteger, C::attrConstant | kC1, L"キャンバス幅", nullptr, 0, 0},
    {L"canvas_height", C::typeInteger, C::attrConstant | kC1, L"キャンバス高", nullptr, 0, 0},
    {L"canvas_framebuffer", C::typeBoolean, C::attrConstant | C::attrDynamicValidation | kC1, L"フレームバッファ",
     nullptr, 0, 0},
    {L"canvas_back_alpha", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"フレームバッファ背景α",
     nullptr, 0, 1},
    {L"canvas_center", C::typeVector2, C::attrConstant | kC1, L"基準座標", nullptr, 0, 0},
    {L"coords_mode", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation | kC1,
     L"表示モード", nullptr, 0, 0},
    {L"depth_mask_op", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | kC1,
     L"表示モード", nullptr, 0, 0},
    {L"view3d_scale", C::typeScalar, C::attrConstant | kC1, L"表示スケール", L"単位座標当たりのピクセル数を指定します",
     0, 0},
    {L"view2d_angle", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"表示視野角", nullptr, 1, 150},
    {L"fit_view_angle", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1, L"表示視野角を合わせる", nullptr,
     0, 0},
    {L"fit_view_pos", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1,
     L"位置を2Dと3Dが一致するように変更する", nullptr, 0, 0},
};
// Catches a row or enumerator added on one side alone, here 11 against 30 - 19. Two swapped rows
// would still pass.
static_assert(sizeof(kCanvasEntries) / sizeof(kCanvasEntries[0]) ==
              S3DCanvasSerializer::indexEnd - S3DCanvasSerializer::indexCanvasWidth);

// The position of a name is the mode number itself: SetStringValue stores the index found here and
// GetStringValue indexes with it, so the order must follow the mode enumerators.
const wchar_t *const kCoordsModes[2] = {L"frame_3d", L"view_2d"};
// Same order as DepthMaskOperation; "no_write_gt" at 3 is depthNoWriteGreater.
const wchar_t *const kDepthMaskOps[5] = {L"default", L"write", L"no_write", L"no_write_gt", L"no_test"};

// Exact, case-sensitive match. Null and unknown text both give -1, which the setters take as "keep
// the present value".
template <size_t N>
int32_t IndexOfName(const wchar_t *const (&names)[N], const wchar_t *text) {
  if (text == nullptr) return -1;
  for (size_t i = 0; i < N; ++i) {
    if (std::wcscmp(names[i], text) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

bool ValidSide(int32_t side) { return side >= 0 && side <= S3DCanvasSerializer::kMaxSide; }

// Null stands for a missing controller, a disabled one and one that does not draw, so callers need
// a single test.
S3DCanvasSerializer::ImageDrawer *DrawerOf(C::Controller *controller) {
  if (controller == nullptr || controller->IsDisabled()) return nullptr;
  return BSLCast<S3DCanvasSerializer::ImageDrawer>(static_cast<BSLObject *>(controller));
}

// Stricter than DrawerOf: an enabled effector that reports itself as not effective is also left
// out, which spares a pass over the image.
S3DCanvasSerializer::ImageEffector *EffectorOf(C::Controller *controller) {
  if (controller == nullptr || controller->IsDisabled()) return nullptr;
  auto *effector = BSLCast<S3DCanvasSerializer::ImageEffector>(static_cast<BSLObject *>(controller));
  return effector != nullptr && effector->IsEffective() ? effector : nullptr;
}

// 1 and 2 pass as themselves, any other button as 0.
int32_t ButtonOf(uint64_t flags) {
  // The button number sits in bits 16 to 23: flags 0x20000 give 2, while 0x30000 give 3 and are
  // passed on as 0.
  const int32_t button = static_cast<int32_t>((flags >> 16) & 0xFF);
  return button == 1 || button == 2 ? button : 0;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasSerializer, "MovenaGL::S3DCanvasSerializer", CreateCanvas, S3DSceneItemSprite,
                              S3DSceneComposer::ItemCommonSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DCanvasSerializer::kCanvasTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kCanvasEntries) / sizeof(kCanvasEntries[0]),
    kCanvasEntries};

S3DCanvasSerializer::S3DCanvasSerializer() : ItemCommonSerializer(L"canvas", &kCanvasTable, this) {
  SetEventListener(this);
  SetRenderClass(20);  // "effect3"
  SetOrderPriority(4);
  // Rendered, updated every frame, and prepared while the scene collects what it draws.
  S3DScene::Item::SetItemFlags(13);
  ModifyDrawFlags(0x4, 0);
  // The mode has to be set before CommitTransformation below, which applies the pixel scale in the
  // 3D frame mode alone. referenceHeight_ takes the canvas width, and SetIntegerValue keeps the
  // two equal.
  projectionMode_ = modeFrame3D;
  viewTangent_ = 0.5;
  referenceHeight_ = canvasWidth_;
  depthMode_ = depthNoWrite;
  CommitTransformation();
}

S3DCanvasSerializer::~S3DCanvasSerializer() {
  // Undoes the constructor's registration first, so that sprite events no longer come to an object
  // whose parts are being destroyed.
  SetEventListener(nullptr);
  workImage_.ReleaseBuffer();
}

// ---- Matrix ----

void S3DCanvasSerializer::CommitTransformation() {
  // The base goes first because the loop below scales what it leaves in the matrix. With a scale
  // of 100 an entry of 1 becomes 0.01, so a canvas 1280 pixels wide spans 12.8 scene units.
  ItemCommonSerializer::CommitTransformation();
  // In its 3D frame, view3d_scale canvas pixels make one scene unit.
  if (projectionMode_ != modeFrame3D) return;
  if (S3DScene::SpaceInfo *info = GetColorEffect()) {
    for (double &m : info->matrix) m /= view3DScale_;
  }
}

// Applies the same division as CommitTransformation, so a matrix handed over whole is shown at the
// same pixel scale as one built from the parameters.
void S3DCanvasSerializer::DecomposeMatrix(const Matrix3 &matrix) {
  ItemCommonSerializer::DecomposeMatrix(matrix);
  if (projectionMode_ != modeFrame3D) return;
  if (S3DScene::SpaceInfo *info = GetColorEffect()) {
    for (double &m : info->matrix) m /= view3DScale_;
  }
}

// ---- Parameters ----

double S3DCanvasSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return info_.transparency / 256.0;
    case indexBackAlpha: return backAlpha_ / 255.0;
    case indexView3DScale: return view3DScale_;
    case indexView2DAngle: return view2DAngle_;
    default: return 0;
  }
}

void S3DCanvasSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency: ItemCommonSerializer::SetRealValue(index, value); break;
    case indexBackAlpha: {
      // NaN is replaced before the clamp, which would let it through to an integer cast with no
      // defined result. 0.5 gives 127.5, rounds to 128 and reads back as about 0.502; 1.2 gives
      // 306 and is held at 255.
      const double scaled = std::isnan(value) ? 0 : std::clamp(std::round(value * 255), 0.0, 255.0);
      backAlpha_ = static_cast<int32_t>(scaled);
      // The alpha goes in the top byte over black: 128 becomes 0x80000000. The posted update makes
      // the buffer be redrawn on the new background.
      SetFillBackColor(static_cast<uint32_t>(backAlpha_) << 24, true);
      PostUpdate(nullptr);
      break;
    }
    case indexView3DScale:
      view3DScale_ = value;
      // The scale is baked into the matrix, so a new value shows only after the matrix is
      // committed again.
      CommitTransformation();
      break;
    case indexView2DAngle:
      view2DAngle_ = value;
      // The parameter is the full angle in degrees and the stored value the tangent of its half,
      // hence 360 rather than 180: 90 degrees give tan(45°) = 1.
      viewTangent_ = std::tan(value * kPi / 360.0);
      break;
    default: break;
  }
}

int32_t S3DCanvasSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexRenderPriority: return ItemCommonSerializer::GetIntegerValue(index);
    case indexCanvasWidth: return canvasWidth_;
    case indexCanvasHeight: return canvasHeight_;
    default: return 0;
  }
}

void S3DCanvasSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexRenderPriority: ItemCommonSerializer::SetIntegerValue(index, value); break;
    case indexCanvasWidth:
      // Only numbers change here. An existing buffer keeps its old size until PrepareFrameBuffer
      // compares it with these at the next prepare pass.
      canvasWidth_ = value;
      referenceHeight_ = value;
      break;
    case indexCanvasHeight: canvasHeight_ = value; break;
    default: break;
  }
}

bool S3DCanvasSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexFrameBuffer: return frameBuffer_;
    case indexFitViewAngle: return false;
    default: return ItemCommonSerializer::GetBooleanValue(index);
  }
}

void S3DCanvasSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexFrameBuffer: frameBuffer_ = value; break;
    // The two fit parameters are commands: writing them runs the action whatever the value is, and
    // nothing is stored.
    case indexFitViewAngle: ApplyFitViewAngle(); break;
    case indexFitViewPos: ApplyFitViewPosition(); break;
    default: ItemCommonSerializer::SetBooleanValue(index, value); break;
  }
}

const wchar_t *S3DCanvasSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexItemClass: return ItemCommonSerializer::GetStringValue(index);
    case indexCoordsMode:
      // The range test protects the array access; a mode outside the two named ones reads as null.
      return projectionMode_ == modeFrame3D || projectionMode_ == modeView2D ? kCoordsModes[projectionMode_] : nullptr;
    case indexDepthMaskOp: return depthMode_ >= 0 && depthMode_ <= depthNoTest ? kDepthMaskOps[depthMode_] : nullptr;
    default: return nullptr;
  }
}

void S3DCanvasSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexCoordsMode: {
      const int32_t mode = IndexOfName(kCoordsModes, text);
      if (mode >= 0) projectionMode_ = mode;
      // Needed on a mode change because the division by view3d_scale belongs to one mode only. An
      // unknown name leaves the mode alone and merely commits the same state again.
      CommitTransformation();
      return;
    }
    case indexDepthMaskOp: {
      const int32_t op = IndexOfName(kDepthMaskOps, text);
      if (op >= 0) depthMode_ = op;
      return;
    }
    default: ItemCommonSerializer::SetStringValue(index, text); return;
  }
}

uint32_t S3DCanvasSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexCanvasCenter) return ItemCommonSerializer::GetValue(buffer, size, index);
  // The size must be exactly that of the two doubles, 16 bytes; anything else, or a null buffer,
  // copies nothing and returns 0. SetValue keeps the same contract.
  if (size != sizeof(canvasCenter_) || buffer == nullptr) return 0;
  std::memcpy(buffer, canvasCenter_, sizeof(canvasCenter_));
  return size;
}

uint32_t S3DCanvasSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexCanvasCenter) return ItemCommonSerializer::SetValue(index, buffer, size);
  if (size != sizeof(canvasCenter_) || buffer == nullptr) return 0;
  std::memcpy(canvasCenter_, buffer, sizeof(canvasCenter_));
  return size;
}

bool S3DCanvasSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexCoordsMode:
      for (const wchar_t *name : kCoordsModes) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexDepthMaskOp:
      for (const wchar_t *name : kDepthMaskOps) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return ItemCommonSerializer::ListValueChoices(index, choices);
  }
}

bool S3DCanvasSerializer::IsParameterActive(int64_t index) {
  switch (index) {
    case indexForceToon:
    case indexForceBorder:
    case indexFreeToon:
    case indexFreeBorder:
    case indexUseCollision:
    case indexHideNear:
    case indexHideFar: return false;
    // The depth operation counts when the drawers draw straight into the 3D scene; a buffered
    // canvas or a 2D layer does not offer it.
    case indexDepthMaskOp: return !frameBuffer_ && projectionMode_ == modeFrame3D;
    case indexView3DScale: return projectionMode_ == modeFrame3D;
    case indexView2DAngle:
    case indexFitViewAngle: return projectionMode_ == modeView2D;
    default: return true;
  }
}

const wchar_t *S3DCanvasSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"キャンバス";
    default: return nullptr;
  }
}

// ---- Editor commands ----

void S3DCanvasSerializer::ApplyFitViewAngle() {
  C::Composition *composition = GetComposition();
  C::CompositionInfo *info = composition != nullptr ? composition->GetDescriptor() : nullptr;
  // The zero tests guard the division below and rule out an angle of 0. parallaxCenterX over
  // screenZ is the tangent of half the composition's view, so 640 over 640 gives 45 degrees and
  // sets 90. Going through SetRealValue keeps viewTangent_ in step with the angle.
  if (info == nullptr || info->screenZ == 0 || info->parallaxCenterX == 0) return;
  // No edit recorder exists here: the angle is set directly.
  SetRealValue(indexView2DAngle, std::atan(static_cast<double>(info->parallaxCenterX) / info->screenZ) * 360.0 / kPi);
}

void S3DCanvasSerializer::ApplyFitViewPosition() {
  // Positions a 2D canvas so that it fills the view in 3D as it does as a layer; in the 3D frame
  // mode there is nothing to match.
  if (projectionMode_ != modeView2D) return;
  C::Composition *composition = GetComposition();
  C::CompositionInfo *info = composition != nullptr ? composition->GetDescriptor() : nullptr;
  if (info == nullptr || info->screenZ == 0 || info->parallaxCenterX == 0 || info->screenWidth == 0) return;
  S3DScene *scene = GetScene();
  S3DScene::Camera *camera = scene != nullptr ? SceneCameraOf(scene) : nullptr;
  if (camera == nullptr) {
    // Not yet shown in a scene: the composition's own default camera places it.
    const wchar_t *path = info->defaultCamera.GetLength() != 0 ? info->defaultCamera.GetWideCharArray() : nullptr;
    BSLObject *found = path != nullptr ? composition->FindItemByPath(path) : nullptr;
    camera = found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr;
  }
  if (camera == nullptr) return;
  // o compares the canvas's half-angle tangent with the composition's, v the canvas width with the
  // screen width, and d is the resulting distance from the camera. With width and screenWidth
  // 1280, parallaxCenterX and screenZ 640 and an angle of 90, both ratios are 1 and d is 640; at
  // 60 degrees o drops to about 0.577 and d grows to about 1109.
  const double o = std::tan(view2DAngle_ * kPi / 360.0) / (static_cast<double>(info->parallaxCenterX) / info->screenZ);
  const double v = static_cast<double>(canvasWidth_) / info->screenWidth;
  const double d = info->screenZ * v / o;
  double R[9], P[3];
  camera->GetGlobalTransformation(R, P);
  const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                     R[2] * (R[3] * R[7] - R[4] * R[6]);
  // M becomes the inverse of R, stored row by row, from its cofactors over the determinant. A
  // determinant of 0 makes inv infinite, and M then stays all zero.
  const double inv = 1.0 / det;
  Matrix3 M{};
  if (std::isfinite(inv)) {
    M.m[0] = (R[4] * R[8] - R[5] * R[7]) * inv;
    M.m[1] = (R[2] * R[7] - R[1] * R[8]) * inv;
    M.m[2] = (R[1] * R[5] - R[2] * R[4]) * inv;
    M.m[3] = (R[5] * R[6] - R[3] * R[8]) * inv;
    M.m[4] = (R[0] * R[8] - R[2] * R[6]) * inv;
    M.m[5] = (R[2] * R[3] - R[0] * R[5]) * inv;
    M.m[6] = (R[3] * R[7] - R[4] * R[6]) * inv;
    M.m[7] = (R[1] * R[6] - R[0] * R[7]) * inv;
    M.m[8] = (R[0] * R[4] - R[1] * R[3]) * inv;
  }
  // The canvas corner as seen from the camera: half the size to the left and up, d ahead. The
  // halves are integer divisions, so a width of 1281 gives -640.
  const double local[3] = {-static_cast<double>(canvasWidth_ / 2), -static_cast<double>(canvasHeight_ / 2), d};
  Vector3 position{};
  for (int i = 0; i < 3; ++i) {
    // Solves R * position - P = local for the position, which is why P is added before the inverse
    // is applied.
    position.v[i] = M.m[i * 3] * (local[0] + P[0]) + M.m[i * 3 + 1] * (local[1] + P[1]) +
                    M.m[i * 3 + 2] * (local[2] + P[2]);
  }
  SetVectorValue(indexPosition, position);
  SetMatrixValue(indexRotation, M);
}

// ---- Frame buffer and drawing ----

void S3DCanvasSerializer::PrepareFrameBuffer(S3DScene *scene) {
  // Direct mode needs no off-screen image, so switching the buffer off frees it at the next
  // prepare pass.
  if (!frameBuffer_) {
    if (GetBuffer() != nullptr) ReleaseBuffer();
    return;
  }
  if (Buffer *buffer = GetBuffer()) {
    MGLImageBufferInfo info{};
    const bool hasInfo = buffer->image.GetImageInfo(&info) == 0;
    // If the image cannot describe itself, it is kept only for a 0 by 0 canvas. Otherwise a
    // difference in width, height or depth setting releases it, and the code below makes the new
    // one in the same call.
    if (!hasInfo ? canvasWidth_ != 0 || canvasHeight_ != 0
                 : static_cast<int64_t>(info.width) != canvasWidth_ ||
                       static_cast<int64_t>(info.height) != canvasHeight_ || buffer->depth != bufferDepth_) {
      ReleaseBuffer();
    }
  }
  // A negative or oversized side makes no buffer, as a failed creation would.
  if (GetBuffer() != nullptr || !ValidSide(canvasWidth_) || !ValidSide(canvasHeight_)) return;
  if (CreateBuffer(static_cast<uint32_t>(canvasWidth_), static_cast<uint32_t>(canvasHeight_), formatARGB, 32, 256,
                   bufferDepth_, false, 0) != 0) {
    return;
  }
  // The buffer is made after the scene handed its device round: it draws with that device, as
  // the scene does, not with whatever the process would make by default (a software scene's
  // canvas would otherwise render its device-only image through OpenGL, or not at all).
  if (S3DRenderDevice *device = scene != nullptr ? scene->GetRenderDevice() : nullptr) SetRenderDevice(device);
  // The fill colour is set again because a fresh buffer has not yet received it, and the update
  // gets its first content drawn.
  SetFillBackColor(static_cast<uint32_t>(backAlpha_) << 24, true);
  PostUpdate(nullptr);
}

void S3DCanvasSerializer::PrepareItemDraw(S3DScene *scene) {
  // The buffer must match the present settings before the sprite's own preparation at the end of
  // this method works with it.
  PrepareFrameBuffer(scene);
  // The pivot is the middle of the canvas moved by canvas_center: 1280 by 720 with a centre of (0,
  // 0) gives (640, 360).
  SetCenterPosition(canvasWidth_ * 0.5 + canvasCenter_[0], canvasHeight_ * 0.5 + canvasCenter_[1]);
  if (projectionMode_ == modeFrame3D) {
    // Repeated on each pass since coords_mode can change after the constructor chose the flag for
    // the 3D frame.
    ModifyDrawFlags(0x4, 0);
  } else {
    ModifyDrawFlags(0, 0x4);
  }
  if (frameBuffer_) {
    // A buffered picture is redrawn when posted, so any active drawer or effector requests a
    // redraw on each pass, as its content may have moved on. With none active, the buffer keeps
    // what it has.
    bool redraw = false;
    {
      SSystem::SCriticalSection::ScopedLock hold(&lock_);
      for (C::Controller *controller : controllers_) {
        if (controller->IsDisabled()) continue;
        if (DrawerOf(controller) != nullptr || EffectorOf(controller) != nullptr) {
          redraw = true;
          break;
        }
      }
    }
    // Posted outside the serializer lock: the post takes the sprite lock.
    if (redraw) PostUpdate(nullptr);
  }
  S3DSceneItemSprite::PrepareItemDraw(scene);
}

void S3DCanvasSerializer::BuildFormDrawList(MGLDrawImageParamList *list) {
  if (list == nullptr) return;
  // Serializer lock first, canvas lock second. GetCanvasLock gives the second one to outside code,
  // which must not take the serializer lock while holding it, or the two threads could block each
  // other.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  SSystem::SCriticalSection::ScopedLock canvas(&canvasLock_);
  // The first controller draws last and lies on top.
  for (size_t i = controllers_.size(); i-- > 0;) {
    if (ImageDrawer *drawer = DrawerOf(controllers_[i])) drawer->Draw(list);
  }
}

MGLImageObject *S3DCanvasSerializer::AdjustRenderParam(S3DRenderContextInterface *context, MGLImageObject *current,
                                                       MGLImageObject *bufferImage) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Effects run from the last controller to the first, in the same direction as drawing, each on
  // the result of the one before.
  for (size_t i = controllers_.size(); i-- > 0;) {
    ImageEffector *effector = EffectorOf(controllers_[i]);
    if (effector == nullptr) continue;
    MGLImageObject *destination = bufferImage;
    // An effect cannot read and write one image, so the target alternates between buffer and work
    // image. If each effect returns its target, two effects go buffer, work, buffer and need no
    // copy, while one or three end in the work image and are copied back below.
    if (current == bufferImage) {
      MGLImageBufferInfo info{};
      // The work image is made when first needed and again after a size change.
      if (workImage_.GetImageInfo(&info) != 0 || static_cast<int64_t>(info.width) != canvasWidth_ ||
          static_cast<int64_t>(info.height) != canvasHeight_) {
        workImage_.ReleaseBuffer();
        // Here, as after a failed creation, the effect is skipped and the next one gets the same
        // current image.
        if (canvasWidth_ <= 0 || canvasHeight_ <= 0 || canvasWidth_ > kMaxSide || canvasHeight_ > kMaxSide) continue;
        MGLImageBufferInfo format{};
        format.format = formatARGB;
        format.depth = 32;
        format.width = static_cast<uint32_t>(canvasWidth_);
        format.height = static_cast<uint32_t>(canvasHeight_);
        if (workImage_.CreateBuffer(&format, 256, 1, 0) != 0) continue;
      }
      destination = &workImage_;
    }
    current = effector->ApplyEffect(context, destination, current);
  }
  // The sprite shows its buffer image and only copies the other way (into the image named
  // here), so a result an effect left in a work image is drawn back into the buffer.
  if (current != bufferImage && current != nullptr && bufferImage != nullptr && context != nullptr &&
      context->AttachTargetImage(bufferImage, nullptr, nullptr) == 0) {
    // The buffer still holds an earlier stage of the picture; without the clear it would show
    // through the transparent parts of the result.
    context->FillClearTarget(0, 0);
    MGLPaintParam plain{};
    context->DrawImage(&plain, current, nullptr);
    context->Finish();
    context->DetachTargetImage();
    current = bufferImage;
  }
  return current;
}

// ---- Pointer input ----

template <class Call>
bool S3DCanvasSerializer::FirstDrawer(Call call) {
  // The lock is held during the calls, so drawers answer input with the serializer lock taken.
  // List order means topmost first, since BuildFormDrawList draws the first controller last.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  for (C::Controller *controller : controllers_) {
    ImageDrawer *drawer = DrawerOf(controller);
    if (drawer != nullptr && call(drawer)) return true;
  }
  return false;
}

bool S3DCanvasSerializer::AnyDrawerHit(double x, double y) {
  return FirstDrawer([&](ImageDrawer *drawer) { return drawer->HitTest(x, y); });
}

MGLSprite *S3DCanvasSerializer::GetHitSpriteAt(double point[2]) {
  // The sprite's own test has priority; a drawer hit is answered with the canvas itself, as
  // drawers are not sprites of their own.
  if (MGLSprite *hit = S3DSceneItemSprite::GetHitSpriteAt(point)) return hit;
  return AnyDrawerHit(point[0], point[1]) ? this : nullptr;
}

bool S3DCanvasSerializer::IsHitSprite(double x, double y) {
  return S3DSceneItemSprite::IsHitSprite(x, y) || AnyDrawerHit(x, y);
}

bool S3DCanvasSerializer::OnMouseMove(double x, double y, uint64_t flags) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Input goes to the drawers before the sprite, and an event one of them accepts does not reach
  // the sprite's handling.
  if (FirstDrawer([&](ImageDrawer *drawer) { return drawer->OnMouseMove(fx, fy); })) return true;
  return S3DSceneItemSprite::OnMouseMove(x, y, flags);
}

void S3DCanvasSerializer::OnMouseLeave(uint64_t flags) {
  FirstDrawer([](ImageDrawer *drawer) {
    drawer->OnMouseLeave();
    // Answering false keeps FirstDrawer going, so every enabled drawer hears of the leave, not
    // just the first.
    return false;
  });
  S3DSceneItemSprite::OnMouseLeave(flags);
}

bool S3DCanvasSerializer::OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // A delta of 256 is one whole unit for the drawers: 128 arrives as 0.5 and -256 as -1.
  const float d = static_cast<float>(delta) / 256.0f;
  if (FirstDrawer([&](ImageDrawer *drawer) { return drawer->OnMouseWheel(fx, fy, d); })) return true;
  return S3DSceneItemSprite::OnMouseWheel(x, y, delta, flags);
}

bool S3DCanvasSerializer::OnButtonDown(double x, double y, uint64_t flags) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const int32_t button = ButtonOf(flags);
  if (FirstDrawer([&](ImageDrawer *drawer) { return drawer->OnButtonDown(fx, fy, button); })) return true;
  // The formed sprite offers it to its form items, then to its own handling.
  return S3DSceneItemSprite::OnButtonDown(x, y, flags);
}

bool S3DCanvasSerializer::OnButtonUp(double x, double y, uint64_t flags) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const int32_t button = ButtonOf(flags);
  // The release is offered in list order like the press; no record is kept here of which drawer
  // took the press.
  if (FirstDrawer([&](ImageDrawer *drawer) { return drawer->OnButtonUp(fx, fy, button); })) return true;
  return S3DSceneItemSprite::OnButtonUp(x, y, flags);
}

// ---- Controllers ----

uint32_t S3DCanvasSerializer::RemoveControllerAt(int64_t index) {
  // -1 is passed as the wait. A lock that could not be taken does not stop the removal; the flag
  // just keeps the unlock paired with a successful lock.
  const bool locked = LockSceneSystem(-1) == 0;
  const uint32_t result = ItemCommonSerializer::RemoveControllerAt(index);
  if (locked) UnlockSceneSystem();
  return result;
}

uint32_t S3DCanvasSerializer::RemoveControllerAs(const wchar_t *id) {
  const bool locked = LockSceneSystem(-1) == 0;
  const uint32_t result = ItemCommonSerializer::RemoveControllerAs(id);
  if (locked) UnlockSceneSystem();
  return result;
}

// ---- Render device ----

void S3DCanvasSerializer::OnAttachRenderDevice(S3DRenderDevice *device) {
  ItemCommonSerializer::OnAttachRenderDevice(device);
  // Without a buffer there is nothing to hand over yet: PrepareFrameBuffer gives the scene's
  // device to a buffer made later.
  if (GetBuffer() != nullptr) SetRenderDevice(device);
}

}  // namespace MovenaGL
