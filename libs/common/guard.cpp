/*
 * Keeps the program name in a function-local static, with a default until set_program_name runs,
 * and writes error lines to standard error.
 */
#include "common/guard.h"

#include <cstdio>

namespace common {

namespace {
std::string& name_storage() {
    static std::string name = "arena";
    return name;
}
}  // namespace

void set_program_name(const std::string& name) { name_storage() = name; }
const std::string& program_name() { return name_storage(); }

void report_error(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", program_name().c_str(), where.c_str(), what.c_str());
    // Flushing at once keeps the line even when the program ends abruptly just after.
    std::fflush(stderr);
}

void report_escaped(const char* program, const std::string& what) noexcept {
    std::fprintf(stderr, "%s: ", program);
    for (char c : what) {
        if (c == '\n')
            std::fputs("; ", stderr);
        else
            std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace common
