#pragma once

#include <QString>

// Addresses and keys that differ between sites and builds. They are read from site.ini beside the
// executable (or a file named on the command line) and have no value in the sources.
struct SiteSettings
{
    QString webAddress;        // the maker's web address, shown in the title and caption
    QString serverAddress;     // update check and formula upload server
    QString groupAddress;      // the discussion group link
    QString cataloguePassword; // key of the encrypted catalogue
    QString updatePublicKey;   // minisign public key of update packages

    // Reads the file; a missing file or key leaves the value empty.
    static SiteSettings load(const QString &path);
    // site.ini beside the running executable.
    static QString defaultPath();
};
