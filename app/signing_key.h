// The package signing key: an ASCII-armored OpenPGP public key, checked against a pinned
// fingerprint before it becomes the keyring that the ROS 2 source line names.
#pragma once

#include <QByteArray>
#include <QString>

// Where the checked key is installed; the source line names it with "signed-by=".
inline const QString ros_keyring_path =
    QStringLiteral("/usr/share/keyrings/ros-archive-keyring.gpg");

struct SigningKey {
    QByteArray keyring;   // the key's packets (binary keyring), empty when unusable
    QString fingerprint;  // upper-case hex of the primary key (version 4: 40 digits)
    QString problem;      // why the text is not one usable public key; empty when it is
};

// Reads one armored public key block: exactly one primary key (version 4) with its user
// ids, signatures and subkeys. Anything else (no armor, bad base64, a second primary key,
// a secret key, truncated packets) gives `problem`.
SigningKey read_armored_key(const QByteArray& armored);

// The fingerprint as written in settings ("C1CF 6E31 ...", any case) in the form of
// SigningKey::fingerprint; empty when it is not 40 hex digits.
QString normalized_fingerprint(const QString& text);
