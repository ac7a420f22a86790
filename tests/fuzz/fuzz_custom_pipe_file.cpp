// The custom pipe file on any bytes: every material it names reads as data or as the reader's
// message, and a material saved into it reads back as saved while the other sections stay.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "catalogue/CustomPipeFile.h"
#include "catalogue/PipeMaterials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzWriteScratchFile(QStringLiteral("自定义管道.ini"), FuzzInput(data, size));
    const PipeSource source{nullptr, path, {}};
    const QStringList names = AddCustomPipes(path, {});
    for (const QString &name : names) {
        try {
            ReadPipeMaterial(source, name).entries();
        } catch (const LanhengError &) {
        }
        if (const auto texts = ReadPipeMaterialTexts(source, name))
            CheckPipeMaterial(*texts);
    }

    PipeMaterialTexts material;
    material.name = QStringLiteral("试验管材");
    material.nominalDiameters = {QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400")};
    material.innerDiameters = {QStringLiteral("190.2"), QStringLiteral("285"), QStringLiteral("380.5")};
    material.roughness = QStringLiteral("0.013");
    if (!SaveCustomPipe(path, material).ok())
        FuzzFail("a sound material was refused");
    const auto reread = ReadPipeMaterialTexts(source, material.name);
    if (!reread || reread->nominalDiameters != material.nominalDiameters ||
        reread->innerDiameters != material.innerDiameters || reread->roughness != material.roughness)
        FuzzFail("a saved material did not read back");
    const QStringList namesAfter = AddCustomPipes(path, {});
    for (const QString &name : names) {
        if (!namesAfter.contains(name, Qt::CaseInsensitive))
            FuzzFail("a section was lost by the save", name);
    }
    return 0;
}
