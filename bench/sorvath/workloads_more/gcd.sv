// The sum of gcd(i, j) over a 700 x 700 grid, by Euclid's remainders in a function.
long gcd(long a, long b) {
  while (b != 0) { long t = a % b; a = b; b = t; }
  return a;
}
long total = 0;
for (long i = 1; i <= 700; i++) {
  for (long j = 1; j <= 700; j++) total += gcd(i, j);
}
Console.print("" + total + "\n");
