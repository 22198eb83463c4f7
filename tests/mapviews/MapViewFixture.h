#pragma once
// A map view of type View made without its page or window, with the app whose main
// window is a test host playing the main frame.
#include "MapViewTestHost.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The texts of a menu's entries in order, "-" for a separator.
inline std::vector<std::string> MenuTexts(CMenu& menu) {
    std::vector<std::string> out;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        std::string t;
        menu.GetMenuString(i, t, MF_BYPOSITION);
        out.push_back(menu.GetMenuItemID(static_cast<int>(i)) == 0 ? "-" : t);
    }
    return out;
}

// A view that counts its redraws instead of asking a page, and that the test owns.
template <class Base>
class CQuietMapView : public Base {
public:
    int redraws = 0;
    void RedrawMap() override { ++redraws; }
    void PostNcDestroy() override {}
};

template <class View>
class MapViewFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        m_app = std::make_unique<COrvekApp>();
        m_host = std::make_unique<CTestMapHost>();
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}, nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
        m_view = std::make_unique<View>();
    }
    void TearDown() override {
        m_view.reset();
        m_app->m_pMainWnd = nullptr;
        m_host->DestroyWindow();
        m_host.reset();
        m_app.reset();
    }

    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CTestMapHost> m_host;
    std::unique_ptr<View> m_view;
};
