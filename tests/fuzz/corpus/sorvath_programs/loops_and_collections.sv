// Counting loops, while and do, forever with break, labelled breaks, switch inside a loop and
// a loop over a text's characters.
long sum(long n) {
  long s = 0;
  for (long i = 1; i <= n; i++) s += i;
  return s;
}

long countDown(long n) {
  long steps = 0;
  while (n > 0) {
    n -= 3;
    steps++;
  }
  do { steps += 100; } while (false);
  return steps;
}

long pairs(long n) {
  long count = 0;
  for (long i = 0; ; i++) {
    for (long j = 0; ; j++) {
      count++;
      if (j == 2 && i == n) break out;
      if (j == 2) break;
    }
  }
out:
  return count;
}

long classify(long n) {
  long r = 0;
  for (long i = 0; i < n; i++) {
    switch (i % 3) {
      case 0: r += 1; break;
      case 1: r += 10; break;
      default: r += 100;
    }
  }
  return r;
}

long firstSquareOver(long limit) {
  long i = 0;
  forever {
    i++;
    if (i * i > limit) break;
  }
  return i;
}

if (sum(100) != 5050) throw "sum";
if (countDown(10) != 104) throw "countDown";
if (pairs(2) != 9) throw "pairs";
if (classify(7) != 3 + 20 + 200) throw "classify";
if (firstSquareOver(50) != 8) throw "firstSquareOver";
