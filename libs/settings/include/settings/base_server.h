#pragma once

#include <QString>

namespace settings {

// The evaluation server's base address from the text of key `base_server` of section
// `system`: without the blanks around it and without its trailing slashes, so that an
// endpoint path that begins with a slash is appended directly. Throws Error, saying what to
// set, when nothing remains.
QString base_server_address(const QString& value);

}  // namespace settings
