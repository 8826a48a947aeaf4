// Installer window: the step machine of the install and configure actions.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <iterator>

#include "install.h"
#include "install_texts.h"
#include "program_names/program_names.h"
#include "signing_key.h"
#include "step_commands.h"

using texts::rule;
using texts::star;

namespace {
// Paths under the user's home directory, as QDir::home() reports it.
QString home_path(const QString& relative) { return QDir::home().filePath(relative); }

// The same path serves the wget download, the later hash check and the run.
QString model_script_path() { return home_path(QStringLiteral(".gazebo/gazebo_model.py")); }

// A shell command's output lines, with a line that says so when it ran out of time or
// could not start.
QStringList shell_lines(const RunResult& result, int timeout_s) {
    // A run that timed out always yields at least one line, so install_huawei, which treats an
    // empty list as success, counts it as a failure.
    if (!result.started) return {QStringLiteral("sh: 无法启动")};
    QStringList lines = output_lines(result.output);
    if (result.timed_out) {
        lines << QStringLiteral("sh: 命令在%1秒内没有结束, 已终止").arg(timeout_s);
    }
    return lines;
}
}  // namespace

// id holds the key of the step to run next: each step sets id to its successor's key before
// starting its program, so when the program ends process_run dispatches the successor. For
// example, install_key1 sets 2.1, apt finishes, and 2.1 selects install_key2. A key with no entry,
// such as 14 or 24, dispatches nothing and ends the sequence.
void Install::process_run() {
    struct Entry {
        double id;
        Step step;
    };
    // 111 is the branch of install_gazebo_model that downloads the model script; 0.2 is set by
    // install_prepare_upgrade, and its step leaves id unchanged.
    static const Entry table[] = {
        {0, &Install::install_prepare_update},
        {0.1, &Install::install_prepare_upgrade},
        {0.2, &Install::install_prepare_curl_before},
        {0.3, &Install::install_prepare_end},
        {1, &Install::install_key1},
        {2.1, &Install::install_key2},
        {2.2, &Install::install_key3},
        {2.3, &Install::install_update},
        {3.1, &Install::install_upgrade},
        {3.2, &Install::install_ros2},
        {4, &Install::install_depency},
        {5, &Install::install_env},
        {6, &Install::install_colcon},
        {7, &Install::install_ros2_test},
        {8, &Install::install_gazebo},
        {9, &Install::install_gazebo_test},
        {10, &Install::install_gazebo_model},
        {111, &Install::install_gazebo_model_download},
        {11, &Install::install_gazebo_ros2},
        {12, &Install::install_gazebo_ros2_test},
        {13, &Install::install_gazebo_ros2_success},
        {20, &Install::install_tf},
        {21, &Install::install_pip},
        {22, &Install::install_modules},
        {23, &Install::install_config_success},
    };
    // The step numbers are doubles (0.1, 2.3, ...) compared with ==: each is only ever
    // assigned from the same literal as in this table, never computed, so == is exact.
    for (const Entry& entry : table) {
        if (id == entry.id) {
            (this->*entry.step)();
            return;
        }
    }
}

// Preparation.

void Install::install_prepare_update() {
    id = 0.1;
    topics({QStringLiteral("开始进行安装前准备工作")});
    details({QStringLiteral("开始进行安装前准备工作"), rule, QStringLiteral("获取系统包更新")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("update")});
}

void Install::install_prepare_upgrade() {
    id = 0.2;
    details({rule, QStringLiteral("开始系统包升级")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("upgrade"), QStringLiteral("-y")});
}

void Install::install_prepare_curl_before() {
    // id stays 0.2 during the wait; install_prepare_curl sets 0.3 only when it starts.
    details({QStringLiteral("10s等待"), QStringLiteral("1.若系统弹窗要求重启电脑，请选择重启。"),
             QStringLiteral("  重启后，请重新运行本工具，继续安装")});
    later(pacing.reboot_notice, &Install::install_prepare_curl);
}

void Install::install_prepare_curl() {
    id = 0.3;
    details({rule, QStringLiteral("安装curl")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"), QStringLiteral("curl"),
                   QStringLiteral("-y")});
}

void Install::install_prepare_end() {
    topics({rule, QStringLiteral("准备结束，安装即将开始")});
    details({rule, QStringLiteral("准备结束，安装即将开始"), rule});
    // install_begin is called directly after the notice, not through the table: the package source
    // step reports through a callback instead of the step process.
    later(pacing.install_notice, &Install::install_begin);
}

void Install::install_begin() {
    // On success install_huawei has set id to 1, so process_run goes on with install_key1; on
    // failure only the buttons come back.
    install_huawei([this](int done) {
        if (done == 0) {
            set_action_buttons(true, true, true);
            return;
        }
        process_run();
    });
}

