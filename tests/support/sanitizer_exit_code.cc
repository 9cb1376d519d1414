// Linked into every test program of the sanitizer build: a sanitizer's report ends the
// process with 99, not with the 1 that a forked client run may be expected to end with.
extern "C" const char* __asan_default_options() { return "exitcode=99"; }

extern "C" const char* __ubsan_default_options() { return "exitcode=99"; }
