// A histogram and running sums kept in top-level arrays, counted at the top level with compound
// assignments, five passes over 300,000 values.
long n = 300000;
long* data = new long[n];
long* counts = new long[64];
double* acc = new double[4];
long seed = 3;
for (long i = 0; i < n; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; data[i] = seed % 1000; }
for (long r = 0; r < 5; r++) {
  for (long i = 0; i < n; i++) {
    counts[data[i] % 64] += 1;
    acc[i % 4] += data[i] * 0.5;
  }
}
long check = 0;
for (long k = 0; k < 64; k++) check = check * 3 % 1000003 + counts[k];
Console.print("" + check + " " + (long) (acc[0] + acc[1] + acc[2] + acc[3]) + "\n");