// Package source and signing key.

void Install::install_huawei(std::function<void(int)> done) {
    id = 1;
    both({rule, QStringLiteral("1.更换国内源, 华为源")});
    // Shared by the address check and the shell run: prints the output and the hint, then reports
    // 0.
    const auto fail = [this, done](const QStringList& output) {
        details(output);
        details(
            {QStringLiteral("更换华为源失败, 中止安装. 请勾选 “软件和更新” 中的 "
                            "main、universe、restricted 和 multiverse四项")});
        done(0);
    };
    const QString& mirror = launcher_settings.ros2_mirror;
    // A non-empty text from address_problem means the mirror address is not used and nothing is
    // run.
    const QString problem =
        address_problem(mirror, QStringLiteral("ROS2软件源地址"), QStringLiteral("ros2_mirror"));
    if (!problem.isEmpty()) {
        fail({problem});
        return;
    }
    const int timeout_s = launcher_settings.step_timeout_s;
    // With sh -c, the word after the script becomes $0, so the mirror is $1 and the keyring path
    // $2, and the password line is the standard input. Merged channels make error output count
    // too: any output at all is treated as failure.
    shell_run_->start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), source_list_script(), QStringLiteral("sh"), mirror,
         ros_keyring_path},
        (sudo + QLatin1Char('\n')).toUtf8(), timeout_s * 1000,
        [this, fail, done, timeout_s](const RunResult& result) {
            guarded("package source", [&] {
                const QStringList output = shell_lines(result, timeout_s);
                if (output.isEmpty()) {
                    done(1);
                } else {
                    fail(output);
                }
            });
        },
        QProcess::MergedChannels);
}

void Install::install_key1() {
    id = 2.1;
    both({rule, QStringLiteral("2.添加秘钥"), QStringLiteral("    2.1安装依赖软件")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"), QStringLiteral("curl"),
                   QStringLiteral("gnupg2"), QStringLiteral("-y")});
}

void Install::install_key2() {
    id = 2.2;
    both({QStringLiteral("    2.2下载秘钥")});
    // Both the address and the pinned fingerprint are checked before anything is downloaded.
    const QString problem = address_problem(
        launcher_settings.ros_key, QStringLiteral("秘钥下载地址"), QStringLiteral("ros_key"));
    if (!problem.isEmpty()) {
        stop_sequence({problem + QStringLiteral(", 无法下载秘钥, 中止安装。")});
        return;
    }
    if (normalized_fingerprint(launcher_settings.ros_key_fingerprint).isEmpty()) {
        stop_sequence(
            {QStringLiteral("launcher.ini中没有设置有效的秘钥指纹([launcher]节的"
                            "ros_key_fingerprint, 40位十六进制), 无法检查秘钥, 中止安装。")});
        return;
    }
    // Kept in key_dir_ until install_key3; resetting it removes the folder and the key file.
    key_dir_ = std::make_unique<QTemporaryDir>();  // mode 0700: the key stays private
    if (!key_dir_->isValid()) {
        stop_sequence(
            {QStringLiteral("无法创建临时文件夹(%1), 中止安装。").arg(key_dir_->errorString())});
        return;
    }
    // -f makes curl exit non-zero on an HTTP error, so last_step_ok_ is false and install_key3
    // stops the install.
    run_step(QStringLiteral("curl"),
             {QStringLiteral("-fsSL"), launcher_settings.ros_key, QStringLiteral("-o"),
              key_dir_->filePath(QStringLiteral("ros.asc"))});
}

void Install::install_key3() {
    id = 2.3;
    both({QStringLiteral("    2.3添加秘钥")});
    // A curl that failed or could not start leaves last_step_ok_ false; the folder is removed in
    // any case before the install stops.
    if (!key_dir_ || !last_step_ok_) {
        key_dir_.reset();
        stop_sequence(
            {QStringLiteral("秘钥下载失败, 中止安装。请检查网络连接和launcher.ini中的"
                            "秘钥下载地址(ros_key)后重新安装。")});
        return;
    }
    QFile file(key_dir_->filePath(QStringLiteral("ros.asc")));
    // An unreadable file is passed on as empty data; the folder is removed right after reading,
    // before the key is checked.
    const QByteArray armored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    key_dir_.reset();
    const SigningKey key = read_armored_key(armored);
    if (!key.problem.isEmpty()) {
        stop_sequence(
            {QStringLiteral("下载的秘钥不可用: %1。中止安装, 请检查秘钥下载地址(ros_key)。")
                 .arg(key.problem)});
        return;
    }
    // The downloaded key's fingerprint must equal the normalized pin exactly; on a mismatch
    // nothing is written.
    const QString pinned = normalized_fingerprint(launcher_settings.ros_key_fingerprint);
    if (key.fingerprint != pinned) {
        stop_sequence(
            {QStringLiteral("下载的秘钥指纹%1与launcher.ini中的ros_key_fingerprint(%2)不符, "
                            "秘钥未被添加, 中止安装。")
                 .arg(key.fingerprint, pinned)});
        return;
    }
    install_keyring(key.keyring);
}

