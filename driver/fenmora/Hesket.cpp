// The fax library that the graphics library loads with each PDEV. The
// graphics library calls nothing in it: a library of its name beside the
// graphics library is what an installation with fax support carries.

extern "C" __attribute__((visibility("default"))) int HesketVersion() { return 1; }
