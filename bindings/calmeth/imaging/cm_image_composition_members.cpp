// The callbacks of `ImageComposition` and of its `Layer`. Layers that belong to a composition
// are referred to, not owned: a value whose layer the composition deleted holds nothing.
#include "bindings/calmeth/imaging/cm_image_composition_members.h"

#include <memory>
#include <string>
#include <vector>

#include "bindings/calmeth/imaging/cm_image_holder.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/psd/mgl_image_composition.h"
#include "system/file/s_file_interface.h"
#include "system/object/s_smart_object.h"

namespace Calmeth {

namespace {

using MovenaGL::MGLImageComposition;
using Layer = MovenaGL::MGLImageComposition::Layer;

// The same name serves the lookup of the class in NewLayerValue, the check of the receiver in
// LayerThis and the constructor, so the three cannot drift apart.
constexpr const wchar_t *kLayerClass = L"ImageComposition.Layer";

// Null means that the receiver did not resolve to a composition. The callbacks below test for it
// before they touch an argument or the engine, and return null themselves.
MGLImageComposition *CompositionThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLImageComposition>(ctx, self, CMThisForm::kPlain, L"ImageComposition", nullptr);
}

Layer *LayerThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<Layer>(ctx, self, CMThisForm::kPlain, kLayerClass, nullptr);
}

// Works in two steps: the value is resolved to its engine object, then cast to the wanted class.
// Null therefore stands both for a missing object and for one of another class, and callers treat
// the two alike.
template <class T>
T *EngineArgument(const CMNativeArguments &args, uint32_t i) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(i));
  return engine != nullptr ? BSLCast<T>(engine) : nullptr;
}

// Builds 32-bit text with one element for each unit of the argument. An argument without text
// gives the empty string, which LoadPsdFile and SavePsdFile answer with false.
std::u32string PathText(const CMNativeArguments &args, uint32_t i) {
  SSystem::SString text;
  std::u32string wide;
  if (!args.GetText(i, text)) return wide;
  for (uint32_t k = 0; k < text.GetLength(); ++k) wide.push_back(text.GetText()[k]);
  return wide;
}

SSystem::SString NameText(const CMNativeArguments &args, uint32_t i) { return args.GetTextOrEmpty(i); }

// The entry at the index (its low 32 bits compared without sign) as a layer value, or null.
CMObject *LayerAt(CMContext *ctx, const std::vector<Layer *> &list, CMObject **arguments, uint32_t count) {
  // A missing argument reads as index 0, the first entry. The unsigned cast lets a single
  // comparison refuse negative indexes too: -1 becomes 0xFFFFFFFF, which is past the end of the
  // list.
  const uint32_t index = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  // A null entry gives null here, before NewLayerValue could turn it into a value that holds
  // nothing.
  if (index >= list.size() || list[index] == nullptr) return nullptr;
  return layer_members::NewLayerValue(ctx, list[index]);
}

// The composition deletes its layers on a new file and with itself, under layer values that
// only borrowed them: the pixel views those values locked are emptied first.
void EmptyLayerViews(MGLImageComposition *composition) {
  // The views are looked up by the layer's address, so this must run while the list still holds
  // the old layers. It only empties views; the layers stay in place for the composition to delete.
  for (Layer *layer : composition->layers) EmptyViewsOfImage(layer);
}

// Wraps the composition for the script value that owns it and listens for that owner's release.
// The layers are deleted together with the composition, so their views have to be emptied at that
// moment; CMImageHolder does the same for a single image.
class CompositionHolder : public SSystem::SSmartObject, public CMNativeObject::ObjectListener {
  BSL_DECLARE_RUNTIME_CLASS(CompositionHolder)

 public:
  explicit CompositionHolder(MGLImageComposition *composition) : SSystem::SSmartObject(composition) {}
  // Nothing is emptied here: the views go when the owner lets go of the composition, which the
  // next callback handles.
  void OnWrapperReleased(CMNativeObject *) override {}
  void OnOwnerReleased(CMNativeObject *) override {
    // The cast gives null when the holder wraps no composition, and then there are no layers to
    // walk.
    if (auto *composition = BSLCast<MGLImageComposition>(GetWrappedObject())) EmptyLayerViews(composition);
  }
};

