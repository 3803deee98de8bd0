// The primes below 200,000 counted by trial division in a function, with their sum.
boolean isPrime(long n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  for (long d = 3; d * d <= n; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}
long count = 0;
long sum = 0;
for (long n = 0; n < 200000; n++) {
  if (isPrime(n)) { count++; sum += n; }
}
Console.print("" + count + " " + sum + "\n");
