#pragma once

// The project's stand-in evaluation server: tools/start.sh starts it where the settings point
// at this machine and nothing answers there, and tells the station its address in
// ARENA_STAND_IN_SERVER. Records sent there stay on this machine.

#include <QString>

namespace station {

// Whether `base` (a base_server address as the station uses it) is the stand-in's.
bool is_stand_in_server(const QString& base);

// The port where tools/start.sh would start a stand-in for `base` (http://127.0.0.1:PORT), or
// 0 for any other address.
int stand_in_port(const QString& base);

// The main window's title: the form's, then `waiting` (the score records that wait) when
// there is such a text, then a note while the server is the stand-in.
QString station_title(const QString& form_title, const QString& base,
                      const QString& waiting = QString());

}  // namespace station
