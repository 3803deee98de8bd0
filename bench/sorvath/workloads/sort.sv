// 300,000 pseudo-random integers sorted by a merge sort of the program's own.
void mergeSort(long* a, long* tmp, long lo, long hi) {
  if (hi - lo < 2) return;
  long mid = (lo + hi) / 2;
  mergeSort(a, tmp, lo, mid);
  mergeSort(a, tmp, mid, hi);
  long i = lo;
  long j = mid;
  long k = lo;
  while (i < mid && j < hi) {
    if (a[i] <= a[j]) {
      tmp[k] = a[i]; i++;
    } else {
      tmp[k] = a[j]; j++;
    }
    k++;
  }
  while (i < mid) { tmp[k] = a[i]; i++; k++; }
  while (j < hi) { tmp[k] = a[j]; j++; k++; }
  for (long m = lo; m < hi; m++) a[m] = tmp[m];
}

long n = 300000;
long* values = new long[n];
long* tmp = new long[n];
long seed = 12345;
for (long i = 0; i < n; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  values[i] = seed % 1000000;
}
mergeSort(values, tmp, 0, n);
long check = 0;
for (long i = 0; i < n; i += 1000) check += values[i];
Console.print("" + values[0] + " " + values[n - 1] + " " + check + "\n");
