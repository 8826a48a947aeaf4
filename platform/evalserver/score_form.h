#pragma once

#include <optional>
#include <string>

namespace evalserver {

struct ScoreForm {
    std::string username;
    std::string score;
};

// The station posts "username=" + name + "&score=" + record without any percent-encoding,
// so the body is split as sent, never decoded: the record holds no "&", the name may, so the
// last "&score=" separates the two. Returns nothing when the body does not have that form.
std::optional<ScoreForm> parse_score_form(const std::string& body);

}  // namespace evalserver
