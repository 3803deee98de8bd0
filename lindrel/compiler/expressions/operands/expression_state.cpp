// Snapshots of the expression state taken around an argument trial.
#include "lindrel/compiler/front/bvs_compiler.h"

// The state is copied, not moved, so the trial goes on from the live counts and lists. The
// snapshot keeps the TrialMode it found: a trial begun inside another one restores to 1, and the
// outermost restores to 0.
void BVSCompiler::TakeExpressionState(EExpressionState& snapshot) {
  snapshot.TrialMode = TrialMode;
  snapshot.TempRegisterCount = TempRegisterCount;
  snapshot.TemporaryStackBytes = TemporaryStackBytes;
  snapshot.ObjectStackEntries = ObjectStackEntries;
  snapshot.NakedTemporaries.Assign(NakedTemporaries);
  snapshot.PinnedCacheRegisters = PinnedCacheRegisters;
  // Set after the old mode is in the snapshot; set earlier, the restore would leave the compiler
  // in trial mode.
  TrialMode = 1;
}

// The snapshot is read and left unchanged, so several trials can be undone from the same one.
void BVSCompiler::RestoreExpressionState(const EExpressionState& snapshot) {
  TrialMode = snapshot.TrialMode;
  TempRegisterCount = snapshot.TempRegisterCount;
  TemporaryStackBytes = snapshot.TemporaryStackBytes;
  ObjectStackEntries = snapshot.ObjectStackEntries;
  NakedTemporaries.Assign(snapshot.NakedTemporaries);
  PinnedCacheRegisters = snapshot.PinnedCacheRegisters;
  // A join a trial wrote is not the code's any more.
  LastShortCircuitJoin = {};
  // Temporaries made by an inner trial stay until the outermost one is undone, since the outer
  // trial may still refer to them.
  if (TrialMode == 0) {
    while (TrialTemporaries.GetLength() != 0) delete TrialTemporaries.Detach(TrialTemporaries.GetLength() - 1);
  }
}

// Unlike a trial snapshot, the lists are moved out and the counts start from zero, so the nested
// statement sees none of the outer one's registers or stack entries. TemporaryObjectCount is saved
// but not reset: it runs on from the outer value.
void BVSCompiler::SetStatementStateAside(EStatementState& saved) {
  EExpressionState& e = saved.expression;
  e.TrialMode = TrialMode;
  e.TempRegisterCount = TempRegisterCount;
  e.TemporaryStackBytes = TemporaryStackBytes;
  e.ObjectStackEntries = ObjectStackEntries;
  e.NakedTemporaries.TakeAllFrom(NakedTemporaries);
  e.PinnedCacheRegisters.swap(PinnedCacheRegisters);
  saved.trialTemporaries.TakeAllFrom(TrialTemporaries);
  saved.madeResults.swap(MadeResults);
  saved.temporaryObjectCount = TemporaryObjectCount;
  TrialMode = 0;
  TempRegisterCount = 0;
  TemporaryStackBytes = 0;
  ObjectStackEntries = 0;
  PinnedCacheRegisters.clear();
  MadeResults.clear();
}

// This empties what it takes from the saved state, so each saved state serves for one restore.
void BVSCompiler::RestoreStatementState(EStatementState& saved) {
  EExpressionState& e = saved.expression;
  TrialMode = e.TrialMode;
  TempRegisterCount = e.TempRegisterCount;
  TemporaryStackBytes = e.TemporaryStackBytes;
  ObjectStackEntries = e.ObjectStackEntries;
  NakedTemporaries.TakeAllFrom(e.NakedTemporaries);
  PinnedCacheRegisters.swap(e.PinnedCacheRegisters);
  TrialTemporaries.TakeAllFrom(saved.trialTemporaries);
  MadeResults.swap(saved.madeResults);
  TemporaryObjectCount = saved.temporaryObjectCount;
}
