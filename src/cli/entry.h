// The program: banner, self-test or usage, options, recovery file, base
// directory, run settings, and the one command driver whose result becomes
// the exit code.
#pragma once

int trelka_main(int argc, char** argv);
