// Every entry of the C interface that takes a session runs inside one of these. A host may
// destroy the session from a callback it receives during an entry (a log line) or while another
// of its threads is inside one: the destroy then only marks the session, the host hears nothing
// more from it, and the session is destroyed when the outermost entry under way returns.
#pragma once

#include "host/engine_session.h"

namespace PDRuxalTez {

class SessionCallScope {
 public:
  explicit SessionCallScope(EngineSession *session) : session_(session) {
    if (session_ != nullptr) session_->EnterCall();
  }
  explicit SessionCallScope(pdruxal_session *handle) : SessionCallScope(EngineSession::FromHandle(handle)) {}
  SessionCallScope(const SessionCallScope &) = delete;
  SessionCallScope &operator=(const SessionCallScope &) = delete;
  ~SessionCallScope() {
    if (session_ != nullptr) session_->LeaveCall();
  }

 private:
  EngineSession *session_;
};

}  // namespace PDRuxalTez
