/*
 * Joins the sprite a script sees to the native sprite that is drawn. The constructor enters the
 * pair in an owner map and the destructor removes it; the engine-side helpers near the end use
 * that map to get from a native back to its script object. Beside the picture itself the class
 * records where it came from: source references, frame and rectangle, form page and item
 * properties. The system lock guards the map and these records, and it is taken again by nested
 * calls, so it must stay re-entrant.
 */
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"

#include <cmath>
#include <cwchar>
#include <map>
#include <new>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/sprite/native_sprite_owner.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSprite, "BVSSprite", BVSResource)

const char BVSSprite::kAssignRequiresSprite[] = "Sprite assignment requires a Sprite";

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

// Native sprite -> its script owner; read and written under the system lock.
std::map<const MovenaGL::MGLSprite *, BVSSprite *> &SpriteOwnerMap() {
  // Allocated once and not deleted, so sprites destroyed while the program exits still find a
  // valid map.
  static auto *map = new std::map<const MovenaGL::MGLSprite *, BVSSprite *>();
  return *map;
}

void ClearSpriteReference(BVSReference &reference) { reference.SetReference(nullptr, nullptr); }

// Children the native held through an owning entry (items built from a skin page) and that no
// script owns: detaching hands them back, so they are deleted rather than lost.
std::vector<MovenaGL::MGLSprite *> OwnedItemChildren(MovenaGL::MGLSprite *native) {
  std::vector<MovenaGL::MGLSprite *> items;
  for (uint32_t i = 0; i < native->GetChildCount(); ++i) {
    MovenaGL::MGLSprite *child = native->GetChildAt(i);
    if (child != nullptr && native->IsOwnedChildAt(i) && BVSSprite::FindOwner(child) == nullptr) {
      items.push_back(child);
    }
  }
  return items;
}

}  // namespace

void BVSSprite::ReleaseNativeChildLinks(MovenaGL::MGLSprite *native) {
  if (native == nullptr) return;
  BVSSpriteObjects::SpriteSystemLockHold hold;
  // The list must be made before the links are released, because afterwards the native can no
  // longer tell which children it owned. Children that belong to a script only lose their link and
  // live on.
  const std::vector<MovenaGL::MGLSprite *> items = OwnedItemChildren(native);
  native->ReleaseChildLinks();
  for (MovenaGL::MGLSprite *item : items) delete item;
}

// A null native is allowed and gives a sprite that is not registered; the methods test native_ for
// this reason.
BVSSprite::BVSSprite(MovenaGL::MGLSprite *native) : native_(native) {
  SpriteSystemLockHold hold;
  if (native_ == nullptr) return;
  SpriteOwnerMap()[native_] = this;
  nativeOwner_ = BVSSpriteObjects::NativeSpriteOwner::Link(native_);
  if (BVSSpriteObjects::LegacySpritesStartHidden.load()) native_->SetVisible(false);
}

// The callbacks go first, so no handler is started for a sprite that is being taken apart, and the
// drawing is released before the lock is taken.
BVSSprite::~BVSSprite() {
  BVSSpriteObjects::LegacySpriteCallback::ClearCallbacks(this);
  ReleaseDrawing(false);
  SpriteSystemLockHold hold;
  if (native_ != nullptr) {
    if (MovenaGL::MGLSprite *parent = native_->GetParent()) parent->DetachChild(native_);
    ReleaseNativeChildLinks(native_);
    // Removed before the native is released, so a native that outlives this object in an engine
    // pass finds no owner instead of a dangling one.
    SpriteOwnerMap().erase(native_);
    BVSSpriteObjects::EraseSpriteTextLayout(native_);
    native_ = nullptr;
    // A pass of the engine over the native (a handler of this script may have let go of the
    // sprite) keeps it until the pass is done.
    BVSSpriteObjects::NativeSpriteOwner *owner = nativeOwner_;
    nativeOwner_ = nullptr;
    // Gives up this object's share and does not delete the native directly; nativeOwner_ and
    // native_ are set to null first, so nothing reached from here can use them again.
    owner->Release();
  }
  ClearSpriteReference(imageSourceRef);
  ClearSpriteReference(alphaSourceRef);
  ClearSpriteReference(parentOwnerRef);
  ClearSpriteReference(formManagerRef);
  ClearSpriteReference(toneFilterRef);
  itemProperties.DeleteEntries();
}

