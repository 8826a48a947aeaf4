#include "score_form.h"

namespace evalserver {

std::optional<ScoreForm> parse_score_form(const std::string& body) {
    static const std::string name_key = "username=";
    static const std::string score_key = "&score=";
    if (body.compare(0, name_key.size(), name_key) != 0) return std::nullopt;
    const auto split = body.rfind(score_key);
    if (split == std::string::npos || split < name_key.size()) return std::nullopt;
    ScoreForm form;
    form.username = body.substr(name_key.size(), split - name_key.size());
    form.score = body.substr(split + score_key.size());
    return form;
}

}  // namespace evalserver
