// The web service's answers to the backup tool: the login session's whole reply
// through the XML POST socket, the reply read element by element, and the vehicle
// list of a company.
#include "VehicleRequest.h"
#include "XmlPostSocket.h"

#include "BackupFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CLoopbackReply& peer = FuzzPeer();
    peer.SetReply(std::string(reinterpret_cast<const char*>(data), size));
    {
        CXmlPostSocket post;
        post.SetTimeout(2000);
        int status = 0;
        std::string reply;
        post.Post(peer.Url("/service"), "<request/>", status, reply);
    }
    {
        CXmlPostSocket post;
        post.SetTimeout(2000);
        const std::string body = "<a/>";
        if (post.SendHeader("127.0.0.1", peer.Port(), "/service", static_cast<long>(body.size())) &&
            post.SendBody(body)) {
            for (const char* tag : {"result", "info", "vehicle", "vehicle"}) post.NextElement(tag);
        }
    }
    CVehicleRequest request;
    request.SetTimeout(2000);
    request.SetCompany("1", "company");
    request.Download("127.0.0.1", peer.Port(), "/service");
    request.LookupId("F1");
    return 0;
}
