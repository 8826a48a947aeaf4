/*
 * Window-free rules written as plain functions on strings and numbers. They read the user name
 * from the arguments, map menu entries to settings sections and test model files, and derive names
 * and a free target path for a maze's world file. world_target_path takes its existence test as a
 * function, so the caller decides what counts as taken.
 */
#include "menus/station_rules.h"

#include "common/number_text.h"

namespace station {

std::optional<QString> user_name_from(int argc, char** argv) {
    // Exactly one argument besides argv[0] is accepted; "prog a b" gives nullopt.
    if (argc != 2 || !argv[1] || argv[1][0] == '\0') return std::nullopt;
    return QString::fromLocal8Bit(argv[1]);
}

QString usage_text(const QString& program) {
    return QStringLiteral(
               "usage: %1 USERNAME\n"
               "Starts the evaluation station for the user USERNAME (one argument, "
               "not empty), in the project folder that holds config.ini.")
        .arg(program);
}

QString model_section_for(const QString& action_name, const QString& current) {
    QString section = current;
    // Both tests run in this order, so a name holding both words ends up as "maze".
    if (action_name.contains(QLatin1String("robot"))) section = QStringLiteral("robot");
    if (action_name.contains(QLatin1String("maze"))) section = QStringLiteral("maze");
    return section;
}

QString model_dialog_title(const QString& section) { return section + QStringLiteral(" model"); }

bool model_file_accepted(const QString& section, const QString& path) {
    // Only the ending is compared, with case counting: "x.urdf" and even "xurdf" pass, "x.URDF"
    // does not.
    if (section == QLatin1String("robot")) return path.endsWith(QLatin1String("urdf"));
    if (section == QLatin1String("maze")) return path.endsWith(QLatin1String("world"));
    return false;
}

QString model_file_hint(const QString& section) {
    return section == QLatin1String("robot") ? QStringLiteral("请选择一个urdf文件")
                                             : QStringLiteral("请选择一个world文件");
}

QString model_entry_missing_text(const QString& section, const QString& level,
                                 bool section_missing) {
    if (section_missing) return QStringLiteral("config.ini缺少[%1]节: 补上后重载配置").arg(section);
    return QStringLiteral("[%1]中没有%2: 请选择文件(更改)").arg(section, level);
}

bool is_maze_file(const QString& path) { return path.endsWith(QLatin1String("ZLN")); }

QString maze_file_base_name(const QString& path) {
    // With no "/", lastIndexOf gives -1 and mid(0) returns the whole path. Backslashes are not
    // split on.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString maze_name(const QString& path) {
    const QString base = maze_file_base_name(path);
    const int dot = base.indexOf(QLatin1Char('.'));
    // The cut is at the first dot: "a.b.ZLN" gives "a", and "noext" stays "noext".
    return dot < 0 ? base : base.left(dot);
}

QString clock_suffix(double seconds) {
    return QString::fromStdString(common::shortest_text(seconds)).right(4);
}

QString world_target_path(const QString& name, double clock_seconds,
                          const std::function<bool(const QString&)>& taken) {
    const QString first = QStringLiteral("./world/%1.world").arg(name);
    if (!taken(first)) return first;
    const QString stem = QStringLiteral("./world/%1_%2").arg(name, clock_suffix(clock_seconds));
    QString path = stem + QStringLiteral(".world");
    // Numbering starts at 2 on the same stem, giving NAME_SUFFIX_2, then _3 and so on. The loop
    // stops only when taken returns false.
    for (int n = 2; taken(path); ++n)
        path = QStringLiteral("%1_%2.world").arg(stem, QString::number(n));
    return path;
}

}  // namespace station
