// In sanitizer builds: fontconfig (which PLplot's cairo device renders text through) keeps its
// caches, and PLplot's driver loader its handles, until the process ends. LeakSanitizer would
// report them as leaks of this program; they are neither ours nor growing.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libltdl.so\n";
}
