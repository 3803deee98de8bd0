/*
 * Stands in for the motion runtime's project decoder and renderer, so motion code can run from
 * JSON text and be checked by its pixels. The decoder turns the bytes into a variant. The renderer
 * keeps no state: on each call it reads the "layers" list again from the player's resource, then
 * either fills pixels or measures an extent. ScopedTestSeams installs both in its constructor and
 * passes null for both in its destructor, so tests need it alive while they load or draw.
 */
#include "motion_test_seams.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "motion/player/rxb_prop_accessor.h"
#include "motion/runtime/motion_player_entry.h"
#include "psb_json.h"

namespace motion_test {

namespace {

class JsonDecoder : public motion::ProjectDecoder {
 public:
  // Parse errors and the nesting limit in psb_json.cpp both arrive as std::exception, so they
  // become error text and a void variant instead of escaping to the caller.
  RXS::tRXSVariant Decode(const std::vector<uint8_t> &bytes, const std::string &, std::string &error) override {
    try {
      return PsbVariantFromJson(std::string(bytes.begin(), bytes.end()));
    } catch (const std::exception &e) {
      error = std::string("motion project is not JSON: ") + e.what();
      return RXS::tRXSVariant();
    }
  }
};

struct Layer {
  double left, top, width, height;
  uint8_t rgba[4];
};

// A project with no "layers" member gives an empty list, which Render and Bounds report as a
// failure.
std::vector<Layer> LayersOf(motion::PlayerEntry &player) {
  std::vector<Layer> out;
  RXS::tRXSVariant list;
  if (!rxbPropAccessor(player.resource()).Probe(u"layers", nullptr, list)) return out;
  rxbPropAccessor layers(list);
  for (int32_t i = 0; i < layers.ReadCount(); ++i) {
    rxbPropAccessor l(layers.ReadAt(i));
    Layer layer{l.ReadReal(u"left", 0, nullptr), l.ReadReal(u"top", 0, nullptr), l.ReadReal(u"width", 0, nullptr),
                l.ReadReal(u"height", 0, nullptr), {}};
    rxbPropAccessor color(l.Read(u"color", 0, nullptr));
    // Each component is cut to 8 bits, so 255 is kept and 256 would wrap to 0.
    for (int c = 0; c < 4; ++c) layer.rgba[c] = uint8_t(color.ReadAt(c).AsInteger());
    out.push_back(layer);
  }
  return out;
}

class FlatLayerRenderer : public motion::LayerRenderer {
 public:
  bool Render(motion::PlayerEntry &player, const motion::RenderTarget &target, std::string &error) override {
    const std::vector<Layer> layers = LayersOf(player);
    if (layers.empty()) {
      error = "motion player has no renderable content";
      return false;
    }
    const auto &state = player.record().player->state;
    const double *t = target.transform;
    for (const Layer &layer : layers) {
      // Only the translation part matters for the axis-aligned test layers.
      const double x0 = t[0] * (layer.left + state.x) + t[4];
      const double y0 = t[3] * (layer.top + state.y) + t[5];
      // Clamping to the target keeps the copy inside the pixel buffer; a layer wholly outside gets
      // an empty range and draws nothing.
      const int left = std::max(0, int(std::lround(x0)));
      const int top = std::max(0, int(std::lround(y0)));
      const int right = std::min(int(target.width), int(std::lround(x0 + t[0] * layer.width)));
      const int bottom = std::min(int(target.height), int(std::lround(y0 + t[3] * layer.height)));
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          // Pixels are replaced, alpha included, with no blending, so later layers cover earlier
          // ones. Rows are width * 4 bytes, without padding.
          std::copy(layer.rgba, layer.rgba + 4, target.pixels->data() + (size_t(y) * target.width + x) * 4);
        }
      }
    }
    return true;
  }

  // The result is left, top, right, bottom in layer coordinates; neither a transform nor the
  // player's coordinate is applied.
  bool Bounds(motion::PlayerEntry &player, double bounds[4], std::string &error) override {
    const std::vector<Layer> layers = LayersOf(player);
    if (layers.empty()) {
      error = "motion player has no renderable content";
      return false;
    }
    // Inverted infinities let the first layer set all four sides.
    bounds[0] = bounds[1] = INFINITY;
    bounds[2] = bounds[3] = -INFINITY;
    for (const Layer &l : layers) {
      bounds[0] = std::min(bounds[0], l.left);
      bounds[1] = std::min(bounds[1], l.top);
      bounds[2] = std::max(bounds[2], l.left + l.width);
      bounds[3] = std::max(bounds[3], l.top + l.height);
    }
    return true;
  }
};

}  // namespace

std::shared_ptr<motion::ProjectDecoder> MakeJsonDecoder() { return std::make_shared<JsonDecoder>(); }
std::shared_ptr<motion::LayerRenderer> MakeFlatLayerRenderer() { return std::make_shared<FlatLayerRenderer>(); }

ScopedTestSeams::ScopedTestSeams() {
  motion::InstallProjectDecoder(MakeJsonDecoder());
  motion::InstallLayerRenderer(MakeFlatLayerRenderer());
}

// Null is installed, not whatever was there before, so these scopes must not be nested.
ScopedTestSeams::~ScopedTestSeams() {
  motion::InstallProjectDecoder(nullptr);
  motion::InstallLayerRenderer(nullptr);
}

}  // namespace motion_test
