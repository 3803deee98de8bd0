// A small observer facility: a server keeps a list of dependents and calls their hooks with
// no lock held; a walk survives dependents that are destroyed or unlinked from a callback.
// A server is itself a dependent, and a notification reaching it is passed on to its own
// dependents.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"
#include "system/object/s_reference.h"

namespace SSystem {

class SDependentNotificationServer;

class SDependentNotification : public SObject {
  BSL_DECLARE_RUNTIME_CLASS(SDependentNotification)

 public:
  SDependentNotification() = default;
  SDependentNotification(const SDependentNotification &) = delete;
  SDependentNotification &operator=(const SDependentNotification &) = delete;
  // Leaves the server's list (under the reference lock while the server lives).
  ~SDependentNotification() override;

  virtual void OnDependentNotify(SDependentNotificationServer * /*server*/, uint8_t /*flag*/) {}
  virtual void OnDependentUpdate(SDependentNotificationServer * /*server*/) {}
  virtual void OnServerRelease(SDependentNotificationServer * /*server*/) {}

  // The server whose list holds (or held) this dependent, or null.
  SObject *GetServer() const { return serverReference_.GetTarget(); }
  SDependentNotification *GetPreviousDependent() const { return previous_; }
  SDependentNotification *GetNextDependent() const { return next_; }

 private:
  friend class SDependentNotificationServer;

  SReference serverReference_;
  SDependentNotification *previous_ = nullptr;  // nearer the head
  SDependentNotification *next_ = nullptr;
};

class SDependentNotificationServer : public SDependentNotification {
  BSL_DECLARE_RUNTIME_CLASS(SDependentNotificationServer)

 public:
  SDependentNotificationServer() = default;
  // Does not walk its dependents: their server references are cleared with the object.
  ~SDependentNotificationServer() override = default;

  // Calls every dependent's OnDependentNotify / OnDependentUpdate. A dependent that destroys
  // the next one ends the walk there.
  void NotifyDependents(uint8_t flag);
  void UpdateDependents();
  // Tells every dependent the server is going away and unlinks it; each keeps its server
  // reference.
  void ReleaseDependents();

  // Links a dependent at the head of the list (leaving its previous server first).
  void AddDependent(SDependentNotification *dependent);
  SDependentNotification *GetFirstDependent() const { return dependents_; }

  // A notification reaching a server goes on to its own dependents.
  void OnDependentNotify(SDependentNotificationServer *server, uint8_t flag) override;
  void OnDependentUpdate(SDependentNotificationServer *server) override;
  void OnServerRelease(SDependentNotificationServer *server) override;

 private:
  friend class SDependentNotification;
  // Under the reference lock.
  void Unlink(SDependentNotification *dependent);

  SDependentNotification *dependents_ = nullptr;
};

// The process-wide server; system end releases its dependents.
SDependentNotificationServer &GlobalDependentServer();

}  // namespace SSystem
