// Arbitrary bytes as a login request and as the cookie text of a login packet.
#include "server/httplogin.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = HttpLogin::headEnd(bytes);
    if (end > bytes.size())
        __builtin_trap();
    if (const auto credentials = HttpLogin::parseRequest(end < 0 ? bytes : bytes.left(end))) {
        // Decoding never grows a value.
        if (credentials->user.size() > bytes.size() || credentials->password.size() > bytes.size())
            __builtin_trap();
    }
    const QByteArray token = HttpLogin::tokenFromCookies(bytes);
    for (const char c : token) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            __builtin_trap();
    }
    return 0;
}
