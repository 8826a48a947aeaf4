/*
 * Turns the first <sdf> element of a pugixml document into world file text by walking its nodes by
 * hand. write_world_text checks for <sdf>, sizes the buffer and starts write_node, which recurses
 * through the tree and writes attributes through write_attributes. Elements listed in the
 * GeneratedSet, and everything below them, keep their whitespace and full end tags, while template
 * content is compacted. An Insertion splices ready-made text in front of one element. The save
 * functions reuse a per-thread buffer and hand it to write_file_atomically.
 */
#include "world_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "text_file.h"

namespace maze {

namespace {

// True only for text made of spaces, tabs, CR and LF that holds at least one line break: "\n    "
// gives true, "  " and "" give false, and "\n x" gives false.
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

void write_attribute(std::string& out, const pugi::xml_attribute& a) {
    out += ' ';
    out += a.name();
    out += "=\"";
    append_escaped(out, a.value(), true);
    out += '"';
}

// Attributes in name order; most elements have one, or have them in order already.
void write_attributes(std::string& out, const pugi::xml_node& n) {
    // A first pass checks whether the names are already in strcmp (byte) order, so the common case
    // writes them without copying.
    bool in_order = true;
    const char* previous = nullptr;
    for (const pugi::xml_attribute& a : n.attributes()) {
        if (previous && std::strcmp(previous, a.name()) > 0) {
            in_order = false;
            break;
        }
        previous = a.name();
    }
    if (in_order) {
        for (const pugi::xml_attribute& a : n.attributes()) write_attribute(out, a);
        return;
    }
    // stable_sort keeps attributes of equal name in their document order.
    std::vector<pugi::xml_attribute> sorted(n.attributes_begin(), n.attributes_end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.name(), b.name()) < 0;
    });
    for (const pugi::xml_attribute& a : sorted) write_attribute(out, a);
}

// Text that goes in front of one element of the document.
struct Insertion {
    // Matched against the internal object of each element. The default null matches no element, so
    // text is dereferenced only when an element matches.
    const void* before = nullptr;
    const std::string* text = nullptr;
};

void write_node(std::string& out, const pugi::xml_node& n, bool generated, const GeneratedSet& set,
                const Insertion& insertion) {
    switch (n.type()) {
        case pugi::node_element: {
            // The inserted text goes right before the element's '<', at whatever depth the element
            // sits, and before the generated flag is worked out.
            if (n.internal_object() == insertion.before) out += *insertion.text;
            // The flag is inherited, so once an element is in the set its whole subtree is written
            // in the generated form.
            generated = generated || set.count(n.internal_object()) != 0;
            out += '<';
            out += n.name();
            write_attributes(out, n);
            // An empty element becomes <pose></pose> when generated and <pose/> in template
            // content.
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
            for (const pugi::xml_node& child : n.children())
                write_node(out, child, generated, set, insertion);
            out += "</";
            out += n.name();
            out += '>';
            return;
        }
        case pugi::node_pcdata:
            // In template content a whitespace run holding a line break, such as "\n      ",
            // becomes one "\n". Other text, and all text under a generated element, is escaped as
            // it stands.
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
        // Other node kinds, such as a declaration or a doctype, write nothing.
        default:
            return;
    }
}

}  // namespace

// Throws before touching out when there is no <sdf>. Clearing keeps the capacity of a reused
// buffer.
void write_world_text(std::string& out, const pugi::xml_document& doc,
                      const GeneratedSet& generated, const Insertion& insertion = {}) {
    const pugi::xml_node sdf = first_element(doc, "sdf");
    if (!sdf) throw std::runtime_error("the world document holds no <sdf> element");
    out.clear();
    // The reserve grows with the number of generated elements and the size of the insertion, so
    // writing seldom reallocates.
    out.reserve(32768 + 300 * generated.size() +
                (insertion.text ? insertion.text->size() : std::size_t(0)));
    write_node(out, sdf, false, generated, insertion);
}

// One buffer per thread, kept between saves: a world file is some 200 kB, and fresh memory of
// that size costs more to touch than to write.
std::string& save_buffer() {
    thread_local std::string buffer;
    return buffer;
}

void save_buffer_to(const std::string& file) {
    std::string& buffer = save_buffer();
    write_file_atomically(file, buffer, "world file");
    // After a write, a buffer grown past 4 MiB (4 << 20 bytes) is released by swapping with an
    // empty string, so a single large world does not hold its memory for the life of the thread.
    if (buffer.capacity() > (std::size_t(4) << 20)) std::string().swap(buffer);
}

std::string world_text(const pugi::xml_document& doc, const GeneratedSet& generated) {
    std::string out;
    write_world_text(out, doc, generated);
    return out;
}

void save_world_file(const pugi::xml_document& doc, const GeneratedSet& generated,
                     const std::string& file) {
    write_world_text(save_buffer(), doc, generated);
    save_buffer_to(file);
}

void save_world_file(const pugi::xml_document& doc, const pugi::xml_node& mark,
                     const std::string& in_front_of_mark, const std::string& file) {
    // With no generated elements, the whole document is written in template form and the walls
    // arrive as finished text.
    write_world_text(save_buffer(), doc, GeneratedSet(),
                     Insertion{mark.internal_object(), &in_front_of_mark});
    save_buffer_to(file);
}

}  // namespace maze
