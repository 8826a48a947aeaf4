// The general text dialog: download, help and about entries.
#include "window/mydemo.h"

namespace {
// This text is used only by the About ZLN entry.
const QString about_text = QStringLiteral(
    "ZLN-LX 2.0 是 ZLN 团队面向虚拟仿真教学需求自主设计开发的迷宫机器人虚拟仿真竞赛与评测系统。\n"
    "本系统部署了3D模型搭建、多传感器融合、智能算法验证等功能，支持左手算法、右手算法、中心算法和洪"
    "水"
    "算法，可以轻松实现标准虚拟迷宫的搜索和最短路径的优化。");
}

// One Common dialog serves five entries. This sets only its title and read-only text; each caller
// then picks the buttons and shows the dialog.
void Mydemo::show_common(const QString& title, const QString& text) {
    widget_common->setWindowTitle(title);
    widget_common->plainTextEdit->setPlainText(text);
    widget_common->plainTextEdit->setReadOnly(true);
}

void Mydemo::menubar_download_model() {
    show_common(QStringLiteral("模型下载"), QStringLiteral("Model Download"));
    widget_common->btn1->show();
    widget_common->btn2->show();
    widget_common->btn1->setText(QStringLiteral("迷宫下载"));
    widget_common->btn2->setText(QStringLiteral("机器人下载"));
    // btn3 is hidden explicitly, since an earlier document download may have left it shown.
    widget_common->btn3->hide();
    widget_common->show();
}

// The document downloads use all three buttons, so each is shown again after any entry that hid
// them.
void Mydemo::menubar_download_doc() {
    show_common(QStringLiteral("资料下载"), QStringLiteral("Doc Download"));
    widget_common->btn1->show();
    widget_common->btn2->show();
    widget_common->btn3->show();
    widget_common->btn1->setText(QStringLiteral("下载一"));
    widget_common->btn2->setText(QStringLiteral("下载二"));
    widget_common->btn3->setText(QStringLiteral("下载三"));
    widget_common->show();
}

namespace {
// Used by the three text-only entries, which show no buttons at all.
void hide_buttons(Common& dialog) {
    dialog.btn1->hide();
    dialog.btn2->hide();
    dialog.btn3->hide();
}
}  // namespace

void Mydemo::menubar_help_online() {
    show_common(QStringLiteral("在线文档"), QStringLiteral("在线文档"));
    hide_buttons(*widget_common);
    widget_common->show();
}

void Mydemo::menubar_about_ZLN() {
    show_common(QStringLiteral("关于ZLN"), about_text);
    hide_buttons(*widget_common);
    widget_common->show();
}

void Mydemo::menubar_about_version() {
    show_common(QStringLiteral("Version Info"), QStringLiteral("version info"));
    hide_buttons(*widget_common);
    widget_common->show();
}

// A button press replaces only the text area. The dialog's title and buttons stay as the entry set
// them.
void Mydemo::widget_common_func1() {
    widget_common->plainTextEdit->setPlainText(QStringLiteral("Coming soon 1!"));
}
void Mydemo::widget_common_func2() {
    widget_common->plainTextEdit->setPlainText(QStringLiteral("Coming soon 2!"));
}
void Mydemo::widget_common_func3() {
    widget_common->plainTextEdit->setPlainText(QStringLiteral("Coming soon 3!"));
}
