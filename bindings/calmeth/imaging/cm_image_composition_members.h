// The callbacks of `ImageComposition`'s and `ImageComposition.Layer`'s methods.
#pragma once

#include <cstdint>

namespace SSystem {
// A declaration is enough here, since NewLayerValue takes the layer by pointer to its base class.
// Users of this header need no engine headers.
class SObject;
}

namespace Calmeth {

class CMContext;
class CMObject;

namespace composition_members {

// The callbacks share one signature: self is the receiver, arguments and count are the script's
// arguments, and the unnamed pointer is not used by the definitions.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// LoadPsdFile and SavePsdFile take a path, ReadPsdFile and WritePsdFile a stream. The four give a
// boolean, or null for a receiver that does not resolve.
CMObject *LoadPsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *ReadPsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SavePsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *WritePsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetCanvasInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetCanvasSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetLayerCount(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetLayerAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// The tree pair sees the top-level layers only; deeper ones are reached through GetChildAt.
CMObject *GetLayerTreeCount(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetLayerTreeAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Gives the value of the appended layer, or null when the composition refuses it. Deleting the
// composition ends the layer, whatever values still refer to it.
CMObject *AppendLayer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Arguments are the name and an optional parent layer.
CMObject *AppendGroupLayer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

}  // namespace composition_members

namespace layer_members {

// Makes a layer the value owns, in contrast to those from NewLayerValue.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetParent(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetName(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetName(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetType(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// GetPosition gives a Point, while this takes x and y as two separate integers.
CMObject *SetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetBlendMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetBlendMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *IsVisible(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetTransparency(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetChildrenCount(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetChildAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Takes an optional threshold, 0 when missing, and gives a Rect with x, y, w and h.
CMObject *LayerSizeOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

// A new ImageComposition.Layer value that refers to the engine layer (shared, not owned); one
// that holds nothing for a null layer.
CMObject *NewLayerValue(CMContext *ctx, SSystem::SObject *layer);

}  // namespace layer_members

}  // namespace Calmeth
