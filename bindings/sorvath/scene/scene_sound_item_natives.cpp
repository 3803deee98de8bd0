// RuxalTez4.SceneSoundItem: many overlapping, separately placed playbacks of one sound item.
// The item owns its instances and may drop one at any frame (pushed out by the limit, ended,
// its followed item gone), so a script's handle refers to the instance and is read only under
// the item's instance lock: under it an instance the handle still names is alive and stays in
// or out of the item's list for the whole call.
#include <cstring>
#include <optional>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace sound_item_natives {

using MovenaGL::S3DSoundItemSerializer;
using SoundInstance = S3DSoundItemSerializer::Instance;

S3DSoundItemSerializer *SoundThis(LNativeArgs &args) { return args.NeedEngineObject<S3DSoundItemSerializer>(); }

// What every instance method shares: this, the item's lock, then the required handle (null
// after raising). The lock stays taken until the scope ends.
class InstanceCall {
 public:
  explicit InstanceCall(LNativeArgs &args) : m_args(args), m_item(SoundThis(args)) {
    if (m_item != nullptr) m_hold.emplace(&m_item->GetInstanceLock());
  }
  S3DSoundItemSerializer *Item() const { return m_item; }
  SoundInstance *NeedInstance() { return m_args.NeedEngineObject<SoundInstance>(); }

 private:
  LNativeArgs &m_args;
  S3DSoundItemSerializer *m_item;
  std::optional<SSystem::SCriticalSection::ScopedLock> m_hold;
};

SORVATH_NATIVE(RuxalTez4_SceneSoundItem_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  MovenaGL::S3DSceneComposer::Parameter *made = new S3DSoundItemSerializer();
  args.Construct<S3DSoundItemSerializer>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneSoundItem_createInstance) {
  LNativeArgs args(context);
  S3DSoundItemSerializer *item = SoundThis(args);
  if (item == nullptr) return;
  const auto flags = static_cast<uint32_t>(args.NextInt64());
  const double volume = args.NextDouble();
  auto *follow = args.NextEngineObject<MovenaGL::S3DSceneComposer::ItemSerializer>();
  const void *matrixBytes = args.NextPointer(uint64_t{9 * sizeof(double)});
  const void *positionBytes = args.NextPointer(uint64_t{3 * sizeof(double)});
  double matrix[9];
  double position[3];
  if (matrixBytes != nullptr) std::memcpy(matrix, matrixBytes, sizeof matrix);
  if (positionBytes != nullptr) std::memcpy(position, positionBytes, sizeof position);
  std::shared_ptr<LReference> handle;
  {
    // The handle is attached before the frame's update may drop the new instance.
    SSystem::SCriticalSection::ScopedLock hold(&item->GetInstanceLock());
    SoundInstance *made = item->NewInstance(flags, follow, matrixBytes != nullptr ? matrix : nullptr,
                                            positionBytes != nullptr ? position : nullptr, volume);
    handle = MakeReference(made);
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneSoundItem.Instance", std::move(handle));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneSoundItem_removeInstance) {
  LNativeArgs args(context);
  InstanceCall call(args);
  if (call.Item() == nullptr) return;
  SoundInstance *instance = call.NeedInstance();
  if (instance == nullptr) return;
  call.Item()->ReleaseInstance(instance);
}

SORVATH_NATIVE(RuxalTez4_SceneSoundItem_playInstance) {
  LNativeArgs args(context);
  InstanceCall call(args);
  if (call.Item() == nullptr) return;
  SoundInstance *instance = call.NeedInstance();
  if (instance == nullptr) return;
  call.Item()->PlayInstance(instance);
}

SORVATH_NATIVE(RuxalTez4_SceneSoundItem_isValidInstance) {
  LNativeArgs args(context);
  InstanceCall call(args);
  if (call.Item() == nullptr) return;
  SoundInstance *instance = call.NeedInstance();
  if (instance == nullptr) return;
  context.SetResultBoolean(call.Item()->HoldsInstance(instance));
}

// The orientation stays; the new place is heard from the next update or play on.
SORVATH_NATIVE(RuxalTez4_SceneSoundItem_setInstancePosition) {
  LNativeArgs args(context);
  InstanceCall call(args);
  if (call.Item() == nullptr) return;
  SoundInstance *instance = call.NeedInstance();
  if (instance == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof instance->position});
  if (bytes == nullptr) return;
  if (call.Item()->HoldsInstance(instance)) std::memcpy(instance->position, bytes, sizeof instance->position);
}

// The out pointer comes first and is checked before the instance is read.
SORVATH_NATIVE(RuxalTez4_SceneSoundItem_getPlayingTimeOfInstance) {
  LNativeArgs args(context);
  S3DSoundItemSerializer *item = SoundThis(args);
  if (item == nullptr) return;
  void *out = args.NeedPointer(uint64_t{sizeof(double)});
  if (out == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&item->GetInstanceLock());
  SoundInstance *instance = args.NeedEngineObject<SoundInstance>();
  if (instance == nullptr) return;
  double seconds = 0;
  std::memcpy(&seconds, out, sizeof seconds);
  const bool playing = item->GetPlayingTimeOfInstance(instance, &seconds);
  std::memcpy(out, &seconds, sizeof seconds);
  context.SetResultBoolean(playing);
}

namespace {

LNativeFuncEntry sceneSoundItemNatives[] = {
    {U"RuxalTez4_SceneSoundItem_<init>", &sorvath_func_RuxalTez4_SceneSoundItem_init, nullptr},
    {U"RuxalTez4_SceneSoundItem_createInstance", &sorvath_func_RuxalTez4_SceneSoundItem_createInstance, nullptr},
    {U"RuxalTez4_SceneSoundItem_removeInstance", &sorvath_func_RuxalTez4_SceneSoundItem_removeInstance, nullptr},
    {U"RuxalTez4_SceneSoundItem_playInstance", &sorvath_func_RuxalTez4_SceneSoundItem_playInstance, nullptr},
    {U"RuxalTez4_SceneSoundItem_isValidInstance", &sorvath_func_RuxalTez4_SceneSoundItem_isValidInstance, nullptr},
    {U"RuxalTez4_SceneSoundItem_setInstancePosition", &sorvath_func_RuxalTez4_SceneSoundItem_setInstancePosition,
     nullptr},
    {U"RuxalTez4_SceneSoundItem_getPlayingTimeOfInstance",
     &sorvath_func_RuxalTez4_SceneSoundItem_getPlayingTimeOfInstance, nullptr},
};

const bool sceneSoundItemRegistered = [] {
  for (LNativeFuncEntry &entry : sceneSoundItemNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sound_item_natives

}  // namespace Sorvath
