// The web services' JSON replies: the coordinate conversion (with its base64
// numbers) and the reverse geocoding.
#include "Base64.h"
#include "HttpJob.h"
#include "OrvekApp.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A conversion job of three items whose reply is the input.
class CFuzzJob : public CHttpJob {
public:
    BOOL Parse(const std::string& reply) {
        m_strResponse = reply;
        return ParseConvertReply();
    }

protected:
    int ItemCount() const override { return 3; }
    bool ItemPosition(int, Position& p) const override {
        p.lat = 30.5;
        p.lng = 114.3;
        return true;
    }
    void StoreResult(int, const double* x, const double* y) override {
        volatile double sum = (x ? *x : 0) + (y ? *y : 0);
        (void)sum;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CFuzzJob job;
    job.Parse(text);
    double value = 0;
    CBase64().DecodeDouble(text, &value);
    std::string province, address, crossroad;
    COrvekApp::ParseRegeoReply(text, province, address, crossroad);
    return 0;
}
