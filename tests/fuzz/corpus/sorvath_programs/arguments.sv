// Expects to be run with the words "one", "二" and an empty one.
if (arguments.length() != 3) throw "three words";
if (arguments[0] != "one") throw "the first word";
if (arguments[1] != "二") throw "the second word";
if (arguments[2].length() != 0) throw "the empty word";