BVSSprite *BVSSprite::CreateWithCallbackNative() {
  auto *native = new (std::nothrow)
      BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed>();
  if (native == nullptr) return nullptr;
  auto *sprite = new (std::nothrow) BVSSprite(native);
  // The native has no owner yet when the wrapper could not be created, so it is deleted here. On
  // success the sprite holds it.
  if (sprite == nullptr) delete native;
  return sprite;
}

// Does not take the system lock itself. The caller should hold it for the lookup and for as long
// as it uses the result, since another thread could otherwise destroy the sprite.
BVSSprite *BVSSprite::FindOwner(const MovenaGL::MGLSprite *native) {
  if (native == nullptr) return nullptr;
  auto &map = SpriteOwnerMap();
  auto found = map.find(native);
  return found != map.end() ? found->second : nullptr;
}

const wchar_t *BVSSprite::GetTypeName() const { return L"Sprite"; }

// Answers for its own script name and for that of its base, so a sprite is accepted wherever a
// Resource is wanted. The case of the letters counts.
BVSObject *BVSSprite::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"Sprite") == 0 || std::wcscmp(name, L"Resource") == 0) return this;
  return nullptr;
}

MovenaGL::MGLSprite *BVSSprite::FindItem(const wchar_t *path) const {
  if (native_ == nullptr) return nullptr;
  // An empty path names the sprite itself, which matches the empty key used for its own properties
  // in GetItemPropertyHash.
  if (path == nullptr || *path == 0) return native_;
  return native_->FindSprite(path);
}

// Reports the area this sprite covers to its parent for redrawing. A hidden sprite or one without
// a parent reports nothing; when no rectangle can be computed, the parent gets null and not the
// empty rectangle.
void BVSSprite::PostRectangleToParent() {
  if (native_ == nullptr || !native_->IsVisible()) return;
  MovenaGL::SpriteLists::LockScope lock(native_, __LINE__);
  MovenaGL::MGLSprite *parent = native_->GetParent();
  if (parent == nullptr) return;
  MovenaGL::MGLSpriteRect rect = {0, 0, -1, -1};
  if (native_->GetRectangle(&rect)) {
    parent->PostUpdate(&rect);
  } else {
    parent->PostUpdate(nullptr);
  }
}

// The area is posted both before and after the switch, because the mode can change where the
// sprite is drawn: ComputeLegacyDrawRect drops fractions of a pixel in dynamic mode only. The old
// mode is returned so that a caller can put it back.
bool BVSSprite::SetDynamicMode(bool on) {
  SpriteSystemLockHold hold;
  const bool old = dynamicMode_;
  PostRectangleToParent();
  dynamicMode_ = on;
  if (native_ != nullptr) native_->PostUpdate(nullptr);
  PostRectangleToParent();
  return old;
}

// Maps negative numbers to the references this object holds: -1 to -6 are fixed members, and -7 to
// -10 are callback procedures 0 to 3, so -9 gives procedure 2. Without callback state the latter
// give null.
BVSReference *BVSSprite::GetInternalReference(int32_t index) {
  switch (index) {
    case -1:
      return &Attachment();
    case -2:
      return &imageSourceRef;
    case -3:
      return &alphaSourceRef;
    case -4:
      return &parentOwnerRef;
    case -5:
      return &formManagerRef;
    case -6:
      return &toneFilterRef;
    default:
      break;
  }
  if (index < -10 || index > -7) return nullptr;
  SpriteSystemLockHold hold;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteCallbackState> state = callbackState;
  if (!state) return nullptr;
  return &state->procedures[static_cast<size_t>(-7 - index)];
}

BVSObject *BVSSprite::GetElementAt(int32_t elementIndex) {
  if (elementIndex < 0) return GetInternalReference(elementIndex);
  return nullptr;
}

