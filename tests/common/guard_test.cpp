/*
 * Tests of common::guard, common::ScopeExit and common::run_main. guard runs a handler and returns
 * true, or, when it throws, returns false and writes "program: handler: message" to standard
 * error. ScopeExit runs its undo on every way out of a scope unless dismissed, and reports an undo
 * that throws instead of letting it escape. run_main returns the body's value, or turns an
 * escaping exception into one line of standard error and exit status 1.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/guard.h"

TEST(Guard, ReportsAndSwallowsTheHandlersError) {
    common::set_program_name("tester");
    testing::internal::CaptureStderr();
    const bool ok = common::guard("on_click", [] { throw std::runtime_error("disk full"); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // The "tester" prefix comes from set_program_name above, and the handler's name sits between
    // it and the exception's message.
    EXPECT_EQ(err, "tester: on_click: disk full\n");
}

TEST(Guard, RunsAHandlerThatSucceeds) {
    int calls = 0;
    EXPECT_TRUE(common::guard("h", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

TEST(ScopeExit, UndoesOnEveryWayOutButTheDismissedOne) {
    int undone = 0;
    const auto handler = [&](bool fail, bool dismiss) {
        common::ScopeExit undo([&] { ++undone; });
        if (fail) throw std::runtime_error("step failed");
        if (dismiss) undo.dismiss();
    };
    // guard catches the throw, so the undo has already run during unwinding before guard returns
    // false; dismiss is never reached.
    EXPECT_FALSE(common::guard("h", [&] { handler(true, true); }));
    EXPECT_EQ(undone, 1);
    handler(false, false);  // an early return undoes too
    EXPECT_EQ(undone, 2);
    handler(false, true);
    EXPECT_EQ(undone, 2);
    testing::internal::CaptureStderr();
    {
        // Leaving this block runs an undo that throws, which must not escape a destructor; the
        // test expects it reported on standard error under "undo:" instead.
        common::ScopeExit failing_undo([] { throw std::runtime_error("no widget"); });
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("undo: no widget"), std::string::npos);
}

TEST(RunMain, EscapedExceptionIsOneLineAndExitStatusOne) {
    testing::internal::CaptureStderr();
    const int code = common::run_main(
        "prog", []() -> int { throw std::runtime_error("cannot read x\nline 2: bad"); });
    EXPECT_EQ(code, 1);
    // The newline inside the message becomes "; ", so the report stays one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: cannot read x; line 2: bad\n");
    // A normal return passes the body's value through unchanged as the exit status.
    EXPECT_EQ(common::run_main("prog", [] { return 7; }), 7);
}
