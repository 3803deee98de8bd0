// A bubble sort of 2,500 pseudo-random integers, with a swap function.
void swap(long* a, long i, long j) { long t = a[i]; a[i] = a[j]; a[j] = t; }
long n = 2500;
long* v = new long[n];
long seed = 7;
for (long i = 0; i < n; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; v[i] = seed % 10000; }
boolean swapped = true;
long passes = 0;
while (swapped) {
  swapped = false;
  for (long i = 1; i < n - passes; i++) {
    if (v[i - 1] > v[i]) { swap(v, i - 1, i); swapped = true; }
  }
  passes++;
}
long check = 0;
for (long i = 0; i < n; i += 50) check = (check * 3 + v[i]) % 1000003;
Console.print("" + v[0] + " " + v[n - 1] + " " + check + "\n");
