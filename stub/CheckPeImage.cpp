// Build check of the Windows stub file: exits with 1 unless the file ends exactly where its
// program image ends and is at least as long as the least stub program the splitter takes.
#include "BlockFormat.h"
#include "PeImage.h"
#include "SplitHlp.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s stub-file\n", argv[0]);
        return 2;
    }
    const long long size = FileSizeOf(argv[1]);
    const int32_t image = PeImageSize(argv[1]);
    if (image != size || size < kLeastStubSize) {
        std::fprintf(stderr, "%s: %lld bytes, program image %d bytes, at least %lld wanted\n", argv[1], size, image,
                     static_cast<long long>(kLeastStubSize));
        return 1;
    }
    return 0;
}
