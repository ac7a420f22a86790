#include "FormulaShare.h"

#include "HttpClient.h"
#include "LanhengError.h"
#include "platform/GbkText.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace FormulaShare {

namespace {

constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// Removes the staging folder when the share ends, however it ends.
struct StagingFolder
{
    explicit StagingFolder(QString path) : path(std::move(path))
    {
        QDir(this->path).removeRecursively();
        if (!QDir().mkpath(this->path))
            throw LanhengError(
                QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(this->path)));
    }
    ~StagingFolder() { QDir(path).removeRecursively(); }
    QString filePath(const QString &name) const { return QDir(path).filePath(name); }
    QString path;
};

} // namespace

QByteArray informationFile(const Request &request)
{
    QStringList lines{QStringLiteral("手机=") + request.phone, QStringLiteral("留言=") + request.message,
                      QStringLiteral("出处=") + request.source};
    lines << request.customFormulaLines;
    return GbkText::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString share(const Request &request, const QUrl &uploadUrl, HttpClient &client,
              const QString &temporaryFolder)
{
    const StagingFolder staging(QDir(temporaryFolder).filePath(kStagingFolderName));

    // The archive holds the information file and the attachments, by file name; an attachment of
    // the same name as an earlier one replaces it.
    const QString archiveName =
        QString::number(QRandomGenerator::global()->bounded(1000, 9999)) + QStringLiteral(".zip");
    const QString archivePath = staging.filePath(archiveName);
    ZipWriter archive(archivePath);
    archive.addBytes(kInformationFileName, informationFile(request));
    for (const QString &attachment : request.attachments) {
        const QFileInfo info(attachment);
        if (info.isFile()) // not removed since it was chosen
            archive.addFile(info.fileName(), attachment);
    }
    archive.commit();

    const QByteArray answer = client.postFile(uploadUrl, QStringLiteral("file"), archivePath,
                                              QByteArrayLiteral("application/zip"), kMaxAnswerBytes);
    return QString::fromUtf8(answer);
}

} // namespace FormulaShare
