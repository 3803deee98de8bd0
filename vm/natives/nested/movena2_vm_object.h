// "SSystem::Movena2VM": a second, independent machine with its own environment that machine
// code starts on a program (an environment document next to the program's files, or an
// archive holding "lindrel.xml"), whose static initialiser runs on the caller's thread and
// whose main then runs on a pooled thread; the caller collects main's result.
//
// A main run still going when the machine is released or destroyed is stopped, and its end
// waited for, before anything it uses goes away. The static initialiser runs on the caller's
// thread and ends when the caller is stopped; machines nest only so deep.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "vm/environment/environment_vm.h"
#include "system/thread/s_signal_event.h"

namespace BVSMovena2 {

class Movena2VMObject : public EnvironmentVM {
  BSL_DECLARE_RUNTIME_CLASS(Movena2VMObject)

 public:
  enum : int32_t { kDocumentMode = 0, kArchiveMode = 1, kNoProgram = -1 };
  // LoadProgram's result when the caller was stopped while the static initialiser ran.
  static constexpr int32_t kLoadStopped = 2;

  Movena2VMObject();
  ~Movena2VMObject() override;

  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  // Load mode, program path, then the machine's state and object heap.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  // Resumes the program where the saved heap left it.
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  // Loads the environment and the program, runs the static initialiser; 0 or the failure.
  // The initialiser ends early (kLoadStopped) once `caller`, when given, stops running; a
  // machine nested deeper than the limit loads nothing (1).
  int32_t LoadProgram(const std::u16string &path, int32_t mode, ProcessorContext *caller = nullptr);
  // LoadProgram, then main on a pooled thread: 0 started, else the failure.
  int32_t Start(const std::u16string &path, const std::u16string &argument, int32_t mode,
                ProcessorContext *caller = nullptr);
  // The machine whose heap holds this one: this one nests a level below it.
  void SetParentMachine(VirtualMachine *parent);
  uint32_t GetNestingDepth() const { return depth_; }
  // Stops a main run, releases every object, mount and the module; the program state stays.
  void ReleaseProgram();
  SSystem::SSignalEvent &GetCompletion() { return completion_; }
  int64_t GetExitCode() const { return exitCode_.load(); }
  int32_t GetLoadMode() const { return loadMode_; }
  const std::u16string &GetProgramPath() const { return programPath_; }

 private:
  static void MainRunThunk(void *self);
  void MainRun();
  // Hands the main run (or its resumption) to a pooled thread; false when none was had.
  bool StartMainRun(bool resume);
  void StopMainRun();
  // Runs the main thread's code on this thread (the static initialiser) while the caller is
  // watched; true when the caller's stop ended it.
  bool RunWhileCallerRuns(ProcessorContext *caller, int32_t &result, int32_t (*run)(Movena2VMObject &));
  int32_t SaveRecord(SSystem::SFileInterface *stream, ProcessorContext *context, bool secondPass);
  int32_t LoadRecord(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context,
                     bool secondPass);

  int32_t loadMode_ = kNoProgram;
  std::u16string programPath_;
  std::u16string mainArgument_;
  SSystem::SSignalEvent completion_;
  std::atomic<int64_t> exitCode_{-1};
  std::atomic<bool> running_{false};   // a pooled thread owns the main run
  std::atomic<bool> stopping_{false};  // release or destruction is stopping it
  bool resumeRun_ = false;
  uint32_t depth_ = 1;  // 1 for a machine in a machine that is not nested itself
};

}  // namespace BVSMovena2
