// A small shared library that the module tests load by its Windows-style name.
extern "C" __attribute__((visibility("default"))) int krt_probe_answer() { return 42; }
