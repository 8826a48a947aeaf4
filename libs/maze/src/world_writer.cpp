#include "world_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace maze {

namespace {

bool whitespace_with_line_break(const char* text) {
    bool line_break = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == '\r')
            line_break = true;
        else if (*p != ' ' && *p != '\t')
            return false;
    }
    return line_break;
}

void write_node(std::string& out, const pugi::xml_node& n, bool generated,
                const GeneratedSet& set) {
    switch (n.type()) {
        case pugi::node_element: {
            generated = generated || set.count(n.internal_object()) != 0;
            std::vector<std::pair<const char*, const char*>> attributes;
            for (const pugi::xml_attribute& a : n.attributes())
                attributes.emplace_back(a.name(), a.value());
            std::stable_sort(
                attributes.begin(), attributes.end(),
                [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
            out += '<';
            out += n.name();
            for (const auto& [key, value] : attributes) {
                out += ' ';
                out += key;
                out += "=\"";
                append_escaped(out, value, true);
                out += '"';
            }
            if (!n.first_child()) {
                if (generated) {
                    out += "></";
                    out += n.name();
                    out += '>';
                } else {
                    out += "/>";
                }
                return;
            }
            out += '>';
            for (const pugi::xml_node& child : n.children()) write_node(out, child, generated, set);
            out += "</";
            out += n.name();
            out += '>';
            return;
        }
        case pugi::node_pcdata:
            if (!generated && whitespace_with_line_break(n.value()))
                out += '\n';
            else
                append_escaped(out, n.value(), false);
            return;
        case pugi::node_cdata:
            out += "<![CDATA[";
            out += n.value();
            out += "]]>";
            return;
        case pugi::node_comment:
            out += "<!--";
            out += n.value();
            out += "-->";
            return;
        case pugi::node_pi:
            out += "<?";
            out += n.name();
            if (*n.value()) {
                out += ' ';
                out += n.value();
            }
            out += "?>";
            return;
        default:
            return;
    }
}

}  // namespace

std::string world_text(const pugi::xml_document& doc, const GeneratedSet& generated) {
    const pugi::xml_node sdf = first_element(doc, "sdf");
    if (!sdf) throw std::runtime_error("the world document holds no <sdf> element");
    std::string out;
    out.reserve(32768 + 300 * generated.size());
    write_node(out, sdf, false, generated);
    return out;
}

}  // namespace maze
