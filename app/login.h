// The login window: the login form on a plain window; the installer window wires it.
#pragma once

#include <QWidget>

#include "forms.h"

class Login : public QWidget, public ui_login::Ui_Form {
public:
    explicit Login(QWidget* parent = nullptr);
};
