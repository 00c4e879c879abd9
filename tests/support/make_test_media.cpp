// Writes the whole set of test media into the directory given, so that tests
// on every platform (including the Windows build under Wine) use the same files.
#include "test_media.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    if (!sonvara::test_media::WriteTestMediaSet(argv[1])) {
        std::fprintf(stderr, "%s: could not write every file into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
