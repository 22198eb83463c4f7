// A SOCKS proxy's answers, read as the backup tool reads them from its connection:
// the first byte chooses the kind of answer expected, the rest is what the proxy
// sends. Several answers are read in turn, as a SOCKS 5 handshake reads them.
#include "Socks.h"

#include "BackupFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const SocksReplyKind kind = static_cast<SocksReplyKind>(data[0] % 5);
    CLoopbackReply& peer = FuzzPeer();
    peer.SetReply(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    CFuzzConnection connection(peer, 16);
    if (!connection.reader) return 0;
    const SocksReplyKind handshake[] = {kind, SOCKS_REPLY_V5_AUTH, SOCKS_REPLY_V5};
    for (SocksReplyKind k : handshake) {
        SOCKS_REPLY reply;
        if (SocksReadReply(connection.reader, k, reply, 2000) != 0) break;
        SocksCheckReply(reply, k);
    }
    return 0;
}
