#include "yaml_value.h"

#include <common/number_text.h>

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace rosdds_topic {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string lower_case(const std::string& s) {
    std::string lower;
    for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string place(const YAML::Mark& mark) {
    if (mark.is_null()) return "";
    return " (line " + std::to_string(mark.line + 1) + ", column " +
           std::to_string(mark.column + 1) + ")";
}

// yaml-cpp's own wording, where a shorter one tells the user what to type.
std::string why_not_read(const YAML::ParserException& e) {
    if (e.msg == YAML::ErrorMsg::END_OF_MAP_FLOW) return "missing }";
    if (e.msg == YAML::ErrorMsg::END_OF_SEQ_FLOW) return "missing ]";
    if (e.msg == YAML::ErrorMsg::EOF_IN_SCALAR) return "missing closing ' or \"";
    return e.msg;
}

// The first line whose indentation holds a tab (YAML indents with spaces only), from 1; 0 if none.
int line_indented_with_tab(const std::string& text) {
    int number = 1;
    bool at_indent = true;
    for (char c : text) {
        if (c == '\n') {
            ++number;
            at_indent = true;
        } else if (at_indent && c == '\t') {
            return number;
        } else if (c != ' ') {
            at_indent = false;
        }
    }
    return 0;
}

// The values read, with every alias (*name) written out: their size is counted as they are
// built, each value as one character and a scalar as its text, so that aliases of aliases cannot
// make them grow without bound. Values written without aliases are not larger than their text,
// and a command line's argument is at most 128 KiB.
class ValueBuilder {
public:
    YamlValue from_node(const YAML::Node& node) {
        count(1);
        YamlValue v;
        switch (node.Type()) {
            case YAML::NodeType::Scalar:
                count(node.Scalar().size());
                v.kind = YamlValue::Kind::Scalar;
                v.text = node.Scalar();
                // yaml-cpp tags plain scalars "?" and quoted ones "!".
                v.quoted = node.Tag() == "!";
                break;
            case YAML::NodeType::Sequence:
                v.kind = YamlValue::Kind::List;
                for (const YAML::Node& item : node) v.list.push_back(from_node(item));
                break;
            case YAML::NodeType::Map:
                v.kind = YamlValue::Kind::Map;
                for (const auto& entry : node) {
                    if (entry.first.IsNull())
                        throw YamlError("cannot read the values" + place(entry.first.Mark()) +
                                        ": a key is missing");
                    if (!entry.first.IsScalar())
                        throw YamlError("cannot read the values" + place(entry.first.Mark()) +
                                        ": a key must be a field name");
                    count(entry.first.Scalar().size());
                    v.map.emplace_back(entry.first.Scalar(), from_node(entry.second));
                }
                break;
            default:
                break;
        }
        return v;
    }

private:
    static constexpr std::size_t kMost = std::size_t(1) << 20;

    void count(std::size_t n) {
        size_ += n;
        if (size_ > kMost)
            throw YamlError(
                "cannot read the values: with their aliases (*name) written out they "
                "would be more than " +
                std::to_string(kMost) + " characters long; write the values with fewer aliases");
    }

    std::size_t size_ = 0;
};

bool reads_as_number(const std::string& s) {
    if (s.empty()) return false;
    std::string lower = lower_case(s);
    for (const char* special : {".inf", "-.inf", "+.inf", ".nan"})
        if (lower == special) return true;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    if (end == s.c_str() + s.size()) return true;
    return s.find_first_not_of("0123456789_+-.:") == std::string::npos &&
           s.find_first_of("0123456789") != std::string::npos;
}

bool reads_as_other_scalar(const std::string& s) {
    std::string lower = lower_case(s);
    for (const char* word : {"~", "null", "true", "false", "yes", "no", "on", "off", "y", "n"})
        if (lower == word) return true;
    return false;
}

// Where the ROS 2 command line quotes a string that yaml-cpp would leave plain: texts that a
// YAML 1.1 reader takes for a number, a truth value or null, and texts that start with an
// indicator character.
bool quoted_as_ros_does(const std::string& s) {
    return s.empty() || is_space(s.front()) || is_space(s.back()) ||
           std::strchr("-?:,[]{}#&*!|>'\"%@`", s.front()) != nullptr ||
           s.find(": ") != std::string::npos || s.find(" #") != std::string::npos ||
           s.back() == ':' || reads_as_number(s) || reads_as_other_scalar(s);
}

}  // namespace

YamlValue parse_yaml(const std::string& text) {
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::ParserException& e) {
        if (int line = line_indented_with_tab(text))
            throw YamlError("cannot read the values (line " + std::to_string(line) +
                            "): indent with spaces, not tabs");
        throw YamlError("cannot read the values" + place(e.mark) + ": " + why_not_read(e));
    }
    if (root.IsScalar())
        throw YamlError("cannot read the values" + place(root.Mark()) +
                        ": expected key: value, like \"data: hello\"");
    return ValueBuilder().from_node(root);
}

std::string yaml_string(const std::string& s) {
    bool control = false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) control = true;
    YAML::Emitter out;
    if (control)
        out << YAML::DoubleQuoted;
    else if (quoted_as_ros_does(s))
        out << YAML::SingleQuoted;
    out << s;
    return out.c_str();
}

std::string yaml_float(double d) {
    if (std::isnan(d)) return ".nan";
    if (std::isinf(d)) return d < 0 ? "-.inf" : ".inf";
    std::string text = common::shortest_text(d);
    std::size_t e = text.find('e');
    if (e != std::string::npos && text.find('.') == std::string::npos) text.insert(e, ".0");
    return text;
}

}  // namespace rosdds_topic
