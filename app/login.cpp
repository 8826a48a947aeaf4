/*
 * Puts the login form's widgets onto this window through setupUi.
 */
#include "login.h"

Login::Login(QWidget* parent) : QWidget(parent) { setupUi(this); }