BSL_IMPLEMENT_RUNTIME_CLASS(CompositionHolder, "Calmeth::CompositionHolder", SSystem::SSmartObject,
                            CMNativeObject::ObjectListener)

CMObject *NewPairValue(CMContext *ctx, const wchar_t *className, const wchar_t *a, const wchar_t *b, int64_t va,
                       int64_t vb) {
  // The member names must exist in the named class: GetCanvasSize asks for a Size with w and h,
  // GetPosition for a Point with x and y. If no object can be made the result is null, and nothing
  // is written.
  CMObject *made = ctx->NewObjectByTypeName(className);
  if (made == nullptr) return nullptr;
  WriteMemberInteger(ctx, made, a, va);
  WriteMemberInteger(ctx, made, b, vb);
  return made;
}

}  // namespace

namespace composition_members {

// Gives the script value a fresh, empty composition inside a holder. The null result carries no
// meaning of its own, since the constructed value is self.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"ImageComposition");
  if (wrapper == nullptr) return nullptr;
  // Matters when the constructor runs on a value that already has a composition. Its layers' views
  // must be emptied before the next line attaches another one in its place.
  if (auto *old = BSLCast<MGLImageComposition>(wrapper->GetNativeObject())) EmptyLayerViews(old);
  wrapper->AttachNativeObject(new CompositionHolder(new MGLImageComposition()));
  return nullptr;
}

// Replaces the composition's content with the file's. The engine reports success as 0, which
// becomes true for the script.
CMObject *LoadPsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  const std::u32string path = PathText(CMNativeArguments(arguments, count), 0);
  // This return comes before the views are emptied, so a call without a path leaves the present
  // layers and their locked views as they were.
  if (path.empty()) return ctx->NewBoolean(false);
  // Must come before the load, which deletes the layers these views show. The views stay empty
  // even if the load then reports a failure, so a script has to lock again in either case.
  EmptyLayerViews(composition);
  return ctx->NewBoolean(composition->LoadPSDFile(path.c_str()) == 0);
}

// The stream form of LoadPsdFile. A missing stream raises an error, where a missing path just
// gives false.
CMObject *ReadPsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  auto *file = EngineArgument<SSystem::SFileInterface>(CMNativeArguments(arguments, count), 0);
  // Raised before anything is changed: the layers and the views of their pixels stay usable.
  if (file == nullptr) return RaiseOnce(ctx, L"ImageComposition.readPsdFile の引数が null です");
  EmptyLayerViews(composition);
  return ctx->NewBoolean(composition->ReadPSDFile(file) == 0);
}

// Saving replaces no layer, so locked views are left alone, unlike in LoadPsdFile.
CMObject *SavePsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  const std::u32string path = PathText(CMNativeArguments(arguments, count), 0);
  // The && keeps an empty path from reaching the engine; the script gets false for it, as it does
  // for an engine result other than 0.
  return ctx->NewBoolean(!path.empty() && composition->SavePSDFile(path.c_str()) == 0);
}

// Takes the stream from argument 0 and, like SavePsdFile, leaves the views of the layers
// untouched.
CMObject *WritePsdFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  auto *file = EngineArgument<SSystem::SFileInterface>(CMNativeArguments(arguments, count), 0);
  if (file == nullptr) return RaiseOnce(ctx, L"ImageComposition.writePsdFile の引数が null です");
  return ctx->NewBoolean(composition->WritePSDFile(file) == 0);
}

CMObject *SetCanvasInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Missing arguments read as 0, 0 and 3. The casts keep the low 32 bits, so 4294967297 arrives as
  // 1.
  composition->SetCanvas(static_cast<int32_t>(args.GetInteger(0, 0)), static_cast<int32_t>(args.GetInteger(1, 0)),
                         static_cast<uint32_t>(args.GetInteger(2, 3)));
  return nullptr;
}

// Builds a new Size on each call, so a script that changes the result does not change the canvas.
CMObject *GetCanvasSize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  return NewPairValue(ctx, L"Size", L"w", L"h", composition->width, composition->height);
}

// Counts the `layers` list, the one that GetLayerAt indexes; GetLayerTreeCount pairs with
// GetLayerTreeAt over `topLevel` in the same way. Indexes from one list do not fit the other.
CMObject *GetLayerCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  return composition != nullptr ? ctx->NewInteger(static_cast<int64_t>(composition->layers.size()), 7) : nullptr;
}

