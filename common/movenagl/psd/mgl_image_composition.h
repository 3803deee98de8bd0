// An in-memory layered document: a canvas and a tree of named layers, each an image with a
// position, blend key, visibility and transparency. Loaded from and saved to PSD files; saving
// flattens the layers into the merged image.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/psd/psd_types.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImageComposition : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageComposition)

 public:
  // Groups nest at most this deep; a deeper document fails its import.
  static constexpr uint32_t kMaxGroupDepth = 256;

  enum BlendMode : uint32_t {
    blendPass = PSD::MakeKey("pass"),
    blendNormal = PSD::MakeKey("norm"),
    blendDarken = PSD::MakeKey("dark"),
    blendLighten = PSD::MakeKey("lite"),
    blendHue = PSD::MakeKey("hue "),
    blendSat = PSD::MakeKey("sat "),
    blendColor = PSD::MakeKey("colr"),
    blendLuminosity = PSD::MakeKey("lum "),
    blendMultiply = PSD::MakeKey("mul "),
    blendDivision = PSD::MakeKey("div "),
    blendAddition = PSD::MakeKey("lddg"),
    blendSubtraction = PSD::MakeKey("fsub"),
    blendScreen = PSD::MakeKey("scrn"),
    blendDissolve = PSD::MakeKey("diss"),
    blendOverlay = PSD::MakeKey("over"),
    blendHardLight = PSD::MakeKey("hLit"),
    blendSoftLight = PSD::MakeKey("sLit"),
    blendDifference = PSD::MakeKey("diff"),
  };

  // Inclusive pixel bounds.
  struct LayerBounds {
    int32_t left, top, right, bottom;
  };

  class Layer : public MGLImage {
    BSL_DECLARE_RUNTIME_CLASS(Layer)

   public:
    Layer() = default;
    // Shares the source's pixels; parent and children stay empty.
    Layer(Layer &source);
    ~Layer() override { NotifyDestruction(); }

    // The number of descendants.
    uint32_t GetTotalLayerCount() const;
    // The bounding rectangle (inclusive, canvas coordinates) of the pixels above threshold.
    bool LayerSizeOf(LayerBounds &rect, uint32_t threshold);

    Layer *parent = nullptr;
    SSystem::SString name;
    int32_t layerType = PSD::layerNormal;
    int32_t x = 0, y = 0;
    uint32_t blendMode = blendNormal;
    int32_t visible = 1;
    int32_t transparency = 0;
    std::vector<Layer *> children;
  };

  MGLImageComposition() = default;
  ~MGLImageComposition() override;
  MGLImageComposition(const MGLImageComposition &) = delete;
  MGLImageComposition &operator=(const MGLImageComposition &) = delete;

  int32_t LoadPSDFile(const char32_t *path);
  int32_t ReadPSDFile(SSystem::SFileInterface *file);
  int32_t SavePSDFile(const char32_t *path);
  int32_t WritePSDFile(SSystem::SFileInterface *file);

  // Ownership passes to the composition. 0, or 3 (nothing inserted) for a null layer, one
  // already in the composition, or a parent that is the layer or one of its descendants.
  int32_t InsertLayerAt(uint32_t index, Layer *layer, Layer *parent);
  int32_t AppendLayer(Layer *layer, Layer *parent);
  int32_t RemoveLayer(Layer *layer);
  // The layer-list position a new child at slot index of parent takes.
  uint32_t LocalIndexToGlobal(Layer *parent, uint32_t index) const;
  // Position in the layer list, or -1.
  int64_t IndexOfLayer(const Layer *layer) const;
  // The script's canvas call.
  void SetCanvas(int32_t canvasWidth, int32_t canvasHeight, uint32_t channelCount = 3);

  int32_t mode = 3;
  int32_t width = 0, height = 0;
  uint32_t channels = 0;
  std::vector<uint8_t> colorModeData;
  std::vector<Layer *> layers;    // owning, top layer first
  std::vector<Layer *> topLevel;  // not owning

 private:
  void DeleteLayers();
};

}  // namespace MovenaGL
