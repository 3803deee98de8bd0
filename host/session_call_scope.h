// Every entry of the C interface that takes a session runs inside one of these. A host may
// destroy the session from a callback it receives during an entry (a log line) or while another
// of its threads is inside one: the destroy then only marks the session, the host hears nothing
// more from it, and the session is destroyed when the outermost entry under way returns.
// A handle that is not the live session (one already destroyed) enters nothing: the entry sees
// a null session and answers as for a null handle.
#pragma once

#include "host/engine_session.h"

namespace PDRuxalTez {

class SessionCallScope {
 public:
  explicit SessionCallScope(pdruxal_session *handle) : session_(EnterLiveSession(EngineSession::FromHandle(handle))) {}
  SessionCallScope(const SessionCallScope &) = delete;
  SessionCallScope &operator=(const SessionCallScope &) = delete;
  ~SessionCallScope() {
    if (session_ != nullptr) session_->LeaveCall();
  }
  // The entry's session: null for a null handle or one that is not the live session.
  EngineSession *session() const { return session_; }

 private:
  EngineSession *session_;
};

}  // namespace PDRuxalTez
