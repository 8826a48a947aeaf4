#pragma once

// The ARENA_* variables that ctest gives every test (cmake/ArenaTest.cmake). A missing one
// ends the test at once, with its name, instead of failing later on an empty path.

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace test_support {

inline std::string arena_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        std::fprintf(stderr,
                     "%s is not set: run this test through ctest in the build folder "
                     "(ctest -R NAME), which sets it\n",
                     name);
        std::fflush(stderr);
        std::abort();
    }
    return value;
}

#ifdef QT_CORE_LIB
inline QString arena_qenv(const char* name) {
    return QString::fromLocal8Bit(arena_env(name).c_str());
}
#endif

}  // namespace test_support
