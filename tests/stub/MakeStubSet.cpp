// Writes a self-uniting set with the full engine's split. The stub's tests link the stub's
// own engine, which cannot split, so they run this program to get their sets.
//   make_stub_set source folder block-size stub [comment]
// Prints the path of the first block.
#include "SetMaker.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s source folder block-size stub [comment]\n", argv[0]);
        return 2;
    }
    try {
        const std::string first = MakeSet(SetKind::SelfUniting, argv[1], argv[2], std::atoll(argv[3]),
                                          argc > 5 ? argv[5] : "", argv[4]);
        std::printf("%s\n", first.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
