/*
 * Turns XML text and element values into checked data, and reports every fault as a ModelFileError
 * that names the source and, through element_path, the chain of enclosing elements. XmlReader
 * holds only the source name. Each of its getters reads one child of a given parent: it returns
 * the caller's fallback when the child is absent and fails on malformed text. numbers, number,
 * positive and pose all go through parse_numbers, so they share its rule of exactly count finite,
 * blank-separated numbers.
 */
#include "xml_read.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/file_io.h"

namespace sim {

void parse_xml(pugi::xml_document& doc, const std::string& text, const std::string& source) {
    const pugi::xml_parse_result result = doc.load_string(text.c_str());
    if (!result) {
        const size_t offset = std::min<size_t>(static_cast<size_t>(result.offset), text.size());
        const long line =
            1 + static_cast<long>(std::count(text.begin(), text.begin() + offset, '\n'));
        throw ModelFileError(source + ": not well-formed XML at line " + std::to_string(line) +
                             ": " + result.description());
    }
}

std::string read_text_file(const std::string& path) {
    try {
        return common::read_whole_file(path);
    } catch (const common::FileError& e) {
        throw ModelFileError(path + ": cannot read the file (" + e.reason() + ")");
    }
}

std::string element_path(const pugi::xml_node& node) {
    std::string out;
    // Walks upward while the node is an element, so the document node ends the walk. Each ancestor
    // is put in front, which puts the outermost first, and a null node yields an empty path.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        std::string part = "<" + std::string(n.name());
        if (n.attribute("name"))
            part += " name=\"" + std::string(n.attribute("name").value()) + "\"";
        part += ">";
        out = out.empty() ? part : part + "/" + out;
    }
    return out;
}

void XmlReader::fail(const pugi::xml_node& node, const std::string& what) const {
    throw ModelFileError(source_ + ": " + element_path(node) + ": " + what);
}

std::vector<double> XmlReader::parse_numbers(const pugi::xml_node& at, const std::string& text,
                                             size_t count) const {
    std::vector<double> out;
    const char* p = text.c_str();
    // Each round skips blanks, lets strtod read one number and requires it to end at a blank or at
    // the end of the text. "1,2" stops at the comma and fails, while "inf" or an overflowing
    // "1e999" is parsed and then rejected as not finite.
    while (true) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p || (*end && !std::isspace(static_cast<unsigned char>(*end))) ||
            !std::isfinite(v)) {
            fail(at, "expected " + std::to_string(count) + " number(s), found \"" + text + "\"");
        }
        out.push_back(v);
        p = end;
    }
    // Counting after the loop catches too few and too many alike: with count 3, both "1 2" and "1
    // 2 3 4" fail, and all-blank text gives zero numbers.
    if (out.size() != count) {
        fail(at, "expected " + std::to_string(count) + " number(s), found \"" + text + "\"");
    }
    return out;
}

std::vector<double> XmlReader::numbers(const pugi::xml_node& node, const char* name, size_t count,
                                       std::vector<double> fallback) const {
    const pugi::xml_node child = node.child(name);
    // Only a missing child uses the fallback; a present but empty child fails for any count above
    // 0.
    if (!child) return fallback;
    return parse_numbers(child, child.text().get(), count);
}

double XmlReader::number(const pugi::xml_node& parent, const char* name, double fallback) const {
    return numbers(parent, name, 1, {fallback})[0];
}

double XmlReader::positive(const pugi::xml_node& parent, const char* name, double fallback) const {
    const double v = number(parent, name, fallback);
    // The fallback is checked as well, so a default of 0 fails even when the child is absent.
    if (!(v > 0)) fail(parent.child(name), "must be a number above 0");
    return v;
}

Pose XmlReader::pose(const pugi::xml_node& parent) const {
    const std::vector<double> v = numbers(parent, "pose", 6, {0, 0, 0, 0, 0, 0});
    return Pose::from_xyz_rpy(v[0], v[1], v[2], v[3], v[4], v[5]);
}

Pose XmlReader::origin(const pugi::xml_node& parent) const {
    const pugi::xml_node o = parent.child("origin");
    if (!o) return Pose{};
    std::vector<double> xyz{0, 0, 0}, rpy{0, 0, 0};
    if (o.attribute("xyz")) xyz = parse_numbers(o, o.attribute("xyz").value(), 3);
    if (o.attribute("rpy")) rpy = parse_numbers(o, o.attribute("rpy").value(), 3);
    return Pose::from_xyz_rpy(xyz[0], xyz[1], xyz[2], rpy[0], rpy[1], rpy[2]);
}

bool XmlReader::flag(const pugi::xml_node& parent, const char* name, bool fallback) const {
    const pugi::xml_node child = parent.child(name);
    if (!child) return fallback;
    std::string t = child.text().get();
    // Blanks at both ends are trimmed, so " true " counts as true. All-blank text is erased
    // entirely and then fails as empty.
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    if (t == "1" || t == "true") return true;
    if (t == "0" || t == "false") return false;
    fail(child, "expected true, false, 1 or 0, found \"" + t + "\"");
}

std::string XmlReader::text(const pugi::xml_node& parent, const char* name,
                            const std::string& fallback) const {
    const pugi::xml_node child = parent.child(name);
    if (!child) return fallback;
    std::string t = child.text().get();
    // Trimmed the same way; an all-blank child returns an empty string, not the fallback.
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    return t;
}

}  // namespace sim
