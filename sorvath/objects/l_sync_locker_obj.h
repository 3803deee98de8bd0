// The object a synchronized block keeps on its context's stack: it holds the monitor (or the
// place in the queue for it) and gives it back when the block ends by any path.
#pragma once

#include "sorvath/objects/l_monitor.h"
#include "sorvath/objects/l_object.h"

namespace Sorvath {

class LSyncLockerObj : public LObject {
 public:
  LSyncLockerObj(LClass *cls, LObject *object, LContext *context);
  ~LSyncLockerObj() override;

  LMonitorOwner m_owner;
  LObjPtr m_pObject;
  LContext *m_pContext;
  uint8_t m_bAcquired = 0;
};

}  // namespace Sorvath
