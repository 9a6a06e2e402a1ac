#pragma once

#include <QString>
#include <optional>

// The user's SSH public key, trimmed: the first of ~/.ssh/id_ed25519.pub and
// ~/.ssh/id_rsa.pub that is a readable file of valid UTF-8 with something in
// it besides white space; none for an empty home path. Reads synchronously
// and changes nothing.
std::optional<QString> localSSHPublicKey(const QString &homePath);
