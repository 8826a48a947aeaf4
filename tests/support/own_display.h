#pragma once

// For a GUI test that needs screens of its own: its main() starts the test again under
// xvfb-run with the X server's screen arguments, and only that run goes on.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace test_support {

// Returns in the run under xvfb-run. Else replaces this process by that run; when xvfb-run
// cannot be started, says so and ends the test with 1.
inline void run_on_own_display(int argc, char** argv, const std::string& server_arguments) {
    if (std::getenv("ARENA_OWN_DISPLAY")) return;
    setenv("ARENA_OWN_DISPLAY", "1", 1);
    std::vector<char*> again = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"),
                                const_cast<char*>(server_arguments.c_str())};
    again.insert(again.end(), argv, argv + argc);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
    std::perror("cannot run xvfb-run");
    std::exit(1);
}

// Takes `NAME VALUE` out of `args` (a test's arguments); returns VALUE, or `fallback` when
// the option is not there.
inline std::string take_option(std::vector<char*>& args, const std::string& name,
                               std::string fallback) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (name != args[i]) continue;
        fallback = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        break;
    }
    return fallback;
}

// The main() of a Qt Test of `Test` on a display of its own, whose one screen is `--screen WxH`
// of the arguments (`size` where none is given; `size` then holds the size taken).
template <class Test, class Application, class String>
int run_on_own_screen(int argc, char** argv, String& size) {
    std::vector<char*> args(argv, argv + argc);
    size = String::fromStdString(take_option(args, "--screen", size.toStdString()));
    run_on_own_display(argc, argv, "-screen 0 " + size.toStdString() + "x24");
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    Application app(count, args.data());
    Test test;
    return QTest::qExec(&test, count, args.data());
}

}  // namespace test_support
