// Replies of the area and rule web service, as the login and the download read them.
// The first byte picks the reader; the rest is the reply body.
#include "AreaRuleData.h"
#include "LoginSession.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class CCannedPost : public IHttpPost {
public:
    std::string m_reply;
    BOOL Post(const std::string&, const std::string&, int& status, std::string& reply) override {
        status = 200;
        reply = m_reply;
        return TRUE;
    }
};

// Identity view and conversion: the reader, not the control, is under test.
class CPlainMap : public IAreaMapWindow {
public:
    ViewPoint ToView(int x, int y) override { return {x, y}; }
    Vertex FromView(int x, int y) override { return {x, y}; }
    BOOL EncryptGPSUseCache(const double* in, double* out, short count) override { return Copy(in, out, count); }
    BOOL DecryptGPSUseCache(const double* in, double* out, short count) override { return Copy(in, out, count); }
    void Invalidate() override {}
    void DrawHoverMark(ViewPoint) override {}
    BOOL InputCoordinate(double&, double&) override { return FALSE; }

private:
    static BOOL Copy(const double* in, double* out, short count) {
        for (int i = 0; i < 2 * count; ++i) out[i] = in[i];
        return TRUE;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CCannedPost post;
    post.m_reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    CPlainMap map;
    if (data[0] & 1) {
        CLoginSession login("u", "p");
        login.SetHttpPost(&post);
        login.Login("127.0.0.1", 80, "/s");
    } else {
        CAreaRuleData model;
        model.SetHttpPost(&post);
        model.SetAccount("u", "p", "1", "c");
        if (model.Download(map, "127.0.0.1", 80, "/s") == 1) {
            // What was read must write back out without trouble.
            for (auto& [name, area] : model.GetAreaSet().GetAreas()) area->m_bModified = true;
            model.BuildSaveDocument(model.GetAreaSet());
        }
    }
    return 0;
}
