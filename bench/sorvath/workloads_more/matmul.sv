// A 110 x 110 matrix product of doubles in heap arrays, three times.
long n = 110;
double* a = new double[n * n];
double* b = new double[n * n];
double* c = new double[n * n];
for (long i = 0; i < n * n; i++) { a[i] = (i % 17) * 0.25; b[i] = (i % 13) * 0.5 - 1.0; }
double trace = 0.0;
for (long r = 0; r < 3; r++) {
  for (long i = 0; i < n; i++) {
    for (long j = 0; j < n; j++) {
      double s = 0.0;
      for (long k = 0; k < n; k++) s += a[i * n + k] * b[k * n + j];
      c[i * n + j] = s;
    }
  }
  for (long i = 0; i < n; i++) trace += c[i * n + i];
}
Console.print("" + (long) trace + "\n");
