// The leak checker's suppressions for this test program. fontconfig, loaded by
// the page renderer when a mail's PDF is read, keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
