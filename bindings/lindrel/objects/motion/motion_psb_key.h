// The host's key for encrypted PSB data, shared process-wide: a session sets it from the host's
// configuration when its game starts and clears it when the game ends; the motion service keeps
// a copy of the reference for its runtime's life. The same record, under the same lock, holds
// the motion service's fatal error: the service reports one when it cannot continue (the first
// text is kept), the host reads it once the game has ended; setting or clearing the key clears it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace BVSMotionObjects {

struct MotionPsbKey {
  uint32_t value = 0;
};

// Null clears it. Either way the fatal error is cleared.
void SetMotionPsbKey(std::shared_ptr<const MotionPsbKey> key);
std::shared_ptr<const MotionPsbKey> CurrentMotionPsbKey();

// Sets the fatal flag; the text is kept only when none was reported before.
void ReportMotionFatal(const std::string &text);
bool MotionFatal();
std::string MotionFatalText();

}  // namespace BVSMotionObjects