// The native's own buffer comes first, then the image this resource holds, and last whatever image
// is attached to the native.
MovenaGL::MGLImageObject *BVSSprite::GetImage() {
  if (native_ != nullptr) {
    if (MovenaGL::MGLSprite::Buffer *buffer = native_->GetBuffer()) return &buffer->image;
  }
  if (MovenaGL::MGLImageObject *own = BVSResource::GetImage()) return own;
  return native_ != nullptr ? native_->GetImage() : nullptr;
}

// Takes the native apart before the base class lets go of the image, so the native is not left
// pointing at a freed picture. The drawing is released before the lock is taken, as in the
// destructor.
const char *BVSSprite::ReleaseMedia() {
  ReleaseDrawing(true);
  SpriteSystemLockHold hold;
  auto *formed = native_ != nullptr ? static_cast<MovenaGL::MGLSpriteFormed *>(
                                          native_->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteFormed)))
                                    : nullptr;
  if (formed != nullptr) formed->SetSkinManager(nullptr);
  if (native_ != nullptr) {
    // Children built from a skin page go; script sprites stay attached.
    for (uint32_t i = native_->GetChildCount(); i-- > 0;) {
      MovenaGL::MGLSprite *child = native_->GetChildAt(i);
      if (child == nullptr || FindOwner(child) != nullptr) continue;
      // Asked before the child is detached, since the index no longer refers to it afterwards. A
      // child that is not owned is detached but not deleted.
      const bool owned = native_->IsOwnedChildAt(i);
      native_->DetachChild(child);
      if (owned) delete child;
    }
    if (formed != nullptr) {
      // The parser and form are taken off the native before skinProvider is dropped, so they
      // cannot reach a provider that is gone.
      formed->SetFormParser(nullptr);
      formed->SetForm(nullptr);
    }
    skinProvider.reset();
    native_->AttachImage(nullptr, nullptr);
    native_->ReleaseBuffer();
  }
  skinProvider.reset();
  // While restoring is set, the record of the picture's origin survives the release. Otherwise it
  // goes back to "none": frame -1 and the rectangle {0, 0, -1, -1}, which is empty because right
  // and bottom are inclusive.
  if (!restoring) {
    ClearSpriteReference(imageSourceRef);
    ClearSpriteReference(alphaSourceRef);
    ClearSpriteReference(formManagerRef);
    itemProperties.DeleteEntries();
    formPageName = static_cast<const wchar_t *>(nullptr);
    createdFormat = -1;
    createdWidth = 0;
    createdHeight = 0;
    imageSourceFrame = -1;
    imageSourceRect[0] = 0;
    imageSourceRect[1] = 0;
    imageSourceRect[2] = -1;
    imageSourceRect[3] = -1;
  }
  return BVSResource::ReleaseMedia();
}

// Copies the pixels, so the two sprites share no image afterwards. Copying from null or from
// itself changes nothing and counts as success.
const char *BVSSprite::CopyFrom(BVSSprite *source) {
  SpriteSystemLockHold hold;
  if (source == nullptr || source == this) return nullptr;
  std::shared_ptr<MovenaGL::MGLImageObject> copy;
  // Calls the base version on purpose: only the image held as a resource is copied, not one in the
  // native's buffer. If there is none, this sprite ends up without a picture or file name.
  if (MovenaGL::MGLImageObject *sourceImage = source->BVSResource::GetImage()) {
    copy = std::make_shared<MovenaGL::MGLImage>();
    // A failed copy returns before any member has changed, so the sprite keeps its old picture.
    if (const int32_t failed = MovenaGL::MGLImage::DuplicateImage(copy.get(), sourceImage, 0)) {
      return BVSContext::ResultCode(failed);
    }
  }
  // This can free the image the native still points at, so the AttachImage below must follow under
  // the same lock.
  image_ = copy;
  imageSource_.reset();
  if (image_) {
    fileName_ = source->fileName_;
  } else {
    fileName_ = static_cast<const wchar_t *>(nullptr);
  }
  // The picture is now a private copy, so the link to an earlier source would be wrong.
  ClearSpriteReference(imageSourceRef);
  imageSourceFrame = -1;
  imageSourceRect[0] = 0;
  imageSourceRect[1] = 0;
  imageSourceRect[2] = -1;
  imageSourceRect[3] = -1;
  if (native_ != nullptr) {
    native_->AttachImage(image_.get(), nullptr);
    if (source->native_ != nullptr) native_->SetParameter(source->native_->GetParameter());
  }
  return nullptr;
}

