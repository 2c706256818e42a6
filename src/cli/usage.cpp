/*
 * Prints the opening banner, the usage text and the version line. The banner shows the four
 * version parts in hexadecimal, while the version line shows them in decimal. The usage text lists
 * each command with the options it accepts, then describes each option on its own line. A second
 * block, covering overwrite and the shell's argument rules, is printed only when kShellCommandLine
 * is true.
 */
#include "cli/usage.h"

#include "cli/options.h"
#include "common/console.h"

void print_banner() {
  // %x prints each version part in hexadecimal, so a part of 10 shows as a, unlike the %d of
  // print_version.
  print("Parchive 3.0 client version %x.%x.%x.%x by Orvane\n\n", TRELKA_VERSION_MAJOR,
        TRELKA_VERSION_MINOR, TRELKA_VERSION_PATCH, TRELKA_VERSION_TWEAK);
}

void print_usage() {
  // Passing the text as the argument of %s keeps the literal % in "Rate of redundancy (%)" from
  // being read as a conversion.
  print("%s",
        "Usage\n"
        "t(rial)  [options] <par file> [input files]\n"
        "c(reate) [options] <par file> [input files]\n"
        "  available : f,fu,fo,ss,sn,sr,sm,rr,rn,rd,rf,ri,lr,lp,ls,lc,m,c,d,in,p2,uo\n"
        "v(erify) [   m,vl,vs,vd,ld,d,uo     ] <par file> [external files]\n"
        "r(epair) [lc,m,vl,vs,vd,ld,d,uo,b,br] <par file> [external files]\n"
        "l(ist)   [uo,h] <par file>\n"
        "\n"
        "Option\n"
        " /f    : Use file-list instead of filename\n"
        " /fu   : Use file-list which is encoded with UTF-8\n"
        " /fo   : Search file only for wildcard\n"
        " /ss<n>: Slice size\n"
        " /sn<n>: Number of source blocks\n"
        " /sr<n>: Rate of source block count and size\n"
        " /sm<n>: Slice size becomes a multiple of this value\n"
        " /rn<n>: Number of recovery blocks\n"
        " /rr<n>: Rate of redundancy (%)\n"
        " /rd<n>: How to distribute recovery blocks to recovery files\n"
        " /rf<n>: Number of recovery files\n"
        " /ri   : Use file index to name recovery files\n"
        " /lr<n>: Limit number of recovery blocks in a recovery file\n"
        " /lp<n>: Limit repetition of packets in a recovery file\n"
        " /ls<n>: Limit size of splited files\n"
        " /lc<n>: Limit CPU number or feature\n"
        " /m<n> : Memory usage\n"
        " /vl<n>: Verification level\n"
        " /vs<n>: Skip verification by recent result\n"
        " /vd\"*\": Set directory of recent result\n"
        " /ld<n>: Limit use of partially damaged slices\n"
        " /c\"*\" : Set comment\n"
        " /d\"*\" : Set directory of input files\n"
        " /in   : Do not create index file\n"
        " /p2   : PAR2 compatible recovery file\n"
        " /uo   : Console output is encoded with UTF-8\n"
        " /b    : Backup existing files at repair\n"
        " /br   : Send existing files into recycle bin at repair\n"
        " /h    : List hash value of input files\n");
  // if constexpr drops the rest at compile time when kShellCommandLine is false, so those builds
  // end with the common option list.
  if constexpr (!kShellCommandLine) return;
  print("%s",
        " /o    : Overwrite an existing recovery set at create\n"
        "\n"
        "Linux\n"
        " A command is its letter or its whole word: c or create, t or trial, ...\n"
        " An argument with a second / is a path, not an option; -- ends the options\n"
        " Numbers are digits only; /vl, /rd, /lp, /ld and /m take one digit\n"
        " Input and external files are taken from the current folder; . or dir/\n"
        "   is the whole folder; set files named among the inputs are skipped\n"
        " --version: program and version; -h, --help: this text\n");
}

void print_version() {
  // Decimal parts, so a part of 10 prints as 10 here but as a in the banner.
  print("trelka %d.%d.%d.%d\n", TRELKA_VERSION_MAJOR, TRELKA_VERSION_MINOR, TRELKA_VERSION_PATCH,
        TRELKA_VERSION_TWEAK);
}