// The checked key becomes the keyring that the source line names; sudo takes the first
// line of the input, tee the rest.
void Install::install_keyring(const QByteArray& keyring) {
    const int timeout_s = launcher_settings.step_timeout_s;
    // The input is the password line followed by the key bytes; tee writes what it reads to
    // ros_keyring_path, and its copy on standard output is not used.
    shell_run_->start(
        QStringLiteral("sudo"),
        sudo_options() + QStringList{QStringLiteral("tee"), ros_keyring_path},
        (sudo + QLatin1Char('\n')).toUtf8() + keyring, timeout_s * 1000,
        [this](const RunResult& result) {
            guarded("keyring", [&] {
                // Only a timeout stops the install here; any other failure is noted and the
                // sequence still goes on from id 2.3 with install_update.
                if (result.timed_out) {
                    note_step_result(false);
                    stop_sequence({step_time_out_text(id)});
                    return;
                }
                const QString error = QString::fromUtf8(result.error);
                // The error output of sudo and tee is shown as it is.
                if (!error.isEmpty()) pte_details->appendPlainText(error);
                if (!result.started) {
                    details({QStringLiteral("无法启动程序 sudo。请检查它是否已安装。")});
                }
                note_step_result(result.ok());
                process_run();
            });
        });
}

// System update and ROS 2.

void Install::install_update() {
    id = 3.1;
    both({rule, QStringLiteral("3.系统包更新"), QStringLiteral("    3.1获取系统包更新")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("update")});
}

void Install::install_upgrade() {
    id = 3.2;
    both({QStringLiteral("    3.2开始系统包升级")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("upgrade"), QStringLiteral("-y")});
}

void Install::install_ros2() {
    id = 4;
    both({rule, QStringLiteral("4.安装ROS2——Humble")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"),
                   QStringLiteral("ros-humble-desktop"), QStringLiteral("-y")});
}

void Install::install_depency() {
    id = 5;
    both({rule, QStringLiteral("5.安装额外依赖")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"),
                   QStringLiteral("python3-argcomplete"), QStringLiteral("-y")});
}

void Install::install_env() {
    id = 6;
    topics({rule, QStringLiteral("6.添加环境变量")});
    details({rule, QStringLiteral("6.将ROS2加入系统环境变量")});
    const QString bashrc = home_path(QStringLiteral(".bashrc"));
    // ros_domain_id goes into the appended lines; a failed write is only reported, and the step is
    // not counted as failed.
    const QString error = append_lines(bashrc, ros_environment_lines(ros_domain_id));
    if (!error.isEmpty()) {
        details({QStringLiteral("无法写入%1: %2。请手动添加这两行。").arg(bashrc, error)});
    }
    // No step program runs here, so the next step is scheduled directly.
    later(pacing.short_pause, &Install::process_run);
}

void Install::install_colcon() {
    id = 7;
    both({rule, QStringLiteral("7.安装功能包编译工具 colcon")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"),
                   QStringLiteral("python3-colcon-common-extensions"), QStringLiteral("-y")});
}

void Install::install_ros2_test() {
    id = 8;
    both({rule, QStringLiteral("8.测试ROS2是否安装成功")});
    const int timeout_s = launcher_settings.step_timeout_s;
    // The result is shown but not judged: the sequence goes on whatever the test printed. The
    // empty input closes standard input at once, and the forwarded error channel sends error
    // output to the launcher's terminal, so only standard output is captured.
    shell_run_->start(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ros2 -h | grep usage")},
        QByteArray(), timeout_s * 1000,
        [this, timeout_s](const RunResult& result) {
            guarded("ROS 2 test", [&] {
                details(shell_lines(result, timeout_s));
                later(pacing.short_pause, &Install::process_run);
            });
        },
        QProcess::ForwardedErrorChannel);
}

// Gazebo.

void Install::install_gazebo() {
    id = 9;
    both({rule, QStringLiteral("9.安装Gazebo11")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"), QStringLiteral("gazebo"),
                   QStringLiteral("-y")});
}

