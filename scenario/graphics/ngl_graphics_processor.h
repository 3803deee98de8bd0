// The "graphics" processor: its screens (top-level layers, by index), the layer styles of the
// configuration, and what its commands share: finding the target layer, building layers and
// filters, reading layer attributes and operating movies. The embedding side links a parent
// sprite (screens are attached below it) and a render device (buffered layers render on it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenario/graphics/ngl_graphics_layer.h"
#include "scenario/object/ngl_epic_processor.h"

namespace MovenaGL {
class MGLSpriteFilter;
}

namespace SellundraGL {

class NGLGraphicsProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLGraphicsProcessor)

 public:
  // Screen indices a game may name: tables grown from data stay small.
  static constexpr int64_t kMaxScreens = 256;
  static constexpr int32_t kScreenPriorityBase = 100;

  NGLGraphicsProcessor();
  ~NGLGraphicsProcessor() override;
  static BSLObject *Create() { return new NGLGraphicsProcessor; }

  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *kernel) override;
  void LoadConfiguration(SSystem::SXMLDocument *configuration) override;
  void OnIdle() override {}
  void Reset() override;
  void FadeOutAll(int64_t) override {}
  void ReleaseAll() override;

  // The display links; screens that exist are attached (or detached) when the parent changes.
  void SetParentSprite(MovenaGL::MGLSprite *parent);
  MovenaGL::MGLSprite *GetParentSprite() const { return parent_; }
  void SetRenderDevice(MovenaGL::S3DRenderDevice *device) { device_ = device; }
  MovenaGL::S3DRenderDevice *GetRenderDevice() const { return device_; }

  // Screens. An index outside 0..kMaxScreens-1 is refused (SetScreen destroys the layer).
  NGLGraphicsLayer *GetScreen(int64_t index) const;
  uint64_t GetScreenCount() const { return screens_.size(); }
  NGLGraphicsLayer *GetCurrentScreen() const { return current_; }
  int64_t IndexOfScreen(const MovenaGL::MGLSprite *screen) const;
  bool IsScreen(const MovenaGL::MGLSprite *sprite) const { return IndexOfScreen(sprite) >= 0; }
  void SelectScreen(int64_t index);
  bool SetScreen(int64_t index, NGLGraphicsLayer *layer);
  void DeleteScreen(int64_t index);
  // Grows the table with empty entries to hold the index; false beyond the bound.
  bool GrowScreens(int64_t index);
  void SwapScreens(int64_t a, int64_t b);

  // Styles: the default, and the named ones (sorted, exact names; the empty name is the default).
  const NGLLayerStyle &GetDefaultStyle() const { return defaultStyle_; }
  // Null finds the style of the empty name.
  const NGLLayerStyle *FindStyle(const SSystem::SString *name) const;
  void SetStyle(const SSystem::SString &name, const NGLLayerStyle &style);
  void ClearStyles() { styles_.clear(); }

  // What the commands share; a processor derived from this one may build other layers.
  MovenaGL::MGLSprite *FindLayer(NGLThread *thread, NGLCode *element);
  virtual NGLGraphicsLayer *CreateScreenLayer(const wchar_t *styleName, int32_t layerType);
  virtual MovenaGL::MGLSprite *NewLayerObject(const wchar_t *className);
  virtual void LoadLayerContent(MovenaGL::MGLSprite *sprite, const wchar_t *className, NGLThread *thread,
                                NGLCode *element);
  virtual MovenaGL::MGLSprite *CreateLayer(const wchar_t *className, const NGLLayerStyle &style, NGLThread *thread,
                                           NGLCode *element);
  virtual void ApplyLayerAttributes(MovenaGL::MGLSprite *sprite, const NGLLayerStyle &style, NGLThread *thread,
                                    NGLCode *element);
  virtual void ReadMoveKey(NGLLayerParameters &parameters, const NGLLayerStyle &style, NGLThread *thread,
                           NGLCode *element);
  virtual int32_t ReadLayerType(NGLCode *element, int32_t fallback);
  virtual MovenaGL::MGLSpriteFilter *CreateFilter(const wchar_t *filter, NGLThread *thread, NGLCode *element);
  virtual int32_t OperateLayer(MovenaGL::MGLSprite *sprite, const wchar_t *operation, NGLThread *thread,
                               NGLCode *element);

  // Attribute readers: the default when the attribute is absent. Texts are expanded (taken as
  // written without a kernel); ReadText is false when the attribute is absent.
  bool ReadText(NGLThread *thread, NGLCode *element, const wchar_t *name, SSystem::SString &text);
  int64_t ReadInteger(NGLThread *thread, NGLCode *element, const wchar_t *name, int64_t fallback);
  // An integer below 0 taken as 0.
  int64_t ReadIndex(NGLThread *thread, NGLCode *element, const wchar_t *name, int64_t fallback);
  double ReadReal(NGLThread *thread, NGLCode *element, const wchar_t *name, double fallback);
  bool ReadBoolean(NGLThread *thread, NGLCode *element, const wchar_t *name, bool fallback);

 private:
  void DestroyAllScreens();

  MovenaGL::S3DRenderDevice *device_ = nullptr;
  MovenaGL::MGLSprite *parent_ = nullptr;
  NGLLayerStyle defaultStyle_;
  std::vector<std::pair<std::u16string, NGLLayerStyle>> styles_;  // by name (UTF-16 units)
  bool initialScreen_ = false;
  int64_t initialIndex_ = 0;
  NGLLayerStyle initialStyle_;
  std::vector<std::unique_ptr<NGLGraphicsLayer>> screens_;
  NGLGraphicsLayer *current_ = nullptr;
};

// An image path with the default extension added when its last component has none (or ends
// with a full stop): "bg/a" gives "bg/a.olb", "bg/a." gives "bg/a..olb".
SSystem::SString WithDefaultExtension(const SSystem::SString &path, const wchar_t *extension);

}  // namespace SellundraGL
