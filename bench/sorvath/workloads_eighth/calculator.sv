// 10,000 generated arithmetic expressions (nested brackets, + - * /, precedence) written out
// as text and evaluated by a recursive-descent parser over the String: the sum of the
// results, the longest expression and the deepest nesting.
long seed = 5;
String gen(long depth) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long r = seed;
  if (depth == 0 || r % 3 == 0) return "" + (1 + (r / 7) % 90);
  String left = gen(depth - 1);
  long op = (r / 11) % 4;
  String right;
  if (op == 2) right = "" + (1 + (r / 17) % 9);
  else if (op == 3) right = "" + (1 + (r / 19) % 9);
  else right = gen(depth - 1);
  String sign = "+";
  if (op == 1) sign = "-";
  else if (op == 2) sign = "*";
  else if (op == 3) sign = "/";
  if ((r / 13) % 2 == 0) return "(" + left + sign + right + ")";
  return left + sign + right;
}
String src = "";
long pos = 0;
long len = 0;
long deepest = 0;
long depthNow = 0;
long number() {
  long v = 0;
  while (pos < len) {
    long c = src.charAt(pos);
    if (c < 48 || c > 57) break;
    v = v * 10 + (c - 48);
    pos++;
  }
  return v;
}
long factor() {
  if (src.charAt(pos) == 40) {
    pos++;
    depthNow++;
    if (depthNow > deepest) deepest = depthNow;
    long v = expr();
    depthNow--;
    pos++;
    return v;
  }
  return number();
}
long term() {
  long v = factor();
  while (pos < len) {
    long c = src.charAt(pos);
    if (c == 42) { pos++; v = v * factor(); }
    else if (c == 47) { pos++; v = v / factor(); }
    else break;
  }
  return v;
}
long expr() {
  long v = term();
  while (pos < len) {
    long c = src.charAt(pos);
    if (c == 43) { pos++; v = v + term(); }
    else if (c == 45) { pos++; v = v - term(); }
    else break;
  }
  return v;
}
long total = 0;
long longest = 0;
for (long i = 0; i < 10000; i++) {
  src = gen(5);
  len = src.length();
  if (len > longest) longest = len;
  pos = 0;
  total += expr();
}
Console.print("" + total + ":" + longest + ":" + deepest + "\n");
