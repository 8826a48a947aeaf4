// Lookups and stores of long values: references, doubled percent signs and plain text, at
// growing lengths. Prints the milliseconds and the nanoseconds per character of each, so that
// a cost that grows faster than the length shows as a rising last column; it judges nothing.
//   bench_settings_interpolation [LONGEST]   (characters, default 1048576)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "settings/settings.h"

namespace {

double milliseconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const long longest = argc > 1 ? std::atol(argv[1]) : 1L << 20;
    const struct {
        const char* name;
        QString unit;
    } kinds[] = {{"references", "%(x)s"}, {"doubled", "%%"}, {"plain", "c"}};
    std::printf("%-11s %9s %10s %10s %12s %12s\n", "value", "chars", "get ms", "set ms",
                "get ns/char", "set ns/char");
    for (const auto& kind : kinds) {
        for (long length = 1L << 14; length <= longest; length *= 4) {
            const QString value = kind.unit.repeated(int(length / kind.unit.size()));
            settings::Settings s;
            s.read_text("[s]\nx = a\nv = " + value + "\n");
            const double get = milliseconds_of([&] { (void)s.get("s", "v"); });
            const double set = milliseconds_of([&] { s.set("s", "w", value); });
            std::printf("%-11s %9lld %10.2f %10.2f %12.1f %12.1f\n", kind.name,
                        static_cast<long long>(value.size()), get, set, get * 1e6 / value.size(),
                        set * 1e6 / value.size());
        }
    }
    return 0;
}
