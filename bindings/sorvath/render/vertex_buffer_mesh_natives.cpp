// RuxalTez4.VertexBuffer: construction, control flags, the default material, meshes built
// through primitive buffers, mesh information, in-place updates, rendering into a render
// context, bounds, counts and clearing.
//
// A primitive buffer's arrays reach the script as aliases that end when it closes; the engine
// is handed back only arrays it handed out, never addresses taken from script memory, and
// never for more vertices or indices than it allocated.
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/render/kept_objects.h"
#include "bindings/sorvath/render/mesh_memory.h"
#include "bindings/sorvath/render/primitive_buffer_allocation.h"
#include "bindings/sorvath/render/vertex_buffer_natives.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace vertex_buffer {

// Lets a script build, read, update and draw the meshes of a vertex buffer. A mesh is made in two
// steps: allocatePrimitiveBuffer opens engine arrays and shows them to the script as aliases, then
// addPrimitiveBuffer turns them into a mesh or freePrimitiveBuffer drops them. The open allocation
// is found again through the buffer, not through the script's object. Since the engine holds bare
// pointers to materials and drawn buffers, the natives keep those objects in slots on the
// wrappers: KeepIn adds to a slot, while KeepFor replaces what it holds.
void KeepIn(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held) {
  AddKeptFor(self, slot, std::move(held));
}

// Wraps an object the engine still holds, by reference and not as owned. Null becomes a script
// null, so a buffer without a default material reads as null.
void ReturnReferred(LContext &context, const char32_t *classPath, SSystem::SObject *object) {
  if (object == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeReference(object));
  ReturnObject(context, wrapper.Get());
}

}  // namespace vertex_buffer

namespace {

using namespace vertex_buffer;
using MovenaGL::PrimitiveBuffer;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DVertexBufferInterface;
using Context = MovenaGL::S3DRenderContextInterface;

constexpr char32_t kMaterialClass[] = U"RuxalTez4.Material";
// Indexed by the mesh type, 0 to 5, to turn a primitive count into an index count. For type 4, 20
// primitives take 20 * 3 = 60 indices, or 240 bytes.
constexpr uint32_t kIndicesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};
// The machine's own limit on a buffer's bytes bounds what a script may have allocated.
constexpr uint64_t kMaxArrayBytes = uint64_t{1} << 28;
// The five arrays of a primitive buffer: element name and bytes per vertex (0: per index).
struct ArraySlot {
  const char32_t *name;
  uint64_t perVertex;
};
// The per-vertex sizes add up to 16 + 16 + 8 + 8 = 48, the figure allocatePrimitiveBuffer uses for
// its limit and its charge, so a changed or added array has to be changed there too. The order has
// to match SlotOf.
constexpr ArraySlot kSlots[5] = {{U"pvVertex", 16}, {U"pvNormal", 16}, {U"pvUVMap", 8}, {U"pColor", 8}, {U"pIndexedList", 0}};

// Gives the field itself, so one loop can both read and set the five differently typed pointers.
// The index is not checked and must be 0 to 4, in the order of kSlots.
void *&SlotOf(PrimitiveBuffer &record, int i) {
  void **fields[5] = {reinterpret_cast<void **>(&record.pvVertex), reinterpret_cast<void **>(&record.pvNormal),
                      reinterpret_cast<void **>(&record.pvUVMap), reinterpret_cast<void **>(&record.pColor),
                      reinterpret_cast<void **>(&record.pIndexedList)};
  return *fields[i];
}

// With 100 vertices and 300 indices, slot 0 takes 1600 bytes, slot 2 takes 800 and slot 4 takes
// 1200. The products are not checked for overflow: callers bound both counts first.
uint64_t SlotBytes(int i, uint64_t indices, uint64_t vertices) {
  return kSlots[i].perVertex != 0 ? vertices * kSlots[i].perVertex : indices * 4;
}

