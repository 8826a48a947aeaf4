#pragma once

// A detached element tree, as the wall builders make it, and its written form in a world
// file: one unbroken run of text, attribute values in double quotes, and an element without
// content written with a start and an end tag.

#include <string>
#include <utility>
#include <vector>

namespace maze {

struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in written order
    std::string text;                                             // used when no children
    std::vector<Element> children;
};

inline void append_escaped(std::string& out, const std::string& text, bool in_attribute) {
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (in_attribute) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default:
                out += ch;
        }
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
