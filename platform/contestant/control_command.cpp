/*
 * Parses a control command line of comma-separated fields whose first field gives the kind: 0 a
 * straight run, 1 a calibration turn, 2 a rotation. Each kind checks its exact field count, then
 * parses every field as a decimal or whole number within its range. Failures throw CommandError,
 * naming the field by its one-based position. describe words a parsed command for a person to
 * read.
 */
#include "control_command.h"

#include <common/number_parse.h>

#include <optional>
#include <sstream>
#include <vector>

namespace contestant {

namespace {

std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // Every comma ends a field, so an empty text gives one empty field and a trailing comma
        // gives an empty last field. With npos, comma - start is huge and substr simply takes the
        // rest.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Marked noreturn so that callers can dereference the parsed value right after the check.
[[noreturn]] void fail_field(std::size_t index, const std::string& what, const std::string& field,
                             const std::string& problem) {
    throw CommandError("field " + std::to_string(index + 1) + " (" + what + ") \"" + field + "\" " +
                       problem);
}

double number_field(const std::vector<std::string>& fields, std::size_t index,
                    const std::string& what, bool non_negative) {
    // at() would throw std::out_of_range rather than CommandError for a missing index, but each
    // parser runs expect_count first.
    const std::string& field = fields.at(index);
    const std::optional<double> value = common::parse_real(field);
    if (!value) fail_field(index, what, field, "is not a decimal number");
    if (non_negative && *value < 0) fail_field(index, what, field, "is negative");
    return *value;
}

int whole_field(const std::vector<std::string>& fields, std::size_t index, const std::string& what,
                int lowest, int highest) {
    const std::string& field = fields.at(index);
    const std::optional<int> whole = common::parse_whole(field);
    if (!whole) fail_field(index, what, field, "is not a whole number");
    const int value = *whole;
    // Both bounds are inclusive, so a cell count of 16 is accepted.
    if (value < lowest || value > highest) {
        fail_field(index, what, field,
                   "is out of range " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value;
}

void expect_count(const std::vector<std::string>& fields, std::size_t count,
                  const std::string& kind) {
    // The count includes the kind field. A number written with a decimal comma, such as 0,5,
    // splits into two fields and so shows up as a wrong count rather than a bad number.
    if (fields.size() != count) {
        throw CommandError(kind + " command needs " + std::to_string(count) + " fields, got " +
                           std::to_string(fields.size()) +
                           " (a decimal comma in a number splits its field)");
    }
}

StraightRun parse_straight_run(const std::vector<std::string>& f) {
    expect_count(f, 10, "straight-run");
    StraightRun run;
    run.thresholds.l = number_field(f, 1, "left threshold", true);
    run.thresholds.lf = number_field(f, 2, "left-front threshold", true);
    run.thresholds.f = number_field(f, 3, "front threshold", true);
    run.thresholds.rf = number_field(f, 4, "right-front threshold", true);
    run.thresholds.r = number_field(f, 5, "right threshold", true);
    run.cells = whole_field(f, 6, "number of cells", 1, 16);
    run.blocksize = number_field(f, 7, "cell size", true);
    // Zero passes the non-negative test, so a zero cell size is refused separately here.
    if (run.blocksize == 0) fail_field(7, "cell size", f[7], "is zero");
    run.speed_x = number_field(f, 8, "forward speed", true);
    // The gain must be a whole number from 0 to 1000, so a value such as 1.5 is refused.
    run.kp = whole_field(f, 9, "gain", 0, 1000);
    return run;
}

Calibration parse_calibration(const std::vector<std::string>& f) {
    expect_count(f, 3, "calibration");
    Calibration c;
    c.speed_z = number_field(f, 1, "turn speed", true);
    // Headings may be negative; only speeds, thresholds and the cell size must not be.
    c.yaw = number_field(f, 2, "heading", false);
    return c;
}

Rotation parse_rotation(const std::vector<std::string>& f) {
    expect_count(f, 8, "rotation");
    Rotation r;
    r.speed_z = number_field(f, 1, "turn speed", true);
    // Values outside 0 to 2 are refused before the cast.
    r.turn = static_cast<Turn>(whole_field(f, 2, "turn", 0, 2));
    r.fyaw = number_field(f, 3, "front heading", false);
    r.ryaw = number_field(f, 4, "right heading", false);
    r.byaw = number_field(f, 5, "back heading", false);
    r.lyaw0 = number_field(f, 6, "left heading 0", false);
    r.lyaw1 = number_field(f, 7, "left heading 1", false);
    return r;
}

const char* turn_name(Turn turn) {
    switch (turn) {
        case Turn::right90:
            return "right 90";
        case Turn::back180:
            return "about 180";
        case Turn::left90:
            return "left 90";
    }
    // Reached only for a Turn value that matches none of the three cases.
    return "?";
}

}  // namespace

ControlCommand parse_control_command(const std::string& text) {
    const std::vector<std::string> fields = split_fields(text);
    // split_fields always returns at least one field, so front() is defined even for an empty
    // text, which then fails as the unknown kind "".
    const std::string& kind = fields.front();
    // The kind must be exactly "0", "1" or "2"; " 0" or "00" is an unknown kind.
    if (kind == "0") return parse_straight_run(fields);
    if (kind == "1") return parse_calibration(fields);
    if (kind == "2") return parse_rotation(fields);
    throw CommandError("unknown command kind \"" + kind + "\" (expected 0, 1 or 2)");
}

std::string describe(const ControlCommand& command) {
    std::ostringstream out;
    // Exactly one branch matches the variant's alternative. The stream uses default formatting, so
    // numbers print with six significant digits.
    if (const auto* run = std::get_if<StraightRun>(&command)) {
        out << "straight run: " << run->cells << " cells of " << run->blocksize << " m at "
            << run->speed_x << " m/s, gain " << run->kp << ", thresholds " << run->thresholds.l
            << " " << run->thresholds.lf << " " << run->thresholds.f << " " << run->thresholds.rf
            << " " << run->thresholds.r;
    } else if (const auto* c = std::get_if<Calibration>(&command)) {
        out << "calibration: turn to heading " << c->yaw << " rad at " << c->speed_z << " rad/s";
    } else if (const auto* r = std::get_if<Rotation>(&command)) {
        out << "rotation: " << turn_name(r->turn) << " at " << r->speed_z
            << " rad/s, headings front " << r->fyaw << " right " << r->ryaw << " back " << r->byaw
            << " left " << r->lyaw0 << " / " << r->lyaw1;
    }
    return out.str();
}

}  // namespace contestant
