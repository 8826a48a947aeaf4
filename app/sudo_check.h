// The outcome of the password check and the texts that the panes show for it.
#pragma once

#include <QByteArray>
#include <QString>

enum class SudoCheck { passed, wrong_password, not_a_sudoer, missing, stalled, failed };

// From how the check command "sudo -S -k -p '' true" ended (its messages are read in the
// C locale): whether it started, whether it ran out of time, its exit code and error output.
SudoCheck classify_sudo_check(bool started, bool timed_out, bool normal_exit, int exit_code,
                              const QByteArray& error_output);

struct SudoCheckTexts {
    QString topics;
    QString details;
};

// What the two panes show for an outcome; `timeout_s` is the bound of the check.
SudoCheckTexts sudo_check_texts(SudoCheck outcome, int timeout_s);

// True when the text holds a line break (a pasted second line would go to sudo as input).
bool has_line_break(const QString& text);
