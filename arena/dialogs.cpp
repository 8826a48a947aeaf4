/*
 * Each constructor builds a parentless, and so top-level, widget and fills it with its form
 * through setupUi.
 */
#include "dialogs.h"

Modelpath::Modelpath() : QWidget(nullptr) { setupUi(this); }
Rules::Rules() : QWidget(nullptr) { setupUi(this); }
Scores::Scores() : QWidget(nullptr) { setupUi(this); }
Common::Common() : QWidget(nullptr) { setupUi(this); }
MazeMake::MazeMake() : QWidget(nullptr) { setupUi(this); }
Upload::Upload() : QWidget(nullptr) { setupUi(this); }
