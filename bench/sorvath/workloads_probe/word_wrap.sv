// A generated paragraph of 30,000 words wrapped at 40 columns; lines counted and the text rebuilt.
Array words = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"];
StringBuf built = new StringBuf();
long seed = 11;
for (long i = 0; i < 30000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (i > 0) built += " ";
  built += (String) words[seed % 8];
}
String text = built;
long lines = 0;
long longest = 0;
long at = 0;
long n = text.length();
StringBuf out = new StringBuf();
while (at < n) {
  long end = at + 40;
  if (end >= n) end = n;
  else { while (end > at && text.charAt(end) != 32) end--; }
  String line = text.middle(at, end - at);
  if (line.length() > longest) longest = line.length();
  out += line + "\n";
  lines++;
  at = end + 1;
}
String all = out;
Console.print("" + lines + ":" + longest + ":" + all.length() + "\n");
