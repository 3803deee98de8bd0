// The stop that blocking socket calls obey on the calling thread. A caller that can be asked
// to end (a machine thread running a native) installs its check for the length of the call;
// every socket wait then runs in short slices and gives up once the check answers true, so
// a stop never waits on the network. Without a check installed the waits only slice.
#pragma once

namespace SSystem {

class SocketStopScope {
 public:
  using Check = bool (*)(const void *data);
  // The check answers true once the caller is asked to stop; scopes nest (the innermost holds).
  SocketStopScope(Check check, const void *data);
  ~SocketStopScope();
  SocketStopScope(const SocketStopScope &) = delete;
  SocketStopScope &operator=(const SocketStopScope &) = delete;

 private:
  Check previousCheck_;
  const void *previousData_;
};

// Whether the innermost check installed on this thread asks to stop; false without one.
bool IsSocketStopRequested();

// The longest single wait inside a socket call, in milliseconds.
constexpr int kSocketWaitSliceMs = 10;

}  // namespace SSystem