// Each successful call makes a new value, so asking twice for the same index gives two values that
// refer to one layer. Changes made through either are seen through the other.
CMObject *GetLayerAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  return composition != nullptr ? LayerAt(ctx, composition->layers, arguments, count) : nullptr;
}

CMObject *GetLayerTreeCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  return composition != nullptr ? ctx->NewInteger(static_cast<int64_t>(composition->topLevel.size()), 7) : nullptr;
}

CMObject *GetLayerTreeAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  return composition != nullptr ? LayerAt(ctx, composition->topLevel, arguments, count) : nullptr;
}

// The composition takes the layer; one it refuses is deleted here. The layer itself or null.
Layer *Append(MGLImageComposition *composition, std::unique_ptr<Layer> layer, Layer *parent) {
  // The pointer is only lent for the call. Ownership is given up by release() after the engine has
  // answered 0, so a layer is deleted by one side: the composition if it took it, the unique_ptr
  // if it did not.
  if (composition->AppendLayer(layer.get(), parent) != 0) return nullptr;
  return layer.release();
}

// Arguments are the name, the image, x, y and an optional parent layer. The layer is filled in
// completely before it is appended, because from then on it belongs to the composition.
CMObject *AppendLayer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto layer = std::make_unique<Layer>();
  layer->name = NameText(args, 0);
  layer->x = static_cast<int32_t>(args.GetInteger(2, 0));
  layer->y = static_cast<int32_t>(args.GetInteger(3, 0));
  // The image is optional: without one, or with a value that is no image, the layer is still
  // appended, only with nothing attached.
  if (auto *image = EngineArgument<MovenaGL::MGLImageObject>(args, 1)) {
    // The layer receives a new reference made from the image, not the object that the argument's
    // value holds. If no reference can be made, the layer goes on without pixels.
    if (MovenaGL::MGLImageObject *shared = image->NewReference(nullptr, -1, 0)) layer->Attach(shared, true);
  }
  // The parent is looked for only when a fifth argument was passed. A value there that is no layer
  // also ends up as a null parent.
  Layer *parent = count >= 5 ? EngineArgument<Layer>(args, 4) : nullptr;
  Layer *appended = Append(composition, std::move(layer), parent);
  return appended != nullptr ? layer_members::NewLayerValue(ctx, appended) : nullptr;
}

// A group takes two entries in the composition: the group layer itself, then a marker that closes
// it. Both are appended under the same parent and in this order.
CMObject *AppendGroupLayer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageComposition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Layer *parent = count >= 2 ? EngineArgument<Layer>(args, 1) : nullptr;
  auto group = std::make_unique<Layer>();
  group->name = NameText(args, 0);
  group->layerType = PSD::layerGroup;
  Layer *appended = Append(composition, std::move(group), parent);
  // Leaving here when the group was refused keeps an end marker from entering the composition
  // without its group.
  if (appended == nullptr) return nullptr;
  auto end = std::make_unique<Layer>();
  end->name = SSystem::SString(L"</Layer set>");
  end->layerType = PSD::layerEndOfGroup;
  // The marker gets the group's parent, not the group, so it is a sibling of the group and not its
  // child. The script is handed only the group.
  Append(composition, std::move(end), parent);
  return layer_members::NewLayerValue(ctx, appended);
}

}  // namespace composition_members

namespace layer_members {

CMObject *NewLayerValue(CMContext *ctx, SSystem::SObject *layer) {
  // If the class cannot be found the result is null, which the callers pass on to the script.
  CMClass *cls = ctx->FindClass(kLayerClass);
  if (cls == nullptr) return nullptr;
  // The layer goes in directly, without a holder. That is what makes the value a borrower;
  // Construct below wraps its layer in a holder because that one is owned.
  return new CMNativeObject(cls, layer);
}

// A layer made by a script belongs to no composition, so the value owns it as an Image value owns
// its image. AttachOwnedImage also empties the views of a layer the value held before.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, kLayerClass);
  if (wrapper != nullptr) AttachOwnedImage(wrapper, new Layer());
  return nullptr;
}

