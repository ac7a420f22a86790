// The update description parser on any server answer: a description with a finite version or the
// parser's message.
#include "FuzzSupport.h"
#include "LanhengError.h"
#include "services/UpdateDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    UpdateDescription description;
    try {
        description = UpdateDescription::parse(FuzzInput(data, size));
    } catch (const LanhengError &error) {
        if (error.message().isEmpty())
            FuzzFail("an error without a message");
        return 0;
    }
    try {
        IsNewerVersion(description.version);
    } catch (const LanhengError &) {
        FuzzFail("an accepted version cannot be compared", description.version);
    }
    return 0;
}
