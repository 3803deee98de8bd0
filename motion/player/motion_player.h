// The motion player as the controller record sees it: its node list, current state, colour,
// rotation mode, variables, time and pending frame events. The node and layer tree, sources
// and drawing fill these fields from the PSB resource.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rxs2/core/rxs_variant.h"

namespace motion {

class Player {
 public:
  struct Node {
    bool flipX = false;
    bool flipY = false;
    bool changed = false;
  };
  struct State {
    double x = 0.0;
    double y = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotation = 0.0;  // degrees
    uint8_t changed = 0;
  };
  struct FrameEvent {
    bool sync;           // "onSync"; otherwise "onAction" with the value
    std::u16string value;
  };

  explicit Player(const RXS::tRXSVariant &resourceManager);
  Player(const Player &) = delete;
  Player &operator=(const Player &) = delete;
  ~Player();

  // Releases the node tree, layers and pending events.
  void clear();
  void setVariable(const std::u16string &name, uint32_t flags, double value);
  // Moves the player's time by delta times its speed.
  void progress(double delta);
  void updateLayers() {}
  void calcBounds() {}
  // Delivers the pending events in order to the receiver; with none, nothing is delivered.
  // The pending list is emptied either way.
  void dispatchFrameEvents(RXS::iRXSDispatch2 *receiver);
  // The layer of that name, void when there is none.
  RXS::tRXSVariant findLayer(const std::u16string &name) const;
  void applyRotation(uint32_t flags);
  // Degrees: the own rotation field under the rotation mode, else the current state's.
  double currentAngle() const { return ownRotationMode ? rotation : state.rotation; }
  // The receiver is held with a reference; null clears it.
  void setFrameEventReceiver(RXS::iRXSDispatch2 *receiver);
  RXS::iRXSDispatch2 *frameEventReceiver() const { return receiver_; }

  // The character and motion the player shows ("base" of the metadata).
  std::u16string chara;
  std::u16string motion;

  std::deque<Node> nodes;
  State state;
  uint32_t color = 0xFF808080u;
  bool ownRotationMode = false;
  double rotation = 0.0;
  double time = 0.0;
  double speed = 1.0;
  uint32_t rotationApplied = 0;  // applyRotation calls, for the record's own checks

  std::unordered_map<std::u16string, double> variables;
  // Layers by name as RXS2 values (objects with "shape": {"type", "x", "y"}).
  std::unordered_map<std::u16string, RXS::tRXSVariant> layers;
  std::vector<FrameEvent> pendingEvents;

 private:
  RXS::tRXSVariant resourceManager_;
  RXS::iRXSDispatch2 *receiver_ = nullptr;
};

}  // namespace motion
