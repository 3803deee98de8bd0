// The sprite: one node of the retained 2D scene tree. It carries a parameter record that
// places it in its parent, an optional image (and a left-eye image for stereo output), an
// imager that animates the image, a drawer and drawing filters, timers, actions, an optional
// off-screen buffer, a virtual camera for its children, mouse and key listeners and an
// ordered list of children (ascending priority: the lowest priority is drawn last and hit
// first).
//
// Every sprite locks the one process-wide system lock, so locking any sprite serialises the
// whole tree.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "system/object/s_cursor_object_array.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
class SFileInterface;
}  // namespace SSystem

namespace MovenaGL {

class MGLDrawImageParamList;
class MGLPaintContextInterface;
class S3DRenderContext;
class S3DRenderContextInterface;
class S3DRenderDevice;
class MGLSpriteDrawer;
class MGLSpriteFilter;
class MGLSpriteTimer;
class MGLSpriteMouseListener;
class MGLSpriteKeyListener;

// Inclusive rectangle: {0, 0, -1, -1} is empty.
struct MGLSpriteRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Information filled by a sprite that starts an input-method composition.
struct MGLSpriteCompositionInfo {
  uint64_t flags;  // bit 0: point valid, bit 1: rectangle valid, bit 2: font valid
  int32_t point[2];
  int32_t rect[4];  // x, y, width, height
  // The font to show the composition in; the face stays with whoever filled it.
  uint32_t fontStyles = 0;
  uint32_t fontSize = 0;
  const wchar_t *fontFace = nullptr;
};

// The result text of an input-method composition.
struct MGLSpriteCompositionString {
  uint32_t flags;  // 0x1: a result text is present
  const wchar_t *result;
  // The composition string within the text: its first character and length (the whole
  // rest of the text by default).
  uint32_t start = 0;
  uint32_t length = UINT32_MAX;
};

class MGLSprite : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSprite)

 public:
  class Action;
  class Imager;
  class Buffer;

  // The parameter record (the script class "Sprite.Parameter").
  struct Parameter {
    uint32_t nFlags = 0x10;
    uint32_t nSpriteFlags = 0;
    double vDst[3] = {0, 0, 0};
    double vCenter[2] = {0, 0};
    double vZoom[2] = {1.0, 1.0};
    double zAngle = 0;
    double xyCross = 90.0;
    int32_t nTransparency = 0;
    uint32_t paramFilter = 0;
    uint32_t paramFilter2 = 0;
    uint32_t rgbColorParam = 0;
    uint64_t countVertex = 0;      // polygon points
    float *pVertices = nullptr;    // (x, y) pairs
  };

  // Projection screen and virtual camera a sprite owns for its children and its buffer.
  struct Virtual3DParam {
    float vScreen[3] = {320.0f, 240.0f, 512.0f};
    float zScale = 1.0f;
    float pixelAspect = 1.0f;
    float xParallax = 10.0f;
    float zFocusRate = 1.0f;
    float xScreenDelta = 0;
    double vCamera[3] = {0, 0, 0};
    double vTarget[3] = {0, 0, 512.0};
  };

  // 0 right eye (or the only view), 1 left eye, any other value no stereo view.
  enum Stereo3DView : int32_t { viewNone = -1, viewRight = 0, viewLeft = 1 };

  enum SpriteFlags : uint32_t { flagZScale = 0x1 };

  enum UIFlags : uint64_t {
    uiDisabled = 0x1,
    uiNoKeyInput = 0x2,
    uiNoWheelInput = 0x4,
    uiKeyFocused = 0x10,
    uiFocusable = 0x20,
    uiHitTransparent = 0x40,
    uiNoFocusNavigation = 0x80,
    uiGroupContinued = 0x100,
    uiModalFirst = 0x200,
    uiModalEnd = 0x400,
  };

  enum RegulateFlags : uint32_t {
    regCenter = 0,
    regLeft = 1,
    regRight = 2,
    regVCenter = 0,
    regTop = 16,
    regBottom = 32,
  };

  enum ScrollDirection : int32_t { scrollDefault = 0, scrollHorz = 1, scrollVert = 2 };
  enum CommandPriority : int32_t {
    commandLow = -5,
    commandBelow = -1,
    commandNormal = 0,
    commandAbove = 1,
    commandHigh = 5,
  };

  // Mouse flag: listeners are skipped and a child's button answer is returned unchanged.
  static constexpr uint64_t kMouseNoListener = 0x10000000;
  // Key flag: Shift is held.
  static constexpr uint64_t kKeyShift = 0x100000;

  using SpriteRef = SSystem::SSmartReference<MGLSprite>;
  using FilterRef = SSystem::SSmartReference<MGLSpriteFilter>;
  using TimerRef = SSystem::SSmartReference<MGLSpriteTimer>;
  using ChildList = SSystem::SCursorObjectArray<SpriteRef>;
  using FilterList = SSystem::SCursorObjectArray<FilterRef>;
  using TimerList = SSystem::SCursorObjectArray<TimerRef>;

  MGLSprite();
  // The copy used by Duplicate: own copies of the companions and the children, no parent.
  MGLSprite(const MGLSprite &source);
  MGLSprite &operator=(const MGLSprite &) = delete;
  ~MGLSprite() override;

  // Told first when any sprite starts its destruction, before its parts go (the script side
  // takes back the memory views it handed out). One hook for the process; null removes it.
  using DestructionHook = void (*)(MGLSprite *sprite);
  static void SetDestructionHook(DestructionHook hook);

  void OnLastReferenceReleased() override {}

  // Object slots.
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  int32_t FinishLoading() override;

  // Per tick and per frame.
  virtual void OnTimer(uint32_t elapsed);
  virtual void PrepareFrame();
  virtual void FinishFrame();

  // Drawing and rendering.
  virtual void UpdateBufferImage(int32_t view);
  virtual void Draw(MGLPaintContextInterface *context, const Virtual3DParam *camera, int32_t view);
  virtual void UpdateContent(int32_t view);
  virtual void DrawToImageList(MGLDrawImageParamList *list, const Virtual3DParam *camera, int32_t view);
  virtual void RenderBuffer(int32_t view);
  virtual MGLImageObject *AdjustRenderParam(S3DRenderContextInterface *context, MGLImageObject *current,
                                            MGLImageObject *bufferImage);
  virtual void PostUpdate(const MGLSpriteRect *rect);
  virtual void DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image);
  virtual void UpdateChildBuffers(int32_t view);
  virtual void Render(MGLPaintContextInterface *context, int32_t view);
  virtual void RenderToImageList(MGLDrawImageParamList *list, int32_t view);
  virtual bool ComputeTransform(MGLPaintParam *param, MGLAffine *affine, const Virtual3DParam *camera,
                                int32_t view);

  // Measurement and coordinates (one level: own space to the parent's). The point mappings
  // answer whether the point could be mapped; the plain sprite always can (a transform it
  // cannot invert leaves the point as it was).
  virtual bool GetRectangle(MGLSpriteRect *rect);
  // The rectangle a text sprite lays its text out in, in its own coordinates; false for a
  // sprite without text.
  virtual bool GetTextRectangle(MGLSpriteRect *rect) {
    (void)rect;
    return false;
  }
  virtual bool LocalToGlobal(double point[2]);
  virtual bool LocalToGlobalRect(MGLSpriteRect *rect);
  virtual bool GlobalToLocal(double point[2]);

  // The tree.
  virtual void AddChild(MGLSprite *child);
  virtual void AddOwnedChild(MGLSprite *child);
  // Takes the child out; the child, or null when it was not one. The child is held for the
  // call only: one its owner let go of meanwhile (in its leave handler) has ended by the return,
  // so a caller compares the result and never reads through it.
  virtual MGLSprite *DetachChild(MGLSprite *child);
  virtual bool RemoveChild(MGLSprite *child);
  virtual void ReleaseChildLinks();
  virtual void RemoveAllChildren();
  virtual MGLSprite *GetParent();

  // Hit testing.
  virtual MGLSprite *GetHitSpriteAt(double point[2]);
  virtual bool IsHitSprite(double x, double y);
  virtual bool HitTestChildAt(double x, double y);
  virtual bool GetFocusPosition(double point[2]);

  // The off-screen buffer.
  virtual int32_t CreateBuffer(uint32_t width, uint32_t height, uint32_t format, uint32_t depth,
                               uint64_t imageFlags, bool zBuffer, bool stereo, uint32_t bufferOption);
  virtual void ReleaseBuffer();
  virtual bool IsBuffered();
  virtual void SetRenderDevice(S3DRenderDevice *device);
  virtual S3DRenderContext *GetBufferRenderContext();
  virtual S3DRenderDevice *GetBufferRenderDevice();
  virtual void SetBufferRenderContext(S3DRenderContextInterface *context, bool owned);
  virtual Buffer *GetBuffer();
  virtual bool GetFillBackColor(uint32_t *argb);
  virtual int32_t SetFillBackColor(uint32_t argb, bool fill);

  // Control properties.
  virtual SSystem::SString GetText();
  virtual void SetText(const SSystem::SString &text);
  virtual void SetTextFont(const wchar_t *fontName, int32_t size);
  virtual bool IsEnabled();
  virtual void SetEnable(bool enable);
  virtual int32_t GetScrollPos(int32_t direction);
  virtual void SetScrollPos(int32_t position, int32_t direction);
  virtual int32_t GetScrollRange(int32_t direction);
  virtual void SetScrollRange(int32_t range, int32_t direction);
  virtual int32_t GetScrollPageSize(int32_t direction);
  virtual void SetScrollPageSize(int32_t size, int32_t direction);
  virtual bool IsButtonChecked();
  virtual void CheckButton(bool check);
  virtual int32_t LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply);
  virtual void AttachScrollBar(MGLSprite *scrollBar);
  virtual void DetachScrollBar(MGLSprite *scrollBar);

  // The same on a descendant named by an id path.
  virtual bool IsSpriteVisible(const wchar_t *path);
  virtual void SetSpriteVisible(const wchar_t *path, bool visible);
  virtual int32_t GetSpritePriority(const wchar_t *path);
  virtual void ChangeSpritePriority(const wchar_t *path, int32_t priority);
  virtual int32_t GetSpriteTransparency(const wchar_t *path);
  virtual void SetSpriteTransparency(const wchar_t *path, int32_t transparency);
  virtual bool GetSpriteRectangle(const wchar_t *path, MGLSpriteRect *rect);
  virtual bool GetSpriteTextRectangle(const wchar_t *path, MGLSpriteRect *rect);
  virtual SSystem::SString GetSpriteText(const wchar_t *path);
  virtual void SetSpriteText(const wchar_t *path, const SSystem::SString &text);
  virtual void SetSpriteTextFont(const wchar_t *path, const wchar_t *fontName, int32_t size);
  virtual void SetSpriteImage(const wchar_t *path, const wchar_t *imageName);
  virtual bool IsSpriteEnabled(const wchar_t *path);
  virtual void SetSpriteEnable(const wchar_t *path, bool enable);
  virtual int32_t GetSpriteScrollPos(const wchar_t *path, int32_t direction);
  virtual void SetSpriteScrollPos(const wchar_t *path, int32_t position, int32_t direction);
  virtual int32_t GetSpriteScrollRange(const wchar_t *path, int32_t direction);
  virtual void SetSpriteScrollRange(const wchar_t *path, int32_t range, int32_t direction);
  virtual int32_t GetSpriteScrollPageSize(const wchar_t *path, int32_t direction);
  virtual void SetSpriteScrollPageSize(const wchar_t *path, int32_t size, int32_t direction);
  virtual bool IsSpriteButtonChecked(const wchar_t *path);
  virtual void CheckSpriteButton(const wchar_t *path, bool check);

  // The virtual camera for the children and the buffer.
  virtual void SetProjectionScreen(const float screen[3], double zScale, double pixelAspect);
  virtual void SetParallax(double xParallax, double zFocusRate, double xScreenDelta);
  virtual void SetVirtualCamera(const double camera[3], const double target[3]);

  // Capture and focus.
  virtual int32_t SetMouseCapture();
  virtual int32_t ReleaseMouseCapture();
  virtual void OnCaptureReleased();
  virtual MGLSprite *GetMouseCapture();
  virtual int32_t SetKeyFocus();
  virtual int32_t KillKeyFocus();
  virtual void OnSetFocus();
  virtual void OnKillFocus();

  // Mouse and keys (points in this sprite's own coordinates).
  virtual MGLSprite *FindMouseTarget(double x, double y, double out[2], uint64_t flags);
  virtual bool OnMouseMove(double x, double y, uint64_t flags);
  virtual void OnMouseLeave(uint64_t flags);
  virtual int32_t GetMouseCursor(double x, double y, uint64_t flags);
  virtual bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags);
  virtual bool OnButtonDown(double x, double y, uint64_t flags);
  virtual bool OnButtonUp(double x, double y, uint64_t flags);
  virtual bool OnButtonDblClk(double x, double y, uint64_t flags);
  virtual bool OnLButtonDown(double x, double y, uint64_t flags);
  virtual bool OnLButtonUp(double x, double y, uint64_t flags);
  virtual bool OnLButtonDblClk(double x, double y, uint64_t flags);
  virtual bool OnRButtonDown(double x, double y, uint64_t flags);
  virtual bool OnRButtonUp(double x, double y, uint64_t flags);
  virtual bool OnRButtonDblClk(double x, double y, uint64_t flags);
  virtual bool OnMButtonDown(double x, double y, uint64_t flags);
  virtual bool OnMButtonUp(double x, double y, uint64_t flags);
  virtual bool OnMButtonDblClk(double x, double y, uint64_t flags);
  virtual bool OnKeyDown(uint32_t key, uint64_t flags);
  virtual bool OnKeyUp(uint32_t key, uint64_t flags);
  virtual bool OnChar(uint16_t character);
  virtual bool OnStartComposition(MGLSpriteCompositionInfo *info);
  virtual bool OnEndComposition();
  virtual bool OnCompositionString(const MGLSpriteCompositionString *composition);

  // Commands.
  virtual bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                           bool overwritable);
  virtual bool OnCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                         bool overwritable);
  virtual bool QueryCommand(const wchar_t *command, int64_t param, int64_t code);

  // The lock (the process-wide system lock, recursive per thread).
  virtual int32_t Lock(int64_t timeout);
  virtual int32_t LockAt(const char *sourceFile, int32_t line, int64_t timeout);
  virtual int32_t Unlock();
  virtual int32_t ReleaseAllLocks();
  virtual int32_t RestoreLocks(int32_t count);
  virtual int32_t GetLockCount();

  // Whether FindSprite of an ancestor searches this sprite's children with the whole path, as
  // though they were the ancestor's own (a formed sprite whose ids pass through).
  virtual bool PassesIdsThrough() const { return false; }

  // Names.
  virtual const wchar_t *GetElementName();
  virtual const wchar_t *GetSerialClassName();

  // ---- Non-virtual operations ----

  // Tree.
  void AppendChild(MGLSprite *child);
  // DetachChild that also tells whether the entry owned the child (an item a skin page built):
  // such a child is handed back, and the caller owns it from the return.
  MGLSprite *DetachChildHandingBack(MGLSprite *child, bool *handedBack);
  void ChangePriority(int32_t priority);
  MGLSprite *FindSprite(const wchar_t *path);
  uint32_t GetChildCount() const { return children_.count; }
  MGLSprite *GetChildAt(uint32_t index) const;
  // Whether the child at index is held through an owning holder.
  bool IsOwnedChildAt(uint32_t index) const;

  // Counts every update posted to any sprite of the process: equal counts read under the lock
  // mean no sprite posted a change in between (every change that shows posts one).
  static uint64_t GetPostedUpdateCount();

  // Drawing helpers.
  void PostUpdateToParent();
  bool GetChildrenRectangle(MGLSpriteRect *rect);

  // While one lives on a thread, the sprites measure themselves for dirty areas: a sprite that
  // takes its area from its children answers the union it keeps (grown as children are added
  // and post their areas, recomputed once a frame) instead of walking them all, so that adding
  // n children costs n steps, not n squared. The union may be larger than the exact one until
  // the next frame, which a dirty area can afford. Outside, measurements are exact.
  class UpdateAreaScope {
   public:
    UpdateAreaScope();
    ~UpdateAreaScope();
    UpdateAreaScope(const UpdateAreaScope &) = delete;
    UpdateAreaScope &operator=(const UpdateAreaScope &) = delete;
    static bool IsActive();
  };

  // Input helpers.
  bool IsImagePixelHit(double x, double y, MGLImageObject *image, bool mask8);
  bool MoveNextKeyFocus();
  bool MovePrevKeyFocus();
  bool MoveKeyFocusDirectionOf(const double direction[2]);
  MGLSprite *FindFocusTarget(MGLSprite *current, const double origin[2], const double direction[2]);
  MGLSprite *GetKeyFocus() const { return keyFocus_.Get(); }
  void AttachMouseListener(MGLSpriteMouseListener *listener);
  void AttachKeyListener(MGLSpriteKeyListener *listener);
  void DetachMouseListener(MGLSpriteMouseListener *listener);
  void DetachKeyListener(MGLSpriteKeyListener *listener);
  // Listeners the sprite owns (the script bindings' links): deleted when replaced, detached or
  // with the sprite. A listener attached with the plain operations is never deleted.
  void AttachMouseListenerObject(MGLSpriteMouseListener *listener);
  void AttachKeyListenerObject(MGLSpriteKeyListener *listener);
  MGLSpriteMouseListener *GetMouseListener() const;
  MGLSpriteKeyListener *GetKeyListener() const;
  // The listener for one call: a copy of the sprite's reference, so that an owned listener (a
  // script binding's link) whose handler detaches or replaces it ends only once the call returns.
  using KeptMouseListener = SSystem::SSmartReference<MGLSpriteMouseListener>;
  using KeptKeyListener = SSystem::SSmartReference<MGLSpriteKeyListener>;
  // None when `skip` is set (an event that goes past the listeners).
  KeptMouseListener KeepMouseListener(bool skip = false) const {
    return skip ? KeptMouseListener() : mouseListener_;
  }
  KeptKeyListener KeepKeyListener() const { return keyListener_; }
  MGLSprite *GetHoverChild(uint32_t pointer) const;

  // Commands from XML text; 0, or 1 on malformed XML or an unhandled element.
  int32_t InvokeCommands(const wchar_t *text, SSystem::SXMLDocument *reply);

  // Parameters.
  void SetParameter(const Parameter &param);
  void ModifyDrawFlags(uint32_t set, uint32_t clear);
  void ModifySpriteFlags(uint32_t set, uint32_t clear);
  void SetPosition(double x, double y);
  void SetPosition3D(double x, double y, double z);
  void SetPosition3D(const double position[3]);
  void SetCenterPosition(double x, double y);
  void SetZoom(double x, double y);
  void SetRotation(double degrees);
  void SetTransparency(int32_t transparency);
  void SetVisible(bool visible);
  // The filters' parameters: an equal value does nothing, another one redraws the whole sprite.
  void SetFilterParameter(uint32_t value);
  void SetFilter2Parameter(uint32_t value);
  struct ImageSize {
    int32_t width;
    int32_t height;
  };
  ImageSize GetImageSize();
  bool RegulateCenter(uint32_t flags, double xOffset, double yOffset);
  void AttachImage(MGLImageObject *image, MGLImageObject *leftImage);
  int32_t LoadImage(const wchar_t *path);
  void SetImager(Imager *imager);
  void AddFilter(MGLSpriteFilter *filter);
  void AddFilterObject(MGLSpriteFilter *filter);
  void RemoveFilter(MGLSpriteFilter *filter);
  void RemoveAllFilters();
  void AddTimer(MGLSpriteTimer *timer);
  void AddTimerObject(MGLSpriteTimer *timer);
  // Removes the entry holding the timer (an owned timer is deleted); false when none does.
  bool RemoveTimer(MGLSpriteTimer *timer);
  // Empties the timer list (owned timers are deleted, referred ones only let go).
  void RemoveAllTimers();
  void SetDrawer(MGLSpriteDrawer *drawer);

  // Actions.
  void AddAction(Action *action);
  void FlushAction();
  void FlushActionsOfType(int32_t type);
  void RemoveAllActions();
  void ProgressActions(uint32_t elapsed);
  void SetActionAt(uint32_t index, Action *action);
  uint32_t GetActionCount() const { return actionCount_; }
  Action *GetActionAt(uint32_t index) const { return index < actionCount_ ? actions_[index] : nullptr; }

  // Field access for the script bindings, widgets and tests.
  const Parameter &GetParameter() const { return param_; }
  const Parameter &GetBaseParameter() const { return baseParam_; }
  uint64_t GetUIFlags() const { return uiFlags_; }
  void ModifyUIFlags(uint64_t set, uint64_t clear) { uiFlags_ = (uiFlags_ | set) & ~clear; }
  bool IsVisible() const { return visible_; }
  int32_t GetPriority() const { return priority_; }
  const SSystem::SString &GetId() const { return id_; }
  void SetId(const SSystem::SString &id) { id_ = id; }
  void SetClickableRect(int32_t x, int32_t y, int32_t width, int32_t height);
  const int32_t *GetClickableRect() const { return clickable_; }
  MGLSpriteDrawer *GetDrawer() const { return drawer_; }
  uint32_t GetFilterCount() const { return filters_.count; }
  MGLSpriteFilter *GetFilterAt(uint32_t index) const;
  uint32_t GetTimerCount() const { return timers_.count; }
  MGLSpriteTimer *GetTimerAt(uint32_t index) const;
  Imager *GetImager() const { return imager_; }
  MGLImageObject *GetImage() const;
  MGLImageObject *GetLeftImage() const;
  const Virtual3DParam *GetVirtualCamera() const { return camera_; }
  double GetPerspectiveScale() const { return perspectiveScale_; }
  void SetPerspectiveScale(double scale) { perspectiveScale_ = scale; }
  void SetIgnoreImageOrigin(bool ignore) { ignoreImageOrigin_ = ignore; }
  const double *GetImageOrigin() const { return imageOrigin_; }
  int32_t GetBufferUpdateState() const { return bufferUpdate_; }
  // The buffer-freeze count: while above 0 the buffer keeps its last image on screen. Freezes
  // nest and a thaw may take it below 0; it changes under the lock RenderBuffer reads it under.
  // Answers the count afterwards.
  int32_t AdjustBufferFreeze(int32_t delta);
  int32_t GetBufferFreezeCount() const;
  const MGLSpriteRect &GetDirtyRect() const { return dirty_; }
  uint64_t GetImageCacheCounter() const { return imageCacheCounter_; }
  uint32_t GetVertexCapacity() const { return vertexCapacity_; }

  // The source tag sprite operations lock with.
  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite";

 protected:
  // Both passes of the actions start from these.
  void CopyParameterInto(Parameter *target, const Parameter &source);
  void ClearImageCache();
  // The vertex storage holding at least n points (never shrinks); false when it cannot grow.
  bool ReserveVertices(uint64_t n);
  void DropAllChildren();
  void UnlinkChild(MGLSprite *child);
  int32_t FindChildIndex(MGLSprite *child) const;
  void InsertChildEntry(MGLSprite *child, bool owned, bool afterEqual);
  void MoveInChild(MGLSprite *child, bool afterEqual);
  // The kept children's union takes in an area posted to the sprite (null: an unknown one, which
  // drops it until it is measured again).
  void GrowChildBounds(const MGLSpriteRect *rect);
  // PostUpdate(null) for a change of the sprite's own that leaves the kept union as it is.
  void PostUpdateKeepingChildBounds();
  // Posts the area of a child that is leaving.
  void PostChildArea(MGLSprite *child);
  // The affine of the sprite in its parent (view -1, the parent's camera for flagZScale).
  bool ComputeLocalAffine(MGLAffine *affine);
  void DeleteDrawer();
  // Deletes the off-screen buffer; every path that drops it comes through here, so a sprite that
  // lends buffer_ to another buffer can take it back first.
  virtual void DiscardBuffer();
  void ApplyFilterPasses(S3DRenderContext *context, int32_t view);
  // Whether the drawer is held by one of the filter entries (its index, or -1).
  int32_t DrawerFilterIndex() const;

  Parameter param_;
  // Vertex storage: count, capacity of 8-byte points.
  float *vertices_ = nullptr;
  uint32_t vertexCount_ = 0;
  uint32_t vertexCapacity_ = 0;
  double imageOrigin_[2] = {0, 0};
  uint64_t uiFlags_ = 0;
  int32_t clickable_[4] = {0, 0, 0, 0};
  bool visible_ = true;
  int32_t priority_ = 0;
  SSystem::SString id_;
  MGLSpriteDrawer *drawer_ = nullptr;
  uint32_t drawerSet_ = 0;
  FilterList filters_;
  TimerList timers_;
  Action **actions_ = nullptr;
  uint32_t actionCount_ = 0;
  uint32_t actionCapacity_ = 0;
  Parameter baseParam_;
  SSystem::SSmartReference<MGLImageObject> image_;
  SSystem::SSmartReference<MGLImageObject> leftImage_;
  Imager *imager_ = nullptr;
  uint32_t imagerSet_ = 0;
  Buffer *buffer_ = nullptr;
  uint32_t bufferSet_ = 0;
  int32_t bufferUpdate_ = 0;
  MGLSpriteRect dirty_ = {0, 0, -1, -1};
  int32_t bufferNesting_ = 0;
  Virtual3DParam *camera_ = nullptr;
  uint32_t cameraSet_ = 0;
  double perspectiveScale_ = 0;
  bool ignoreImageOrigin_ = false;
  uint32_t imageCacheCount_ = 0;
  uint64_t imageCacheCounter_ = 0;
  SpriteRef parent_;
  ChildList children_;
  // The children's union for dirty areas (see UpdateAreaScope); invalid until measured.
  MGLSpriteRect childBounds_ = {0, 0, -1, -1};
  bool childBoundsAny_ = false;
  bool childBoundsValid_ = false;
  bool keepChildBounds_ = false;
  // The entry of the parent's list the sprite was inserted with: only compared, never read
  // (FindChildIndex checks that the entry it matches holds the sprite).
  const void *entryInParent_ = nullptr;
  // Where FindChildIndex last found a child: a detach looks the same child up twice.
  mutable uint32_t lastFoundChild_ = 0;
  ChildList hover_;
  SpriteRef keyFocus_;
  SpriteRef capture_;
  KeptMouseListener mouseListener_;
  KeptKeyListener keyListener_;
};

}  // namespace MovenaGL
