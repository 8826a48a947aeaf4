// tools/setup.sh against stand-ins of dpkg-query, id, sudo and apt-get: one package query,
// nothing more when every package is there, an install of exactly the missing ones, the
// lists it is given, nothing written into the user's fontconfig folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "script_sandbox.h"

namespace {

// dpkg-query -W -f=FORMAT NAME...: each package's status from the file STATUS ("NAME ST"
// lines); a package that the file does not name is unknown, as to dpkg-query.
QByteArray dpkg_query(const QString& status_file) {
    return R"(fmt=""
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    -W) ;;
    -f) shift; fmt=$1 ;;
    -f=* | --showformat=*) fmt=${1#*=} ;;
    *) names+=("$1") ;;
  esac
  shift
done
declare -A known=()
while read -r n st; do known[$n]=$st; done <')" +
           status_file.toUtf8() + R"('
rc=0
for n in "${names[@]}"; do
  st=${known[$n]:-}
  if [ -z "$st" ]; then
    echo "dpkg-query: no packages found matching $n" >&2
    rc=1
    continue
  fi
  out=${fmt//'${Package}'/$n}
  out=${out//'${db:Status-Abbrev}'/"$st "}
  printf '%b' "$out"
done
exit $rc
)";
}

struct SetupCase {
    const char* name;
    QStringList args;
    int uid;
    QMap<QString, QString> status;  // differences from "ii" (installed); "" = unknown
    QStringList install_calls;      // the sudo and apt-get calls, in order
};

std::vector<SetupCase> setup_cases() {
    const QString install = "install\t-y\t--no-install-recommends";
    return {
        {"every package installed", {}, 0, {}, {}},
        {"one unknown, one only configured",
         {},
         0,
         {{"curl", ""}, {"xvfb", "rc"}},
         {"apt-get\tupdate", "apt-get\t" + install + "\tcurl\txvfb"}},
        {"not root",
         {},
         1000,
         {{"fonts-inconsolata", ""}},
         {"sudo\tapt-get\tupdate", "apt-get\tupdate",
          "sudo\tenv\tDEBIAN_FRONTEND=noninteractive\tapt-get\t" + install + "\tfonts-inconsolata",
          "apt-get\t" + install + "\tfonts-inconsolata"}},
        {"the station's list leaves the tests' packages alone",
         {"station"},
         0,
         {{"xvfb", ""}, {"libgtest-dev", ""}},
         {}},
        {"the tests' list alone",
         {"tests"},
         0,
         {{"xvfb", ""}},
         {"apt-get\tupdate", "apt-get\t" + install + "\txvfb"}},
    };
}

void prepare(const ScriptSandbox& box, const SetupCase& c) {
    QByteArray status;
    for (const QString& p : package_list("station") + package_list("tests")) {
        const QString st = c.status.value(p, "ii");
        if (!st.isEmpty()) status += (p + " " + st + "\n").toUtf8();
    }
    box.write("status.txt", status);
    box.stand_in("dpkg-query", dpkg_query(box.path("status.txt")));
    box.stand_in("id", "[ \"$1\" = -u ] && echo " + QByteArray::number(c.uid) + "\n");
    box.stand_in("sudo", "exec \"$@\"\n");
}

QStringList calls_of(const ScriptSandbox& box, const QStringList& names) {
    QStringList found;
    for (const QString& line : box.calls())
        if (names.contains(line.section('\t', 0, 0))) found << line;
    return found;
}

}  // namespace

TEST(SetupScript, OneQueryThenOnlyTheMissingPackages) {
    for (const SetupCase& c : setup_cases()) {
        SCOPED_TRACE(c.name);
        ScriptSandbox box;
        prepare(box, c);
        const ScriptRun r = box.run("setup.sh", c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        const QStringList queries = calls_of(box, {"dpkg-query"});
        ASSERT_EQ(queries.size(), 1) << box.calls().join('\n').toStdString();
        // Every package of the lists asked for, and none of the others.
        const QStringList lists = c.args.isEmpty() ? QStringList{"station", "tests"} : c.args;
        QStringList asked = queries[0].split('\t').mid(1);
        asked = asked.filter(QRegularExpression("^[^-]"));
        QStringList expected;
        for (const QString& l : lists) expected += package_list(l);
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(calls_of(box, {"sudo", "apt-get"}), c.install_calls)
            << box.calls().join('\n').toStdString();
        if (c.install_calls.isEmpty()) {
            EXPECT_EQ(r.out, QString());
        }
        EXPECT_FALSE(QDir(box.path("home/.config")).exists());
    }
}

TEST(SetupScript, UnknownListIsRefused) {
    ScriptSandbox box;
    prepare(box, {"", {}, 0, {}, {}});
    const ScriptRun r = box.run("setup.sh", {"station", "docs"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.contains("no package list \"docs\"")) << r.err.toStdString();
    EXPECT_EQ(box.calls(), QStringList());
}

// The font alias that earlier set-ups copied into the user's fontconfig folder goes; the
// user's own files there stay.
TEST(SetupScript, EarlierFontAliasIsRemoved) {
    ScriptSandbox box;
    prepare(box, {"", {}, 0, {}, {}});
    box.write("home/.config/fontconfig/conf.d/60-arena-fonts.conf", "<fontconfig/>\n");
    box.write("home/.config/fontconfig/conf.d/10-mine.conf", "<fontconfig/>\n");
    const ScriptRun r = box.run("setup.sh", {});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(box.path("home/.config/fontconfig/conf.d/60-arena-fonts.conf")));
    EXPECT_TRUE(QFile::exists(box.path("home/.config/fontconfig/conf.d/10-mine.conf")));
}
