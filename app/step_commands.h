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
// "deb [arch=<dpkg --print-architecture>] $1 <lsb_release -cs> main" through "sudo -n tee".
// The address comes in as "$1", never as script text. Prints nothing when it worked.
QString source_list_script();

// True when the file exists and its SHA-256 equals `expected_hex` (64 hex digits, any
// case, blanks around ignored); an empty or malformed `expected_hex` never matches.
bool sha256_matches(const QString& path, const QString& expected_hex);

// Appends the lines to the text file (created if absent), starting on a line of their
// own when the file does not end with a line end. Returns an error text, empty on success.
QString append_lines(const QString& path, const QStringList& lines);

// The two shell start-file lines of the ROS 2 environment.
QStringList ros_environment_lines(int ros_domain_id);

// The message with every quoted text ('...') cut out: a settings file's read error quotes
// the line it stumbled on, which may hold the stored password.
QString without_quoted_text(const QString& message);
