// Heap sort of 200,000 numbers held in a global array, sifted by a function.
long* data = new long[200000];
void siftDown(long start, long end) {
  long root = start;
  while (root * 2 + 1 <= end) {
    long child = root * 2 + 1;
    if (child + 1 <= end && data[child] < data[child + 1]) child++;
    if (data[root] < data[child]) {
      long t = data[root]; data[root] = data[child]; data[child] = t;
      root = child;
    } else {
      return;
    }
  }
}
long seed = 5;
for (long i = 0; i < 200000; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; data[i] = seed % 1000000; }
long count = 200000;
for (long start = (count - 2) / 2; start >= 0; start--) siftDown(start, count - 1);
for (long end = count - 1; end > 0; end--) {
  long t = data[end]; data[end] = data[0]; data[0] = t;
  siftDown(0, end - 1);
}
long check = 0;
boolean ordered = true;
for (long i = 0; i < count; i++) { check = (check * 31 + data[i]) % 1000003; if (i > 0 && data[i - 1] > data[i]) ordered = false; }
Console.print("" + check + ":" + (ordered ? "true" : "false") + "\n");
