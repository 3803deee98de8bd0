// RuxalTez4.ImageComposition: a layered image, read from and written to PSD files, whose layers
// move between their script objects and the composition.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "bindings/sorvath/image/composition_layer_owner.h"
#include "bindings/sorvath/image/composition_natives.h"
#include "bindings/sorvath/models/staged_engine_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageComposition;
using Layer = MGLImageComposition::Layer;

struct SizeRecord {
  int32_t w, h;
};
static_assert(sizeof(SizeRecord) == 8);

MGLImageComposition *This(LNativeArgs &args) { return args.NeedEngineObject<MGLImageComposition>(); }

// The layer argument's reference, which a move re-attaches.
LReference &ReferenceOfLast(LNativeArgs &args) { return *static_cast<LReference *>(args.LastHeld().get()); }

// Whether the layer argument's reference is held by its object and this call alone. A material,
// a painter or a cloned object that keeps it counts on it owning the layer, which a composition
// could then destroy under them: such a layer stays with its object.
bool HeldByItsObjectAlone(LNativeArgs &args) { return args.LastHeld().use_count() <= 2; }

// A 64-bit script index against a 32-bit list: negative counts as past the end.
uint32_t ClampedIndex(int64_t index) {
  // -1 turns into the largest unsigned number and is cut to 4294967295; 4294967296 is cut to the
  // same instead of wrapping to slot 0.
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(index), UINT32_MAX));
}

// Null for an index past the end, and for a negative one, which becomes huge when unsigned; the
// callers pass that null on to the script.
Layer *LayerAt(const std::vector<Layer *> &list, int64_t index) {
  const auto at = static_cast<uint64_t>(index);
  return at < list.size() ? list[at] : nullptr;
}

// Where a layer inserted at slot index of parent lands in the flat list; -1 when a layer on the
// way is not in it.
int64_t LocalToGlobal(const MGLImageComposition &composition, const Layer *parent, uint64_t index) {
  // An existing child gives up its slot: the new layer takes that child's place in the flat list.
  if (index < parent->children.size()) return composition.IndexOfLayer(parent->children[index]);
  // Past the last child the new layer goes behind the parent's whole sub-tree. The walk looks for
  // the first layer after it: the next sibling, or that of the nearest ancestor which has one.
  const Layer *node = parent;
  // Parent chains are walked no further than the layers there are.
  for (size_t steps = 0; steps <= composition.layers.size() + 1; ++steps) {
    if (node->parent == nullptr) {
      const int64_t at = composition.IndexOfLayer(node);
      if (at < 0) return -1;
      // No later sibling up to the top: the slot follows the whole sub-tree. A top-level node at 3
      // with two layers below it gives 3 + 1 + 2 = 6. The count must leave out the node itself.
      return at + 1 + int64_t{node->GetTotalLayerCount()};
    }
    const std::vector<Layer *> &siblings = node->parent->children;
    const auto found = std::find(siblings.begin(), siblings.end(), node);
    // The parent does not list the node, so the tree's links disagree and no place can be worked
    // out.
    if (found == siblings.end()) return -1;
    // A sub-tree lies in one run of the flat list, so the next sibling's place is the first one
    // after node's.
    if (found + 1 != siblings.end()) return composition.IndexOfLayer(*(found + 1));
    // node is the last child, so nothing at this level follows its sub-tree; the search goes on
    // one level up.
    node = node->parent;
  }
  // Reached only when the steps run out, as in a parent chain that loops.
  return -1;
}

// The script's file for the call's length; null when the argument is no Sorvath file.
std::shared_ptr<LPureFile> FileArgument(LNativeArgs &args) {
  return std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_ImageComposition_init) {
  LNativeArgs args(context);
  args.Construct<MGLImageComposition>(new MGLImageComposition());
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getCanvasSize) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  const SizeRecord size{composition->width, composition->height};
  ReturnCopy(context, &size, sizeof(size));
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getImageMode) {
  LNativeArgs args(context);
  if (MGLImageComposition *composition = This(args))
    context.SetResultInteger(int64_t{static_cast<uint32_t>(composition->mode)});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getChannelCount) {
  LNativeArgs args(context);
  if (MGLImageComposition *composition = This(args)) context.SetResultInteger(int64_t{composition->channels});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_setCanvasInfo) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  // Arguments are read in the order record, channels, mode. A null record returns before the first
  // write, so the canvas is never half changed.
  const auto *size = static_cast<const SizeRecord *>(args.NeedPointer(sizeof(SizeRecord)));
  if (size == nullptr) return;
  const auto channels = static_cast<uint32_t>(args.NextInt32());
  const int32_t mode = args.NextInt32();
  // Only these four fields change; the layers are left alone and the values are not checked.
  composition->width = size->w;
  composition->height = size->h;
  composition->channels = channels;
  composition->mode = mode;
}

