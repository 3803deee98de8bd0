// The longest common subsequence of two pseudo-random texts of 1,200 letters from four, by the
// rows of its table in heap arrays that a function swaps after each row.
long lcs(long* x, long* y, long n) {
  long* prev = new long[n + 1];
  long* cur = new long[n + 1];
  for (long j = 0; j <= n; j++) prev[j] = 0;
  for (long i = 1; i <= n; i++) {
    cur[0] = 0;
    for (long j = 1; j <= n; j++) {
      if (x[i - 1] == y[j - 1]) {
        cur[j] = prev[j - 1] + 1;
      } else if (prev[j] >= cur[j - 1]) {
        cur[j] = prev[j];
      } else {
        cur[j] = cur[j - 1];
      }
    }
    long* t = prev;
    prev = cur;
    cur = t;
  }
  return prev[n];
}
long n = 1200;
long* a = new long[n];
long* b = new long[n];
long seed = 42;
for (long i = 0; i < n; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  a[i] = seed / 65536 % 4;
  seed = (seed * 1103515245 + 12345) % 2147483648;
  b[i] = seed / 65536 % 4;
}
Console.print("" + lcs(a, b, n) + "\n");
