// The rebuild after an edit of one main-window file: the compile of the batch that holds it
// and the link of the station library, run as this build runs them (lld), beside the file
// compiled alone (as -DCMAKE_UNITY_BUILD=OFF builds it) and the link with GNU ld. The commands
// are the build's own (from ninja); their outputs go to a temporary folder, so the build is
// left as it is.
// Prints wall seconds, medians of alternating runs, and the ratios; it judges nothing. Last, how
// many of the build's steps a first start on a fresh clone runs (tools/start.sh builds the
// target station_programs).
//   bench_rebuild [RUNS] [FILE]   (default 3, arena/mydemo_plot.cpp)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

std::string output_of(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

// The word after `flag` in `command` becomes `value`.
std::string with_argument(std::string command, const std::string& flag, const std::string& value) {
    const std::string key = " " + flag + " ";
    const std::size_t at = command.find(key);
    if (at == std::string::npos) throw std::runtime_error("no " + flag + " in: " + command);
    const std::size_t begin = at + key.size();
    const std::size_t end = command.find(' ', begin);
    return command.replace(begin, end - begin, value);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in: " + text);
    return text.replace(at, from.size(), to);
}

// Wall seconds of a shell command run in `folder`; throws when it fails.
double timed(const std::string& command, const std::string& folder) {
    const auto begin = std::chrono::steady_clock::now();
    const std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string file = argc > 2 ? argv[2] : "arena/sim_link/mydemo_plot.cpp";
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const char* bin = std::getenv("ARENA_BINARY_DIR");
    if (!src || !bin) {
        std::fprintf(stderr, "bench_rebuild: ARENA_SOURCE_DIR and ARENA_BINARY_DIR must be set\n");
        return 2;
    }
    setenv("CCACHE_DISABLE", "1", 1);  // every compile is a real one
    char pattern[] = "/tmp/bench-rebuild-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "bench_rebuild: cannot make a temporary folder\n");
        return 1;
    }
    const fs::path scratch(pattern);
    try {
        std::istringstream commands(
            output_of("ninja -C '" + std::string(bin) + "' -t commands arena_station"));
        // The file's compile: that of the batch that includes it, or its own.
        const std::string path = (fs::path(src) / file).string();
        std::string source = " -c " + path;
        const fs::path batches = fs::path(bin) / "arena/CMakeFiles/arena_station.dir/Unity";
        if (fs::is_directory(batches)) {
            for (const auto& entry : fs::directory_iterator(batches)) {
                std::ifstream in(entry.path());
                const std::string text((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
                if (entry.path().extension() == ".cxx" &&
                    text.find("#include \"" + path + "\"") != std::string::npos)
                    source = " -c " + entry.path().string();
            }
        }
        std::string compile, link;
        for (std::string line; std::getline(commands, line);) {
            if (line.size() > source.size() &&
                line.compare(line.size() - source.size(), source.size(), source) == 0)
                compile = line;
            if (line.find(" -o lib/libarena_station.so ") != std::string::npos) link = line;
        }
        if (compile.empty() || link.empty())
            throw std::runtime_error("the build has no compile of " + file +
                                     " or no link of the station library (is it a Ninja build?)");
        compile = with_argument(with_argument(compile, "-o", (scratch / "file.o").string()), "-MF",
                                (scratch / "file.o.d").string());
        link = with_argument(link, "-o", (scratch / "libarena_station.so").string());
        // The file alone, with the same flags.
        const std::string compile_alone = replaced(compile, source, " -c " + path);
        const bool lld = link.find("-fuse-ld=lld") != std::string::npos;
        const std::string link_gnu = lld ? replaced(link, "-fuse-ld=lld", "-fuse-ld=bfd") : link;

        std::vector<double> c_batch, c_alone, l_lld, l_gnu;
        for (int i = 0; i < runs; ++i) {
            c_batch.push_back(timed(compile, bin));
            c_alone.push_back(timed(compile_alone, bin));
            l_lld.push_back(timed(link, bin));
            l_gnu.push_back(timed(link_gnu, bin));
        }
        fs::remove_all(scratch);
        const double here = bench::median(c_batch) + bench::median(l_lld);
        const double reference = bench::median(c_alone) + bench::median(l_gnu);
        std::printf("rebuild after editing %s, wall s, median of %d runs:\n", file.c_str(), runs);
        std::printf("  compile   %-18s %6.2f   alone   %6.2f   ratio %.2f\n",
                    source.find("/Unity/") != std::string::npos ? "its batch" : "(no batches)",
                    bench::median(c_batch), bench::median(c_alone),
                    bench::median(c_batch) / bench::median(c_alone));
        std::printf("  link      %-18s %6.2f   GNU ld  %6.2f   ratio %.2f\n",
                    lld ? "lld" : "(lld not in use)", bench::median(l_lld), bench::median(l_gnu),
                    bench::median(l_lld) / bench::median(l_gnu));
        std::printf("  together                     %6.2f           %6.2f   ratio %.2f\n", here,
                    reference, here / reference);
        const auto steps = [&](const char* target) {
            const std::string all =
                output_of("ninja -C '" + std::string(bin) + "' -t commands " + target);
            return std::count(all.begin(), all.end(), '\n');
        };
        std::printf("first start on a fresh clone: %ld of the build's %ld steps\n",
                    static_cast<long>(steps("station_programs")), static_cast<long>(steps("all")));
        return 0;
    } catch (const std::exception& e) {
        fs::remove_all(scratch);
        std::fprintf(stderr, "bench_rebuild: %s\n", e.what());
        return 1;
    }
}