// Paths open through the hosting's confined opening, never as plain native paths.
SORVATH_NATIVE(RuxalTez4_ImageComposition_loadPSDFile) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  const LString path = args.Reader().NextString();
  // A path that cannot be opened gives false, whereas readPSDFile answers a missing file object
  // with an exception.
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path.c_str(), LPureFile::modeRead);
  if (!opened) {
    context.SetResultBoolean(false);
    return;
  }
  SSorvathFile file(opened);
  context.SetResultBoolean(composition->ReadPSDFile(&file) == 0);
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_readPSDFile) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  std::shared_ptr<LPureFile> script = FileArgument(args);
  if (!script) {
    ThrowNullPointer(context);
    return;
  }
  SSorvathFile file(script);
  context.SetResultBoolean(composition->ReadPSDFile(&file) == 0);
}

// The document is written in memory first: a refused path or a failed header leaves the path
// as it was.
SORVATH_NATIVE(RuxalTez4_ImageComposition_savePSDFile) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  const LString path = args.Reader().NextString();
  StagedEngineFile staged;
  // The && matters: CommitTo runs only after the write has returned 0.
  context.SetResultBoolean(composition->WritePSDFile(staged.File()) == 0 && staged.CommitTo(path.c_str()));
}

// Writes straight into the script's file with no staging, so a write that fails part of the way
// can leave part of the document there.
SORVATH_NATIVE(RuxalTez4_ImageComposition_writePSDFile) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  std::shared_ptr<LPureFile> script = FileArgument(args);
  if (!script) {
    ThrowNullPointer(context);
    return;
  }
  SSorvathFile file(script);
  context.SetResultBoolean(composition->WritePSDFile(&file) == 0);
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getLayerCount) {
  LNativeArgs args(context);
  if (MGLImageComposition *composition = This(args))
    context.SetResultInteger(int64_t{static_cast<uint32_t>(composition->layers.size())});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getLayerAt) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition != nullptr) ReturnReferredLayer(context, LayerAt(composition->layers, args.NextInt64()));
}

// A lone layer with two sub-layers counts one here and three in getLayerCount.
SORVATH_NATIVE(RuxalTez4_ImageComposition_getTreeLayerCount) {
  LNativeArgs args(context);
  if (MGLImageComposition *composition = This(args))
    context.SetResultInteger(int64_t{static_cast<uint32_t>(composition->topLevel.size())});
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_getTreeLayerAt) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition != nullptr) ReturnReferredLayer(context, LayerAt(composition->topLevel, args.NextInt64()));
}

// Hands the layer over to the composition, but only when its script object owns it and nothing
// else keeps the reference. A refused move gives neither a result nor an exception; the layer
// simply stays where it was.
SORVATH_NATIVE(RuxalTez4_ImageComposition_insertLayerAt) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  const uint32_t index = ClampedIndex(args.NextInt64());
  Layer *layer = args.NeedEngineObject<Layer>();
  if (layer == nullptr) return;
  // Taken now, because the last held argument changes once the parent is read.
  LReference &reference = ReferenceOfLast(args);
  // Also before the parent is read: a script that passes one object as both layer and parent would
  // add a holder, and the count would pass 2.
  const bool movable = HeldByItsObjectAlone(args);
  Layer *parent = args.NextEngineObject<Layer>();
  if (!movable) return;
  // The lambda runs under the mover lock, after the ownership check. On 0 the sub-tree is put
  // behind the layer and the owner lets go; otherwise the layer stays with its script object.
  MoveLayerIn(*composition, reference, layer, [&] { return composition->InsertLayerAt(index, layer, parent); });
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_appendLayer) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  Layer *layer = args.NeedEngineObject<Layer>();
  if (layer == nullptr) return;
  // Same order as in insertLayerAt: reference and count first, then the parent.
  LReference &reference = ReferenceOfLast(args);
  const bool movable = HeldByItsObjectAlone(args);
  Layer *parent = args.NextEngineObject<Layer>();
  if (!movable) return;
  MoveLayerIn(*composition, reference, layer, [&] { return composition->AppendLayer(layer, parent); });
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_localIndexToGlobal) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  const Layer *parent = args.NextEngineObject<Layer>();
  const int64_t index = args.NextInt64();
  // With no parent the index is already global and returns unchanged, even a negative one. With a
  // parent, -1 turns into a huge index and means the slot after its last child.
  context.SetResultInteger(parent == nullptr ? index : LocalToGlobal(*composition, parent, static_cast<uint64_t>(index)));
}

