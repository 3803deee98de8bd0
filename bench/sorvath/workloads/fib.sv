// Recursion: the naive Fibonacci number of 27.
long fib(long n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

Console.print("" + fib(27) + "\n");
