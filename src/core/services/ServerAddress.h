#pragma once

#include <QString>
#include <QUrl>

// Addresses on the maker's web server. The server's address is the site setting ServerAddress,
// written with or without a scheme: without one it is reached over plain http.
namespace ServerAddress {

inline const QString kUpdateCheckPath = QStringLiteral("/zb_users/upload/pluvix/update.php");
inline const QString kUploadPath = QStringLiteral("/zb_users/upload/pluvix/upload.php");

// Shown by the update check and the CLI when the site has no server; sharing is then not offered.
inline const QString kNoServerMessage = QStringLiteral("没有设置更新服务器，不能检查更新");

bool isConfigured(const QString &serverAddress);

// The address of path on the server. Throws LanhengError with kNoServerMessage when no server is
// set, and with a message naming the address when it is not an http or https address.
QUrl url(const QString &serverAddress, const QString &path);

// An address given by the server (the package address): the text URL-encoded as needed, http
// added when it has no scheme. Throws LanhengError unless it is an http or https address.
QUrl fromText(const QString &address);

} // namespace ServerAddress
