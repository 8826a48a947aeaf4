// Pieces of the install steps that need no window: the package-source command, the
// address check, the model script's integrity check and the shell start-file lines.
#pragma once

#include <QString>
#include <QStringList>

// True for one word of the form scheme://rest, without blanks or control characters:
// the only kind of address that may stand in an apt source line or go to curl and wget
// (where it can never be taken for an option).
bool valid_download_address(const QString& address);

// Why a download address of launcher.ini cannot be used (empty when it can): `what`
// names it for the user, `key` is its key in section [launcher].
QString address_problem(const QString& address, const QString& what, const QString& key);

// Shell script that replaces /etc/apt/sources.list.d/ros2.list with the line
// "deb [arch=<dpkg --print-architecture> signed-by=$2] $1 <lsb_release -cs> main" through
// "sudo -S -k -p '' tee". The first line of its standard input is the password, which
// goes to sudo only; the values come in as "$1" and "$2", never as script text. Prints
// nothing when it worked.
QString source_list_script();

// Options of every sudo call: the password from standard input, always asked for (never
// a ticket of an earlier call, so sudo itself reads the line), without a prompt.
QStringList sudo_options();

// Output text as lines, without line ends; a last line end adds no empty line.
QStringList output_lines(const QByteArray& output);

// The name of the step that runs at `id`, as the panes show it.
QString step_title(double id);

// True when the file exists and its SHA-256 equals `expected_hex` (64 hex digits, any
// case, blanks around ignored); an empty or malformed `expected_hex` never matches.
bool sha256_matches(const QString& path, const QString& expected_hex);

// Appends the lines to the text file (created if absent), starting on a line of their
// own when the file does not end with a line end. Returns an error text, empty on success.
QString append_lines(const QString& path, const QStringList& lines);

// The two shell start-file lines of the ROS 2 environment.
QStringList ros_environment_lines(int ros_domain_id);

// A settings file's read error in a form that quotes nothing of the file: the numbers of
// the lines at fault (a quoted line may hold the stored password), else the message,
// which then names only the file and the cause.
QString settings_problem_without_values(const QString& message);
