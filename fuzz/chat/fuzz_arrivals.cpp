// Arbitrary arrivals, cut at arbitrary points, through the session's cutting and dispatch.
#include "chat/wsock.h"
#include "tests/support/wsocktestaccess.h"
#include "ycht/ychtcodec.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Created once and kept for every input, so the socket and its signal connections have an
    // application object to run under.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    WSock sock;
    // Up to 12 bytes as the login name, read as Latin-1.
    const std::string user = in.ConsumeRandomLengthString(12);
    sock.setLogin_Username(QString::fromLatin1(user.data(), qsizetype(user.size())));
    // Handlers that call back into the control, as the bot's do.
    QObject::connect(
        &sock, &WSock::RoomJoined, &sock, [&sock] { sock.ychtSendMessage(QStringLiteral("hi")); });
    QObject::connect(&sock, &WSock::ReceivedPrivateMessage, &sock,
        [&sock](const QString &u, const QString &m) { sock.ychtSendPrivateMessage(u, m); });

    while (in.remaining_bytes() > 0) {
        // Chunks of 0 to 200 bytes cut packets at arbitrary points, empty arrivals included.
        const size_t n = in.ConsumeIntegralInRange<size_t>(0, 200);
        const std::string chunk = in.ConsumeBytesAsString(n);
        WSockTestAccess::arrive(sock, QByteArray(chunk.data(), qsizetype(chunk.size())));
        // Whatever arrives, the bytes held for an unfinished packet must stay within the
        // assembler's hold limit; the trap marks the input as a crash.
        if (WSockTestAccess::heldBytes(sock) > Ycht::PacketAssembler::DefaultHoldLimit)
            __builtin_trap();
        // About one chunk in sixteen is followed by silence, so dispatch is also exercised between
        // arrivals.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
            WSockTestAccess::silence(sock);
    }
    // A last silence, so that whatever the final chunk left held goes through the same handling.
    WSockTestAccess::silence(sock);
    return 0;
}
