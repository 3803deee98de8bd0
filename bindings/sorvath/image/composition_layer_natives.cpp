// RuxalTez4.ImageComposition.Layer: one layer of a layered image, owned by its script object
// until a composition takes it. The layer is an image too, so the Image natives work on its
// pixels.
#include <cstdint>

#include "bindings/sorvath/image/composition_layer_owner.h"
#include "bindings/sorvath/image/composition_natives.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using Layer = MovenaGL::MGLImageComposition::Layer;

// The position and rectangle records of the script side.
struct PositionRecord {
  int32_t x, y;
};
struct RectRecord {
  int32_t x, y, w, h;
};
// NeedPointer and ReturnCopy are given these sizes, so padding or a new field stops the build
// instead of shifting the script's data.
static_assert(sizeof(PositionRecord) == 8);
static_assert(sizeof(RectRecord) == 16);

// The last pixel of a run of n from origin, in the 32-bit arithmetic of the records.
int32_t Wrapped(int32_t origin, uint32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(origin) + n - 1u); }

// Reads the next argument, so a native calls it before its other reads; a null result means the
// exception is already raised and the native just returns.
Layer *This(LNativeArgs &args) { return args.NeedEngineObject<Layer>(); }

// The constructor form with the layer's own holder: the layer owns its future sub-tree.
void AttachOwnedLayer(LNativeArgs &args, Layer *made) {
  std::shared_ptr<Object> reference = MakeOwnedLayer(made);
  args.Reader().SetNativeObject(0, reference);
  // On a foreign this the reference was the last holder: the layer went with it.
  reference.reset();
  // Called only for its check: `this` now has its layer, or this call raises the null exception.
  // The pointer made must not be used past the reset, since the layer may be gone.
  args.NeedEngineObject<Layer>();
}

}  // namespace

// Wraps the layer by plain reference, not through MakeOwnedLayer, so the new script object does
// not become its owner. Two calls for one layer give two script objects that share it.
void ReturnReferredLayer(LContext &context, Layer *layer) {
  if (layer == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kCompositionLayerClass, MakeReference(layer));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_init) {
  LNativeArgs args(context);
  AttachOwnedLayer(args, new Layer());
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_init_1) {
  LNativeArgs args(context);
  // The source is argument 1, read by a cursor of its own: this is read once the copy is attached.
  LArgumentReader sourceArgument(context, 1);
  std::shared_ptr<Object> held = sourceArgument.NextNativeObject();
  Layer *source = GetEngineObjectAs<Layer>(held);
  if (source == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  // The copy is made only after the null check, so a null source leaves `this` without a new
  // layer.
  AttachOwnedLayer(args, new Layer(*source));
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getTotalLayerCount) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) context.SetResultInteger(int64_t{layer->GetTotalLayerCount()});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getLayerName) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  // The cast takes wide characters for 32-bit ones, which holds only where wchar_t is four bytes.
  const auto *text = reinterpret_cast<const char32_t *>(layer->name.GetWideCharArray());
  LObjPtr name = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, LString(text)));
  ReturnObject(context, name.Get());
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerName) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  const LString name = args.Reader().NextString();
  // Characters past U+FFFF become surrogate pairs; the cached wide form is rebuilt on reading.
  layer->name.AssignWide(reinterpret_cast<const wchar_t *>(name.c_str()), static_cast<int64_t>(name.Text().size()));
}

// Goes through uint32_t, so a negative type comes out as a large positive number: -1 set by
// setLayerType reads as 4294967295.
SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getLayerType) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) context.SetResultInteger(int64_t{static_cast<uint32_t>(layer->layerType)});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerType) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) layer->layerType = args.NextInt32();
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getLayerPosition) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  const PositionRecord position{layer->x, layer->y};
  ReturnCopy(context, &position, sizeof(position));
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerPosition) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  const auto *position = static_cast<const PositionRecord *>(args.NeedPointer(sizeof(PositionRecord)));
  if (position == nullptr) return;
  layer->x = position->x;
  layer->y = position->y;
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getLayerBlendMode) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) context.SetResultInteger(int64_t{layer->blendMode});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerBlendMode) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) layer->blendMode = static_cast<uint32_t>(args.NextInt32());
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_isLayerVisible) {
  LNativeArgs args(context);
  // Only the low byte decides: 2 reads as visible, 256 as hidden.
  if (Layer *layer = This(args)) context.SetResultBoolean((layer->visible & 0xFF) != 0);
}

