// Arrays in the frame: sizes after the name or the type, subscripts through pointers.
long check(long got, long want, String what) {
  if (got != want) throw what + ": " + got;
  return got;
}
// The read-modify-write loop over a frame array.
long readModifyWrite(long n) {
  long a[1024];
  for (long k = 0; k < 1024; k++) a[k] = 0;
  for (long i = 1; i <= n; i++) {
    long k = i & 1023;
    a[k] = a[k] + i;
  }
  long sum = 0;
  for (long k = 0; k < 1024; k++) sum += a[k];
  return sum * 10000 + a[1023] % 10000;
}
check(readModifyWrite(5000), 125025000000 + (1023 + 2047 + 3071 + 4095) % 10000, "the loop's sum");
long sumOf(long* p, long n) {
  long s = 0;
  for (long i = 0; i < n; i++) s += p[i];
  return s;
}
long rows() {
  int m[3][4];
  for (int i = 0; i < 3; i++) for (int j = 0; j < 4; j++) m[i][j] = i * 10 + j;
  int* second = m[1];
  return m[2][3] * 100 + second[2];
}
check(rows(), 2312, "two dimensions");
long decayed() {
  long a[4], b[2];
  long c = 7;
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4;
  b[0] = 100; b[1] = 200;
  long* p = a;
  p[3] += 10;
  return sumOf(a, 4) * 1000 + sumOf(b, 2) + c;
}
check(decayed(), 20307, "decay to a pointer");
long bytes() {
  byte[3] t;
  t[0] = 255; t[1] = 3; t[2] = 9;
  t[0]++;
  return t[0] * 100 + t[1] * 10 + t[2];
}
check(bytes(), 39, "a byte array wraps its own elements");
long offEnd() {
  int a[2];
  int i = 2;
  a[i] = 5;
  return 0;
}
long caught = 0;
try { offEnd(); } catch { caught = 1; }
check(caught, 1, "an index past the frame array fails");
// Lists of initial values, nested through arrays and structures; the rest of an array stays 0.
struct P { int x; int y; }
struct Q { int k[2]; int z; }
long lists() {
  int a[3] = [1, 2, 3];
  int b[3] = [4, 5,];
  int[2][2] m = [[1, 2], [3, 4]];
  P ps[2] = [{1, 2}, {3, 4}];
  long w[2] = [a[2] * 10, b[1]];
  return a[0] * 100 + a[1] * 10 + a[2] + b[0] * 1000 + b[1] * 10000 + b[2] + m[1][0] * 100000 +
         m[0][1] * 100 + ps[1].y * 1000000 + w[0] * 10000000 + w[1] * 1000000000;
}
check(lists(), 5304354323, "lists of initial values");
long members() {
  Q q = {[7, 8], 9};
  Q qs[2] = [{[1, 2], 3}, {[4, 5], 6}];
  return q.k[1] * 100 + q.z * 10 + qs[1].k[0] + qs[1].z * 1000 + qs[0].k[1] * 10000;
}
check(members(), 26894, "arrays inside structures");
