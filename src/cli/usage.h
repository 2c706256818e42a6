#pragma once

// "Parchive 3.0 client version ..." and an empty line, before anything else.
void print_banner();
void print_usage();
