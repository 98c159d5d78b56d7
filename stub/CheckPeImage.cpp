// Build check of the Windows stub file: exits with 1 unless the file ends exactly where its
// program image ends and is at least the given number of bytes long.
#include "PeImage.h"
#include "SplitHlp.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s stub-file minimum-bytes\n", argv[0]);
        return 2;
    }
    const long long size = FileSizeOf(argv[1]);
    const long long minimum = std::atoll(argv[2]);
    const int32_t image = PeImageSize(argv[1]);
    if (image != size || size < minimum) {
        std::fprintf(stderr, "%s: %lld bytes, program image %d bytes, at least %lld wanted\n", argv[1], size, image,
                     minimum);
        return 1;
    }
    return 0;
}
