// Plain recursion, deep enough to take the run loop through many calls.
long fib(long n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

if (fib(27) != 196418) throw "fib(27) is wrong";
