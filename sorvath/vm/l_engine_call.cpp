/*
 * Counts the script calls that engine threads have open, so that a stop can abort them and a
 * shutdown can wait for them. LEngineCall enters the gate when built and leaves it when destroyed.
 * One mutex guards the list and both flags, so a call is either refused or already listed when the
 * requests go out.
 */
#include "sorvath/vm/l_engine_call.h"

#include <algorithm>
#include <chrono>

#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

bool LEngineCallGate::Enter(LContext *context) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bStopped || m_bClosed) return false;
  m_vecRunning.push_back(context);
  return true;
}

bool LEngineCallGate::Leave(LContext *context) {
  bool outermost = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A context is listed once per open call, so just one entry goes: with two nested calls the
    // inner Leave still finds the other entry and gives false, the outer one gives true.
    auto found = std::find(m_vecRunning.begin(), m_vecRunning.end(), context);
    if (found != m_vecRunning.end()) m_vecRunning.erase(found);
    outermost = std::find(m_vecRunning.begin(), m_vecRunning.end(), context) == m_vecRunning.end();
  }
  m_cvLeft.notify_all();
  return outermost;
}

void LEngineCallGate::RequestStop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopped = true;
  for (LContext *context : m_vecRunning) context->PostRequest(3);
}

bool LEngineCallGate::StopRequested() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bStopped;
}

bool LEngineCallGate::Close(int64_t limitMs) {
  const int64_t start = SorvathNowMicros();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_bClosed = true;
  while (!m_vecRunning.empty()) {
    // Posted again each round: a nested call's end may have cleared the request.
    for (LContext *context : m_vecRunning) context->PostRequest(3);
    m_cvLeft.wait_for(lock, std::chrono::milliseconds(1));
    // Checked after the wait, so even a limit of 0 posts the request once.
    if ((SorvathNowMicros() - start) / 1000 >= limitMs) return m_vecRunning.empty();
  }
  return true;
}

void LEngineCallGate::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopped = false;
  m_bClosed = false;
}

LEngineCall::LEngineCall(LContext &context) {
  if (context.m_pVM != nullptr && context.m_pVM->m_engineCalls.Enter(&context)) m_pContext = &context;
}

LEngineCall::~LEngineCall() {
  // A refused call was not counted, so it has nothing to leave.
  if (m_pContext == nullptr) return;
  if (m_pContext->m_pVM->m_engineCalls.Leave(m_pContext)) m_pContext->GiveBackHolds();
}

}  // namespace Sorvath