// The caller owns the new sprite. A copy that fails midway is deleted and answered with null.
BVSObject *BVSSprite::Duplicate() {
  BVSSprite *copy = CreateWithCallbackNative();
  if (copy == nullptr) return nullptr;
  if (copy->CopyFrom(this) != nullptr) {
    delete copy;
    return nullptr;
  }
  return copy;
}

const char *BVSSprite::Assign(BVSContextServices *context, BVSObject *source) {
  BVSSprite *sprite = BVSSpriteObjects::AsScriptSprite(source);
  if (sprite == nullptr) return kAssignRequiresSprite;
  if (const char *failed = CopyFrom(sprite)) return failed;
  // Released only after the copy has succeeded, because the source is read until then; after a
  // failure it is left to the caller.
  if (context != nullptr && source != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

// Without a rectangle the whole image is recorded, with inclusive edges: 640 x 480 becomes {0, 0,
// 639, 479}. The size is read from the native, so the image must be attached before this call; if
// it cannot be read, the rectangle stays empty.
void BVSSprite::RecordImageSource(BVSObject *resource, int32_t frame, const int32_t *rect,
                                  BVSContextServices *context) {
  SpriteSystemLockHold hold;
  imageSourceRef.SetReference(resource, context);
  imageSourceFrame = frame;
  if (rect != nullptr) {
    for (int i = 0; i < 4; ++i) imageSourceRect[i] = rect[i];
    return;
  }
  imageSourceRect[0] = 0;
  imageSourceRect[1] = 0;
  imageSourceRect[2] = -1;
  imageSourceRect[3] = -1;
  MovenaGL::MGLImageObject *image = native_ != nullptr ? native_->GetImage() : nullptr;
  MovenaGL::MGLImageBufferInfo info = {};
  if (image != nullptr && image->GetImageInfo(&info) == 0) {
    imageSourceRect[2] = static_cast<int32_t>(info.width) - 1;
    imageSourceRect[3] = static_cast<int32_t>(info.height) - 1;
  }
}

void BVSSprite::RecordCreatedImage(int32_t format, int32_t width, int32_t height) {
  SpriteSystemLockHold hold;
  createdFormat = format;
  createdWidth = width;
  createdHeight = height;
}

// Finds the property table of an item or creates it on first use; a null path stands for the
// sprite itself. An entry that is not a hash is replaced. The table belongs to itemProperties, so
// callers must not delete it, and they hold the system lock.
BVSHash *BVSSprite::GetItemPropertyHash(const wchar_t *itemPath) {
  const wchar_t *key = itemPath != nullptr ? itemPath : L"";
  BVSObject *found = FollowReferences(itemProperties.Find(key));
  if (found != nullptr) {
    if (auto *hash = static_cast<BVSHash *>(found->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)))) {
      return hash;
    }
  }
  auto *hash = new BVSHash();
  itemProperties.SetAt(key, hash);
  return hash;
}

void BVSSprite::SetItemStringProperty(const wchar_t *itemPath, const wchar_t *name,
                                      const wchar_t *value) {
  SpriteSystemLockHold hold;
  GetItemPropertyHash(itemPath)->SetStringAt(name, value != nullptr ? value : L"");
}

void BVSSprite::SetItemIntegerProperty(const wchar_t *itemPath, const wchar_t *name, int32_t value) {
  SpriteSystemLockHold hold;
  GetItemPropertyHash(itemPath)->SetIntegerAt(name, value);
}

void BVSSprite::SetFormPageSource(BVSObject *manager, const wchar_t *pageName,
                                  BVSContextServices *context) {
  SpriteSystemLockHold hold;
  formManagerRef.SetReference(manager, context);
  formPageName = pageName != nullptr ? pageName : L"";
}

const char *BVSSprite::PushIntegerResult(BVSContextServices *context, int64_t value) {
  // Without a context there is nobody to receive the value, so the call succeeds and pushes
  // nothing.
  if (context == nullptr) return nullptr;
  context->PushObject(BVSInteger::Create(context, value, BVSInteger::kFull));
  return nullptr;
}