// SetElementAs takes over one reference to the new value and gives back the element it replaced.
// Hence the AddRef before it, as the caller keeps its own reference, and the Adopt, which releases
// the old element.
void SetElement(LObject &object, const char32_t *name, LObject *value) {
  if (value != nullptr) value->AddRef();
  LObjPtr previous = LObjPtr::Adopt(object.SetElementAs(name, value));
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_VertexBuffer_init) {
  LNativeArgs args(context);
  // The new buffer is first converted to S3DRenderBufferInterface and from there taken as
  // S3DVertexBufferInterface, the type This reads in every native here.
  args.Construct<S3DVertexBufferInterface>(static_cast<MovenaGL::S3DRenderBufferInterface *>(new MovenaGL::S3DVertexBuffer()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getBufferControlFlags) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultInteger(int64_t{buffer->GetBufferControlFlags()});
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBufferControlFlags) {
  LNativeArgs args(context);
  // The script's signed integer is taken as a bit pattern, so -1 sets all 32 flags.
  if (S3DVertexBufferInterface *buffer = This(args)) buffer->SetBufferControlFlags(static_cast<uint32_t>(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getDefaultMaterial) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) ReturnReferred(context, kMaterialClass, buffer->GetDefaultMaterial());
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_attachDefaultMaterial) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  // LastHeld gives the holder of the object argument read last, so the buffer's own has to be
  // fetched before the material is read; one line later it would be the material's.
  std::shared_ptr<Object> self = args.LastHeld();
  // A null material is accepted and passed on: it leaves the buffer without a default.
  S3DMaterial *material = args.NextEngineObject<S3DMaterial>();
  std::shared_ptr<Object> held = material != nullptr ? args.LastHeld() : nullptr;
  buffer->AttachDefaultMaterial(material);
  // The buffer, and meshes added while it is the default, point at the material: the wrapper
  // keeps it while it is the default and while such meshes may exist (until clearBuffer).
  KeepIn(self, kKeptMaterials, held);
  // The default sits in a slot of its own because clearBuffer empties kKeptMaterials yet leaves
  // the default attached. Attaching another replaces this slot, while the earlier material stays
  // in kKeptMaterials for the meshes that may use it.
  KeepFor(self, kKeptDefaultMaterial, std::move(held));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_allocatePrimitiveBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  const int32_t type = args.NextInt32();
  const int64_t countIndex = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  // Refused counts give false before anything is touched, so a primitive buffer that is already
  // open stays open. Later failures come after it was closed. Passing both tests also bounds the
  // products below: together they cannot exceed 536870912 bytes.
  if (countIndex < 0 || countVertex < 0 || Bytes(countIndex, 4) > kMaxArrayBytes ||
      Bytes(countVertex, 48) > kMaxArrayBytes) {
    context.SetResultBoolean(false);
    return;
  }
  // A second buffer opened on this thread before the first closed ends the first.
  if (std::shared_ptr<LPrimitiveAllocation> previous = LPrimitiveAllocation::TakeOpen(buffer)) previous->Free();
  PrimitiveBuffer record{};
  const auto indices = static_cast<uint64_t>(countIndex);
  const auto vertices = static_cast<uint64_t>(countVertex);
  MovenaGL::MGLImageMemoryCharge charge;
  // The bytes are charged before the engine allocates: 300 indices and 100 vertices charge 1200 +
  // 4800 = 6000. If the charge is refused, the engine is not called at all.
  if (!charge.Take(indices * 4 + vertices * 48) || buffer->AllocatePrimitiveBuffer(&record, type, indices, vertices) != 0) {
    context.SetResultBoolean(false);
    return;
  }
  // From here the allocation object holds the record, both counts and the charge;
  // addPrimitiveBuffer later checks the script's counts against these.
  auto allocation = std::make_shared<LPrimitiveAllocation>(buffer, record, indices, vertices, std::move(charge));
  LAliasSet *wrapperAliases = OwningOf(self) != nullptr ? &OwningOf(self)->Aliases() : nullptr;
  // The aliases keep the allocation; the last one to go closes it if the script did not.
  std::shared_ptr<LArrayBufAlias> aliases[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    void *address = SlotOf(record, i);
    // The engine may leave out arrays for this type or these counts. Their alias stays null and
    // they do not count towards there being something to fill.
    if (address == nullptr) continue;
    aliases[i] = std::make_shared<LArrayBufAlias>(address, SlotBytes(i, indices, vertices), allocation);
    // Each alias is listed with the allocation and, where the wrapper owns its buffer, with the
    // wrapper too, so either one can reach the aliases it has to end.
    allocation->Aliases().Add(aliases[i]);
    if (wrapperAliases != nullptr) wrapperAliases->Add(aliases[i]);
    any = true;
  }
  if (!any) {
    // Nothing for the script to fill, and nothing that would close it: closed at once.
    allocation->Free();
    context.SetResultBoolean(false);
    return;
  }
  LPrimitiveAllocation::Register(buffer, allocation, context);
  // Drops the local reference only; the array of aliases still holds the allocation until the
  // script's object has been given them.
  allocation.reset();
  // All five elements are set, the missing ones to null, so an object used before does not keep an
  // array from an earlier allocation.
  for (int i = 0; i < 5; ++i) object->SetPointerAs(kSlots[i].name, aliases[i]);
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_addPrimitiveBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  S3DMaterial *material = args.NextEngineObject<S3DMaterial>();
  std::shared_ptr<Object> materialHeld = material != nullptr ? args.LastHeld() : nullptr;
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const int32_t type = args.NextInt32();
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  const int64_t countIndex = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  // From here on the primitive buffer is no longer open, whatever the result: a second add without
  // a new allocation gives false. A null object raised above, before this, and leaves it open.
  std::shared_ptr<LPrimitiveAllocation> open = LPrimitiveAllocation::TakeOpen(buffer);
  if (!open) {
    context.SetResultBoolean(false);
    return;
  }
  // More than was allocated would have the engine read past its arrays: refused and closed.
  if (countIndex < 0 || countVertex < 0 || static_cast<uint64_t>(countIndex) > open->Indices() ||
      static_cast<uint64_t>(countVertex) > open->Vertices()) {
    open->Free();
    context.SetResultBoolean(false);
    return;
  }
  const auto indices = static_cast<uint64_t>(countIndex);
  const auto vertices = static_cast<uint64_t>(countVertex);
  // Each array the object still names, as the engine handed it out; anything else is none.
  PrimitiveBuffer record{};
  // A copy, because SlotOf needs a record it may write to; it holds the addresses the engine
  // handed out.
  PrimitiveBuffer allocated = open->Record();
  for (int i = 0; i < 5; ++i) {
    void *given = object->GetPointerAs(kSlots[i].name, SlotBytes(i, indices, vertices));
    // An element counts only if its address is the very one allocated for that slot. If the script
    // put an array of its own in pvNormal, the addresses differ and the mesh is added without
    // normals.
    if (given != nullptr && given == SlotOf(allocated, i)) SlotOf(record, i) = given;
  }
  // A mesh of vertices without positions is none the engine can bound or draw.
  if (vertices > 0 && record.pvVertex == nullptr) {
    open->Free();
    context.SetResultBoolean(false);
    return;
  }
  // Kept before the mesh is added, so no mesh points at a material that nothing holds. If the add
  // fails, the material simply stays kept until clearBuffer.
  if (material != nullptr) KeepIn(self, kKeptMaterials, std::move(materialHeld));
  const bool added = open->Add(material, flags, type, record, indices, vertices);
  // The arrays' count goes with the mesh they became.
  if (added) {
    // The charge passed on is the one taken at allocation: 100 vertices allocated and 90 added
    // still count as 100.
    if (std::shared_ptr<LMeshMemory> memory = MeshMemoryOf(self)) memory->AddMesh(open->TakeCharge());
  }
  context.SetResultBoolean(added);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_freePrimitiveBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  std::shared_ptr<LPrimitiveAllocation> open = LPrimitiveAllocation::TakeOpen(buffer);
  // The object is only tested for null; the allocation is found by the buffer. The result is false
  // when none is open, as after an addPrimitiveBuffer that took it.
  context.SetResultBoolean(open && open->Free());
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getMeshCount) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultInteger(static_cast<int64_t>(buffer->GetMeshCount()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getMeshInfoAt) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  const int64_t mesh = args.NextInt64();
  const int64_t copyCount = args.NextInt64();
  const int64_t firstVertex = args.NextInt64();
  const auto copyFlags = static_cast<uint32_t>(args.NextInt32());
  // The mesh index is not checked here but left to the engine, whose status for it becomes the
  // result.
  if (copyCount < 0 || firstVertex < 0) {
    context.SetResultBoolean(false);
    return;
  }
  MovenaGL::MeshInfo info{};
  // A first call with no arrays and no vertices to copy, made to learn the mesh type, primitive
  // count and attribute width that size the script's arrays. Its status is ignored because the
  // second call reports the same failure.
  buffer->GetMeshInfoAt(&info, mesh, 0, 0, copyFlags);
  const uint64_t perPrimitive =
      info.typeMesh >= 0 && info.typeMesh < 6 ? kIndicesPerPrimitive[info.typeMesh] : 0;
  const uint64_t extendWidth = info.extendWidth;
  MovenaGL::MeshInfo filled{};
  // Each array is requested with the bytes the engine may write: for a copyCount of 10 that is 160
  // for positions and 80 for texture coordinates. The counts and the pointers have to agree, as
  // the engine writes straight into them.
  filled.pvVertex = static_cast<float *>(object->GetPointerAs(U"pvVertex", Bytes(copyCount, 16)));
  filled.pvNormal = static_cast<float *>(object->GetPointerAs(U"pvNormal", Bytes(copyCount, 16)));
  filled.pvUVMap = static_cast<float *>(object->GetPointerAs(U"pvUVMap", Bytes(copyCount, 8)));
  filled.pColor = static_cast<uint32_t *>(object->GetPointerAs(U"pColor", Bytes(copyCount, 8)));
  filled.pIndexedList = static_cast<uint32_t *>(
      object->GetPointerAs(U"pIndexedList", uint64_t{info.countPrimitive} * perPrimitive * 4));
  filled.pExtendData = static_cast<float *>(
      object->GetPointerAs(U"pfpExAttrElements", Bytes(copyCount, extendWidth > UINT32_MAX ? UINT64_MAX : extendWidth * 4)));
  const int32_t status = buffer->GetMeshInfoAt(&filled, mesh, static_cast<uint64_t>(copyCount),
                                               static_cast<uint64_t>(firstVertex), copyFlags);
  // The object's elements are changed only on success; on failure it keeps its earlier material,
  // counts and bounds.
  if (status == 0) {
    LObjPtr material;
    if (filled.pMaterial != nullptr) {
      material = NewNativeObject(*context.m_pVM, kMaterialClass, MakeReference(filled.pMaterial));
    }
    // Set even when the mesh has no material, so one left by an earlier query is cleared.
    SetElement(*object.Get(), U"pMaterial", material.Get());
    // Passing through uint32_t makes the stored type non-negative: an engine value of -1 would be
    // stored as 4294967295.
    object->SetIntegerAs(U"typeMesh", int64_t{static_cast<uint32_t>(filled.typeMesh)});
    object->SetIntegerAs(U"countPrimitive", int64_t{filled.countPrimitive});
    object->SetIntegerAs(U"countVertex", int64_t{filled.countVertex});
    // The centre is three floats. An object without 12 bytes there just does not receive it, and
    // the call still succeeds.
    if (void *centre = object->GetPointerAs(U"vCenter", 12)) std::memcpy(centre, filled.vCenter, 12);
    object->SetDoubleAs(U"fpRadius", static_cast<double>(filled.fpRadius));
    object->SetIntegerAs(U"nExAttrElements", static_cast<int64_t>(filled.extendWidth));
  }
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_updateIndexedPrimitive) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  const int64_t mesh = args.NextInt64();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const int64_t countIndex = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  // Each array is requested for its full count, so 10 vertices need 160 bytes of positions and 10
  // indices need 40. An array that is absent goes to the engine as null.
  const auto *positions = static_cast<const float *>(args.NextPointer(countVertex, 16));
  const auto *normals = static_cast<const float *>(args.NextPointer(countVertex, 16));
  const auto *uv = static_cast<const float *>(args.NextPointer(countVertex, 8));
  const auto *colours = static_cast<const uint32_t *>(args.NextPointer(countVertex, 8));
  const auto *indices = static_cast<const uint32_t *>(args.NextPointer(countIndex, 4));
  // Tested before the casts below, where -1 would become 18446744073709551615.
  if (countIndex < 0 || countVertex < 0) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->UpdateIndexedPrimitiveList(mesh, flags, static_cast<uint64_t>(countIndex),
                                                           static_cast<uint64_t>(countVertex), positions, normals, uv,
                                                           colours, indices));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setExtendVertexAttribute) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const int64_t mesh = args.NextInt64();
  const int64_t width = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  // Bytes per vertex, so width 3 gives 12. A width that cannot be expressed gives UINT64_MAX,
  // which the next statement turns into a count of -1 so that the pointer is refused.
  const uint64_t perVertex = Bytes(width, 4);
  const auto *values = static_cast<const float *>(
      args.NeedPointer(perVertex == UINT64_MAX || countVertex < 0 ? -1 : countVertex, perVertex));
  if (values == nullptr) return;
  // The pointer covers the bytes: no overflow.
  const uint64_t bytes = perVertex * static_cast<uint64_t>(countVertex);
  // The charge is tied to the mesh and to the extended attributes, so setting them again on the
  // same mesh is not counted on top. For width 3 and 100 vertices it is 1200 bytes. The engine
  // call goes in as a function so that charge and call are settled together.
  ResultStatus(context, ChargedOnce(self, LMeshMemory::kExtendAttributes, mesh, bytes, [&] {
                 return buffer->SetExtendVertexAttribute(mesh, static_cast<uint64_t>(width),
                                                         static_cast<uint64_t>(countVertex), values);
               }));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_renderBufferTo) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  Context *target = args.NeedEngineObject<Context>();
  if (target == nullptr) return;
  // The context records the buffer's address and draws it later: its wrapper keeps the buffer
  // until the next pass begins.
  KeepIn(args.LastHeld(), kContextKeptDrawnBuffers, std::move(self));
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  const int64_t first = args.NextInt64();
  const int64_t end = args.NextInt64();
  const int64_t instances = args.NextInt64();
  // Five instances need 320 bytes of matrices and 40 of colours.
  const auto *matrices = static_cast<const float *>(args.NextPointer(instances, 64));
  const auto *colours = static_cast<const MovenaGL::Color3D *>(args.NextPointer(instances, 8));
  // The engine reads as many instances as it is told: only as many as the arrays hold.
  const uint64_t count = instances > 0 && matrices != nullptr ? static_cast<uint64_t>(instances) : 0;
  ResultStatus(context, buffer->RenderBufferTo(static_cast<MovenaGL::S3DRenderBufferInterface *>(target), flags, first,
                                               end, count, count > 0 ? matrices : nullptr, count > 0 ? colours : nullptr));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_isModelIntoView) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  Context *target = args.NeedEngineObject<Context>();
  if (target == nullptr) return;
  // The script's doubles are narrowed to the engine's float, so very fine differences in scale or
  // margin are lost.
  const auto scale = static_cast<float>(args.NextDouble());
  const auto margin = static_cast<float>(args.NextDouble());
  context.SetResultBoolean(buffer->IsModelIntoView(target, scale, margin));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_clearBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  // Clearing releases the arrays of an open primitive buffer: it is closed first.
  if (std::shared_ptr<LPrimitiveAllocation> open = LPrimitiveAllocation::TakeOpen(buffer)) open->Free();
  buffer->ClearBuffer();
  // The charges and kept objects are let go only after ClearBuffer, since the meshes point at the
  // materials until then. No other argument is read, so LastHeld is still the buffer itself. The
  // default material has its own slot and stays kept.
  ForgetMeshMemory(args.LastHeld());
  KeepFor(args.LastHeld(), kKeptMaterials, nullptr);
  KeepFor(args.LastHeld(), kContextKeptDrawnBuffers, nullptr);  // vertex buffers its meshes referred to
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_releaseAllDeviceResources) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) buffer->ReleaseAllDeviceResources();
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBufferUnitSize) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  const int64_t size = args.NextInt64();
  // Every later allocation takes at least a unit: no more than a script may allocate at once.
  const uint64_t unit = size < 0 ? 0 : static_cast<uint64_t>(size);
  buffer->SetBufferUnitSize(unit < kMaxArrayBytes ? unit : kMaxArrayBytes);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getCircumscribedSphere) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  // Room for the three floats of the centre, which the engine writes into the script's memory; the
  // returned value becomes the result. Without it the engine is not called.
  if (auto *centre = static_cast<float *>(args.NeedPointer(uint64_t{12}))) {
    context.SetResultDouble(buffer->GetCircumscribedSphere(centre));
  }
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getCircumscribedParallelepiped) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  auto *minimum = static_cast<float *>(args.NeedPointer(uint64_t{12}));
  if (minimum == nullptr) return;
  // Both corners are obtained before the engine runs, so if either is missing neither is written
  // and no result is set.
  if (auto *maximum = static_cast<float *>(args.NeedPointer(uint64_t{12}))) {
    context.SetResultBoolean(buffer->GetCircumscribedParallelepiped(minimum, maximum));
  }
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_countOfTotalPolygons) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultInteger(static_cast<int64_t>(buffer->CountOfTotalPolygons()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_countOfTotalVertices) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultInteger(static_cast<int64_t>(buffer->CountOfTotalVertices()));
}

}  // namespace Sorvath
