// The login reply's cookie extraction, and the request built from arbitrary names and passwords.
#include "ycht/ychtlogin.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray cookies = Ycht::ExtractCookies(reply);
    if (cookies != Ycht::InvalidCookies) {
        // Y cookie with its ";", one blank, T cookie without its ";".
        const qsizetype split = cookies.indexOf("; T=z=");
        if (!cookies.startsWith("Y=v=") || split < 0 || cookies.endsWith(';'))
            __builtin_trap();
    }

    FuzzedDataProvider in(data, size);
    const std::string user = in.ConsumeRandomLengthString(64);
    const std::string password = in.ConsumeRandomLengthString(64);
    const QByteArray request = Ycht::BuildLoginRequest(
        QByteArray::fromStdString(user), QByteArray::fromStdString(password), "localhost");
    // No name or password can add a line or a query key to the request.
    if (request.count("\r\n") != 7 || request.count('&') != 9 || request.count('\n') != 7)
        __builtin_trap();
    return 0;
}