void Install::install_gazebo_test() {
    id = 10;
    topics({rule, QStringLiteral("10.测试Gazebo是否安装成功")});
    details({rule, QStringLiteral("10.测试Gazebo是否安装成功"),
             QStringLiteral("如果Gazebo成功启动，说明安装成功。5秒后会自动关闭。")});
    // Started detached and not waited for; gazebo_close ends it after simulator_test ms.
    start_detached(QStringLiteral("gazebo"), {});
    later(pacing.simulator_test, &Install::gazebo_close);
}

void Install::gazebo_close() {
    details({QStringLiteral("Gazebo自动关闭, 继续安装")});
    // Killed by name with SIGKILL, since the detached simulator is not held by any QProcess.
    for (const char* program : {program_names::sim_window, program_names::sim_server})
        start_detached(QStringLiteral("killall"),
                       {QStringLiteral("-9"), QString::fromLatin1(program)});
    // gazebo_close follows both tests: after the first (id 10) the model choice comes next, and
    // after the bridge test (id 13) process_run reaches install_gazebo_ros2_success.
    if (id == 10) {  // exact: `id` is only ever set from literals
        details({QStringLiteral("安装继续。")});
        later(pacing.pause, &Install::gazebo_model_wait);
    } else {
        later(pacing.pause, &Install::process_run);
    }
}

void Install::gazebo_model_wait() {
    topics({rule, QStringLiteral("请在5秒内选择 是否下载安装官方提供的Gazebo模型")});
    details({rule, QStringLiteral("即将下载安装Gazebo模型, 由于模型文件较多, "
                                  "下载安装时间可能超过20分钟。请在5秒内做出选择")});
    // The user has model_choice ms to tick rbtn_download; it is read only when
    // install_gazebo_model runs.
    later(pacing.model_choice, &Install::process_run);
}

void Install::install_gazebo_model() {
    id = 11;
    both({rule});
    // flag takes the check box's state at this moment; later changes are ignored.
    flag = rbtn_download->isChecked();
    if (!flag) {
        both({QStringLiteral("11.你选择了不下载Gazebo模型")});
        later(pacing.pause, &Install::process_run);
        return;
    }
    // 111 makes the end of wget dispatch install_gazebo_model_download.
    id = 111;
    topics({QStringLiteral("11.你选择了下载安装Gazebo模型! ")});
    details({QStringLiteral("11.你选择了下载安装Gazebo模型, 时间可能超过20分钟, 请悉知! ")});
    const QString problem =
        address_problem(launcher_settings.model_script, QStringLiteral("模型脚本下载地址"),
                        QStringLiteral("model_script"));
    if (!problem.isEmpty()) {
        details({problem + QStringLiteral(", 无法下载模型脚本")});
        // Even without a download, id 111 leads to install_gazebo_model_download, which runs a
        // script already at the path only if it passes the hash check.
        go_on();
        return;
    }
    const QString script = model_script_path();
    // Creates ~/.gazebo if it is missing, so wget can write the script.
    QDir().mkpath(QFileInfo(script).path());
    run_step(QStringLiteral("wget"),
             {launcher_settings.model_script, QStringLiteral("-O"), script});
}

void Install::install_gazebo_model_download() {
    // id is 11 before any check, so both skipping and running the script lead on to
    // install_gazebo_ros2.
    id = 11;
    const QString script = model_script_path();
    QString rejected;
    // Checked in order: the file exists, a hash is pinned, the hash matches; the first check that
    // fails names the reason and the script is not run. Whatever a failed wget left at the path is
    // rejected unless its hash matches.
    if (!QFileInfo(script).isFile()) {
        rejected = QStringLiteral("模型脚本%1不存在, 跳过模型安装").arg(script);
    } else if (launcher_settings.model_script_sha256.trimmed().isEmpty()) {
        rejected = QStringLiteral(
            "launcher.ini中没有设置模型脚本的SHA-256校验值"
            "([launcher]节的model_script_sha256), 不运行下载的脚本, 跳过模型安装");
    } else if (!sha256_matches(script, launcher_settings.model_script_sha256)) {
        rejected = QStringLiteral("模型脚本%1校验失败(SHA-256不符), 不运行该脚本, 跳过模型安装")
                       .arg(script);
    }
    if (!rejected.isEmpty()) {
        details({rejected});
        go_on();
        return;
    }
    // The end of python3 dispatches id 11, install_gazebo_ros2, whether or not the script
    // succeeded; a failure is only noted.
    run_step(QStringLiteral("python3"), {script});
}

