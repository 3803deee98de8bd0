// Task bodies: each is a closure returning the type in angle brackets, handed to the new
// object's "begin"; a task runs as it is proceeded.
long base = 10;
Task<long> t = Task<long> { return 41 + 1; };
long steps = 0;
while (!t.isFinished() && steps < 100) {
  t.proceed();
  steps = steps + 1;
}
if (t.getReturned() != 42) throw "a task body";

Task<long> captured = Task<long> [base] { return base * 3; };
steps = 0;
while (!captured.isFinished() && steps < 100) {
  captured.proceed();
  steps = steps + 1;
}
if (captured.getReturned() != 30) throw "a task body with captures";
