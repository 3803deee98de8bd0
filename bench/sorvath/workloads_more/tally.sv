// 200,000 pseudo-random values tallied into 16 buckets ten times over by a function that takes
// the top-level array of counts.
void tally(long* counts, long v) { counts[v % 16] += 1; }
long n = 200000;
long* data = new long[n];
long* counts = new long[16];
long seed = 11;
for (long i = 0; i < n; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; data[i] = seed % 1000; }
for (long r = 0; r < 10; r++) {
  for (long i = 0; i < n; i++) tally(counts, data[i]);
}
long check = 0;
for (long k = 0; k < 16; k++) check = check * 7 + counts[k];
Console.print("" + check + "\n");
