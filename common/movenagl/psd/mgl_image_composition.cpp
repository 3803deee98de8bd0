/*
 * Holds a layered document, reads and writes it as PSD, and edits its layer order. The flat list
 * layers owns the layers, top one first, while parent, children and topLevel describe the group
 * tree with plain pointers to the same objects. ReadPSDFile fills both from the file's last record
 * to its first, and WritePSDFile walks the flat list backwards, which restores the file order.
 * Insertion below a parent needs a place in each structure, and LocalIndexToGlobal turns the child
 * slot into the flat position.
 */
#include "common/movenagl/psd/mgl_image_composition.h"

#include <algorithm>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "common/movenagl/psd/psd_file_writer.h"
#include "system/file/s_replacing_file.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageComposition, "MovenaGL::MGLImageComposition", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageComposition::Layer, "MovenaGL::MGLImageComposition::Layer", MGLImage)

namespace {

// Compares pointers, not contents, in a linear scan; -1 stands for absent.
template <typename T>
int64_t CompositionFind(const std::vector<T *> &list, const T *item) {
  const auto it = std::find(list.begin(), list.end(), item);
  return it == list.end() ? -1 : it - list.begin();
}

// Takes only the pointer out of the list and never deletes the layer, which RemoveLayer relies on
// to hand it back.
template <typename T>
bool CompositionErase(std::vector<T *> &list, const T *item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

MGLImageComposition::Layer::Layer(Layer &source)
    : MGLImage(),
      name(source.name),
      layerType(source.layerType),
      x(source.x),
      y(source.y),
      blendMode(source.blendMode),
      visible(source.visible),
      transparency(source.transparency) {
  // The base is default-constructed rather than copied, so the pixels arrive only through this new
  // reference. A source without an image object gives a layer without pixels.
  if (MGLImageObject *inner = source.GetImageObject())
    if (MGLImageObject *shared = inner->NewReference(nullptr, -1, -1)) Attach(shared, true);
}

// Walked with a list of its own, not by recursion: imports stop at kMaxGroupDepth, but a
// script's insertions may nest groups tens of thousands deep. They refuse cycles, so the walk
// ends.
uint32_t MGLImageComposition::Layer::GetTotalLayerCount() const {
  uint32_t total = 0;
  std::vector<const Layer *> pending{this};
  while (!pending.empty()) {
    const Layer *layer = pending.back();
    pending.pop_back();
    // Children are counted when their parent is taken off the list, so the starting layer is not
    // included: a group of two, one of them holding three, gives 5.
    total += static_cast<uint32_t>(layer->children.size());
    pending.insert(pending.end(), layer->children.begin(), layer->children.end());
  }
  return total;
}

// False, for pixels that cannot be locked or none above the threshold, leaves rect untouched.
bool MGLImageComposition::Layer::LayerSizeOf(LayerBounds &rect, uint32_t threshold) {
  MGLImageBufferInfo info{};
  const auto *pixels = static_cast<const uint8_t *>(LockBuffer(&info, lockRead, nullptr));
  if (pixels == nullptr) return false;
  uint32_t b = info.depth / 8;
  // Without an alpha flag the fourth byte means nothing, so such pixels are judged by the sum of
  // their three colour bytes, up to 765. With alpha, only the alpha byte counts.
  if (b == 4 && !(info.format & formatFlagAlpha)) b = 3;
  // Other depths are not scanned; the whole image is reported instead. The lock has to be released
  // on this path too.
  if (b != 1 && b != 3 && b != 4) {
    UnlockBuffer(lockRead);
    rect = {x, y, x + int32_t(info.width) - 1, y + int32_t(info.height) - 1};
    return true;
  }
  // Starting values that the first hit replaces; right still at -1 after the scan means no pixel
  // passed.
  int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
  for (uint32_t row = 0; row < info.height; ++row) {
    const uint8_t *p = pixels + int64_t{row} * info.pitchLine;
    for (uint32_t column = 0; column < info.width; ++column, p += info.pitchPixel) {
      const uint32_t value = b == 1 ? p[0] : b == 3 ? uint32_t(p[0]) + p[1] + p[2] : p[3];
      if (value <= threshold) continue;
      left = std::min<int64_t>(left, column);
      right = std::max<int64_t>(right, column);
      top = std::min<int64_t>(top, row);
      bottom = std::max<int64_t>(bottom, row);
    }
  }
  UnlockBuffer(lockRead);
  if (right < 0) return false;
  // Moves the bounds from image to canvas coordinates: columns 3 to 7 of a layer at x = 10 become
  // 13 to 17.
  rect = {int32_t(left + x), int32_t(top + y), int32_t(right + x), int32_t(bottom + y)};
  return true;
}

MGLImageComposition::~MGLImageComposition() { DeleteLayers(); }

void MGLImageComposition::DeleteLayers() {
  // Only the flat list is freed, as topLevel and the children lists repeat its pointers. topLevel
  // has to be emptied as well or it would keep deleted layers.
  for (Layer *layer : layers) delete layer;
  layers.clear();
  topLevel.clear();
}

// Changes the document fields only; existing layers keep their positions and pixels.
void MGLImageComposition::SetCanvas(int32_t canvasWidth, int32_t canvasHeight, uint32_t channelCount) {
  width = canvasWidth;
  height = canvasHeight;
  mode = 3;
  channels = channelCount;
}

int64_t MGLImageComposition::IndexOfLayer(const Layer *layer) const { return CompositionFind(layers, layer); }

int32_t MGLImageComposition::LoadPSDFile(const char32_t *path) {
  if (path == nullptr) return 1;
  SSystem::SFileInterface *file = SSystem::OpenFile(reinterpret_cast<const wchar_t *>(path), 18);
  if (file == nullptr) return 1;
  // The file is opened and deleted here. The reader that uses it is local to ReadPSDFile and is
  // gone before the delete.
  const int32_t result = ReadPSDFile(file);
  delete file;
  return result;
}

int32_t MGLImageComposition::SavePSDFile(const char32_t *path) {
  if (path == nullptr) return 1;
  // Written beside the target and renamed over it, so a failed save keeps the previous copy.
  return SSystem::SReplacingFile::Save(reinterpret_cast<const wchar_t *>(path),
                                       [this](SSystem::SFileInterface *file) { return WritePSDFile(file); });
}

int32_t MGLImageComposition::ReadPSDFile(SSystem::SFileInterface *file) {
  PSD::FileReader reader;
  if (reader.Open(file, false) != 0) return 1;
  mode = reader.GetMode();
  width = static_cast<int32_t>(reader.GetWidth());
  height = static_cast<int32_t>(reader.GetHeight());
  channels = reader.GetChannels();
  colorModeData = reader.GetColorModeData();
  // The old document is given up only once the header has opened. A later failure returns 1 with
  // the old layers gone and those read so far in the list, still owned by it.
  DeleteLayers();
  Layer *group = nullptr;
  uint32_t depth = 0;
  // Runs from the last record down so that the top layer comes first. The signed 64-bit index can
  // pass below 0 to end the loop, and a count of 0 skips it.
  for (int64_t i = int64_t{reader.GetLayerCount()} - 1; i >= 0; --i) {
    PSD::LayerInfo info;
    if (reader.GetLayerInfo(info, i) != 0) return 1;
    auto *layer = new Layer();
    if (reader.ReadLayerImage(layer, i, nullptr) != 0) {
      delete layer;
      return 1;
    }
    layer->name = info.name;
    layer->layerType = info.layerType;
    layer->x = info.left;
    layer->y = info.top;
    layer->blendMode = info.blendMode;
    layer->visible = (info.flags & 2) ? 0 : 1;
    layer->transparency = info.transparency;
    // Listed before the depth check further down, so a group that is refused there is still freed
    // with the others.
    layers.push_back(layer);
    layer->parent = group;
    // The marker closes the current group: it keeps that group as parent but joins no children
    // list. Records G, A, marker, B give layers [G, A, marker, B], G's children [A] and topLevel
    // [G, B]. A marker with no open group is only listed.
    if (layer->layerType == PSD::layerEndOfGroup) {
      if (group != nullptr) {
        group = group->parent;
        --depth;
      }
      continue;
    }
    (group != nullptr ? group->children : topLevel).push_back(layer);
    if (layer->layerType == PSD::layerGroup) {
      // The 256th nested group is accepted and the 257th fails the import.
      if (++depth > kMaxGroupDepth) return 1;
      group = layer;
    }
  }
  return 0;
}

int32_t MGLImageComposition::WritePSDFile(SSystem::SFileInterface *file) {
  PSD::DocumentInfo document;
  document.mode = 3;
  document.width = static_cast<uint32_t>(width);
  document.height = static_cast<uint32_t>(height);
  document.channels = static_cast<uint16_t>(channels);
  document.depth = 8;
  document.colorModeDataLength = static_cast<uint32_t>(colorModeData.size());
  document.colorModeData = colorModeData.data();
  PSD::FileWriter writer;
  if (writer.Open(document, file, false) != 0) return 1;
  // Bottom layer first, the reverse of the list and the order ReadPSDFile undoes.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    Layer *layer = *it;
    const auto *name = reinterpret_cast<const char32_t *>(layer->name.GetWideCharArray());
    int32_t result;
    // Groups and their end markers are written without an image and with fixed values, not with
    // the position or blend mode stored in the layer.
    if (layer->layerType == PSD::layerGroup) {
      result = writer.AddLayer(name, nullptr, 0, 0, blendNormal, 255, 0, 0, PSD::layerGroup, blendPass);
    } else if (layer->layerType == PSD::layerEndOfGroup) {
      result = writer.AddLayer(name, nullptr, 0, 0, blendNormal, 255, 0, 0, PSD::layerEndOfGroup, blendNormal);
    } else {
      // Scripts store any transparency: the opacity is worked out wide and kept to a byte.
      const int64_t scaled = ((256 - int64_t{layer->transparency}) * 255) >> 8;
      // Transparency runs from 0, opaque, to 256, clear: 0 gives 255, 128 gives 127 and 256 gives
      // 0. A value such as 300 would turn negative and is held at 0.
      const auto opacity = static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, 255));
      result = writer.AddLayer(name, layer, layer->x, layer->y, layer->blendMode, opacity, 0,
                               layer->visible == 0 ? 2 : 0, PSD::layerNormal, blendNormal);
    }
    if (result != 0) return result;
  }
  // Comes after the loop because the images belong to the layers added there; the merged image
  // follows last.
  if (writer.WriteLayerImages(nullptr) != 0) return 1;
  MGLImage merged;
  // With an empty canvas nothing is painted, and merged goes to the writer without a buffer.
  if (width > 0 && height > 0 && channels > 0) {
    // The painter draws into 32-bit targets only; fewer channels are taken from its bytes.
    MGLImageBufferInfo info{};
    info.format = channels >= 4 ? formatRGB | formatFlagAlpha : formatRGB;
    info.depth = 32;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    if (merged.CreateBuffer(&info, 0, 1, 0) != 0) return 1;
    MGLPaintBuffer painter;
    if (painter.AttachTargetImage(&merged, nullptr, nullptr) == 0) {
      painter.FillClearTarget(0, 0);
      // Painted from the bottom up so that upper layers land on lower ones. Groups and markers
      // carry no picture of their own and are passed over.
      for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        Layer *layer = *it;
        if (layer->layerType != PSD::layerNormal) continue;
        MGLPaintParam param{};
        param.ptPaintX = layer->x;
        param.ptPaintY = layer->y;
        switch (layer->blendMode) {
          case blendAddition: param.nFlags = paintFunctionAdd; break;
          case blendSubtraction: param.nFlags = paintFunctionSub; break;
          case blendMultiply: param.nFlags = paintFunctionMul; break;
          case blendDivision: param.nFlags = paintFunctionDiv; break;
          // Blend modes without a paint function here keep the zero flags of the cleared param.
          default: break;
        }
        painter.DrawImage(&param, layer, nullptr);
      }
      painter.Finish();
      painter.DetachTargetImage();
    }
  }
  return writer.WriteMergedImage(&merged) != 0 ? 1 : 0;
}