void Install::install_gazebo_ros2() {
    id = 12;
    both({rule, QStringLiteral("12.安装ROS2和Gazebo之间通信的桥梁: gazebo_ros_pkgs")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"),
                   QStringLiteral("ros-humble-gazebo-*"), QStringLiteral("-y")});
}

void Install::install_gazebo_ros2_test() {
    id = 13;
    both({rule, QStringLiteral("13.测试gazebo_ros_pkgs是否安装成功"),
          QStringLiteral("    13.1启动Gazebo并加载ROS2插件和两轮小车模型")});
    // Both programs are detached: the simulator with the ROS 2 init and factory plugins and the
    // demo world, and a publisher sending velocity commands on /demo/cmd_demo; -t 5 stops it after
    // five messages.
    start_detached(
        QStringLiteral("gazebo"),
        {QStringLiteral("--verbose"), QStringLiteral("-s"), QStringLiteral("libgazebo_ros_init.so"),
         QStringLiteral("-s"), QStringLiteral("libgazebo_ros_factory.so"),
         QStringLiteral(
             "/opt/ros/humble/share/gazebo_plugins/worlds/gazebo_ros_diff_drive_demo.world")});
    both({QStringLiteral("    13.2发布命令，驱动小车模型移动")});
    start_detached(
        QStringLiteral("ros2"),
        {QStringLiteral("topic"), QStringLiteral("pub"), QStringLiteral("-t"), QStringLiteral("5"),
         QStringLiteral("/demo/cmd_demo"), QStringLiteral("geometry_msgs/msg/Twist"),
         QStringLiteral("{linear: {x: 0.2,y: 0,z: 0},angular: {x: 0,y: 0,z: 0}}")});
    // After bridge_test ms gazebo_close kills the simulator; id 13 sends it on to process_run.
    later(pacing.bridge_test, &Install::gazebo_close);
}

void Install::install_gazebo_ros2_success() {
    // 14 has no table entry, so the install sequence ends here.
    id = 14;
    set_action_buttons(true, true, true);
    // Any failure noted during the action turns the success message into the first failed step's
    // title.
    if (!first_failed_step_.isEmpty()) {
        topics({star, QStringLiteral("安装没有全部成功, 失败的步骤: %1").arg(first_failed_step_),
                QStringLiteral("请查看详细信息后重新安装"), star});
        details({star,
                 QStringLiteral("安装没有全部成功, 第一个失败的步骤: %1").arg(first_failed_step_),
                 QStringLiteral("请查看上面的输出, 解决问题后重新点击 一键安装。"), star});
        return;
    }
    topics({star, QStringLiteral("ROS2和Gazebo安装成功"), QStringLiteral("请点击 一键配置"), star});
    details({star, QStringLiteral("ROS2和Gazebo安装成功"),
             QStringLiteral("请点击 一键配置，进行必要的环境配置。"), star});
}

// The configure sequence.

void Install::install_tf() {
    // The configure sequence follows the same key scheme, from 20 to 24.
    id = 21;
    both({rule, QStringLiteral("开始安装转换工具tf ......")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"),
                   QStringLiteral("ros-humble-tf-transformations"), QStringLiteral("-y")});
}

void Install::install_pip() {
    id = 22;
    both({rule, QStringLiteral("开始安装Python包管理工具pip ......")});
    run_sudo_step({QStringLiteral("apt"), QStringLiteral("install"), QStringLiteral("python3-pip"),
                   QStringLiteral("-y")});
}

void Install::install_modules() {
    id = 23;
    const QString headline =
        QStringLiteral("开始安装Python第三方库! 由于一些库较大, 可能超过15分钟!!");
    topics({rule, headline, QStringLiteral("正在安装中，请耐心等待......")});
    details({rule, headline});
    // pip runs without sudo, and requirements.txt is relative to the working directory.
    run_step(QStringLiteral("pip"),
             {QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("requirements.txt")});
}

void Install::install_config_success() {
    id = 24;
    // 24 has no table entry, so the sequence ends; install and configure come back, but launch
    // stays disabled.
    set_action_buttons(true, true, false);
    const QStringList lines{
        QStringLiteral("评测系统运行环境配置结束, 本工具将在10秒后自动退出!"),
        QStringLiteral("1.现在终端窗口可以关闭。"),
        QStringLiteral("2.请**重新打开一个终端**，运行本工具，再启动评测系统。")};
    topics({star, QStringLiteral("运行环境配置结束, 请重启本工具!"), star});
    details(QStringList{star} + lines + QStringList{star});
    // The same lines go to standard output, flushed so they reach the terminal before the window
    // closes after close_after_config ms.
    for (const QString& line : lines)
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
    QTimer::singleShot(pacing.close_after_config, this, &QWidget::close);
}
