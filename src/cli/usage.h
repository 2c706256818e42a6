#pragma once

// "Parchive 3.0 client version ..." and an empty line, before anything else.
void print_banner();
// The usage text; Linux adds its own rules of the command line.
void print_usage();
// "trelka 1.2.1.4": the answer to --version.
void print_version();