uint32_t MGLImageComposition::LocalIndexToGlobal(Layer *parent, uint32_t index) const {
  const auto slot = static_cast<uint32_t>(std::min<size_t>(index, parent->children.size()));
  const int64_t parentAt = IndexOfLayer(parent);
  // Used when a layer expected in the list is not found: the place after the parent, counting one
  // entry per preceding child.
  const int64_t fallback = parentAt + 1 + slot;
  // An occupied slot means the new child takes the position of the layer now there, which moves
  // down.
  if (index < parent->children.size()) {
    const int64_t at = IndexOfLayer(parent->children[index]);
    return static_cast<uint32_t>(at >= 0 ? at : fallback);
  }
  // Past the last child, the position is that of the next sibling of the parent, or of the nearest
  // ancestor that has one. With none up to the root, it follows the root and its descendants: for
  // layers [G, A, B, H], G holding A and B, slot 2 gives 0 + 1 + 2 = 3.
  const Layer *node = parent;
  // The step limit ends the climb even if the parent links form a loop.
  for (size_t steps = 0; steps <= layers.size(); ++steps) {
    if (node->parent != nullptr) {
      const auto &siblings = node->parent->children;
      const int64_t k = CompositionFind(siblings, node);
      // A parent that does not list this node offers no sibling to go by, so the fallback is
      // returned.
      if (k < 0) break;
      if (static_cast<size_t>(k) + 1 < siblings.size()) {
        const int64_t at = IndexOfLayer(siblings[static_cast<size_t>(k) + 1]);
        return static_cast<uint32_t>(at >= 0 ? at : fallback);
      }
      node = node->parent;
    } else {
      const int64_t at = IndexOfLayer(node);
      return static_cast<uint32_t>(at >= 0 ? at + 1 + node->GetTotalLayerCount() : fallback);
    }
  }
  return static_cast<uint32_t>(fallback);
}

