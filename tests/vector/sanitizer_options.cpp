// fontconfig keeps its configuration and the patterns cairo caches behind encoded offsets, out
// of the leak checker's sight: a fixed amount per process, whatever is drawn. Its blocks are
// not reported; everything allocated elsewhere still is.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
