// The primes below 1,000,000 by Eratosthenes' sieve, twice, each in a new array.
long sieve(long n) {
  boolean* composite = new boolean[n + 1];
  for (long i = 0; i <= n; i++) composite[i] = false;
  long count = 0;
  for (long i = 2; i <= n; i++) {
    if (!composite[i]) {
      count++;
      for (long j = i * i; j <= n; j += i) composite[j] = true;
    }
  }
  return count;
}

Console.print("" + (sieve(1000000) + sieve(1000000)) + "\n");
