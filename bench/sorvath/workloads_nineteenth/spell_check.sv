// A spelling checker: a dictionary of made-up words built from syllables and kept in a Map, a
// page of 30,000 words (some misspelt, sentences ending in ".") written into a StringBuf, then
// read back as a String character by character at the top level, each word cut out and looked
// up; the misspelt words counted in a Map and listed in the order first met. The words, the
// misspellings, the sentences and the most frequent misspelling are printed.
Array syllables = ["ka", "lo", "mi", "ren", "to", "sa", "vel", "din", "or", "pe"];
Array dictionary = [];
Map known = {};
long seed = 7;
for (long i = 0; i < 400; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String word = (String) syllables[seed % 10] + (String) syllables[(seed / 10) % 10];
  if ((seed / 100) % 3 == 0) word = word + (String) syllables[(seed / 1000) % 10];
  if (known[word] == null) {
    known[word] = new Integer(dictionary.length());
    dictionary.add(word);
  }
}
StringBuf page = new StringBuf();
for (long i = 0; i < 30000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String word = (String) dictionary[seed % dictionary.length()];
  if ((seed / 7) % 9 == 0) word = word + "x";
  page += word;
  if ((seed / 11) % 12 == 0) page += ". ";
  else page += " ";
}
String text = page;
Map wrong = {};
Array wrongInOrder = [];
long words = 0;
long misspelt = 0;
long sentences = 0;
long start = 0;
for (long i = 0; i < text.length(); i++) {
  long c = text.charAt(i);
  if (c == 32 || c == 46) {
    if (i > start) {
      String w = text.middle(start, i - start);
      words++;
      if (known[w] == null) {
        misspelt++;
        Integer had = (Integer) wrong[w];
        if (had == null) {
          wrong[w] = new Integer(1);
          wrongInOrder.add(w);
        } else {
          wrong[w] = new Integer((long) had + 1);
        }
      }
    }
    if (c == 46) sentences++;
    start = i + 1;
  }
}
String worst = "";
long worstCount = 0;
for (long k = 0; k < wrongInOrder.length(); k++) {
  String w = (String) wrongInOrder[k];
  long n = (long) (Integer) wrong[w];
  if (n > worstCount) { worstCount = n; worst = w; }
}
Console.print("" + dictionary.length() + ":" + words + ":" + misspelt + ":" + sentences + ":" + wrongInOrder.length() + ":" + worst + "=" + worstCount + "\n");
