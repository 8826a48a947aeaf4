#pragma once

// A detached element tree, as the wall builders make it, and its written form in a world
// file: one unbroken run of text, attribute values in double quotes, and an element without
// content written with a start and an end tag.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace maze {

struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in written order
    std::string text;                                             // used when no children
    std::vector<Element> children;
};

inline void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
    const char* const specials = in_attribute ? "&<>\"" : "&<>";
    for (;;) {
        const std::size_t at = text.find_first_of(specials);
        out.append(text.data(), std::min(at, text.size()));
        if (at == std::string_view::npos) return;
        switch (text[at]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += "&quot;";
        }
        text.remove_prefix(at + 1);
    }
}

inline void append_element_text(std::string& out, const Element& e) {
    out += '<';
    out += e.name;
    for (const auto& [key, value] : e.attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        append_escaped(out, value, true);
        out += '"';
    }
    out += '>';
    if (e.children.empty()) {
        append_escaped(out, e.text, false);
    } else {
        for (const Element& child : e.children) append_element_text(out, child);
    }
    out += "</";
    out += e.name;
    out += '>';
}

inline std::string element_text(const Element& e) {
    std::string out;
    append_element_text(out, e);
    return out;
}

}  // namespace maze
