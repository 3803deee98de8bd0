// 4,000 pseudo-random integers put in order by an insertion sort.
void insertionSort(long* a, long n) {
  for (long i = 1; i < n; i++) {
    long v = a[i];
    long j = i - 1;
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      j--;
    }
    a[j + 1] = v;
  }
}
long n = 4000;
long* values = new long[n];
long seed = 42;
for (long i = 0; i < n; i++) {
  seed = (seed * 69069 + 1) % 4294967296;
  values[i] = seed % 100000;
}
insertionSort(values, n);
long check = 0;
for (long i = 0; i < n; i += 100) check += values[i];
Console.print("" + values[0] + " " + values[n - 1] + " " + check + "\n");
