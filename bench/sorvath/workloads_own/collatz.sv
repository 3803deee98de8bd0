// The longest Collatz chain of the numbers below 300,000.
long best = 0;
long bestStart = 0;
for (long n = 1; n < 300000; n++) {
  long steps = 0;
  long v = n;
  while (v != 1) {
    if (v % 2 == 0) v = v / 2;
    else v = 3 * v + 1;
    steps++;
  }
  if (steps > best) { best = steps; bestStart = n; }
}
Console.print("" + bestStart + " " + best + "\n");
