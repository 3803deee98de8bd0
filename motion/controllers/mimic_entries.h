// The entries of the controller record's lists; each entry owns its controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "motion/controllers/mimic_bust_physics.h"
#include "motion/controllers/mimic_eye_control.h"
#include "motion/controllers/mimic_eyebrow_control.h"
#include "motion/controllers/mimic_hair_physics.h"
#include "motion/controllers/mimic_loop_controller.h"
#include "motion/controllers/mimic_mouth_control.h"
#include "motion/controllers/mimic_selector_control.h"
#include "motion/controllers/mimic_tween.h"

namespace motion {

// Move-only, since it owns its physics through a unique_ptr.
struct MimicBustEntry {
  std::unique_ptr<MimicBustPhysics> physics = std::make_unique<MimicBustPhysics>();
  // Cleared by the first physics update, which steps at the current position because prevX and
  // prevY hold nothing useful yet.
  bool firstStep = true;
  std::u16string baseLayer;
  std::u16string lrName;
  std::u16string udName;
  // Base layer position at the last physics update, from which the next one interpolates. It also
  // stands in when the layer can't be read.
  float prevX = 0.0f;
  float prevY = 0.0f;
};

// Used for hair and parts alike.
struct MimicHairEntry {
  std::unique_ptr<MimicHairPhysics> physics = std::make_unique<MimicHairPhysics>();
  bool firstStep = true;
  std::u16string baseLayer;
  std::u16string lrName;
  // Receives the first joint's sideways value; lrName receives the second's.
  std::u16string lrmName;
  std::u16string udName;
  float prevX = 0.0f;
  float prevY = 0.0f;
};

struct MimicEyeEntry {
  std::unique_ptr<MimicEyeControl> control = std::make_unique<MimicEyeControl>();
  std::u16string label;
};

struct MimicEyebrowEntry {
  std::unique_ptr<MimicEyebrowControl> control = std::make_unique<MimicEyebrowControl>();
  std::u16string label;
};

struct MimicMouthEntry {
  std::unique_ptr<MimicMouthControl> control = std::make_unique<MimicMouthControl>();
  std::u16string label;
  // Variable for the control's second output; label takes the first.
  std::u16string talkLabel;
};

struct MimicClampEntry {
  int32_t type = 0;  // 0 round the square into a disc, 1 cut at the disc
  // When min equals max the clamp leaves both values unchanged.
  double min = 0.0;
  double max = 0.0;
  std::u16string lrName;
  std::u16string udName;
};

struct MimicTransitionEntry {
  std::unique_ptr<MimicTween> tween = std::make_unique<MimicTween>(1);
  std::u16string label;
  bool enabled = true;
};

struct MimicSelectorEntry {
  std::unique_ptr<MimicSelectorControl> control = std::make_unique<MimicSelectorControl>();
  std::u16string label;
  bool active = false;
};

struct MimicLoopEntry {
  std::unique_ptr<MimicLoopController> control = std::make_unique<MimicLoopController>();
  std::u16string label;
};

struct MimicVariableBinding {
  // Hair and parts are separate kinds although both lists hold MimicHairEntry.
  enum Type : int32_t {
    kBust = 0,
    kHair = 1,
    kParts = 2,
    kLoop = 3,
    kEye = 4,
    kEyebrow = 5,
    kMouth = 6,
    kTransition = 7,
    kSelector = 8,
  };
  // Holds a Type as a plain integer, so values outside the enum are possible.
  int32_t type = 0;
  int32_t index = 0;
};

}  // namespace motion
