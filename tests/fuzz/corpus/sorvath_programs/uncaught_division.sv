// The machine raises on line 3; nobody catches it.
long ratio(long a, long b) {
  return a / b;
}
{
  long zero = 0;
  ratio(1, zero);
}
