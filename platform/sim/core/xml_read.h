#pragma once

// Reading model and world files with pugixml: parse errors and bad values become
// ModelFileError with the file name and the element that holds the fault.

#include "geometry.h"

#include <pugixml.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses `text`; throws "SOURCE: not well-formed XML at line L: DESCRIPTION".
void parse_xml(pugi::xml_document& doc, const std::string& text, const std::string& source);

// Reads a whole file; throws "PATH: cannot read the file (REASON)".
std::string read_text_file(const std::string& path);

// "<world>/<model name="my_maze">/<link name="base">" for messages.
std::string element_path(const pugi::xml_node& node);

class XmlReader {
public:
    explicit XmlReader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const;

    // Text of the child `name` as numbers; `fallback` when the child is missing.
    std::vector<double> numbers(const pugi::xml_node& node, const char* name, size_t count,
                                std::vector<double> fallback) const;
    double number(const pugi::xml_node& parent, const char* name, double fallback) const;
    double positive(const pugi::xml_node& parent, const char* name, double fallback) const;
    // SDF pose text "x y z roll pitch yaw" of child `pose`; identity when missing.
    Pose pose(const pugi::xml_node& parent) const;
    // URDF <origin xyz rpy>; identity when missing.
    Pose origin(const pugi::xml_node& parent) const;
    bool flag(const pugi::xml_node& parent, const char* name, bool fallback) const;
    std::string text(const pugi::xml_node& parent, const char* name,
                     const std::string& fallback) const;

    // `text` as exactly `count` numbers; a fault is reported at `at`.
    std::vector<double> parse_numbers(const pugi::xml_node& at, const std::string& text,
                                      size_t count) const;

    const std::string& source() const { return source_; }

private:
    std::string source_;
};

}  // namespace sim