// A layer without a parent gives a value that holds nothing, not null. This differs from
// GetChildAt, which gives null for an index past the end.
CMObject *GetParent(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? NewLayerValue(ctx, layer->parent) : nullptr;
}

CMObject *GetName(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? NewStringResult(ctx, layer->name) : nullptr;
}

// A missing text argument sets the empty name and does not keep the old one.
CMObject *SetName(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Layer *layer = LayerThis(ctx, self);
  if (layer != nullptr) layer->name = NameText(CMNativeArguments(arguments, count), 0);
  return nullptr;
}

// The number is the engine's own layer type; layers made by AppendGroupLayer carry PSD::layerGroup
// here, and their markers PSD::layerEndOfGroup.
CMObject *GetType(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? ctx->NewInteger(layer->layerType, 7) : nullptr;
}

// The Point is a copy: moving the layer takes a call of SetPosition.
CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? NewPairValue(ctx, L"Point", L"x", L"y", layer->x, layer->y) : nullptr;
}

// Both coordinates are written on each call and a missing one reads as 0, so a call with only 5
// moves the layer to (5, 0), whatever its y was.
CMObject *SetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Layer *layer = LayerThis(ctx, self);
  if (layer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  layer->x = static_cast<int32_t>(args.GetInteger(0, 0));
  layer->y = static_cast<int32_t>(args.GetInteger(1, 0));
  return nullptr;
}

CMObject *GetBlendMode(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? ctx->NewInteger(layer->blendMode, 7) : nullptr;
}

// Stores the low 32 bits of the number as they are, without comparing them with the modes the
// engine has. A missing argument stores 0.
CMObject *SetBlendMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Layer *layer = LayerThis(ctx, self);
  if (layer != nullptr) layer->blendMode = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

// The engine keeps a number; anything but 0 counts as visible.
CMObject *IsVisible(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? ctx->NewBoolean(layer->visible != 0) : nullptr;
}

CMObject *GetTransparency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? ctx->NewInteger(layer->transparency, 7) : nullptr;
}

// Counts the direct children only. Indexes for GetChildAt run from 0 to this count less one, and
// deeper layers are reached through the child values.
CMObject *GetChildrenCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? ctx->NewInteger(static_cast<int64_t>(layer->children.size()), 7) : nullptr;
}

CMObject *GetChildAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Layer *layer = LayerThis(ctx, self);
  return layer != nullptr ? LayerAt(ctx, layer->children, arguments, count) : nullptr;
}

// Gives the layer's place and size as a Rect. Whether the engine has image info decides the path:
// with it, the bounds are measured using the threshold argument; without it, only the position is
// used.
CMObject *LayerSizeOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Layer *layer = LayerThis(ctx, self);
  if (layer == nullptr) return nullptr;
  // Starts as an empty box. The edges are inclusive, so a right edge of -1 against a left edge of
  // 0 means a width of -1 - 0 + 1 = 0.
  MGLImageComposition::LayerBounds bounds{0, 0, -1, -1};
  int64_t w = 0, h = 0;
  MovenaGL::MGLImageBufferInfo info{};
  if (layer->GetImageInfo(&info) != 0) {
    // A layer without pixels (a group, its end marker) is its position and no size.
    bounds.left = layer->x;
    bounds.top = layer->y;
  } else {
    const auto threshold = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
    // A measurement that fails gives null, not an empty Rect, so a script can tell it from a layer
    // without pixels.
    if (!layer->LayerSizeOf(bounds, threshold)) return nullptr;
    // Inclusive edges need the + 1: left 10 and right 19 make a width of 10. Widening to 64 bits
    // comes before the subtraction, so edges far apart do not overflow.
    w = static_cast<int64_t>(bounds.right) - bounds.left + 1;
    h = static_cast<int64_t>(bounds.bottom) - bounds.top + 1;
  }
  CMObject *rect = ctx->NewObjectByTypeName(L"Rect");
  if (rect == nullptr) return nullptr;
  WriteMemberInteger(ctx, rect, L"x", bounds.left);
  WriteMemberInteger(ctx, rect, L"y", bounds.top);
  WriteMemberInteger(ctx, rect, L"w", w);
  WriteMemberInteger(ctx, rect, L"h", h);
  return rect;
}

}  // namespace layer_members

}  // namespace Calmeth
