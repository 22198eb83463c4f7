// The problem dialog against a stand-in page server on 127.0.0.1: the login form
// is posted once, the page fills the dialog, closing reloads without credentials
// and only hides.
#include "HtmlCtrl.h"
#include "ProblemDlg.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "platform/LoopbackServer.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

struct Seen {
    std::mutex lock;
    std::vector<std::string> requests;
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return requests.size();
    }
    std::string At(size_t i) {
        std::lock_guard<std::mutex> g(lock);
        return requests[i];
    }
};

TEST(ProblemDlg, PostsTheLoginOnceFillsTheDialogAndReloadsWithoutItWhenClosed) {
    EnsureUi();
    // The template as the program ships it.
    std::ifstream rc(FRAMEWORK_RC, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(CResourceData::Get().LoadText(text.c_str(), "framework.rc"));
    Seen seen;
    LoopbackServer server([&](int& fd) {
        const std::string r = LoopbackServer::ReadRequest(fd);
        if (r.empty()) return;
        if (r.rfind("GET /favicon", 0) == 0) {  // the web view asks for it by itself
            LoopbackServer::SendText(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        {
            std::lock_guard<std::mutex> g(seen.lock);
            seen.requests.push_back(r);
        }
        const std::string body = "<html><body>problems</body></html>";
        LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/problem.aspx";

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
    CProblemDlg dlg(&frame);
    ASSERT_TRUE(dlg.Create(IDD_PROBLEM, &frame));
    ASSERT_NE(dlg.GetHtml(), nullptr);
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The dialog is the screen less 400 each way, and its page fills all of it,
    // not the template's smaller place of the page.
    auto expectPageFillsDialog = [&](int cx, int cy) {
        RECT client, page;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client.right, cx);
        EXPECT_EQ(client.bottom, cy);
        dlg.GetHtml()->GetWindowRect(&page);
        dlg.ScreenToClient(&page);
        EXPECT_EQ(page.left, 0);
        EXPECT_EQ(page.top, 0);
        EXPECT_EQ(page.right, client.right);
        EXPECT_EQ(page.bottom, client.bottom);
    };
    expectPageFillsDialog(std::max(GetSystemMetrics(SM_CXSCREEN) - 400, 100),
                          std::max(GetSystemMetrics(SM_CYSCREEN) - 400, 100));

    const std::string post = "username=admin&password=0123456789ABCDEF";
    dlg.m_postData = post;
    dlg.m_postLength = static_cast<int>(post.size());
    dlg.PostNavigate(url.c_str(), 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n", post.data(),
                     static_cast<DWORD>(post.size()));
    EXPECT_TRUE(dlg.m_postData.empty());  // the password equivalent is not kept
    EXPECT_EQ(dlg.m_postLength, 0);
    ASSERT_TRUE(PumpUntil([&] { return seen.Count() >= 1; }, 30000));
    EXPECT_EQ(seen.At(0).rfind("POST /problem.aspx", 0), 0u);
    EXPECT_NE(seen.At(0).find(post), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsWindowVisible() == TRUE; }, 30000));  // shown when loaded
    // Sized again, the page follows.
    dlg.SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(200);
    expectPageFillsDialog(500, 300);

    for (int close = 1; close <= 2; ++close) {
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_FALSE(dlg.m_showOnLoad);
        ASSERT_TRUE(PumpUntil([&] { return seen.Count() >= static_cast<size_t>(1 + close); }, 30000));
        const std::string again = seen.At(static_cast<size_t>(close));
        EXPECT_EQ(again.rfind("GET /problem.aspx", 0), 0u);
        EXPECT_EQ(again.find("password"), std::string::npos);
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_showOnLoad == TRUE; }, 30000));
        EXPECT_FALSE(dlg.IsWindowVisible());  // reloaded in the background
    }
    dlg.DestroyWindow();
}

}  // namespace
