// Build check of the stub file: exits with 1 unless the file ends exactly where its program
// image ends and is at least as long as the least stub program the splitter takes.
#include "BlockFormat.h"
#include "ElfImage.h"

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s stub-file\n", argv[0]);
        return 2;
    }
    struct stat st {};
    if (::stat(argv[1], &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const int32_t image = ElfImageSize(argv[1]);
    if (image != st.st_size || st.st_size < kLeastStubSize) {
        std::fprintf(stderr, "%s: %lld bytes, program image %d bytes, at least %lld wanted\n", argv[1],
                     static_cast<long long>(st.st_size), image, static_cast<long long>(kLeastStubSize));
        return 1;
    }
    return 0;
}
