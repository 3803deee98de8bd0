// 4,000 generated lines of brackets and letters, each scanned character by character: the open
// brackets kept on a stack (an Array of Integers), a closing one checked against the top. The
// balanced lines, the deepest nesting and the letters seen are printed.
String opens = "([{<";
String closes = ")]}>";
long kindOf(String set, long c) {
  for (long j = 0; j < set.length(); j++) if (set.charAt(j) == c) return j;
  return -1;
}
long seed = 11;
long balanced = 0;
long deepest = 0;
long letters = 0;
for (long n = 0; n < 4000; n++) {
  StringBuf b = new StringBuf();
  long len = 20 + n % 40;
  for (long k = 0; k < len; k++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    long pick = (seed / 64) % 10;
    if (pick < 4) b += opens.middle(pick, 1);
    else if (pick < 8) b += closes.middle(pick - 4, 1);
    else b += "x";
  }
  String line = b;
  Array stack = [];
  boolean ok = true;
  for (long i = 0; i < line.length(); i++) {
    long c = line.charAt(i);
    long at = kindOf(opens, c);
    if (at >= 0) {
      stack.add(new Integer(at));
      if (stack.length() > deepest) deepest = stack.length();
    } else if (c == 120) {
      letters++;
    } else {
      long want = kindOf(closes, c);
      if (stack.length() == 0 || (long) (Integer) stack.pop() != want) { ok = false; break; }
    }
  }
  if (ok && stack.length() == 0) balanced++;
}
Console.print("" + balanced + ":" + deepest + ":" + letters + "\n");
