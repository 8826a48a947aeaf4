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

// Writes "<program>: <what>" to standard error as one line (line breaks become "; ").
void report_escaped(const char* program, const std::string& what) noexcept;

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

// Runs `undo` when it goes out of scope, unless dismissed: so what a handler did before it
// failed (a button that it disabled) is undone on every way out of it.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F undo) : undo_(std::move(undo)) {}
    ~ScopeExit() {
        if (!armed_) return;
        try {
            undo_();
        } catch (const std::exception& e) {
            report_error("undo", e.what());
        } catch (...) {
            report_error("undo", "unknown error");
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void dismiss() { armed_ = false; }  // the handler went through: nothing to undo

private:
    F undo_;
    bool armed_ = true;
};

// Runs a program's main body. An exception that escapes it ends the program with one line on
// standard error, "<program>: <what>", and exit status 1, never with an abort.
template <typename F>
int run_main(const char* program, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& e) {
        report_escaped(program, e.what());
    } catch (...) {
        report_escaped(program, "unknown error");
    }
    return 1;
}

}  // namespace common
