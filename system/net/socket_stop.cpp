/*
 * Keeps one stop check per thread; each scope saves the pair it replaces and restores it at its
 * end, so scopes must end in reverse order.
 */
#include "system/net/socket_stop.h"

namespace SSystem {
namespace {

thread_local SocketStopScope::Check t_stopCheck = nullptr;
thread_local const void *t_stopData = nullptr;

}  // namespace

SocketStopScope::SocketStopScope(Check check, const void *data)
    : previousCheck_(t_stopCheck), previousData_(t_stopData) {
  t_stopCheck = check;
  t_stopData = data;
}

SocketStopScope::~SocketStopScope() {
  t_stopCheck = previousCheck_;
  t_stopData = previousData_;
}

bool IsSocketStopRequested() { return t_stopCheck != nullptr && t_stopCheck(t_stopData); }

}  // namespace SSystem
