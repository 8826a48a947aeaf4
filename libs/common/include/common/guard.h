#pragma once

#include <exception>
#include <string>
#include <utility>

namespace common {

// Program name used in messages on standard error; set once in main().
void set_program_name(const std::string& name);
const std::string& program_name();

// Writes "<program>: <where>: <what>" to standard error.
void report_error(const std::string& where, const std::string& what);

// Runs a handler; an exception ends the handler, is reported on standard error,
// and never escapes into the event loop. Returns false when the handler failed.
template <typename F>
bool guard(const char* where, F&& handler) {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        report_error(where, e.what());
    } catch (...) {
        report_error(where, "unknown error");
    }
    return false;
}

}  // namespace common
