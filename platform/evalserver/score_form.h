#pragma once

#include <optional>
#include <string>

namespace evalserver {

struct ScoreForm {
    std::string username;
    std::string score;
};

// Parses a form text (application/x-www-form-urlencoded) the standard way: fields split at
// "&", name and value at the first "=", then "+" read as a blank and %XX as that byte (a "%"
// without two hex digits stays as it is). Returns nothing unless the fields username and
// score each occur exactly once; other fields are ignored.
std::optional<ScoreForm> parse_score_form(const std::string& body);

}  // namespace evalserver
