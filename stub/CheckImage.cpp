// Build check of the stub file: exits with 1 unless the file ends exactly where its program
// image ends and is at least the given number of bytes long.
#include "ElfImage.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s stub-file minimum-bytes\n", argv[0]);
        return 2;
    }
    struct stat st {};
    if (::stat(argv[1], &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long long minimum = std::atoll(argv[2]);
    const int32_t image = ElfImageSize(argv[1]);
    if (image != st.st_size || st.st_size < minimum) {
        std::fprintf(stderr, "%s: %lld bytes, program image %d bytes, at least %lld wanted\n", argv[1],
                     static_cast<long long>(st.st_size), image, minimum);
        return 1;
    }
    return 0;
}