// Writes 0 or 1 into the whole field. An argument of 3 stores 1, while 2 and 256 store 0, though
// both are non-zero.
SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerVisible) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  // Only the low bit of the argument's byte counts.
  layer->visible = static_cast<int32_t>(static_cast<uint8_t>(args.PeekInt64(1)) & 1);
  // PeekInt64 read the argument by position and left the cursor; this steps past it and drops the
  // value.
  args.NextBoolean();
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getLayerTransparency) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) context.SetResultInteger(int64_t{static_cast<uint32_t>(layer->transparency)});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_setLayerTransparency) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) layer->transparency = args.NextInt32();
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getSubLayerCount) {
  LNativeArgs args(context);
  if (Layer *layer = This(args)) context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(layer->children.size())));
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_getSubLayerAt) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  // A negative index turns into a huge unsigned one, so the single comparison below catches both
  // ends: -1 becomes 18446744073709551615 and gives null.
  const auto index = static_cast<uint64_t>(args.NextInt64());
  ReturnReferredLayer(context, index < layer->children.size() ? layer->children[index] : nullptr);
}

// Fills the script's rectangle and returns whether an area was found. Three cases set inclusive
// bounds: no pixels, a negative threshold (the whole image), and a threshold from zero up, which
// is left to the engine's own search. The rectangle is written in each of them, so a false result
// still overwrites it.
SORVATH_NATIVE(RuxalTez4_ImageComposition_Layer_layerSizeOf) {
  LNativeArgs args(context);
  Layer *layer = This(args);
  if (layer == nullptr) return;
  auto *record = static_cast<RectRecord *>(args.NeedPointer(sizeof(RectRecord)));
  if (record == nullptr) return;
  const int32_t threshold = args.NextInt32();
  // Inclusive bounds of an empty area: span(0, -1) is -1 - 0 + 1 = 0, so when nothing is found and
  // the bounds stay untouched the rectangle is 0, 0, 0, 0.
  MovenaGL::MGLImageComposition::LayerBounds bounds{0, 0, -1, -1};
  MovenaGL::MGLImageBufferInfo info{};
  bool found;
  if (layer->GetImageInfo(&info) != 0) {
    // A layer without pixels is its position and no size.
    bounds = {layer->x, layer->y, Wrapped(layer->x, 0), Wrapped(layer->y, 0)};
    // Counts as found although both sizes are zero: at x = 10 the right edge is 9, and the span is
    // 9 - 10 + 1 = 0.
    found = true;
  } else if (threshold < 0) {
    // The threshold compares with sign: below zero every pixel counts.
    found = info.width != 0 && info.height != 0;
    // An image with a zero side keeps the empty start bounds, so its position is not reported.
    if (found) {
      // With x = 10 and a width of 4 the right edge is 13, and span gives 13 - 10 + 1 = 4 back.
      bounds = {layer->x, layer->y, Wrapped(layer->x, info.width), Wrapped(layer->y, info.height)};
    }
  } else {
    // The threshold is zero or more here, so the cast cannot change it.
    found = layer->LayerSizeOf(bounds, static_cast<uint32_t>(threshold));
  }
  // 32-bit arithmetic: the sizes wrap as the engine's rectangle does, never trap.
  auto span = [](int32_t low, int32_t high) {
    // Undoes Wrapped even across the overflow: a left edge of 2147483647 with width 2 ends at
    // -2147483648, and the unsigned difference plus one is 2 again.
    return static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u);
  };
  *record = RectRecord{bounds.left, bounds.top, span(bounds.left, bounds.right), span(bounds.top, bounds.bottom)};
  context.SetResultBoolean(found);
}

namespace {

// Pairs script names with functions; the second constructor carries the suffix _1. Registration
// takes the entries by non-const reference, so the table is not const.
LNativeFuncEntry layerNatives[] = {
    {U"RuxalTez4_ImageComposition_Layer_<init>", &sorvath_func_RuxalTez4_ImageComposition_Layer_init, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_<init>_1", &sorvath_func_RuxalTez4_ImageComposition_Layer_init_1, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getTotalLayerCount",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_getTotalLayerCount, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getLayerName", &sorvath_func_RuxalTez4_ImageComposition_Layer_getLayerName,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerName", &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerName,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getLayerType", &sorvath_func_RuxalTez4_ImageComposition_Layer_getLayerType,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerType", &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerType,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getLayerPosition",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_getLayerPosition, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerPosition",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerPosition, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getLayerBlendMode",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_getLayerBlendMode, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerBlendMode",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerBlendMode, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_isLayerVisible", &sorvath_func_RuxalTez4_ImageComposition_Layer_isLayerVisible,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerVisible",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerVisible, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getLayerTransparency",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_getLayerTransparency, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_setLayerTransparency",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_setLayerTransparency, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getSubLayerCount",
     &sorvath_func_RuxalTez4_ImageComposition_Layer_getSubLayerCount, nullptr},
    {U"RuxalTez4_ImageComposition_Layer_getSubLayerAt", &sorvath_func_RuxalTez4_ImageComposition_Layer_getSubLayerAt,
     nullptr},
    {U"RuxalTez4_ImageComposition_Layer_layerSizeOf", &sorvath_func_RuxalTez4_ImageComposition_Layer_layerSizeOf,
     nullptr},
};

// Runs while static objects are set up. Those of one source file are initialised from top to
// bottom, so this stays below the table; the constant exists only to carry the call.
const bool layerRegistered = [] {
  for (LNativeFuncEntry &entry : layerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
