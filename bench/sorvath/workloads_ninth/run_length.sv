// A text of 400,000 characters with runs of one letter (1 to 12 long) encoded as count and
// letter ("3a12b1c..."), decoded again by reading the counts back, and checked against the
// original; the encoded length, the runs and the longest run.
Array letters = ["a", "b", "c", "d", "e", "f"];
StringBuf made = new StringBuf();
long seed = 23;
long total = 0;
long last = -1;
while (total < 400000) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long k = seed % 6;
  if (k == last) k = (k + 1) % 6;
  last = k;
  long len = 1 + (seed / 6) % 12;
  String letter = (String) letters[k];
  for (long j = 0; j < len; j++) made += letter;
  total += len;
}
String text = made;
long n = text.length();
StringBuf enc = new StringBuf();
long runs = 0;
long longest = 0;
long i = 0;
while (i < n) {
  long c = text.charAt(i);
  long j = i + 1;
  while (j < n && text.charAt(j) == c) j++;
  long run = j - i;
  if (run > longest) longest = run;
  enc += "" + run + text.middle(i, 1);
  runs++;
  i = j;
}
String code = enc;
long m = code.length();
StringBuf dec = new StringBuf();
long count = 0;
for (long p = 0; p < m; p++) {
  long c = code.charAt(p);
  if (c >= 48 && c <= 57) { count = count * 10 + (c - 48); continue; }
  String letter = code.middle(p, 1);
  for (long j = 0; j < count; j++) dec += letter;
  count = 0;
}
String back = dec;
long same = 0;
if (back == text) same = 1;
Console.print("" + m + ":" + runs + ":" + longest + ":" + same + "\n");
