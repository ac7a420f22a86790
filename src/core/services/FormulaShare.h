#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class HttpClient;

// Sharing a formula with the maker: an information file and the attachments packed into a zip
// archive in a staging folder, uploaded to the server, the staging folder removed again.
namespace FormulaShare {

inline const QString kStagingFolderName = QStringLiteral("formula_share");
inline const QString kInformationFileName = QStringLiteral("信息.txt");
inline const QString kAnswerTitle = QStringLiteral("信息");

struct Request
{
    QString phone;                  // the user's phone number; may be empty
    QString message;                // 留言
    QString source;                 // 出处
    QStringList customFormulaLines; // the whole custom formula file as stored, not only the new line
    QStringList attachments;        // full paths
};

// Adds the file to the attachment list unless its full path is already in it; true when added.
// Inline: the formula dialog uses it without loading the services plug-in.
inline bool addAttachment(QStringList &attachments, const QString &path)
{
    if (attachments.contains(path))
        return false;
    attachments << path;
    return true;
}

// The information file: "手机=", "留言=", "出处=" lines, then the custom formula file's lines; GBK
// with CR LF.
QByteArray informationFile(const Request &request);

// Builds the package in temporaryFolder + "formula_share" (removed first if left over), uploads it
// with the client to uploadUrl and returns the server's answer as text. The staging folder is
// removed in every case. Attachments that no longer exist are skipped. Throws LanhengError.
QString share(const Request &request, const QUrl &uploadUrl, HttpClient &client,
              const QString &temporaryFolder);

} // namespace FormulaShare