int32_t MGLImageComposition::InsertLayerAt(uint32_t index, Layer *layer, Layer *parent) {
  if (layer == nullptr || IndexOfLayer(layer) >= 0) return 3;
  // A layer under itself or under one of its descendants would make the tree a cycle.
  size_t steps = 0;
  for (const Layer *p = parent; p != nullptr; p = p->parent)
    if (p == layer || ++steps > layers.size() + 1) return 3;
  if (parent != nullptr && IndexOfLayer(parent) >= 0) {
    const size_t slot = std::min<size_t>(index, parent->children.size());
    // Must be worked out before the child is inserted: afterwards the slot would hold the new
    // layer, which is not yet in the flat list.
    const size_t position = std::min<size_t>(LocalIndexToGlobal(parent, index), layers.size());
    parent->children.insert(parent->children.begin() + static_cast<ptrdiff_t>(slot), layer);
    layers.insert(layers.begin() + static_cast<ptrdiff_t>(position), layer);
    layer->parent = parent;
    return 0;
  }
  // Without a parent from this composition, index is a position in the flat list, and one past the
  // end appends.
  layers.insert(layers.begin() + static_cast<ptrdiff_t>(std::min<size_t>(index, layers.size())), layer);
  return 0;
}

int32_t MGLImageComposition::AppendLayer(Layer *layer, Layer *parent) {
  // The child count as slot means after the last child; a null or duplicate layer is refused by
  // InsertLayerAt.
  if (parent != nullptr) return InsertLayerAt(static_cast<uint32_t>(parent->children.size()), layer, parent);
  if (layer == nullptr || IndexOfLayer(layer) >= 0) return 3;
  layers.push_back(layer);
  return 0;
}

int32_t MGLImageComposition::RemoveLayer(Layer *layer) {
  if (layer == nullptr || IndexOfLayer(layer) < 0) return 1;
  // Has to run before parent is reset, since parent decides which sibling list holds the layer.
  CompositionErase(layer->parent != nullptr ? layer->parent->children : topLevel, layer);
  CompositionErase(layers, layer);
  layer->parent = nullptr;
  // The caller owns the removed layer now: nothing left in the composition may point at it.
  for (Layer *other : layers)
    if (other->parent == layer) other->parent = nullptr;
  return 0;
}

}  // namespace MovenaGL
