#pragma once

// The six dialog windows: each a top-level window of its own that carries its form.

#include <QFont>
#include <QWidget>

#include "forms/limits_form.h"
#include "forms/mazemaker_form.h"
#include "forms/paths_form.h"
#include "forms/scoring_form.h"
#include "forms/shared_form.h"
#include "forms/submit_form.h"

class Modelpath : public QWidget, public form_paths::Ui_Form {
public:
    Modelpath();
};

class Rules : public QWidget, public form_limits::Ui_Form {
public:
    Rules();
};

class Scores : public QWidget, public form_scoring::Ui_Form {
public:
    Scores();
};

class Common : public QWidget, public form_shared::Ui_Form {
public:
    Common();
};

class MazeMake : public QWidget, public form_mazemaker::Ui_Form {
public:
    MazeMake();
    // Shows `text` whole on the one line of `label_path`: in the form's font where it fits,
    // else in a smaller one (down to 8 points), else with its middle left out; `tool_tip`
    // goes beside it, or, when it is empty and the middle was left out, the whole text.
    void show_in_label(const QString& text, const QString& tool_tip = QString());

private:
    QFont label_font;
};

class Upload : public QWidget, public form_submit::Ui_Form {
public:
    Upload();
};
