#include "yaml_value.h"

#include <common/number_text.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace rosdds_topic {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

YamlValue scalar(std::string text, bool quoted) {
    YamlValue v;
    if (!quoted &&
        (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL"))
        return v;
    v.kind = YamlValue::Kind::Scalar;
    v.text = std::move(text);
    v.quoted = quoted;
    return v;
}

// Flow style: {a: 1, b: [2, 3]}, quoted and plain scalars, within one text.
class FlowParser {
public:
    FlowParser(const std::string& s, const std::string& where) : s_(s), where_(where) {}

    YamlValue document() {
        YamlValue v = node(",}]");
        skip_space();
        if (i_ < s_.size()) fail("unexpected text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw YamlError("cannot read the values (" + where_ + ", at character " +
                        std::to_string(i_ + 1) + "): " + why);
    }

    void skip_space() {
        while (i_ < s_.size() && (is_space(s_[i_]) || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    YamlValue node(const char* stops) {
        skip_space();
        if (i_ >= s_.size()) return YamlValue{};
        char c = s_[i_];
        if (c == '{') return mapping();
        if (c == '[') return sequence();
        if (c == '\'' || c == '"') return scalar(quoted(), true);
        return scalar(plain(stops), false);
    }

    YamlValue mapping() {
        YamlValue v;
        v.kind = YamlValue::Kind::Map;
        ++i_;  // {
        for (;;) {
            skip_space();
            if (i_ >= s_.size()) fail("missing }");
            if (s_[i_] == '}') {
                ++i_;
                return v;
            }
            std::string key;
            if (s_[i_] == '\'' || s_[i_] == '"')
                key = quoted();
            else
                key = plain(",:}]");
            if (key.empty()) fail("a key is missing");
            skip_space();
            YamlValue value;
            if (i_ < s_.size() && s_[i_] == ':') {
                ++i_;
                value = node(",}]");
            }
            v.map.emplace_back(std::move(key), std::move(value));
            skip_space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
            } else if (i_ >= s_.size()) {
                fail("missing }");
            } else if (s_[i_] != '}') {
                fail("expected , or }");
            }
        }
    }

    YamlValue sequence() {
        YamlValue v;
        v.kind = YamlValue::Kind::List;
        ++i_;  // [
        for (;;) {
            skip_space();
            if (i_ >= s_.size()) fail("missing ]");
            if (s_[i_] == ']') {
                ++i_;
                return v;
            }
            v.list.push_back(node(",]}"));
            skip_space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
            } else if (i_ >= s_.size()) {
                fail("missing ]");
            } else if (s_[i_] != ']') {
                fail("expected , or ]");
            }
        }
    }

    std::string plain(const char* stops) {
        std::size_t start = i_;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (std::string(stops).find(c) != std::string::npos) break;
            if (c == '#' && i_ > start && is_space(s_[i_ - 1]))
                fail("comments are not allowed here");
            ++i_;
        }
        return trim(s_.substr(start, i_ - start));
    }

    std::string quoted() {
        char q = s_[i_++];
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) fail(std::string("missing closing ") + q);
            char c = s_[i_++];
            if (q == '\'') {
                if (c == '\'') {
                    if (i_ < s_.size() && s_[i_] == '\'') {
                        out += '\'';
                        ++i_;
                        continue;
                    }
                    return out;
                }
                out += c;
                continue;
            }
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("unfinished escape");
            char e = s_[i_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '0':
                    out += '\0';
                    break;
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'v':
                    out += '\v';
                    break;
                case 'e':
                    out += '\x1b';
                    break;
                case '"':
                case '\\':
                case '/':
                case ' ':
                    out += e;
                    break;
                case 'x':
                case 'u':
                case 'U': {
                    std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
                    if (i_ + n > s_.size()) fail("unfinished escape");
                    std::string hex = s_.substr(i_, n);
                    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                        fail("bad escape \\" + std::string(1, e) + hex);
                    append_utf8(out, std::strtoul(hex.c_str(), nullptr, 16));
                    i_ += n;
                    break;
                }
                default:
                    fail(std::string("unknown escape \\") + e);
            }
        }
    }

    const std::string& s_;
    std::string where_;
    std::size_t i_ = 0;
};

struct Line {
    int number;  // from 1
    std::size_t indent;
    std::string text;  // without the indentation
};

// Block style: "key: value" lines, nested by indentation, and "- item" lines.
class BlockParser {
public:
    explicit BlockParser(const std::string& text) {
        std::size_t start = 0;
        int number = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string raw = text.substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            ++number;
            std::size_t indent = 0;
            while (indent < raw.size() && raw[indent] == ' ') ++indent;
            if (indent < raw.size() && raw[indent] == '\t')
                throw YamlError("cannot read the values (line " + std::to_string(number) +
                                "): indent with spaces, not tabs");
            std::string rest = trim(raw.substr(indent));
            if (!rest.empty() && rest[0] != '#') lines_.push_back({number, indent, rest});
            start = end + 1;
        }
    }

    YamlValue document() {
        if (lines_.empty()) {
            YamlValue v;
            v.kind = YamlValue::Kind::Map;
            return v;
        }
        YamlValue v = block(lines_[0].indent);
        if (i_ < lines_.size()) fail(lines_[i_], "this line is indented wrongly");
        return v;
    }

private:
    [[noreturn]] static void fail(const Line& line, const std::string& why) {
        throw YamlError("cannot read the values (line " + std::to_string(line.number) +
                        "): " + why);
    }

    static bool is_item(const Line& l) {
        return l.text == "-" || (l.text.size() > 1 && l.text[0] == '-' && l.text[1] == ' ');
    }

    YamlValue block(std::size_t indent) {
        return is_item(lines_[i_]) ? sequence(indent) : mapping(indent);
    }

    // The value after "key:" or "- ": inline, or the more indented lines below.
    YamlValue value_after(const Line& line, const std::string& rest, std::size_t indent,
                          bool item) {
        if (!rest.empty()) return inline_value(line, rest);
        if (i_ < lines_.size() && lines_[i_].indent > indent) return block(lines_[i_].indent);
        if (!item && i_ < lines_.size() && lines_[i_].indent == indent && is_item(lines_[i_]))
            return sequence(indent);
        return YamlValue{};
    }

    YamlValue mapping(std::size_t indent) {
        YamlValue v;
        v.kind = YamlValue::Kind::Map;
        while (i_ < lines_.size() && lines_[i_].indent == indent && !is_item(lines_[i_])) {
            const Line line = lines_[i_++];
            std::string key;
            std::size_t colon;
            if (line.text[0] == '\'' || line.text[0] == '"') {
                FlowParser p(line.text.substr(0, line.text.find(line.text[0], 1) + 1),
                             "line " + std::to_string(line.number));
                YamlValue k = p.document();
                key = k.text;
                colon = line.text.find(line.text[0], 1) + 1;
                if (colon >= line.text.size() || line.text[colon] != ':')
                    fail(line, "expected : after the key");
            } else {
                colon = line.text.find(": ");
                if (colon == std::string::npos && line.text.back() == ':')
                    colon = line.text.size() - 1;
                if (colon == std::string::npos) fail(line, "expected key: value");
                key = trim(line.text.substr(0, colon));
            }
            if (key.empty()) fail(line, "a key is missing");
            v.map.emplace_back(key,
                               value_after(line, trim(line.text.substr(colon + 1)), indent, false));
        }
        return v;
    }

    YamlValue sequence(std::size_t indent) {
        YamlValue v;
        v.kind = YamlValue::Kind::List;
        while (i_ < lines_.size() && lines_[i_].indent == indent && is_item(lines_[i_])) {
            const Line line = lines_[i_++];
            v.list.push_back(value_after(line, trim(line.text.substr(1)), indent, true));
        }
        return v;
    }

    static YamlValue inline_value(const Line& line, const std::string& rest) {
        char c = rest[0];
        if (c == '{' || c == '[' || c == '\'' || c == '"')
            return FlowParser(rest, "line " + std::to_string(line.number)).document();
        std::string text = rest;
        std::size_t hash = text.find(" #");
        if (hash != std::string::npos) text = trim(text.substr(0, hash));
        return scalar(text, false);
    }

    std::vector<Line> lines_;
    std::size_t i_ = 0;
};