SORVATH_NATIVE(RuxalTez4_ImageComposition_removeLayer) {
  LNativeArgs args(context);
  MGLImageComposition *composition = This(args);
  if (composition == nullptr) return;
  Layer *layer = args.NeedEngineObject<Layer>();
  if (layer == nullptr) return;
  // On true the script object owns the layer and its sub-tree; a pinned reference gives false.
  // Holders are not counted as for the insertions: the reference gains an owner here, so others
  // that share it lose nothing.
  context.SetResultBoolean(MoveLayerOut(*composition, ReferenceOfLast(args), layer));
}

namespace {

LNativeFuncEntry compositionNatives[] = {
    {U"RuxalTez4_ImageComposition_<init>", &sorvath_func_RuxalTez4_ImageComposition_init, nullptr},
    {U"RuxalTez4_ImageComposition_getCanvasSize", &sorvath_func_RuxalTez4_ImageComposition_getCanvasSize, nullptr},
    {U"RuxalTez4_ImageComposition_getImageMode", &sorvath_func_RuxalTez4_ImageComposition_getImageMode, nullptr},
    {U"RuxalTez4_ImageComposition_getChannelCount", &sorvath_func_RuxalTez4_ImageComposition_getChannelCount, nullptr},
    {U"RuxalTez4_ImageComposition_setCanvasInfo", &sorvath_func_RuxalTez4_ImageComposition_setCanvasInfo, nullptr},
    {U"RuxalTez4_ImageComposition_loadPSDFile", &sorvath_func_RuxalTez4_ImageComposition_loadPSDFile, nullptr},
    {U"RuxalTez4_ImageComposition_readPSDFile", &sorvath_func_RuxalTez4_ImageComposition_readPSDFile, nullptr},
    {U"RuxalTez4_ImageComposition_savePSDFile", &sorvath_func_RuxalTez4_ImageComposition_savePSDFile, nullptr},
    {U"RuxalTez4_ImageComposition_writePSDFile", &sorvath_func_RuxalTez4_ImageComposition_writePSDFile, nullptr},
    {U"RuxalTez4_ImageComposition_getLayerCount", &sorvath_func_RuxalTez4_ImageComposition_getLayerCount, nullptr},
    {U"RuxalTez4_ImageComposition_getLayerAt", &sorvath_func_RuxalTez4_ImageComposition_getLayerAt, nullptr},
    {U"RuxalTez4_ImageComposition_getTreeLayerCount", &sorvath_func_RuxalTez4_ImageComposition_getTreeLayerCount,
     nullptr},
    {U"RuxalTez4_ImageComposition_getTreeLayerAt", &sorvath_func_RuxalTez4_ImageComposition_getTreeLayerAt, nullptr},
    {U"RuxalTez4_ImageComposition_insertLayerAt", &sorvath_func_RuxalTez4_ImageComposition_insertLayerAt, nullptr},
    {U"RuxalTez4_ImageComposition_appendLayer", &sorvath_func_RuxalTez4_ImageComposition_appendLayer, nullptr},
    {U"RuxalTez4_ImageComposition_localIndexToGlobal", &sorvath_func_RuxalTez4_ImageComposition_localIndexToGlobal,
     nullptr},
    {U"RuxalTez4_ImageComposition_removeLayer", &sorvath_func_RuxalTez4_ImageComposition_removeLayer, nullptr},
};

// Initialised after the table, which is declared above it; each link object lives for one pass of
// the loop, while the entries stay.
const bool compositionRegistered = [] {
  for (LNativeFuncEntry &entry : compositionNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
