#pragma once
// "发送消息" as a web page: the platform's message page ([SvrFlag] SendMsgUrl),
// logged in with the user's name and the enciphered password and told the vehicle
// to address, by one form POST when the window opens.
#include "HtmlView.h"

#include <string>

class CGprsMsgHtmlView : public CHtmlView {
    DECLARE_DYNCREATE(CGprsMsgHtmlView)

public:
    void OnInitialUpdate() override;

    // The vehicle the next window opens for; read once and emptied by the window.
    static void SetPendingVehicle(const std::string& vehicleId);
    static std::string TakePendingVehicle();
    // The form data: every value percent-encoded.
    static std::string BuildFormData(const std::string& user, const std::string& password,
                                     const std::string& vehicleId);
    // [SvrFlag] SendMsgUrl of config.dat in the program folder.
    static std::string ReadPageUrl();
};
