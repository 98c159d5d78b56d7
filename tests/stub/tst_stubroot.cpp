// A self-uniting set opened on a system that has nothing but what the stub needs: a root
// that holds the loader, the C library and the X client libraries the stub names (with the
// libraries they need), no Qt, no C++ runtime library and no shell. The first block is started
// there in a terminal, answered as a person would, and must give the original back byte for
// byte.
//   tst_stubroot talvostub.exe make_stub_set
// Exits with 77 (skipped) when no root can be entered here (not run as root, or chroot refused).
#include "PtyDriver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    if (!pipe || ::pclose(pipe) != 0)
        throw std::runtime_error("failed: " + command);
    return out;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every library the loader maps for program, as ldd resolves them, and the loader itself.
std::set<std::string> librariesOf(const std::string& program)
{
    std::set<std::string> paths;
    const std::string listing = run("ldd '" + program + "'");
    const std::regex resolved(R"(=>\s+(/\S+)\s+\()"), loader(R"(^\s*(/\S+)\s+\()");
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, resolved) || std::regex_search(line, match, loader))
            paths.insert(match[1]);
    }
    return paths;
}

int fail(const std::string& what)
{
    std::cout << "FAILED: " << what << std::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: tst_stubroot talvostub.exe make_stub_set\n";
        return 2;
    }
    const std::string stub = argv[1], makeSet = argv[2];
    if (::geteuid() != 0) {
        std::cout << "SKIPPED: entering a root of its own needs chroot, which needs root" << std::endl;
        return kSkipped;
    }
    std::string pattern = (fs::temp_directory_path() / "talvo-root-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return fail("mkdtemp");
    const fs::path work = pattern;
    const fs::path root = work / "root";
    struct Cleanup {
        fs::path path;
        ~Cleanup() { std::error_code ignored; fs::remove_all(path, ignored); }
    } cleanup { work };

    try {
        // The system: the libraries the stub needs, under the paths the loader looks in.
        for (const std::string& library : librariesOf(stub)) {
            const fs::path inside = root / fs::path(library).relative_path();
            fs::create_directories(inside.parent_path());
            fs::copy_file(fs::canonical(library), inside);
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (name.find("Qt") != std::string::npos || name.find("libstdc++") != std::string::npos
                || name.find("libgcc_s") != std::string::npos || name.find("gtk") != std::string::npos)
                return fail("the root would hold " + entry.path().string());
        }

        // The set, in a folder of that system.
        std::mt19937 generator(5);
        std::string original(700000, '\0');
        for (char& byte : original)
            byte = char(generator());
        std::ofstream(work / "report.doc", std::ios::binary) << original;
        fs::create_directories(root / "home/set");
        const std::string first = run("'" + makeSet + "' '" + (work / "report.doc").string() + "' '"
                                      + (root / "home/set").string() + "' 400000 '" + stub + "' 'sent to you'");
        const std::string name = fs::path(first.substr(0, first.find('\n'))).filename();
        if (name != "report.exe")
            return fail("the set's first block is " + name);
    } catch (const std::exception& error) {
        return fail(error.what());
    }

    PtyDriver person({ "/home/set/report.exe" }, { "HOME=/home", "TERM=dumb" }, [&root] {
        return ::chroot(root.c_str()) == 0 && ::chdir("/") == 0;
    });
    if (!person.started())
        return fail("forkpty");
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        { "Do you want to process the file 'report.exe'? [y/n] ", "y" },
        { "Comment:\n  sent to you\n", "" },
        { "Destination Directory (if not exists will be created): ", "/home/out" },
        { "Uniting of the file '/home/out/report.doc' from blocks is completed.", "" },
    };
    for (const auto& [prompt, answer] : dialogue) {
        if (!person.expect(prompt)) {
            const int status = person.wait();
            if (status == 126) {
                std::cout << "SKIPPED: chroot into " << root << " was refused" << std::endl;
                return kSkipped;
            }
            return fail("waiting for \"" + prompt + "\", the stub printed:\n" + person.output()
                        + "\nand ended with " + std::to_string(status));
        }
        if (!answer.empty())
            person.type(answer);
    }
    const int status = person.wait();
    if (status != 0)
        return fail("exit status " + std::to_string(status) + "\n" + person.output());
    if (readFile(root / "home/out/report.doc") != readFile(work / "report.doc"))
        return fail("the united file differs from the original");
    std::cout << "united inside a root of " << librariesOf(stub).size() << " libraries" << std::endl;
    return 0;
}
