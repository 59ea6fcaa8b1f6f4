// OpenCASCADE keeps session objects it never frees (the data exchange
// session, editors, the memory manager's blocks); the leak checker of the
// sanitizer builds is told to look past them. Compiled into every program that
// reaches the kernel, through the adapter or the tests' reference reader; one
// definition in each.

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libTKernel.so\nleak:libTKXSBase.so\nleak:libTKSTEP.so\nleak:libTKSTEPBase.so\n";
}
