// Which programs the station starts, from where, and the DDS settings chosen with them, for the
// layouts that the station meets: a build tree, an installed tree, an installed simulator, our
// stand-in on PATH (also through a link), no simulator at all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "program_names/program_names.h"
#include "sim_link/sim_programs.h"

namespace {

struct Layout {
    QTemporaryDir dir;
    Layout() {
        for (const char* folder : {"build/bin", "P/bin", "bare/bin"})
            program(QString(folder) + "/" + program_names::station);
        for (const char* viewer : program_names::viewers) {
            for (const char* folder : {"build/bin", "P/bin"})
                program(QString(folder) + "/" + viewer);
        }
        for (const char* sim : program_names::simulator) {
            for (const char* folder : {"build/bin", "P/libexec", "real"})
                program(QString(folder) + "/" + sim);
        }
        QDir(dir.path()).mkpath("project/platform");
        QFile xml(path("project/platform/cyclonedds-loopback.xml"));
        EXPECT_TRUE(xml.open(QIODevice::WriteOnly));
        QDir(dir.path()).mkpath("empty");
        QFile::link(path("build/bin"), path("link"));
    }
    QString path(const QString& p) const { return dir.filePath(p); }
    void program(const QString& p) const {
        QDir(dir.path()).mkpath(QFileInfo(path(p)).path());
        QFile f(path(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
};

struct Case {
    const char* name;
    const char* own;      // the station's folder
    const char* path;     // PATH, folders of the layout separated by ':'
    const char* project;  // the working directory
    const char* user_dds;
    const char* viewers;    // folder of both viewers
    const char* simulator;  // folder of all four simulator programs, "" for bare names
    bool stand_in;
    bool loopback;  // CYCLONEDDS_URI is set to the project's loopback file
    bool dds_note;
};

const Case cases[] = {
    {"build tree, neither build/bin nor a simulator on PATH", "build/bin", "empty", "project", "",
     "build/bin", "build/bin", true, true, false},
    {"build tree, build/bin on PATH", "build/bin", "empty:build/bin", "project", "", "build/bin",
     "build/bin", true, true, false},
    {"build tree, build/bin on PATH through a link", "build/bin", "link", "project", "",
     "build/bin", "build/bin", true, true, false},
    {"build tree, an installed simulator", "build/bin", "build/bin:real", "project", "",
     "build/bin", "real", false, false, false},
    {"installed tree, its bin on PATH", "P/bin", "P/bin", "project", "", "P/bin", "P/libexec", true,
     true, false},
    {"installed tree, an installed simulator after its bin", "P/bin", "P/bin:real", "project", "",
     "P/bin", "real", false, false, false},
    {"no simulator and no stand-in", "bare/bin", "empty", "project", "", "bare/bin", "", false,
     false, false},
    {"the user's DDS settings stand", "build/bin", "empty", "project", "file:///mine.xml",
     "build/bin", "build/bin", true, false, false},
    {"no loopback file in the project folder", "build/bin", "empty", "empty", "", "build/bin",
     "build/bin", true, false, true},
};

// Rows are named in the test names; their fields say nothing printed.
void PrintTo(const Case& r, std::ostream* os) { *os << r.name; }

class SimPrograms : public testing::TestWithParam<Case> {};

TEST_P(SimPrograms, ChoosesPlacesAndDds) {
    const Case& c = GetParam();
    Layout layout;
    QStringList path;
    for (const QString& folder : QString(c.path).split(':')) path << layout.path(folder);
    const station::ProgramChoice choice = station::choose_programs(
        {layout.path(c.own), path.join(':'), layout.path(c.project), c.user_dds});
    for (const char* viewer : program_names::viewers) {
        EXPECT_EQ(QFileInfo(choice.program(viewer)).canonicalFilePath(),
                  QFileInfo(layout.path(QString(c.viewers) + "/" + viewer)).canonicalFilePath())
            << viewer;
    }
    for (const char* sim : program_names::simulator) {
        if (QString(c.simulator).isEmpty()) {
            EXPECT_EQ(choice.program(sim), QString(sim));
        } else {
            EXPECT_EQ(QFileInfo(choice.program(sim)).canonicalFilePath(),
                      QFileInfo(layout.path(QString(c.simulator) + "/" + sim)).canonicalFilePath())
                << sim << ": " << choice.program(sim).toStdString();
        }
    }
    EXPECT_EQ(choice.stand_in_simulator, c.stand_in);
    EXPECT_EQ(choice.dds_uri,
              c.loopback ? "file://" + layout.path("project/platform/cyclonedds-loopback.xml")
                         : QString());
    EXPECT_EQ(!choice.dds_note.isEmpty(), c.dds_note) << choice.dds_note.toStdString();
    // Commands of other programs keep their names (the kill list finds them on PATH).
    EXPECT_EQ(choice.resolve({"killall", {"-9", "gzserver"}}).program, "killall");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimPrograms, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
