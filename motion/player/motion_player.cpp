/*
 * Holds the player's plain state and hands queued frame events to an RXS2 receiver.
 */
#include "motion/player/motion_player.h"

namespace motion {

Player::Player(const RXS::tRXSVariant &resourceManager) : resourceManager_(resourceManager) {
  nodes.emplace_back();  // the root node
}

Player::~Player() {
  // Clearing the receiver gives back the reference held on it.
  setFrameEventReceiver(nullptr);
  clear();
}

void Player::clear() {
  nodes.clear();
  layers.clear();
  pendingEvents.clear();
}

void Player::setVariable(const std::u16string &name, uint32_t, double value) { variables[name] = value; }

void Player::progress(double delta) { time += delta * speed; }

void Player::dispatchFrameEvents(RXS::iRXSDispatch2 *receiver) {
  // The list is swapped out first, so an event queued by a callback waits for the next call and
  // cannot disturb the loop.
  std::vector<FrameEvent> events;
  events.swap(pendingEvents);
  if (!receiver) return;
  for (const FrameEvent &e : events) {
    RXS::tRXSVariant result;
    if (e.sync) {
      receiver->FuncCall(0, u"onSync", nullptr, &result, 0, nullptr, receiver);
    } else {
      RXS::tRXSVariant arg = RXS::tRXSVariant::FromText(e.value.c_str());
      RXS::tRXSVariant *args[] = {&arg};
      receiver->FuncCall(0, u"onAction", nullptr, &result, 1, args, receiver);
    }
  }
}

RXS::tRXSVariant Player::findLayer(const std::u16string &name) const {
  auto it = layers.find(name);
  return it == layers.end() ? RXS::tRXSVariant() : it->second;
}

void Player::applyRotation(uint32_t) { ++rotationApplied; }

void Player::setFrameEventReceiver(RXS::iRXSDispatch2 *receiver) {
  // The new reference is taken before the old one is dropped, so passing the receiver already held
  // cannot destroy it in between.
  if (receiver) receiver->AddRef();
  if (receiver_) receiver_->Release();
  receiver_ = receiver;
}

}  // namespace motion
