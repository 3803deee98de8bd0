// The throw on line 4 is caught by nobody.
long check(long n) {
  if (n == 2) return n;
  throw "one is not two";
}
check(1);
