#pragma once

// Rules of the station's menus that need no window: the program's argument, the
// model-paths dialog's file test, and the maze-model dialog's names and paths.

#include <QString>

#include <functional>
#include <optional>

namespace station {

// The user name: the one argument, which must not be empty. Read before the Qt
// application object is made (it takes its own options out of the arguments).
std::optional<QString> user_name_from(int argc, char** argv);
QString usage_text(const QString& program);

// Model-paths dialog. The section that a model menu entry edits: "robot" when its object
// name holds "robot", then "maze" when it holds "maze"; otherwise `current` stays.
QString model_section_for(const QString& action_name, const QString& current);
QString model_dialog_title(const QString& section);  // "robot model", "maze model"
// A chosen file is accepted when it ends in "urdf" (robot) or "world" (maze), case counting.
bool model_file_accepted(const QString& section, const QString& path);
QString model_file_hint(const QString& section);  // what the label asks for instead
// What the label says when the settings hold no entry of `level` in `section`, or no such
// section at all.
QString model_entry_missing_text(const QString& section, const QString& level,
                                 bool section_missing);

// Maze-model and scoring-points dialogs. A maze file's path ends in "ZLN", case counting.
bool is_maze_file(const QString& path);
QString maze_file_base_name(const QString& path);  // after the last "/"
QString maze_name(const QString& path);            // the base name up to its first "."
// The last four characters of the clock (seconds since the epoch) in its shortest text.
QString clock_suffix(double seconds);
// Where a maze's world file goes: "./world/NAME.world", or, when that is taken,
// "./world/NAME_SUFFIX.world", then "./world/NAME_SUFFIX_2.world", ... (never a taken path).
QString world_target_path(const QString& name, double clock_seconds,
                          const std::function<bool(const QString&)>& taken);

}  // namespace station
