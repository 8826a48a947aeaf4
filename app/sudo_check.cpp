/*
 * Turns the facts of a sudo password check into a SudoCheck outcome, and gives each outcome a
 * short status and a longer message for the user. classify_sudo_check goes from the process facts
 * to sudo's error text. sudo_check_texts then takes that outcome together with the timeout that
 * was used. has_line_break tests a text for any line break.
 */
#include "sudo_check.h"

SudoCheck classify_sudo_check(bool started, bool timed_out, bool normal_exit, int exit_code,
                              const QByteArray& error_output) {
    if (!started) return SudoCheck::missing;
    // Not starting and timing out are decided before the exit code. A zero exit passes even when
    // the error output holds a matching phrase.
    if (timed_out) return SudoCheck::stalled;
    if (normal_exit && exit_code == 0) return SudoCheck::passed;
    // Sudoers refusals are tested before password errors, so output that holds both reports
    // missing sudo rights.
    if (error_output.contains("not in the sudoers file") ||
        error_output.contains("may not run sudo") ||
        error_output.contains("is not allowed to execute")) {
        return SudoCheck::not_a_sudoer;
    }
    if (error_output.contains("incorrect password") || error_output.contains("Sorry, try again") ||
        error_output.contains("no password was provided")) {
        return SudoCheck::wrong_password;
    }
    return SudoCheck::failed;
}

SudoCheckTexts sudo_check_texts(SudoCheck outcome, int timeout_s) {
    switch (outcome) {
        case SudoCheck::passed:
            return {QStringLiteral("Ubuntu用户密码验证通过"),
                    QStringLiteral("Ubuntu用户密码验证通过, 继续进行......")};
        case SudoCheck::wrong_password:
            return {QStringLiteral("Ubuntu用户密码验证错误, 中止"),
                    QStringLiteral("Ubuntu用户密码验证错误, 中止......")};
        case SudoCheck::not_a_sudoer:
            return {QStringLiteral("当前用户没有sudo权限, 中止"),
                    QStringLiteral("当前Ubuntu用户不在sudoers中, 不能使用sudo。请让管理员把该用户"
                                   "加入sudo组, 重新登录后再试。")};
        case SudoCheck::missing:
            return {QStringLiteral("找不到sudo程序, 中止"),
                    QStringLiteral("无法运行sudo: 系统中没有找到sudo程序。请先安装sudo, "
                                   "再运行本工具。")};
        case SudoCheck::stalled:
            return {QStringLiteral("sudo没有响应, 中止"),
                    QStringLiteral("sudo在%1秒内没有结束, 已终止。请检查系统的sudo设置后再试。")
                        .arg(timeout_s)};
        case SudoCheck::failed:
            break;
    }
    // failed falls through to this generic text.
    return {QStringLiteral("sudo运行失败, 中止"),
            QStringLiteral("sudo没有完成密码验证(原因不明)。请在终端中运行 sudo -v 查看原因。")};
}

// Counts \n, \r, vertical tab, form feed, NEL and the Unicode line and paragraph separators as
// breaks; tab and other controls do not count.
bool has_line_break(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\n':
            case '\r':
            case '\v':
            case '\f':
            case 0x85:
            case 0x2028:
            case 0x2029:
                return true;
            default:
                break;
        }
    }
    return false;
}
