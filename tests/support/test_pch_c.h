/* The C sources of test binaries share no header; this gives them an empty one. */
