// The launcher's side of the shared settings file "config.ini": the stored password and
// the file's access rights. The launcher never writes the file's content.
#pragma once

#include <QString>

namespace settings {
class Settings;
}

// The stored password, [system] sudo as written; an absent entry or section is empty.
QString stored_password(const settings::Settings& config);

// When the file holds a stored password, takes every right of group and others away
// (mode 0600). Returns an error text, empty when done or nothing was to do. A file that
// cannot be read is left alone.
QString protect_stored_password(const QString& path);
