/*
 * Converts between messages and YAML with visitors that visit_fields drives over each message's
 * fields. YamlPrinter writes one field per line, recursing two spaces deeper for nested messages
 * and writing messages inside sequences as YAML list items. YamlAssigner matches each visited
 * field name against the keys of a parsed YamlValue mapping, converts scalars, lists and nested
 * mappings into the field, and remembers the names it saw so check_all_used can reject keys that
 * name no field. print_message and message_from_yaml are the entry points.
 */
#pragma once

// Messages as YAML text (as the ROS 2 command line's echo prints them) and messages filled
// from YAML values (as its pub reads them).

#include "message_fields.h"
#include "yaml_value.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace rosdds_topic {

using rosdds::is_array_field;
using rosdds::is_sequence_field;

// Whatever is neither a number, a string, a sequence nor an array is taken as a nested message, to
// be visited field by field.
template <class T>
constexpr bool is_message_v = !std::is_arithmetic_v<T> && !std::is_same_v<T, std::string> &&
                              !is_sequence_field<T>::value && !is_array_field<T>::value;

template <class T>
const char* element_type_name() {
    if constexpr (std::is_same_v<T, float>) return "float";
    if constexpr (std::is_same_v<T, double>) return "double";
    if constexpr (std::is_same_v<T, std::uint8_t>) return "uint8";
#define ROSDDS_MESSAGE_TYPE_NAME(PKG, NAME) \
    if constexpr (std::is_same_v<T, PKG::msg::NAME>) return #PKG "/msg/" #NAME;
    ROSDDS_MESSAGES(ROSDDS_MESSAGE_TYPE_NAME)
#undef ROSDDS_MESSAGE_TYPE_NAME
    return "value";
}

template <class T>
std::string scalar_text(T x) {
    // Floats go through yaml_float; integers are widened to long long or unsigned long long so one
    // to_string overload serves every width.
    if constexpr (std::is_floating_point_v<T>)
        return yaml_float(static_cast<double>(x));
    else if constexpr (std::is_signed_v<T>)
        return std::to_string(static_cast<long long>(x));
    else
        return std::to_string(static_cast<unsigned long long>(x));
}

// Prints fields as block YAML; with `no_arr`, sequences and arrays only as their size.
class YamlPrinter {
public:
    YamlPrinter(std::ostream& out, bool no_arr, std::size_t indent = 0)
        : out_(out), no_arr_(no_arr), pad_(indent, ' ') {}

    template <class T>
    void operator()(const char* name, T& field) {
        if constexpr (std::is_same_v<T, std::string>) {
            out_ << pad_ << name << ": " << yaml_string(field) << '\n';
        } else if constexpr (std::is_arithmetic_v<T>) {
            out_ << pad_ << name << ": " << scalar_text(field) << '\n';
        } else if constexpr (is_sequence_field<T>::value || is_array_field<T>::value) {
            using E = typename T::value_type;
            if (no_arr_) {
                // A float sequence of 3 elements prints as name: '<sequence type: float, length:
                // 3>', a double array of 9 as name: '<array type: double[9]>'.
                out_ << pad_ << name << ": '<";
                if constexpr (is_sequence_field<T>::value)
                    out_ << "sequence type: " << element_type_name<E>()
                         << ", length: " << field.size();
                else
                    out_ << "array type: " << element_type_name<E>() << '[' << field.size() << ']';
                out_ << ">'\n";
            } else if (field.empty()) {
                out_ << pad_ << name << ": []\n";
            } else if constexpr (is_message_v<E>) {
                out_ << pad_ << name << ":\n";
                // Messages in a sequence become list items through print_item; scalars below are
                // written one per line after "- ".
                for (const E& x : field) print_item(x);
            } else {
                out_ << pad_ << name << ":\n";
                for (const E& x : field) out_ << pad_ << "- " << scalar_text(x) << '\n';
            }
        } else {
            out_ << pad_ << name << ":\n";
            // A nested message's fields go two spaces deeper under the field's name.
            YamlPrinter inner(out_, no_arr_, pad_.size() + 2);
            visit_fields(field, inner);
        }
    }

private:
    // A message in a sequence: "- " and its first field, the others below it.
    template <class E>
    void print_item(E item) {
        // Takes a copy, since visit_fields needs a non-const reference and the element reached
        // here is const.
        std::ostringstream fields;
        YamlPrinter inner(fields, no_arr_, pad_.size() + 2);
        visit_fields(item, inner);
        std::string text = fields.str();
        // The item is printed two spaces deeper, then its first line's indent is rewritten: "  x:
        // 1\n  y: 2\n" at pad 0 becomes "- x: 1\n  y: 2\n", the later fields lining up under the
        // first. Text shorter than that indent is written unchanged.
        if (text.size() >= pad_.size() + 2) text.replace(pad_.size(), 2, "- ");
        out_ << text;
    }

    std::ostream& out_;
    bool no_arr_;
    std::string pad_;
};

// Takes the message by value, as visit_fields needs a non-const reference.
template <class M>
void print_message(std::ostream& out, M msg, bool no_arr) {
    YamlPrinter printer(out, no_arr);
    visit_fields(msg, printer);
}

// Fills the fields named in a YAML mapping; fields not named keep their values.
class YamlAssigner {
public:
    YamlAssigner(const YamlValue& map, std::string path) : map_(map), path_(std::move(path)) {}

