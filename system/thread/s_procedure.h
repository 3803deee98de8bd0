// The unit of work that one thread hands to another. Whoever runs a procedure calls OnBegin,
// Execute and OnEnd in this order on one thread; a queue may call OnStop meanwhile from the
// thread that asks for a stop.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SProcedure {
 public:
  // Identifies the procedure part of classes that answer run-time class queries.
  static const BSLClassRecord kClassRecord;

  virtual ~SProcedure() = default;
  // The work.
  virtual void Execute() = 0;
  // Runs on the executing thread just before Execute.
  virtual void OnBegin() {}
  // Runs right after Execute; a procedure that owns itself deletes itself here.
  virtual void OnEnd() {}
  // Asks a running procedure to finish early.
  virtual void OnStop(uint32_t /*code*/) {}

  // OnBegin, Execute and OnEnd on the calling thread.
  void Run() {
    OnBegin();
    Execute();
    OnEnd();
  }
};

}  // namespace SSystem
