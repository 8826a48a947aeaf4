/*
 * Answers whether a CYCLONEDDS_URI value picks network interfaces for one domain, using Cyclone's
 * own XML parser and environment expansion. selects_interfaces splits the value into XML texts and
 * file names and feeds each to a fresh Scan through static callbacks, stopping at the first that
 * selects. Scan keeps a stack of open element names, fills in the outer CycloneDDS and Domain when
 * a text leaves them out, marks whether the enclosing Domain's Id names this domain, and records a
 * match when an interface element opens inside a domain that applies.
 */
#include "user_config.h"

#include <rosdds/rosdds.h>

#include <dds/ddsrt/environ.h>
#include <dds/ddsrt/heap.h>
#include <dds/ddsrt/xmlparser.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace rosdds {
namespace detail {
namespace {

// Cyclone's expansion of ${NAME} forms, as it applies it to the values it reads.
std::string expanded(const char* text, int domain_id) {
    char* out = ddsrt_expand_envvars(text, static_cast<uint32_t>(domain_id));
    // A failed expansion leaves the text as it was.
    if (out == nullptr) return text;
    std::string result(out);
    ddsrt_free(out);
    return result;
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // Both ends are trimmed: "  7 \n" gives "7"; all-blank text gives an empty string.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Follows the elements of one XML text, fed by Cyclone's own parser.
class Scan {
public:
    explicit Scan(int domain_id) : domain_id_(domain_id) {}

    bool selects() const { return selects_; }

    // The parser hands back the Scan given at creation as `self`; each callback returns 0 so
    // parsing goes on.
    static int open(void* self, uintptr_t, uintptr_t*, const char* name, int) {
        static_cast<Scan*>(self)->open(name);
        return 0;
    }
    static int attr(void* self, uintptr_t, const char* name, const char* value, int) {
        static_cast<Scan*>(self)->attr(name, value);
        return 0;
    }
    static int data(void* self, uintptr_t, const char* text, int) {
        static_cast<Scan*>(self)->data(text);
        return 0;
    }
    static int close(void* self, uintptr_t, int) {
        static_cast<Scan*>(self)->close();
        return 0;
    }
    static void error(void*, const char*, int) {}  // Cyclone reports it when it reads the text

private:
    struct Element {
        std::string name;            // without a namespace prefix
        bool domain_applies = true;  // of a Domain: its Id names this domain
    };

    void open(const char* qualified) {
        const char* colon = std::strrchr(qualified, ':');
        // A namespace prefix is dropped: "cfg:Domain" becomes "Domain".
        const std::string name = colon ? colon + 1 : qualified;
        // A text may leave out the outer CycloneDDS and Domain elements.
        if (stack_.empty() && !same_name(name, "CycloneDDS")) {
            stack_.push_back({"CycloneDDS"});
            // So a text beginning with <General> stands at CycloneDDS/Domain/General, and one
            // beginning with <Domain> gains only the CycloneDDS entry.
            if (!same_name(name, "Domain")) stack_.push_back({"Domain"});
        }
        stack_.push_back({name});
        // at() requires the exact depth, so the match is made on opening the interface element
        // itself; once set, selects_ stays set.
        if (applies() && (at({"Domain", "General", "Interfaces", "NetworkInterface"}) ||
                          at({"Domain", "General", "NetworkInterfaceAddress"})))
            selects_ = true;
    }

    void attr(const char* name, const char* value) {
        // The Domain sits at depth 2, just below CycloneDDS.
        if (stack_.size() == 2 && same_name(stack_.back().name, "Domain") &&
            strcasecmp(name, "Id") == 0)
            stack_.back().domain_applies = names_this_domain(value);
    }

    // The old form <Domain><Id>N</Id>...</Domain>.
    void data(const char* text) {
        // Depth 3 with Id on top is the Id child of a Domain, whose flag in stack_[1] it sets.
        if (stack_.size() == 3 && same_name(stack_.back().name, "Id"))
            stack_[1].domain_applies = names_this_domain(text);
    }

    void close() {
        if (!stack_.empty()) stack_.pop_back();
    }

    bool names_this_domain(const char* text) const {
        const std::string id = trimmed(expanded(text, domain_id_));
        if (same_name(id, "any")) return true;
        // At most nine digits keeps std::stoi from overflowing: 999999999 fits an int.
        const bool number = !id.empty() && id.size() < 10 &&
                            id.find_first_not_of("0123456789") == std::string::npos;
        return number && std::stoi(id) == domain_id_;
    }

    // Outside any Domain, with only CycloneDDS open, no Id rules anything out.
    bool applies() const { return stack_.size() < 2 || stack_[1].domain_applies; }

    // Whether the open elements below CycloneDDS are `path`.
    bool at(const std::vector<const char*>& path) const {
        if (stack_.size() != path.size() + 1) return false;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (!same_name(stack_[i + 1].name, path[i])) return false;
        return true;
    }

    int domain_id_;
    bool selects_ = false;
    std::vector<Element> stack_;
};

const ddsrt_xmlp_callbacks kCallbacks = {&Scan::open, &Scan::attr, &Scan::data, &Scan::close,
                                         &Scan::error};

struct ParserDeleter {
    void operator()(ddsrt_xmlp_state* st) const { ddsrt_xmlp_free(st); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool selects_interfaces(const std::string& uri, int domain_id) {
    const auto separator = [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    std::size_t at = 0;
    while (at < uri.size()) {
        while (at < uri.size() && separator(uri[at])) ++at;
        if (at >= uri.size()) break;
        Scan scan(domain_id);
        if (uri[at] == '<') {
            // XML text up to the end of its outer element; what follows is the next entry.
            std::unique_ptr<ddsrt_xmlp_state, ParserDeleter> parser(
                ddsrt_xmlp_new_string(uri.c_str() + at, &scan, &kCallbacks));
            // These options let "</>" close any element and treat a missing close as the end of
            // the text, as Cyclone reads CYCLONEDDS_URI.
            ddsrt_xmlp_set_options(
                parser.get(), DDSRT_XMLP_ANONYMOUS_CLOSE_TAG | DDSRT_XMLP_MISSING_CLOSE_AS_EOF);
            const bool parsed = ddsrt_xmlp_parse(parser.get()) >= 0;
            // A match counts even if the text fails to parse further on.
            if (scan.selects()) return true;
            if (!parsed) return false;  // Cyclone refuses the text and says why
            // Resumes where the parser stopped, moving at least one character so the loop always
            // advances.
            at += std::max<std::size_t>(1, ddsrt_xmlp_get_bufpos(parser.get()));
        } else {
            const std::size_t comma = std::min(uri.find(',', at), uri.size());
            // A file entry runs to the next comma and may name its file through ${NAME} forms.
            std::string name = expanded(uri.substr(at, comma - at).c_str(), domain_id);
            at = comma;
            if (name.rfind("file://", 0) == 0) name.erase(0, 7);
            std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "r"));
            if (!file)
                throw Error("cannot read the DDS configuration file " + name +
                            " named in CYCLONEDDS_URI (" + std::strerror(errno) +
                            "): correct CYCLONEDDS_URI or unset it");
            std::unique_ptr<ddsrt_xmlp_state, ParserDeleter> parser(
                ddsrt_xmlp_new_file(file.get(), &scan, &kCallbacks));
            // A parse failure of a file is not checked here; only whether it selects matters.
            ddsrt_xmlp_parse(parser.get());
            if (scan.selects()) return true;
        }
    }
    return false;
}

}  // namespace detail
}  // namespace rosdds
