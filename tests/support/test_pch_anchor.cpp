// The one program of the target that builds the test binaries' shared precompiled header.
int main() { return 0; }
