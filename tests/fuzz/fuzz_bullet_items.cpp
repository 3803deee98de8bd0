// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Bullets, batteries, sound items, the bullet controllers and beam renderers drawing into a mesh
// buffer from arbitrary bytes. Input that
// reads as a "space" element is built into a composition with every class registered and
// advanced 10 frames of 16 ms: each item updated, bullets stepped against a collision set that
// holds their own shapes, drawn and written back. Any other input drives one bullet item with
// its three controllers, two bytes an operation: fire, step, change a setting, empty the list
// (also from inside a step), draw, build the collision set.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_listener.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::S3DBulletItemInterface;
using MovenaGL::S3DBulletItemSerializer;
using MovenaGL::S3DSceneComposer;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kZero[3] = {0, 0, 0};

constexpr const char *kRunScene =
    "<space id=\"\"><children>"
    "<bullet id=\"b\"><enable_collider value=\"true\"/><enable_collision value=\"true\"/>"
    "<collider_classes value=\"4\"/><max_track_count value=\"4\"/><controllers>"
    "<bullet_drawer id=\"d\"><render_target value=\"bb\"/><render_position value=\"1.5\"/></bullet_drawer>"
    "<bullet_particle id=\"p\"><particle_target value=\"fx\"/><gen_count value=\"3\"/><timing value=\"hit\"/>"
    "</bullet_particle>"
    "<bullet_sound id=\"s\"><fire_sound value=\"snd\"/><wind_noise_sound value=\"snd\"/></bullet_sound>"
    "<beam_renderer id=\"r\"><render_target value=\"mb\"/><thunder_count value=\"2\"/></beam_renderer>"
    "<beam_renderer id=\"t\"><render_target value=\"mb\"/><shape_type value=\"tube\"/></beam_renderer>"
    "</controllers></bullet>"
    "<mesh_buffer id=\"mb\"/><billboard id=\"bb\"/><particle_emitter id=\"fx\"/><sound_item id=\"snd\"/>"
    "<battery id=\"g\"><bullet_item value=\"b\"/><scatter_type value=\"odd_x_way\"/><fire_count value=\"5\"/></battery>"
    "</children></space>";

// Empties the list from inside the step when asked.
class Emptier : public S3DBulletItemInterface::BulletListener {
 public:
  bool armed = false;
  void OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **, uint32_t, float) override {
    if (armed) bullets->RemoveAllBullets();
    armed = false;
  }
};

template <class T>
T *Find(S3DSceneComposer::Composition &composition, const wchar_t *id) {
  BSLObject *found = composition.FindItemByPath(id);
  return found != nullptr ? BSLCast<T>(found) : nullptr;
}

std::unique_ptr<S3DSceneComposer::Composition> Compose(S3DSceneComposer &composer,
                                                       S3DSceneComposer::CompositionInfo &info,
                                                       const SSystem::SXMLDocument &space) {
  info.space.CopyFrom(space);
  return std::unique_ptr<S3DSceneComposer::Composition>(composer.CreateComposition(&info, nullptr, 0));
}

// Every item of a class, one update of 16 ms.
template <class T>
void UpdateAll(S3DSceneComposer::Composition &composition) {
  SSystem::SStringArray ids;
  composition.ListItemIDs(ids, &T::kClassRecord, nullptr);
  for (uint32_t i = 0; i < ids.GetLength(); ++i) {
    if (T *item = Find<T>(composition, ids[i]->GetWideCharArray())) item->UpdateInScene(nullptr, 16);
  }
}

void Advance(S3DSceneComposer::Composition &composition) {
  SSystem::SStringArray ids;
  composition.ListItemIDs(ids, &S3DBulletItemSerializer::kClassRecord, nullptr);
  for (int frame = 0; frame < 10; ++frame) {
    composition.ApplySpaceSequencers(0, frame);
    UpdateAll<MovenaGL::S3DBatteryItemSerializer>(composition);
    UpdateAll<MovenaGL::S3DSoundItemSerializer>(composition);
    MovenaGL::S3DCollision collision;
    for (uint32_t i = 0; i < ids.GetLength(); ++i) {
      if (auto *item = Find<S3DBulletItemSerializer>(composition, ids[i]->GetWideCharArray())) {
        item->AddBulletsToCollision(nullptr, &collision);
      }
    }
    for (uint32_t i = 0; i < ids.GetLength(); ++i) {
      if (auto *item = Find<S3DBulletItemSerializer>(composition, ids[i]->GetWideCharArray())) {
        item->ProgressBullets(&collision, kIdentity, kZero, 0.016f);
        item->DrawBullets(nullptr);
      }
    }
  }
}

