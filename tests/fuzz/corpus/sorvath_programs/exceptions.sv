// Exceptions thrown in one function and caught two calls up, with finally on the way.
long fail(long depth) {
  if (depth < 0) return 0;
  if (depth == 0) throw "deep";
  return fail(depth - 1) + 1;
}

long guarded(long depth) {
  long r = 0;
  try {
    r = fail(depth);
  } catch (String s) {
    r = s.length();
  } finally {
    r += 10;
  }
  return r;
}

long divide(long a, long b) {
  try {
    return a / b;
  } catch (Exception e) {
    return -1;
  }
}

long finallyOnReturn(long a) {
  long r = a;
  try {
    return r;
  } finally {
    r = 0;
  }
}

if (guarded(3) != 14) throw "guarded";
if (guarded(-1) == 14) throw "guarded without a throw";
if (divide(9, 0) != -1) throw "divide by zero";
if (divide(9, 3) != 3) throw "divide";
if (finallyOnReturn(5) != 5) throw "finally";
