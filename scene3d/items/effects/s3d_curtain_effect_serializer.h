// The shading curtain: the frame blurred back over itself, then a coloured curtain at its own
// opacity and fade, over which timed flashes and timed transitions of its values run.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"
#include "scene3d/scene/effectors/s3d_curtain_effector.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCurtainEffectSerializer : public S3DCommonEffectorItemSerializer, public S3DScene::CurtainEffector {
  BSL_DECLARE_RUNTIME_CLASS(S3DCurtainEffectSerializer)

 public:
  enum Index : int64_t {
    indexGlowGauss = 21,
    indexSamplingScale = 22,
    indexEffectAlpha = 23,
    indexCurtainColor = 24,
    indexCurtainAlpha = 25,
    indexCurtainFade = 26,
  };
  // The fields a transition sets.
  enum TransitionField : uint32_t {
    fieldBlur = 0x1,
    fieldBrightness = 0x2,
    fieldEffectAlpha = 0x4,
    fieldCurtainColor = 0x8,
    fieldCurtainFade = 0x10,
  };

  struct Flash {
    uint32_t colour;  // 0xAARRGGBB
    uint32_t elapsed;
    uint32_t fadeIn;
    uint32_t fadeOut;
  };
  static_assert(sizeof(Flash) == 16);

  struct Values {
    float blur;
    float brightness;
    float effectAlpha;
    uint32_t curtainColor;
    uint32_t curtainFade;  // 0 to 256
  };
  struct Transition {
    uint32_t startMask;  // the start values that hold
    Values start;
    uint32_t flags;  // the fields set
    Values end;
    uint32_t elapsed;
    uint32_t delay;
    uint32_t duration;
  };
  static_assert(sizeof(Transition) == 60);

  static const ParameterDescriptorTable kCurtainTable;

  S3DCurtainEffectSerializer();
  ~S3DCurtainEffectSerializer() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // The item's, the controllers' and the effector's frame step: flashes and transitions move
  // on by the milliseconds.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void UpdateInScene(S3DScene *scene, uint32_t elapsed) override;

  // Start a flash or a transition; both take the curtain's lock.
  void AddFlash(uint32_t colour, uint32_t fadeIn, uint32_t fadeOut);
  void AddTransition(const Transition &transition);
  uint64_t GetFlashCount();
  uint64_t GetTransitionCount();

 private:
  void Advance(S3DScene *scene, uint32_t elapsed);
  void Store(uint32_t fields, const Values &values);

  std::vector<Flash> flashes_;
  std::vector<Transition> transitions_;
  SSystem::SCriticalSection lock_;
};

}  // namespace MovenaGL
