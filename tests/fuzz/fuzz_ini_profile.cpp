// The INI profile reader on any bytes: every section and key reads, and a value written into the
// profile reads back from its saved bytes, whatever the rest of the file holds.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "platform/IniProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniProfile profile = IniProfile::fromBytes(FuzzInput(data, size));
    for (const QString &section : profile.sectionNames()) {
        for (const QString &key : profile.keys(section)) {
            profile.readString(section, key);
            profile.readInteger(section, key, 7);
            if (!profile.hasKey(section, key))
                FuzzFail("a listed key is missing", section + QLatin1Char('/') + key);
        }
    }
    const QString value = QStringLiteral("写入值 42");
    profile.writeString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value);
    profile.writeInteger(QStringLiteral("FuzzSection"), QStringLiteral("FuzzNumber"), -12345);
    const IniProfile reread = IniProfile::fromBytes(profile.toBytes());
    if (reread.readString(QStringLiteral("fuzzsection"), QStringLiteral("fuzzkey")) != value)
        FuzzFail("a written value did not read back",
                 reread.readString(QStringLiteral("fuzzsection"), QStringLiteral("fuzzkey")) +
                     QLatin1Char('\n') + QString::fromLatin1(profile.toBytes().toHex(' ')));
    if (reread.readInteger(QStringLiteral("FuzzSection"), QStringLiteral("FuzzNumber"), 0) != -12345)
        FuzzFail("a written number did not read back");
    return 0;
}