    template <class T>
    void operator()(const char* name, T& field) {
        // Every visited name is kept, matched or not, for check_all_used and its list of fields;
        // when a key appears twice, each is assigned in turn and the last one stays.
        names_.push_back(name);
        for (const auto& [key, value] : map_.map)
            if (key == name) assign(value, field, path_ + name);
    }

    // Throws for a key that names no field of the message.
    void check_all_used() const {
        // Stops at the first unknown key, listing every field of this level.
        for (const auto& entry : map_.map) {
            bool known = false;
            for (const std::string& n : names_) known = known || n == entry.first;
            if (known) continue;
            std::string list;
            for (const std::string& n : names_) list += (list.empty() ? "" : ", ") + n;
            throw YamlError("there is no field " + path_ + entry.first + " (fields here: " + list +
                            ")");
        }
    }

private:
    [[noreturn]] static void fail(const std::string& path, const std::string& why) {
        throw YamlError("cannot set " + path + ": " + why);
    }

    static const std::string& scalar_of(const YamlValue& v, const std::string& path) {
        if (v.kind == YamlValue::Kind::Null) fail(path, "no value given");
        if (v.kind != YamlValue::Kind::Scalar) fail(path, "expected a single value");
        return v.text;
    }

    template <class T>
    static void assign(const YamlValue& v, T& field, const std::string& path) {
        if constexpr (std::is_same_v<T, std::string>) {
            // A null value clears a string; other fields reject it in scalar_of.
            field = v.kind == YamlValue::Kind::Null ? std::string() : scalar_of(v, path);
        } else if constexpr (std::is_floating_point_v<T>) {
            field = static_cast<T>(to_double(scalar_of(v, path), path));
        } else if constexpr (std::is_arithmetic_v<T>) {
            field = to_integer<T>(scalar_of(v, path), path);
        } else if constexpr (is_sequence_field<T>::value || is_array_field<T>::value) {
            if (v.kind != YamlValue::Kind::List) fail(path, "expected a list [a, b, ...]");
            if constexpr (is_array_field<T>::value) {
                // An array must get exactly its length; a sequence is resized to the list,
                // replacing what it held.
                if (v.list.size() != field.size())
                    fail(path, "expected exactly " + std::to_string(field.size()) +
                                   " values, not " + std::to_string(v.list.size()));
            } else {
                field.resize(v.list.size());
            }
            for (std::size_t i = 0; i < v.list.size(); ++i)
                assign(v.list[i], field[i], path + "[" + std::to_string(i) + "]");
        } else {
            if (v.kind != YamlValue::Kind::Map) fail(path, "expected a mapping {field: value}");
            // The path grows by the field name and a dot, so errors read like "cannot set a.b.c:
            // ...".
            YamlAssigner inner(v, path + ".");
            visit_fields(field, inner);
            inner.check_all_used();
        }
    }

    static double to_double(const std::string& text, const std::string& path) {
        std::string lower;
        for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
        // YAML's infinity and NaN spellings in any case: ".Inf" and "-inf" are both accepted.
        if (lower == ".inf" || lower == "+.inf" || lower == "inf" || lower == "+inf")
            return std::numeric_limits<double>::infinity();
        if (lower == "-.inf" || lower == "-inf") return -std::numeric_limits<double>::infinity();
        if (lower == ".nan" || lower == "nan") return std::numeric_limits<double>::quiet_NaN();
        // A leading '+' is skipped, as from_chars does not accept one; the whole text must be
        // consumed.
        const char* begin = text.c_str() + (text[0] == '+' ? 1 : 0);
        double d = 0;
        auto [end, ec] = std::from_chars(begin, text.c_str() + text.size(), d);
        if (ec != std::errc() || end != text.c_str() + text.size())
            fail(path, "'" + text + "' is not a number");
        return d;
    }

    template <class T>
    static T to_integer(const std::string& text, const std::string& path) {
        const char* begin = text.c_str() + (text[0] == '+' ? 1 : 0);
        long long n = 0;
        auto [end, ec] = std::from_chars(begin, text.c_str() + text.size(), n);
        // Parsed as long long, then checked against T's limits: for uint8_t, "300" and "-1" fail
        // while "255" passes. A negative n has already met the minimum, so only non-negative
        // values are compared with the maximum.
        if (ec == std::errc() && end == text.c_str() + text.size() &&
            n >= static_cast<long long>(std::numeric_limits<T>::min()) &&
            (n < 0 || static_cast<unsigned long long>(n) <=
                          static_cast<unsigned long long>(std::numeric_limits<T>::max())))
            return static_cast<T>(n);
        // fail never returns, so no value is needed after it.
        fail(path,
             "'" + text + "' is not a whole number from " +
                 std::to_string(static_cast<long long>(std::numeric_limits<T>::min())) + " to " +
                 std::to_string(static_cast<unsigned long long>(std::numeric_limits<T>::max())));
    }

    const YamlValue& map_;
    std::string path_;
    std::vector<std::string> names_;
};

// The message that `text` describes, from default values.
template <class M>
M message_from_yaml(const std::string& text) {
    YamlValue v = parse_yaml(text);
    // Empty text parses as null and is taken as an empty mapping, giving the default message.
    if (v.kind == YamlValue::Kind::Null) v.kind = YamlValue::Kind::Map;
    if (v.kind != YamlValue::Kind::Map)
        throw YamlError("the values must be a mapping of fields, like \"{data: hello}\"");
    M msg;
    YamlAssigner assigner(v, "");
    visit_fields(msg, assigner);
    assigner.check_all_used();
    return msg;
}

}  // namespace rosdds_topic