// ---- the native side's view of its owner

namespace BVSSpriteObjects {

bool IsOwnerInDynamicMode(const MovenaGL::MGLSprite *native) {
  SpriteSystemLockHold hold;
  BVSSprite *owner = BVSSprite::FindOwner(native);
  return owner != nullptr && owner->IsDynamicMode();
}

// Gives a plain whole-pixel shift for sprites in dynamic mode. On false, out is untouched and the
// caller has to use another transform.
bool ComputeLegacyDrawRect(MovenaGL::MGLSprite *sprite, MovenaGL::MGLAffine *out,
                           const MovenaGL::MGLSprite::Virtual3DParam *view, int32_t eye) {
  if (sprite == nullptr || !IsOwnerInDynamicMode(sprite)) return false;
  MovenaGL::MGLAffine affine = MovenaGL::kMGLIdentityAffine;
  MovenaGL::MGLPaintParam param = {};
  if (!sprite->ComputeTransform(&param, &affine, view, eye)) return false;
  const double m00 = affine.a11, m01 = affine.a12, m10 = affine.a21, m11 = affine.a22;
  // The four tests together mean no scaling, rotation or shear, within a small tolerance for
  // rounding.
  const bool identity = std::fabs(m00 - m11) < 1e-5 && std::fabs(m01 - m10) < 1e-5 &&
                        std::fabs(m00 - 1.0) < 1e-5 && std::fabs(m01) < 1e-5;
  // An image that is transparent or transformed cannot be drawn by a shift alone. A sprite without
  // an image passes whatever its matrix is.
  if (sprite->GetImage() != nullptr && (param.nTransparency != 0 || !identity)) return false;
  *out = MovenaGL::kMGLIdentityAffine;
  // Rounds towards minus infinity, so 10.7 becomes 10 and -0.5 becomes -1; a cast would move
  // negative positions the other way.
  out->a13 = std::floor(affine.a13);
  out->a23 = std::floor(affine.a23);
  return true;
}

// Joins the children's rectangles: {10, 10, 19, 19} and {30, 5, 39, 14} give {10, 5, 39, 19}. Only
// the shift of the matrix is then added, not its scaling. A null sprite, or one with no child that
// has a rectangle, gives false and the empty rectangle.
bool GetChildrenBounds(MovenaGL::MGLSprite *sprite, const MovenaGL::MGLAffine &affine,
                       MovenaGL::MGLSpriteRect *out) {
  MovenaGL::MGLSpriteRect bounds = {0, 0, -1, -1};
  bool any = false;
  for (uint32_t i = 0; sprite != nullptr && i < sprite->GetChildCount(); ++i) {
    MovenaGL::MGLSprite *child = sprite->GetChildAt(i);
    if (child == nullptr) continue;
    MovenaGL::MGLSpriteRect rect = {0, 0, -1, -1};
    if (!child->GetRectangle(&rect)) continue;
    // The first rectangle is taken over as it is; joining it with the starting {0, 0, -1, -1}
    // would stretch the bounds to the origin.
    if (!any) {
      bounds = rect;
      any = true;
    } else {
      bounds.left = std::min(bounds.left, rect.left);
      bounds.top = std::min(bounds.top, rect.top);
      bounds.right = std::max(bounds.right, rect.right);
      bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
  }
  if (!any) {
    if (out != nullptr) *out = {0, 0, -1, -1};
    return false;
  }
  const auto tx = static_cast<int32_t>(affine.a13);
  const auto ty = static_cast<int32_t>(affine.a23);
  bounds.left += tx;
  bounds.right += tx;
  bounds.top += ty;
  bounds.bottom += ty;
  if (out != nullptr) *out = bounds;
  return true;
}

}  // namespace BVSSpriteObjects

const char *BVSSprite::OpenImageFile(BSLFileObject *file) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  const char *result = BVSResource::OpenImageFile(file);
  // The base class loads the picture but does not hand it to the native, so it is attached here.
  // After a failed load the native is left alone.
  if (result == nullptr && native_ != nullptr) native_->AttachImage(GetImage(), nullptr);
  return result;
}
