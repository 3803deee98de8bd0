// A task runs only as it is proceeded, and Task.rest() ends the slice it runs in.
long count = 0;
Task<long> t = Task<long> {
  count = 1;
  Task.rest();
  count = 2;
  Task.rest();
  count = 3;
  return 7;
};
long seen = 0;
long rounds = 0;
while (!t.isFinished() && rounds < 10) {
  t.proceed(50);
  seen = seen * 10 + count;
  rounds++;
}
if (seen != 123) throw "each proceed runs up to the next rest: " + seen;
if (t.getReturned() != 7) throw "the returned value";
// getCurrent is static too: the task that runs the calling code.
Task<long> self = null;
self = Task<long> { return Task.getCurrent() === self ? 1 : 0; };
self.proceed(50);
if (self.getReturned() != 1 || Task.getCurrent() === self) throw "the current task";
// A wait on a task proceeded by the waiter's own loop ends once the other has finished.
Task<long> worker = Task<long> { Task.rest(); return 5; };
Task<long> waiter = Task<long> [worker] { worker.join(); return worker.getReturned() + 1; };
rounds = 0;
while (!waiter.isFinished() && rounds < 20) {
  waiter.proceed(10);
  worker.proceed(10);
  rounds++;
}
if (waiter.getReturned() != 6) throw "join after the other finished";