bool reads_as_number(const std::string& s) {
    if (s.empty()) return false;
    std::string lower;
    for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* special : {".inf", "-.inf", "+.inf", ".nan"})
        if (lower == special) return true;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    if (end == s.c_str() + s.size()) return true;
    return s.find_first_not_of("0123456789_+-.:") == std::string::npos &&
           s.find_first_of("0123456789") != std::string::npos;
}

bool reads_as_other_scalar(const std::string& s) {
    std::string lower;
    for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"~", "null", "true", "false", "yes", "no", "on", "off", "y", "n"})
        if (lower == word) return true;
    return false;
}

}  // namespace

YamlValue parse_yaml(const std::string& text) {
    std::string t = trim(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    if (!t.empty() && (t[0] == '{' || t[0] == '[')) return FlowParser(t, "flow value").document();
    return BlockParser(text).document();
}

std::string yaml_string(const std::string& s) {
    bool control = false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) control = true;
    if (control) {
        std::string out = "\"";
        for (unsigned char c : s) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    if (c < 0x20 || c == 0x7f) {
                        const char* hex = "0123456789abcdef";
                        out += "\\x";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += char(c);
                    }
            }
        }
        return out + "\"";
    }
    bool quote = s.empty() || is_space(s.front()) || is_space(s.back()) ||
                 std::string("-?:,[]{}#&*!|>'\"%@`").find(s.front()) != std::string::npos ||
                 s.find(": ") != std::string::npos || s.find(" #") != std::string::npos ||
                 s.back() == ':' || reads_as_number(s) || reads_as_other_scalar(s);
    if (!quote) return s;
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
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
