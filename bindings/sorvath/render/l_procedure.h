// A script function handed to a render device: run on the thread the device chooses, in a task
// of its own, with that task current while it runs. An exception the function leaves is
// logged, never passed to the script that handed it over.
#pragma once

#include "sorvath/objects/l_obj_ptr.h"
#include "system/thread/s_procedure.h"

namespace Sorvath {

class LProcedure : public SSystem::SProcedure {
 public:
  // One counted reference to each; the procedure deletes itself once the device ran it.
  LProcedure(LObjPtr task, LObjPtr function);
  ~LProcedure() override;

  void Execute() override;
  void OnEnd() override;

 private:
  LObjPtr m_pTask;
  LObjPtr m_pFunction;
};

}  // namespace Sorvath
