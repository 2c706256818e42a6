#include "cli/entry.h"

#ifdef _WIN32
// The platform layer reads the wide command line itself.
int wmain(int argc, wchar_t**) { return trelka_main(argc, nullptr); }
#else
int main(int argc, char** argv) { return trelka_main(argc, argv); }
#endif