void FuzzSpace(const SSystem::SXMLDocument &space) {
  MovenaGL::S3DCompositionManager manager;
  manager.RegisterItemClass({L"mesh_buffer", &MovenaGL::S3DMeshBufferItemSerializer::kClassRecord});
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  S3DSceneComposer::CompositionInfo info;
  auto composition = Compose(*composer, info, space);
  if (composition == nullptr) return;
  Advance(*composition);
  SSystem::SXMLDocument written;
  composition->WriteXML(nullptr, written, true);
}

double Real(uint8_t b) { return (static_cast<int>(b) - 128) / 8.0; }

void FuzzRun(const uint8_t *data, size_t size) {
  MovenaGL::S3DCompositionManager manager;
  manager.RegisterItemClass({L"mesh_buffer", &MovenaGL::S3DMeshBufferItemSerializer::kClassRecord});
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(kRunScene), std::strlen(kRunScene));
  document.ReadDocument(&file, &document, 1);
  if (document.GetChildCount() == 0) return;
  S3DSceneComposer::CompositionInfo info;
  auto composition = Compose(*composer, info, *document.GetChildAt(0));
  if (composition == nullptr) return;
  auto *bullets = Find<S3DBulletItemSerializer>(*composition, L"b");
  if (bullets == nullptr) return;
  Emptier emptier;
  bullets->AddBulletListener(&emptier);
  MovenaGL::S3DCollision wall;
  const float centre[3] = {5, 0, 0};
  wall.AddSolidSphere(centre, 1, 1.0f);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i] % 12, arg = data[i + 1];
    switch (op) {
      case 0: {
        const double p[3] = {Real(arg), 0, 0}, v[3] = {Real(static_cast<uint8_t>(arg * 7)), Real(arg) / 4, 1};
        bullets->FireBullet(p, v, nullptr, nullptr, arg / 64.0f);
        break;
      }
      case 1: bullets->ProgressBullets(&wall, kIdentity, kZero, arg / 32.0f); break;
      case 2: bullets->SetIntegerValue(S3DBulletItemSerializer::indexMaxTrackCount, static_cast<int8_t>(arg) * 8); break;
      case 3: bullets->SetBooleanValue(S3DBulletItemSerializer::indexEnableCollider + arg % 11, (arg & 0x80) != 0); break;
      case 4: bullets->RemoveAllBullets(); break;
      case 5: emptier.armed = true; break;
      case 6: bullets->DrawBullets(nullptr); break;
      case 7: {
        MovenaGL::S3DCollision set;
        bullets->AddBulletsToCollision(nullptr, &set);
        break;
      }
      case 8: bullets->SetIntegerValue(S3DBulletItemSerializer::indexColliderTrackCount, static_cast<int8_t>(arg)); break;
      case 9: bullets->SetRealValue(S3DBulletItemSerializer::indexBulletLife + arg % 9, Real(arg)); break;
      case 10: bullets->UpdateInScene(nullptr, arg); break;
      default: {
        auto *battery = Find<MovenaGL::S3DBatteryItemSerializer>(*composition, L"g");
        if (battery != nullptr) {
          battery->SetIntegerValue(MovenaGL::S3DBatteryItemSerializer::indexScatterType - 1, arg);
          battery->UpdateInScene(nullptr, 16);
        }
        break;
      }
    }
  }
  bullets->RemoveBulletListener(&emptier);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  if (size > 0 && data[0] == '<') {
    document.ReadDocument(&file, &document, 1);
    for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
      const SSystem::SXMLDocument *element = document.GetChildAt(i);
      if (element->type == SSystem::SXMLDocument::xmlTag && SSystem::IsXmlTag(element, L"space")) {
        FuzzSpace(*element);
        return 0;
      }
    }
    return 0;
  }
  FuzzRun(data, size);
  return 0;
}
